#pragma once

#include "AttributedString.h"

#include <QByteArray>
#include <QColor>
#include <QFont>
#include <QDate>
#include <QDateTime>
#include <QImage>
#include <QRectF>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

#include <optional>

// Stateless helper operations shared by every layer: the application's folders and free file
// names, size/date/text formatting, image helpers and 16-bit pixel data, hex and byte
// conversions. Nothing here keeps state; every operation may be called from any thread.
class MyHelper
{
public:
    MyHelper() = delete;

    // ---- Paths and file names -------------------------------------------------------------

    // The application-support folder: $CORVO_HOME when set, else
    // <XDG data home>/org.corvophoto/CorvoPhoto. Each folder operation creates its folder
    // (with missing parents) when missing; a failure to create is logged and the path is
    // returned all the same. Paths carry no trailing slash.
    static QString getAppSupportPath();
    static QString getAppTempPath();        // getAppSupportPath()/tmp (never the system temp root)
    static QString getVelnorConfigPath();   // getAppSupportPath()/CorvoSyncConfig
    static QString getProjectPath();        // the bundle-identifier level + /tmp

    // getAppSupportPath()/<name>.<type>; when nothing is there the bundled resource of that
    // name and type (":/bundle/<name>.<type>") is copied there first (made writable).
    static QString resourcePathOfAppDir(const QString &name, const QString &type);

    // A single safe path component: not empty, not "." or "..", no "/" or "\\", no NUL or
    // other control characters. Anything else gives nothing and a warning line.
    static std::optional<QString> safePathComponent(const QString &name);
    // folder + "/" + name when name is a safe component, else nothing.
    static std::optional<QString> safeChildPath(const QString &folder, const QString &name);

    // parent/CorvoPhoto-Export-yyyy-MM-dd (or its folder free name), created before returning.
    static QString createExportPath(const QString &parentFolder, const QDate &today = QDate::currentDate());
    // The first of path, path-1, path-2, ... at which nothing exists.
    static QString getFolderPathAlias(const QString &path);
    // The album folder parent/name (or its folder free name), created. Nothing when name is
    // not a safe path component. An existing file at the chosen path is never removed.
    static std::optional<QString> createCategoryPath(const QString &parentFolder, const QString &name);
    // The first of a.ext, a(1).ext, a(2).ext, ... at which nothing exists.
    static QString getFilePathAlias(const QString &filePath);
    // The first free "<name>(n).<ext>", n from 1, even when the path itself is free.
    static QString getNumberedFilePathAlias(const QString &filePath);
    // Moves a finished file to `to` without ever replacing what is there: an atomic rename that
    // refuses an existing target (where the file system cannot, a hard link and an unlink, or
    // an exclusively created placeholder). False when something is at `to` (error says so, and
    // `exists`, when given, is set) or the move failed; `from` is then left as it was.
    static bool moveIntoPlace(const QString &from, const QString &to, QString *error = nullptr,
                              bool *exists = nullptr);
    // length random letters A-Z, a-z.
    static QString getRandomFileName(int length);

    // Sizes without following a link; 0 when the entry cannot be read.
    static qint64 getFileLength(const QString &path);
    static qint64 fileSizeAtPath(const QString &path);
    // Sum over everything below a folder (hidden entries included, links not followed).
    static qint64 getFolderSize(const QString &path);

    // The user's own folder of a kind as the desktop names it (the XDG user folders: a
    // "Pictures" that is "Bilder", "Movies" that are "Videos"), or <home>/<fallbackName>
    // when the desktop names none or names the home folder itself.
    static QString userFolder(QStandardPaths::StandardLocation location, const QString &fallbackName);

    // Path exists and its extension (any case) is png, jpg, bmp or jpeg.
    static bool checkFileIsPicture(const QString &path);
    // The extension is exactly one of png/jpg/bmp/jpeg in all-lower or all-upper case.
    static bool checkFileIsPhoto(const QString &extension);

    static QStringList getPictureFile(const QString &folder);
    static QString getiPodPathToStandardPath(const QString &path);
    static std::optional<QString> getSupportFile(int kind, bool supportVideo);

    // ---- Size, date and text formatting -------------------------------------------------
    // Number texts never depend on the user's locale ("1.50 KB" everywhere).

    // Below 1024 bytes "<n>B"; else KB, MB or GB in steps of 1024, through Rounding().
    static QString getFileSizeString(qint64 bytes, int decimals);
    // "<value> <unit>" with 1, 3 or 4 decimals when asked, else 2.
    static QString Rounding(double value, int decimals, const QString &unit);
    // The nominal capacity class in GB (8, 16, 32, ... doubling) of a byte count; 8 for 0 or less.
    static int getDeviceCapcityType(qint64 bytes);

