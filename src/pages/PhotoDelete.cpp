/*
 * Splits the chosen photos into camera files and synced photos, has the device delete them, then
 * asks the device again before calling a record deleted. run() drives this: attempt() deletes,
 * verify() turns each attempt into an outcome, and the device's notes are collected afterwards.
 * summary() makes the user's sentence from the report and logs what became of each record.
 */
#include "PhotoDelete.h"

#include "PagesLog.h"

#include <StringTable.h>

#include <algorithm>

namespace PhotoDelete {

namespace {

bool underDcim(const QString &path)
{
    // The slash keeps a folder such as DCIMX out. The match is case-sensitive and expects a path
    // without a leading slash.
    return path.startsWith(QLatin1String("DCIM/")) || path == QLatin1String("DCIM");
}

QString devicePathOf(const GRVPhotoEntity &record)
{
    // The full path wins; otherwise DCIM/A and B.JPG give DCIM/A/B.JPG. If either half is missing
    // the result is empty, which verify() reports as not checked.
    if (!record.allPath().isEmpty())
        return record.allPath();
    if (record.photoPath().isEmpty() || record.photoName().isEmpty())
        return {};
    return record.photoPath() + QLatin1Char('/') + record.photoName();
}

} // namespace

Path pathOf(const GRVPhotoEntity &record)
{
    return underDcim(record.photoPath()) || underDcim(record.allPath()) ? Path::Camera : Path::PhotoSync;
}

Plan plan(const GRVPhotoList &records)
{
    Plan result;
    for (const GRVPhotoEntityPtr &record : records) {
        // Null records are dropped, so the two groups together can be smaller than the list passed
        // in. Order within each group is kept.
        if (record)
            (pathOf(*record) == Path::Camera ? result.camera : result.photoSync).push_back(record);
    }
    return result;
}

int Report::count(Outcome outcome) const
{
    return int(std::count_if(items.begin(), items.end(), [outcome](const ItemReport &i) { return i.outcome == outcome; }));
}

Report verify(const std::vector<Attempt> &camera, const std::vector<Attempt> &photoSync, Device &device)
{
    Report report;
    // The outer optional tells whether the library was read, the inner one whether that read
    // worked. A failed read is remembered too, so it is not repeated for each photo.
    std::optional<std::optional<QSet<int>>> synced;   // read once, when first needed
    const auto check = [&](const Attempt &attempt, bool viaSync) {
        // Starts as NotChecked with the back-end's reason; the branches below change the outcome
        // only when the device gave an answer.
        ItemReport item{attempt.record, Outcome::NotChecked, attempt.reason};
        const QString path = attempt.record ? devicePathOf(*attempt.record) : QString();
        if (path.isEmpty()) {
            item.reason = QStringLiteral("the record names no file on the device");
            report.items.push_back(item);
            return;
        }
        const std::optional<bool> exists = device.fileExists(path);
        if (!exists) {
            item.reason = QStringLiteral("the device did not answer");
        } else if (*exists) {
            // The file's presence outweighs a back-end that reported it deleted.
            item.outcome = Outcome::StillOnDevice;
            if (item.reason.isEmpty())
                item.reason = QStringLiteral("the file is still on the device");
        } else if (!attempt.reportedDeleted) {
            // The run did not delete it: a file missing where the record points (an original
            // kept only in the cloud cache) was never there to delete.
            item.outcome = Outcome::StillOnDevice;
            if (item.reason.isEmpty())
                item.reason = QStringLiteral("it was not deleted");
        } else if (!viaSync) {
            item.outcome = Outcome::Deleted;
            item.reason.clear();
        } else {
            if (!synced)
                synced = device.syncedPhotoKeys();
            // The file is gone, but without the library that is only half the proof, so the
            // outcome stays NotChecked.
            if (!*synced) {
                item.reason = QStringLiteral("the device's library could not be read");
            } else if ((*synced)->contains(attempt.record->photoZpk())) {
                item.outcome = Outcome::StillOnDevice;
                item.reason = QStringLiteral("the device's library still lists it");
            } else {
                item.outcome = Outcome::Deleted;
                item.reason.clear();
            }
        }
        report.items.push_back(item);
    };
    for (const Attempt &attempt : camera)
        check(attempt, false);
    for (const Attempt &attempt : photoSync)
        check(attempt, true);
    return report;
}

Attempts attempt(const Plan &plan, Device &device, QObject *dialogHost)
{
    Attempts attempts;
    std::vector<Attempt> &synced = attempts.photoSync;
    if (!plan.photoSync.empty())
        synced = device.deleteSyncedPhotos(plan.photoSync, dialogHost);
    // One held-back attempt is enough to keep the camera files untouched, which is why the synced
    // photos go first.
    const auto heldBack = std::find_if(synced.begin(), synced.end(), [](const Attempt &a) { return a.heldBack; });
    if (heldBack == synced.end()) {
        attempts.camera = device.deleteCameraPhotos(plan.camera);
    } else {
        // Each camera record still gets an attempt, so the report covers the whole plan: two
        // synced photos held back and three camera files make five items, none deleted.
        for (const GRVPhotoEntityPtr &record : plan.camera)
            attempts.camera.push_back({record, false, QStringLiteral("nothing was deleted: ") + heldBack->reason, true});
    }
    return attempts;
}

Run run(const Plan &plan, Device &device, QObject *dialogHost)
{
    Run done;
    done.attempts = attempt(plan, device, dialogHost);
    done.report = verify(done.attempts, device);
    // The notes describe the last photo-sync delete, so they are read after attempt().
    done.report.rescueNote = device.rescueNote();
    done.report.unchosenNote = device.unchosenNote();
    // hasLeft() is asked only if some record went unchecked. A record without a path also counts
    // as unchecked, so the count alone does not prove the device went.
    done.deviceLeft = done.report.count(Outcome::NotChecked) > 0 && device.hasLeft();
    done.replaced = device.replacedPhotos();
    return done;
}

QString summary(const Report &report)
{
    const int total = int(report.items.size());
    const int deleted = report.count(Outcome::Deleted);
    const int still = report.count(Outcome::StillOnDevice);
    const int unchecked = report.count(Outcome::NotChecked);
    // The first placeholder takes the deleted count, the second the total. With five records,
    // three deleted, one still there and one unchecked, it gets 3 and 5, and both sentences below
    // are added with 1.
    QString text = StringTable::localizedString(QStringLiteral("Delete_Report_Txt")).arg(deleted).arg(total);
    // Why each one is still there goes to the log below, not into the sentence.
    if (still > 0)
        text += QLatin1Char(' ') + StringTable::localizedString(QStringLiteral("Delete_Report_Still_Txt")).arg(still);
    if (unchecked > 0)
        text += QLatin1Char(' ') + StringTable::localizedString(QStringLiteral("Delete_Report_Unchecked_Txt")).arg(unchecked);
    if (!report.rescueNote.isEmpty())
        text += QLatin1Char(' ') + report.rescueNote;
    if (!report.unchosenNote.isEmpty())
        text += QLatin1Char(' ') + report.unchosenNote;
    for (const ItemReport &item : report.items) {
        const QString name = item.record ? item.record->photoPath() + QLatin1Char('/') + item.record->photoName() : QString();
        switch (item.outcome) {
        case Outcome::Deleted: qCInfo(lcPages) << "delete:" << name << "deleted"; break;
        case Outcome::StillOnDevice: qCInfo(lcPages) << "delete:" << name << "still on the device:" << item.reason; break;
        case Outcome::NotChecked: qCInfo(lcPages) << "delete:" << name << "not checked:" << item.reason; break;
        }
    }
    return text;
}

} // namespace PhotoDelete
