#pragma once

#include <QPixmap>
#include <QWidget>

// One named picture stretched over the whole view.
class GRVVolumeView : public QWidget
{
    Q_OBJECT

public:
    explicit GRVVolumeView(const QString &imageName, QWidget *parent = nullptr);

    QPixmap image() const { return m_image; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QPixmap m_image;
};
