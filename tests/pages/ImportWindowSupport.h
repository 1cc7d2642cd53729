#pragma once
// The import page in the real main window: opened from its navigation button, pictures chosen.
#include <GRVImportViewController.h>
#include <GRVMainWindowBar.h>
#include <GRVMainWindowController.h>
#include <GRVPhotoClassViewController.h>
#include <GRVProgressViewController.h>

#include <QImage>
#include <QSignalSpy>
#include <QStringList>

namespace pagestest {

// Presses the Import navigation button and chooses these pictures, their walk done; with a
// destination, picks it in the window's destination pop-up as well. The page, or null when any
// step did not come about in time.
inline GRVImportViewController *importPageWithPictures(GRVMainWindowController &controller, const QStringList &paths,
                                                       const QString &destination = {})
{
    if (!controller.signTwoBtn())
        return nullptr;
    auto *import = dynamic_cast<GRVImportViewController *>(controller.importView());
    if (!import)
        return nullptr;
    QSignalSpy walked(import, &GRVImportViewController::walkFinished);
    if (!import->chooseItems(paths) || !walked.wait(60000) || import->chooseImageAry() != paths)
        return nullptr;
    if (!destination.isEmpty()) {
        const int entry = controller.getPopUpButton()->indexOfTitle(destination);
        if (entry < 0)
            return nullptr;
        controller.doPopUpBtn(entry);
    }
    return import;
}

// Imports what the import page holds, waits for the run's result and for the device's photo
// page to reload (reloaded watches it), then shows that page's photo library. False when a step
// did not come about in time.
inline bool importIntoTheLibrary(GRVMainWindowController &controller, GRVImportViewController *import,
                                 GRVPhotoClassViewController *photos, QSignalSpy &reloaded)
{
    import->addPhoto();
    if (!import->progressController())
        return false;
    QSignalSpy result(import->progressController(), &GRVProgressViewController::resultShown);
    if (!result.wait(120000) || !(reloaded.count() > 0 || reloaded.wait(120000)) || !controller.signOneBtn())
        return false;
    photos->photoLibraryBtn();
    return true;
}

// A GIF of the picture in up to 256 colours (Qt reads GIFs but does not write them). Its codes
// are not compressed: a clear code at least every 250 pixels keeps each code 9 bits wide.
inline QByteArray plainGif(const QImage &picture)
{
    const QImage indexed = picture.convertToFormat(QImage::Format_Indexed8, Qt::ThresholdDither | Qt::AvoidDither);
    QByteArray out("GIF89a");
    const auto word = [&out](int value) {
        out += char(value & 0xFF);
        out += char(value >> 8);
    };
    word(indexed.width());
    word(indexed.height());
    out += char(0xF7);   // a global table of 256 colours
    out += char(0);
    out += char(0);
    for (int i = 0; i < 256; ++i) {
        const QRgb colour = i < indexed.colorCount() ? indexed.color(i) : 0;
        out += char(qRed(colour));
        out += char(qGreen(colour));
        out += char(qBlue(colour));
    }
    out += ',';
    word(0);
    word(0);
    word(indexed.width());
    word(indexed.height());
    out += char(0);
    out += char(8);   // the smallest code size: codes 256 (clear) and 257 (end) follow the colours
    QByteArray codes;
    quint32 bits = 0;
    int pending = 0;
    const auto put = [&](int code) {
        bits |= quint32(code) << pending;
        for (pending += 9; pending >= 8; pending -= 8, bits >>= 8)
            codes += char(bits & 0xFF);
    };
    int sinceClear = 250;
    for (int y = 0; y < indexed.height(); ++y) {
        for (int x = 0; x < indexed.width(); ++x, ++sinceClear) {
            if (sinceClear == 250) {
                put(256);
                sinceClear = 0;
            }
            put(indexed.pixelIndex(x, y));
        }
    }
    put(257);
    if (pending > 0)
        codes += char(bits & 0xFF);
    for (qsizetype i = 0; i < codes.size(); i += 255) {
        const QByteArray block = codes.mid(i, 255);
        out += char(block.size());
        out += block;
    }
    out += char(0);
    out += ';';
    return out;
}

}   // namespace pagestest
