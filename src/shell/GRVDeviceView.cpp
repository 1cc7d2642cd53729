/*
 * Paints a ring gauge: a grey circle, then an arc whose length is the target sweep times an
 * animated progress value. setArcLayer stores the arc and starts an animation that raises the
 * progress and asks for repaints, while paintEvent only reads that state. setArcColor has to come
 * before setArcLayer, which copies the colour.
 */
#include "GRVDeviceView.h"

#include "Theme.h"

#include <QLabel>
#include <QPainter>
#include <QVariantAnimation>

namespace {
QLabel *makeField(QWidget *parent, const char *name)
{
    auto *label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setAlignment(Qt::AlignCenter);
    label->setTextFormat(Qt::PlainText);
    label->setFont(Theme::helveticaNeue(12));
    Theme::setTextColour(label, QColor::fromRgbF(0.2, 0.2, 0.2));
    return label;
}
} // namespace

GRVDeviceView::GRVDeviceView(QWidget *parent)
    : QWidget(parent)
    , m_freeField(makeField(this, "freeField"))
    , m_sizeField(makeField(this, "sizeField"))
{
    setObjectName(QStringLiteral("_deviceView"));
    resize(70, 70);
    setFocusPolicy(Qt::NoFocus);
    m_freeField->setGeometry(5, 18, 60, 16);
    m_sizeField->setGeometry(2, 35, 66, 16);
}

void GRVDeviceView::setArcLayer(const GRVDeviceArc &arc)
{
    // Stopped first, so the old animation no longer writes m_progress; deleteLater keeps it alive
    // in case this call came from one of its own signals.
    if (m_animation) {
        m_animation->stop();
        m_animation->deleteLater();
        m_animation = nullptr;
    }
    m_arc = arc;
    // A copy, so a later setArcColor does not recolour the arc already on show.
    m_shownColor = m_arcColor;
    m_progress = 0;
    m_animation = new QVariantAnimation(this);
    m_animation->setStartValue(0.0);
    m_animation->setEndValue(1.0);
    m_animation->setDuration(1000);
    connect(m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        m_progress = value.toDouble();
        update();
    });
    connect(m_animation, &QVariantAnimation::finished, this, [this] { m_progress = 1.0; });
    m_animation->start();
    update();
}

void GRVDeviceView::clearArc()
{
    if (m_animation) {
        m_animation->stop();
        m_animation->deleteLater();
        m_animation = nullptr;
    }
    m_arc.reset();
    update();
}

bool GRVDeviceView::isAnimating() const
{
    return m_animation && m_animation->state() == QAbstractAnimation::Running;
}

void GRVDeviceView::setFreeFieldStr(const QString &text)
{
    m_freeField->setText(text);
}

void GRVDeviceView::setSizeFieldStr(const QString &text)
{
    m_sizeField->setText(text);
}

QString GRVDeviceView::freeFieldStr() const
{
    return m_freeField->text();
}

QString GRVDeviceView::sizeFieldStr() const
{
    return m_sizeField->text();
}

void GRVDeviceView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(rect(), Qt::white);
    // The track sits at a fixed centre; the arc follows the middle of the view. They meet on
    // a 70 x 70 view.
    painter.setPen(QPen(Theme::rgb(198, 198, 198), kLineWidth));
    painter.drawEllipse(QPointF(35, 35), kRadius, kRadius);
    if (!m_arc || !m_arc->hasArc)
        return;
    const QPointF centre(width() / 2.0, height() / 2.0);
    const QRectF box(centre.x() - kRadius, centre.y() - kRadius, 2 * kRadius, 2 * kRadius);
    // Flat caps end the arc exactly at its angle; other caps would overhang and make the share
    // look larger.
    painter.setPen(QPen(m_shownColor, kLineWidth, Qt::SolidLine, Qt::FlatCap));
    // From the top, clockwise: Qt counts angles counter-clockwise in 1/16 degrees.
    const int span = -qRound(m_arc->sweepDegrees() * m_progress * 16);
    // A negative span runs clockwise. A device one quarter used has a sweep of 90 degrees; half
    // way through the animation the span is -(90 * 0.5 * 16) = -720, an eighth of the ring.
    painter.drawArc(box, 90 * 16, span);
}
