/*
 * Shows a turning image above a line of text that names the work in progress. The turn has two
 * drivers, chosen at construction: a timer that steps the angle, or a looping animation. Both go
 * through setAngle(), which keeps the angle and passes it to the image widget to repaint. The
 * loading type picks the text, which changeTipText() puts in the label.
 */
#include "GRVRefreshLoadingView.h"

#include "ImageStore.h"
#include "StringTable.h"
#include "Theme.h"

#include <QLabel>
#include <QPainter>
#include <QVariantAnimation>

namespace {

QString text(const char *key)
{
    return StringTable::localizedString(QLatin1String(key));
}

class TurningImage : public QWidget
{
public:
    explicit TurningImage(QWidget *parent)
        : QWidget(parent)
    {
        setObjectName(QStringLiteral("loadingImageView"));
        // Clicks on the image go to the widget beneath it.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    void setAngle(double degrees)
    {
        m_angle = degrees;
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const QPixmap image = ImageStore::shared().named(QStringLiteral("refresh_loading"));
        if (image.isNull())
            return;
        QPainter painter(this);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        // Moving the origin to the centre and back makes the image turn in place; without it, it
        // would swing about the top left corner.
        const QPointF centre = QRectF(rect()).center();
        painter.translate(centre);
        // Negative degrees turn clockwise in the bottom-up design; on screen that is positive.
        painter.rotate(-m_angle);
        painter.translate(-centre);
        painter.drawPixmap(rect(), image);
    }

private:
    double m_angle = 0;
};

} // namespace

QString GRVRefreshLoadingView::tipText(int loadingType)
{
    switch (loadingType) {
    case 0:
        return QStringLiteral("%1, %2...").arg(text("Common_id_3"), text("Common_id_5").toLower());
    case 2:
        return text("Playlist_id_9");
    case 3:
        return text("MSG_Rename");
    case 4:
        return QStringLiteral("%1...").arg(text("Common_id_6"));
    case 5:
        return QStringLiteral("%1...").arg(text("Common_id_2"));
    case 6:
        return QStringLiteral("%1...").arg(text("Common_id_3"));
    // Type 1 and unknown values end here.
    default:
        return text("MSG_Loading");
    }
}

QRect GRVRefreshLoadingView::imageFrame(const QSize &viewSize)
{
    // Centred, 20 above the middle (bottom-up y = (H - 92) / 2 + 20), flipped.
    const int x = (viewSize.width() - ImageSide) / 2;
    // With a side of 92, a 400 x 300 view gives x = 154 and bottomUpY = 124, so the top is 300 -
    // 124 - 92 = 84, where plain centring would give 104.
    const int bottomUpY = (viewSize.height() - ImageSide) / 2 + 20;
    return QRect(x, viewSize.height() - bottomUpY - ImageSide, ImageSide, ImageSide);
}

GRVRefreshLoadingView::GRVRefreshLoadingView(const QRect &frame, bool needTimer, QWidget *parent)
    : GRVRefreshLoadingView(frame, needTimer, 0, parent)
{
}

GRVRefreshLoadingView::GRVRefreshLoadingView(const QRect &frame, bool needTimer, int loadingType, QWidget *parent)
    : GRVBackgroundBorderView(parent)
    , m_needTimer(needTimer)
    , m_loadingType(loadingType)
{
    // Must come first: initsubViews() places the image and the label from the view's size.
    setGeometry(frame);
    initsubViews();
}

GRVRefreshLoadingView::~GRVRefreshLoadingView() = default;

void GRVRefreshLoadingView::initsubViews()
{
    auto *image = new TurningImage(this);
    image->setGeometry(imageFrame(size()));
    m_loadingImageView = image;
    m_loadingText = new QLabel(this);
    m_loadingText->setObjectName(QStringLiteral("loadingText"));
    m_loadingText->setTextFormat(Qt::PlainText);
    m_loadingText->setAlignment(Qt::AlignCenter);
    m_loadingText->setFont(Theme::systemFont(16));
    Theme::setTextColour(m_loadingText, Theme::rgb(111, 205, 244));
    m_loadingText->setGeometry(0, height() - 25 - 20, width(), 20);
    m_turn = new QVariantAnimation(this);
    m_turn->setStartValue(0.0);
    // 0 and -360 look the same, so the endless loop shows no jump.
    m_turn->setEndValue(-360.0);
    m_turn->setDuration(500);
    m_turn->setLoopCount(-1);
    connect(m_turn, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) { setAngle(v.toDouble()); });
    // Integer division gives 8 ms, so 60 steps of 6 degrees take about 480 ms, close to the
    // animation's 500.
    m_timer.setInterval(1000 / 120);
    connect(&m_timer, &QTimer::timeout, this, &GRVRefreshLoadingView::rotation);
    changeTipText();
    if (m_needTimer)
        m_timer.start();
}

void GRVRefreshLoadingView::changeTipText()
{
    if (!m_needTimer) {
        // start() does nothing on a running animation; stopping first makes the turn begin again
        // at 0.
        m_turn->stop();
        m_loadingImageView->setGeometry(imageFrame(size()));
        m_turn->start();
    }
    m_loadingText->setText(tipText(m_loadingType));
}

void GRVRefreshLoadingView::rotation()
{
    m_count += 1;
    setAngle(-6.0 * m_count);
    // Reset after the angle is set, so the last step is still drawn and the next tick starts at
    // -6.
    if (m_count >= StepsPerTurn)
        m_count = 0;
}

void GRVRefreshLoadingView::killTimer()
{
    // Ends the stepped turn; an animation started by changeTipText() keeps running.
    m_timer.stop();
}

bool GRVRefreshLoadingView::isTurning() const
{
    return m_timer.isActive() || m_turn->state() == QAbstractAnimation::Running;
}

QString GRVRefreshLoadingView::tip() const
{
    return m_loadingText->text();
}

void GRVRefreshLoadingView::setAngle(double degrees)
{
    m_angle = degrees;
    // The cast holds because initsubViews() stores a TurningImage here, before either driver
    // starts.
    static_cast<TurningImage *>(m_loadingImageView)->setAngle(degrees);
}
