#pragma once

#include <QWidget>

class QLabel;

// The area a list or grid shows when its category is empty: a grey notice; a press on it
// reaches neither the views behind nor the window.
class GRVNoDataView : public QWidget
{
    Q_OBJECT

public:
    explicit GRVNoDataView(QWidget *parent = nullptr);

    void setText(const QString &text);
    QString text() const;

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    QLabel *m_label;
};
