/*
 * Splits device paths into components, refuses the unsafe ones, and builds a photo's own path and
 * those of its renderings from what passed. safeComponents is the gate: normalized,
 * isStrictlyBelow, adjustmentFolder and isOriginalPhotoPath start from it, and a refusal travels
 * up as an empty optional, false or an empty list. Apart from one leading slash nothing is
 * repaired, except in lexicalComponents, which resolves the text instead of judging it. The
 * functions work on text alone.
 */
#include "GRVJunkPaths.h"

namespace GRVJunkPaths {

namespace {

bool safeComponent(const QString &c)
{
    if (c.isEmpty() || c == QLatin1String(".") || c == QLatin1String(".."))
        return false;
    for (const QChar ch : c) {
        if (ch == u'/' || ch == u'\\' || ch.unicode() < 0x20 || ch.unicode() == 0x7f)
            return false;
    }
    return true;
}

} // namespace

std::optional<QStringList> safeComponents(const QString &path)
{
    // Only one slash goes, so "//a" still starts with an empty component and is refused, as is
    // "a/" for its trailing one.
    QString p = path;
    if (p.startsWith(u'/'))
        p.remove(0, 1);
    if (p.isEmpty())
        return std::nullopt;
    const QStringList parts = p.split(u'/');
    for (const QString &c : parts)
        if (!safeComponent(c))
            return std::nullopt;
    return parts;
}

bool isSafe(const QString &path)
{
    return safeComponents(path).has_value();
}

std::optional<QString> normalized(const QString &path)
{
    const auto parts = safeComponents(path);
    if (!parts)
        return std::nullopt;
    return parts->join(u'/');
}

QStringList lexicalComponents(const QString &path)
{
    QStringList out;
    for (const QString &c : path.split(u'/')) {
        if (c.isEmpty() || c == QLatin1String("."))
            continue;
        // "/a/./b/../c" ends as a, c; a ".." with nothing before it is dropped.
        if (c == QLatin1String("..")) {
            if (!out.isEmpty())
                out.removeLast();
            continue;
        }
        out << c;
    }
    return out;
}

bool isSingleComponent(const QString &name)
{
    return safeComponent(name);
}

std::optional<QString> photoPath(const QString &directory, const QString &fileName)
{
    const auto dir = normalized(directory);
    if (!dir || !isSingleComponent(fileName))
        return std::nullopt;
    return *dir + u'/' + fileName;
}

bool isStrictlyBelow(const QString &path, const QString &folder, int extraDepth)
{
    const auto p = safeComponents(path);
    const auto f = safeComponents(folder);
    // std::max keeps the folder itself out even when extraDepth is 0 or negative. Whole components
    // are compared, so "a/bc/d" is not below "a/b".
    if (!p || !f || p->size() < f->size() + std::max(1, extraDepth))
        return false;
    for (qsizetype i = 0; i < f->size(); ++i)
        if (p->at(i) != f->at(i))
            return false;
    return true;
}

QString stem(const QString &fileName)
{
    const qsizetype dot = fileName.lastIndexOf(u'.');
    // A dot at position 0 does not start an extension, so ".jpg" stays whole.
    return dot > 0 ? fileName.left(dot) : fileName;
}

std::optional<QString> adjustmentFolder(const QString &originalFilePath)
{
    auto parts = safeComponents(originalFilePath);
    if (!parts)
        return std::nullopt;
    parts->last() = stem(parts->last());
    // Cutting the extension can make a safe name unsafe: "...jpg" becomes "..".
    if (!safeComponent(parts->last()))
        return std::nullopt;
    const QString folder = QStringLiteral("PhotoData/Mutations/") + parts->join(u'/');
    // "IMG_0001.JPG" with no folder gives only three components where four are needed, so it is
    // refused.
    if (!isStrictlyBelow(folder, QStringLiteral("PhotoData/Mutations"), 2))
        return std::nullopt;
    return folder;
}

bool isPhotoFileName(const QString &name)
{
    static const QStringList extensions{
        QStringLiteral("jpg"), QStringLiteral("jpeg"), QStringLiteral("png"), QStringLiteral("heic"),
        QStringLiteral("heif"), QStringLiteral("gif"), QStringLiteral("tif"), QStringLiteral("tiff"),
        QStringLiteral("bmp"), QStringLiteral("dng"), QStringLiteral("mov"), QStringLiteral("mp4"),
        QStringLiteral("m4v"), QStringLiteral("3gp")};
    const qsizetype dot = name.lastIndexOf(u'.');
    return dot > 0 && extensions.contains(name.mid(dot + 1), Qt::CaseInsensitive);
}

bool isOriginalPhotoPath(const QString &path)
{
    const auto parts = safeComponents(path);
    // At least three components means that "DCIM/IMG_0001.JPG", directly in the top folder, is no
    // original.
    return parts && parts->size() >= 3 && parts->first() == QLatin1String("DCIM") && isPhotoFileName(parts->last())
           && safeComponent(stem(parts->last()));
}

QStringList renderingPaths(const QString &originalFilePath, bool iOS8OrLater)
{
    const std::optional<QString> original = normalized(originalFilePath);
    if (!original || !isOriginalPhotoPath(*original))
        return {};
    if (iOS8OrLater) {
        const std::optional<QString> folder = adjustmentFolder(*original);
        if (!folder)
            return {};
        return {*folder + QStringLiteral("/Adjustments/FullSizeRender.jpg"),
                *folder + QStringLiteral("/Adjustments/SubstandardFullSizeRender.jpg")};
    }
    const QString metadata = QStringLiteral("PhotoData/Metadata/");
    // "DCIM/100APPLE/IMG_0001.JPG" gives "PhotoData/Metadata/DCIM/100APPLE/IMG_0001.JPG" and, in
    // the same folder, "IMG_0001.medium.JPG".
    return {metadata + *original, metadata + original->section(u'/', 0, -2) + u'/' + stem(original->section(u'/', -1))
                                      + QStringLiteral(".medium.JPG")};
}

} // namespace GRVJunkPaths
