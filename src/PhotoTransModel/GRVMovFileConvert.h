#pragma once
#include "GRVPhotoFileExport.h"

#include <QStringList>

// Copies device videos to the computer and turns each into an animated GIF with the external
// converter ("ffmpeg": beside the executable first, then on PATH). The twin of the export: the
// same categorised and flat run bodies, with the item step replaced by copy-and-convert.
// The converter runs without a shell, with "-nostdin", standard input closed and a time limit;
// it writes to a hidden temporary name that is renamed to the GIF only on success, so no
// half-written GIF is left behind. The local copy of the video never outlives its item.
class GRVMovFileConvert : public GRVPhotoFileExport
{
public:
    GRVMovFileConvert(const QString &iPodKey, const GRVExportTracks &tracks, const QString &exportFolder,
                      std::shared_ptr<GRVTransferFiles> files = {});
    GRVMovFileConvert(const QString &iPodKey, const QList<GRVTransferItem> &photos, const QString &exportFolder,
                      std::shared_ptr<GRVTransferFiles> files = {});
    GRVMovFileConvert(const QString &iPodKey, const GRVPhotoTracks &tracks, const QString &exportFolder,
                      std::shared_ptr<GRVTransferFiles> files = {});
    GRVMovFileConvert(const QString &iPodKey, const GRVPhotoList &photos, const QString &exportFolder,
                      std::shared_ptr<GRVTransferFiles> files = {});
    ~GRVMovFileConvert() override;

    void convertPhoto(const GRVTransferItem &photo, const QString &photoExportPath);
    // Converts the first 10 seconds of a local video to a GIF at gifPath (never overwriting),
    // scaled to fit 480 x 620 with the video's proportions.
    bool startConvert(const QString &videoPath, const QString &gifPath, QString *error = nullptr);
    bool runFFMpeg(const QStringList &arguments, QString *error = nullptr);

    // The converter: the one set here, else "ffmpeg" beside the executable, else on PATH.
    // Empty when there is none.
    QString converterPath() const;
    void setConverterPath(const QString &path) { m_converterPath = path; }
    void setConverterTimeoutMs(int ms) { m_converterTimeoutMs = ms; }
    static QString defaultConverterPath();

protected:
    void exportItem(const GRVTransferItem &item, const QString &folder) override { convertPhoto(item, folder); }
    QString runType() const override { return QStringLiteral("Convert"); }
    QString openingMessage() const override { return QStringLiteral("Converting your Photos / Videos..."); }
    QString logName() const override { return QStringLiteral("ConvertMov"); }
    QString flatLogName() const override { return QStringLiteral("CarmerdoProgress movConvert"); }

private:
    QString m_converterPath;
    int m_converterTimeoutMs = 120000;
};
