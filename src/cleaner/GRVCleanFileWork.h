#pragma once

#include "GRVCleanResult.h"
#include "GRVJunkDevice.h"
#include "GRVPhotoEntity.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

// The file work after a clean's commit, the one way it is carried out: by the clean's own file
// step once its database is in place, and by the repair that finishes a clean cut after its
// commit (GRVPhotoClean::finishFileWork). Each photo's work is what its record names (the staged
// rendering over the original, the edit's folder, the removed photo's files, thumbnails made
// again), done from what the device shows now: every path is checked again just before it is
// deleted or replaced, a change the device did not answer is looked at before anything else is
// done, a staged copy never goes before the device shows the rendering in place (the library let
// the edit go with the commit). Each photo's outcome goes to its entry in the result: done, kept
// with why (the device refused a removal, while it answered), or waiting (the device did not show
// how it ended, or refused the rename of a kept edited version), whose work the record keeps for
// the next connect.
class GRVCleanFileWork
{
public:
    using Action = GRVCleanItemResult::Action;
    using Outcome = GRVCleanItemResult::Outcome;

    // One photo's work, pointing at its entry in the result.
    struct Item
    {
        size_t index = 0;
        GRVPhotoEntityPtr photo;
        Action action = Action::RemoveTrashed;
        QString original;   // validated photo path
        QString rendering;   // edited records
        QString staged;   // keep-edited: the rendering's copy beside the original
        qint64 stagedSize = 0;
        // The photo is gone from the library since (a repair): only its edit is left to remove.
        bool editOnly = false;
        // The device left this item's end unknown or undone: the record keeps its work.
        bool waits = false;
    };

    // questions: the device's questions side by side, held by the caller (asked for when first
    // needed); major: the device's system version.
    GRVCleanFileWork(GRVJunkDeviceFiles &files, std::function<GRVJunkQuestions *()> questions, int major, GRVCleanResult &result);

    // The work of these photos, the removed ones together and the kept ones together.
    void carryOut(const std::vector<Item *> &items);

    // The item's outcome and why, noted.
    static void drop(GRVCleanResult &result, Item &w, Outcome outcome, const QString &reason);
    // The device did not show this item's end (a change without an answer, a path it would not
    // describe): nothing more is done to it now, and the record keeps its work for the next
    // connect, which carries it on from what the device shows then.
    static void wait(GRVCleanResult &result, Item &w, const QString &why);

    // The folder of a photo's thumbnail files: named like the photo file.
    static QString thumbnailFolder(const QString &original);
    static bool removesThePhoto(Action action);

private:
    // What the file work of one item removed, what the device kept and what it did not show.
    struct Removal
    {
        qint64 freed = 0;
        QStringList kept;
        QStringList waits;   // paths whose end the device did not show
        void keep(const QString &path, const QString &why);
        void wait(const QString &path, const QString &why);
    };
    enum class Placed { Yes, No, Unknown };

    GRVJunkDeviceFiles &files() { return files_; }
    GRVJunkQuestions *questions() { return questions_(); }
    GRVCleanItemResult &item(const Item &w) { return result_.items[w.index]; }
    void drop(Item &w, Outcome outcome, const QString &reason) { drop(result_, w, outcome, reason); }
    void wait(Item &w, const QString &why) { wait(result_, w, why); }
    bool deviceGone() { return files_.reach() != DeviceReach::Answering; }
    // told: answers a batch asked for already, asked again for nothing.
    GRVJunkPathCheck check(const QString &path, uint32_t type, GRVJunkQuestions *told = nullptr)
    {
        return files_.checkPath(path, type, nullptr, told ? told : questions());
    }

    // The photos that keep their edited version or their original: every path checked in one
    // batch, then the renames side by side and the edits' removals side by side (a path's check
    // still before its change). A kept edited version whose staged copy is gone goes on only
    // when the device shows the photo's file is its rendering.
    void keepFilesTogether(const std::vector<Item *> &ws);
    // The rename of a kept edited version over its original done, or what the device shows when
    // it did not answer it: true when the rendering is in place and the edit is to go next. A
    // rename the device refused, answering, or whose end it did not show, waits with the staged
    // copy kept: the library no longer has the edit, the copy is the photo's edited version.
    bool putInPlace(Item &w, const GRVJunkPathCheck &before, const DeviceFileResult &replaced);
    // Whether the photo's file is its rendering now, by their bytes.
    Placed renderingInPlace(const Item &w);
    // After a rename without success: the staged copy still there or gone, and the original's bytes.
    Placed placedAfterAll(const Item &w, const DeviceFileResult &replaced);
    // The device answered and said no (as opposed to an answer that did not come).
    static bool refusedByTheDevice(const DeviceFileResult &r);
    static DeviceFileResult refusedBy(const GRVJunkPathCheck &check);
    // The path removeEdit removes: the photo's adjustment folder, or its rendering before 8.
    std::optional<QString> editPath(const Item &w) const;
    // The removed photos' files: every path checked in one batch, then the files that are there
    // removed in one (a path's check still before its removal).
    void removeFilesTogether(const std::vector<Item *> &ws);
    // The thumbnail file a removed photo loses, when it lies directly in the photo's own folder.
    std::optional<QString> thumbnailFile(const Item &w) const;
    // A removal of path that failed: kept when the device, answering, refused it; gone when
    // the device shows it gone; waiting otherwise.
    void failedRemoval(const QString &path, uint32_t type, const DeviceFileResult &r, qint64 size, Removal &removal);
    // Each thumbnail made again under a temporary name, then renamed over the old one. A thumbnail
    // folder the device did not describe, or a thumbnail whose rewrite it did not answer, is noted
    // in removal (when given) as waiting; one whose rewrite it refused, as kept.
    void rewriteThumbnails(const Item &w, GRVJunkQuestions *told = nullptr, Removal *removal = nullptr);
    // Whether path is there to delete; a refusal on the way is noted as kept.
    bool mayDelete(const QString &path, uint32_t type, Removal &removal, GRVJunkPathCheck &found,
                   GRVJunkQuestions *told = nullptr);
    void removeEdit(const Item &w, Removal &removal, GRVJunkQuestions *told = nullptr);
    // Deletes a file (or a folder with everything in it) after checking the way to it; a file
    // that is not there frees nothing and is not an error.
    void deleteFile(const QString &path, Removal &removal, GRVJunkQuestions *told = nullptr);
    void deleteFolder(const QString &path, Removal &removal, GRVJunkQuestions *told = nullptr);
    // What a folder's removal freed and kept, noted.
    void took(const QString &folder, const GRVJunkFolderRemoval &gone, Removal &removal);
    // removeEdit for many photos, the folders removed side by side (removals: one per photo).
    void removeEditsTogether(const std::vector<Item *> &ws, std::vector<Removal> &removals, GRVJunkQuestions &told);
    // Cleaned when the device kept nothing, otherwise Failed with what it kept; waiting when
    // the end of one of its paths is not known.
    void settle(Item &w, const Removal &removal);

    GRVJunkDeviceFiles &files_;
    std::function<GRVJunkQuestions *()> questions_;
    int major_ = 0;
    GRVCleanResult &result_;
};
