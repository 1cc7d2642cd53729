#pragma once
#include <QColor>
#include <QPixmap>
#include <QPushButton>

#include <optional>

// The name button under a category tile: an icon left of the category's name, lit in the
// category's colour while the pointer is over it. An empty category is drawn grey and does not
// light up, except the photo library and my albums. Held, dormant, by GRVBackGroundView, which
// calls enteredBtn() and exitBtn() from its own pointer tracking.
class GRVAlbumNameButton : public QPushButton
{
    Q_OBJECT

public:
    explicit GRVAlbumNameButton(QWidget *parent = nullptr);

    // In use: a count above 0, or 0 with the photo-library or my-albums title. Never when negative.
    static bool isInUse(int counts, const QString &title);
    // The title's colour: hovered, by category name (none for another name); resting, grey 80
    // in use and 173 otherwise.
    static std::optional<QColor> titleColour(bool hovered, const QString &title, bool inUse);
    // The three icon names of a prefix: hover, rest, empty.
    struct IconNames
    {
        QString entered, exit, down;
    };
    static IconNames iconNames(const QString &prefix);

    void setImageAndAlbumName(const QString &prefix, const QString &albumName, int counts);
    void setImageWithPrefixImageName(const QString &prefix);
    Q_INVOKABLE void enteredBtn();
    Q_INVOKABLE void exitBtn();

    bool inUse() const { return isInUse(m_counts, m_imageName); }
    bool isLit() const { return m_lit; }
    QString imageName() const { return m_imageName; }
    int counts() const { return m_counts; }
    std::optional<QColor> currentTitleColour() const { return m_titleColour; }
    QSize sizeHint() const override;

protected:
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void showState(bool hovered);
    QFont titleFont() const;

    QPixmap m_mouseExitImage, m_mouseEnteredImage, m_mouseDownImage;
    QString m_imageName;
    int m_counts = 0;
    bool m_lit = false;
    std::optional<QColor> m_titleColour;
};
