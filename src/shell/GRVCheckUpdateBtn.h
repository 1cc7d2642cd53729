#pragma once

#include <QPushButton>

// A borderless, underlined link-style button for a check-for-updates command. Nothing in the
// program places one; it is kept for windows that offer the command as a link.
class GRVCheckUpdateBtn : public QPushButton
{
    Q_OBJECT
public:
    GRVCheckUpdateBtn(const QRect &frame, const QString &name, QWidget *parent = nullptr);

    QString titleName() const { return m_titleName; }
    void setTitleName(const QString &name);
    // The title's look: the check-for-updates text small and blue, any other title in the
    // window-frame colour; underlined either way.
    QFont titleFont() const;
    QColor titleColor() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_titleName;
};