    // Database times: signed seconds since 2001-01-01T00:00:00Z, shown in local time.
    static QDateTime getDateTimeFromTimeStamp2001(qint64 seconds);
    // Mode 0 "yyyy/MM/dd", 1 "yyyy-MM-dd", 2 "yyyy-MM-dd HH:mm:ss", 3 "yyyy-MM-dd HH:mm",
    // 4 "MM-dd HH:mm", 5 "<weekday> yy/MM/dd"; any other mode gives an empty text.
    static QString longToDateString(qint64 seconds, int mode);
    static QString dateToString(qint64 seconds);             // "yyyy-MM-dd HH:mm:ss", local time
    static qint64 getTimeStampFromDate2001(const QDateTime &date); // whole seconds since the same base
    // Whole seconds since 1904-01-01 00:00:00 local time (0 for an earlier or invalid date).
    static quint64 getTimeStampFromDate(const QDateTime &date);
    static QDateTime getDateTimeFromTimeStamp(quint64 seconds);
    // Empty below one second, else "mm:ss", from one hour "hh:mm:ss".
    static QString getTimeString(int milliseconds);

    // Size of the text on one line in "Helvetica Neue" (or the system sans) of that pixel
    // size, at origin 0, 0. Needs a QGuiApplication; without one the result is empty.
    static QRectF calcuTextBounds(const QString &text, double fontSize);
    // The whole text with that font and foreground colour on a clear background.
    static AttributedString setSingleTextAttributedString(const QString &text, const QFont &font, const QColor &color);
    static QString flattenHTML(const QString &html, bool trimWhiteSpace);

    // Capture group 1 of the first match of an ICU regular expression, or nothing.
    static std::optional<QString> getStringWithRegEx(const QString &text, const QString &pattern);
    // The version number out of a system version text ("Version 10.9.5 (Build 13F34)").
    // Linux has no such text, so osVersion() gives nothing.
    static std::optional<QString> osVersion();
    static std::optional<QString> osVersion(const QString &systemVersionText);
    static QString osKernelVersion();
    // 5, 6, 7 for the 5.x, 6.x, 7.x families, 8 from 8.0 on, otherwise 1.
    static int judgeVersion(const QString &version);

    // ---- Numbers from a device or its database --------------------------------------
    // Sums of sizes, counts and times stop at the ends of the 64-bit range instead of wrapping.
    static qint64 saturatingAdd(qint64 a, qint64 b);
    static qint64 saturatingSubtract(qint64 a, qint64 b);
    // A real number as a whole one (truncated): nothing for NaN, infinity or a value outside the
    // 64-bit range, which a cast would turn into anything.
    static std::optional<qint64> wholeNumber(double value);

    // ---- Images -----------------------------------------------------------------------
    // All work on private QImage canvases (no screen, no QPixmap): any thread, several at once.

    // A decoded picture, upright (its EXIF orientation applied); nothing for unreadable data.
    static std::optional<QImage> imageFromFile(const QString &path);
    static std::optional<QImage> imageFromData(const QByteArray &data);

    // The image as 16-bit little-endian words, rows top-down without padding, from its
    // premultiplied pixels rounded to the nearest value: "Format16bppRgb555" gives ARGB1555
    // (bit 15 set for alpha >= 128), any other name RGB565. Nothing for a null image.
    static std::optional<QByteArray> convetToAirlockData(const QImage &image, const QString &format);
    // JPEG of width x height pixels showing the largest centred square of the image.
    static std::optional<QByteArray> createThumbnail(const QImage &image, int width, int height);
    // JPEG whose longer side is length pixels, the shorter one in proportion (at least 1).
    static std::optional<QByteArray> scalingImage1(const QImage &image, int length);
    // JPEG of the whole image stretched to width x height over black, smooth scaling.
    static std::optional<QByteArray> suchAsScalingImage1(const QImage &image, int width, int height);
    // The whole image drawn into a width x height image (null for a null image or empty size).
    static QImage suchAsScalingImage(const QImage &image, int width, int height);
    // Centred crop: type "H" takes a band across the width, any other type one down the height.
    static QImage cutImageForSize(const QImage &image, int w, int h, const QString &type);
    static std::optional<QImage> scalingImage(const QString &filePath, int length);
    static std::optional<QImage> getIOS7thumbnails(const QString &filePath, int length);
    static std::optional<QImage> getAlbumCoverImage(const QString &filePath, int length);

    // ---- Hex and byte conversions ------------------------------------------------------

    static bool stringIsNilOrEmpty(const QString &text);
    // Two lower-case hex digits per byte ("0aff").
    static QString NSDatatoNSString(const QByteArray &data);
    // Pairs of hex digits to bytes; an odd last character is ignored, a non-hex digit counts as 0.
    static QByteArray My16NSStringToNSData(const QString &hex);
    // The low 32 bits, most significant byte first.
    static QByteArray intToBytes(qint64 value);
    // Upper-case 8-4-4-4-12 identifier text: 20 or more hex digits are split, fewer than 11
    // are left-padded from "00000000-0000-0000-0000-000000000000"; 11 to 19 give nothing.
    static std::optional<QString> createPhotoUUID(const QString &hex);
};
