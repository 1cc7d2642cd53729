#pragma once

#include "JunkDeviceFixture.h"

#include "GRVEditerPhotoScan.h"
#include "GRVPhotoTrashScan.h"
#include "GRVScanType.h"

// The scans of a run and the clean the page would ask for.
class PhotoClean : public JunkDeviceFixture {
public:
    void scan(const QString &version, junklib::Options options = {})
    {
        device = writeLibrary(version, options);
        edited = std::make_unique<GRVEditerPhotoScan>(device, GRVScanTypeEditerPhoto, control, &center);
        edited->startScanWithPathArray();
        trash = std::make_unique<GRVPhotoTrashScan>(device, control, &center);
        trash->startScanWithPathArray();
        ASSERT_EQ(edited->photoItems().size(), 3u);
    }
    GRVPhotoEntityPtr editedPhoto(int asset) const
    {
        for (const auto &p : edited->photoItems())
            if (p->asset() == asset)
                return p;
        ADD_FAILURE() << "no edited photo " << asset;
        return std::make_shared<GRVPhotoEntity>();
    }
    // The page's clean of everything checked; own: the clean's stop (none: one nothing sets).
    GRVCleanResultPtr clean(const GRVPhotoList &confirmed = {}, GRVScanControlPtr own = nullptr)
    {
        GRVPhotoCleanRequest request;
        for (const auto &p : trash->photoItems())
            if (p->checkState() == 1)
                request.trashed.push_back(p);
        request.edited = edited->photoItems();
        request.cleanEdited = true;
        request.cleanTrash = true;
        request.confirmedWholeRemovals = confirmed;
        request.control = std::move(own);
        return edited->cleanPhoto(request);
    }
    QStringList leftovers() const
    {
        QStringList out;
        for (const QString &path : deviceFiles().keys())
            if (path.contains(QLatin1String(".corvo-")))
                out << path;
        return out;
    }
    qint64 rows(const QString &sql) const { return library->scalar(sql); }
    // The requests the device got that name `text`, while `work` ran (kept as they come: the
    // device's own log holds only its latest requests).
    QStringList requestsNaming(const QString &text, const std::function<void()> &work)
    {
        struct Seen {
            std::mutex mutex;
            QStringList lines;
        };
        const auto seen = std::make_shared<Seen>();
        sim().requestLog().setSink([seen, text](const QString &line) {
            if (line.contains(text)) {
                std::lock_guard lock(seen->mutex);
                seen->lines << line;
            }
        });
        sim().requestLog().setEnabled(true);
        work();
        sim().requestLog().setEnabled(false);
        sim().requestLog().setSink({});
        sim().requestLog().clear();
        std::lock_guard lock(seen->mutex);
        return seen->lines;
    }

    GRVScanControlPtr control = GRVScanControl::create();
    GRVJunkDevice device;
    std::unique_ptr<GRVEditerPhotoScan> edited;
    std::unique_ptr<GRVPhotoTrashScan> trash;
    std::unique_ptr<GRVAMFileSystem> holder;   // another holder of the device's sync lock
};

