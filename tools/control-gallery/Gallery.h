#pragma once

#include <QDir>
#include <QImage>
#include <QList>
#include <QString>

class QWidget;

// Writes one PNG per control and state into a folder, then one contact sheet of them all.
class Gallery
{
public:
    explicit Gallery(const QDir &folder);

    // Renders every control; false when a file could not be written.
    bool renderAll();
    int written() const { return int(m_shots.size()); }
    QStringList failures() const { return m_failures; }

private:
    void shoot(QWidget *control, const QString &name, const QColor &backdrop = Qt::white);
    void shootImage(const QImage &image, const QString &name);
    bool writeSheet();

    void signOutButtons();
    void toolBarButtons();
    void deviceSelector();
    void importAndHoverButtons();
    void numberedButtons();
    void checkBoxes();
    void checkBoxCell();
    void generalButtons();
    void alertButtons();
    void commonButtonCell();
    void panelViews();
    void utilityViews();
    void scrollViews();
    void operationDialog();
    void progressWidgets();
    void progressView();
    // GalleryListsAndTiles.cpp
    void listTables();
    void categoryTiles();
    void textButtons();
    void idleControls();
    void photoGrids();   // GalleryPhotoGrids.cpp

    QDir m_folder;
    struct Shot
    {
        QString name;
        QImage image;
    };
    QList<Shot> m_shots;
    QStringList m_failures;
};
