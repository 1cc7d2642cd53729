#pragma once
#include <QLabel>

// A plain title text of the album layouts.
class GRVAlbumTitle : public QLabel
{
    Q_OBJECT

public:
    explicit GRVAlbumTitle(const QString &title = {}, QWidget *parent = nullptr)
        : QLabel(title, parent)
    {
    }
};
