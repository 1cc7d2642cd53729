#pragma once

#include <QWidget>

// A plain container for picture views (top-left origin, as every Qt widget); no page creates it.
class GRVSetPictureView : public QWidget
{
    Q_OBJECT

public:
    explicit GRVSetPictureView(QWidget *parent = nullptr);
    bool isFlipped() const { return true; }
};
