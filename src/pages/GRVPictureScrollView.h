#pragma once

#include <QScrollArea>

// A plain scroll area for picture views; no page creates it.
class GRVPictureScrollView : public QScrollArea
{
    Q_OBJECT

public:
    explicit GRVPictureScrollView(QWidget *parent = nullptr);
};
