#pragma once

#include "GRVJunkDevice.h"

#include <QHash>
#include <QMultiHash>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

// Which device file a path that a photo row names reaches, walked as the device walks it: empty
// and "." components dropped, every link met on the way followed where it is met (the last
// component's too), and ".." taken back from the path as followed, so that
// "DCIM/199APPLE/../IMG_0001.JPG" reaches "DCIM/100APPLE/IMG_0001.JPG" when "DCIM/199APPLE" is a
// link to "100APPLE/x". A relative link target is read from the link's folder; an absolute one is
// one of the device's own paths, and only those of the media folder lead back into it. A way
// follows as many links as the device does (kMaxLinks).
//
// Where the way is not there before any link, the rest is spelt as written (the row reaches
// nothing, and protects that spelling). After a link anything missing or unknown on the way, a
// target outside the media folder, or more links than the device follows (a loop), means the way
// cannot be followed: the row could reach a file of any name the way met (the path's own last
// name, and the last name of what each link led to) in any folder. An entry on the way the device
// will not describe may be a link to anywhere: the row could reach a file of any name at all. Names are matched as the device matches them (folded); each folder is listed
// once and each entry asked about once, the questions of many paths side by side.
class GRVReachedFiles {
public:
    // asking: the questions to ask them with (connections the caller holds, answers it may
    // already have); none: connections of its own, opened when first needed.
    explicit GRVReachedFiles(GRVJunkDeviceFiles &files, GRVJunkQuestions *asking = nullptr);
    ~GRVReachedFiles();

    // Links a device follows on one way before it gives up (as on a loop).
    static constexpr int kMaxLinks = 32;

    struct Reach {
        std::optional<QString> file;   // the device's spelling of the file; none when it cannot be followed
        QStringList names;             // when it cannot be followed: the names the way could end at
        QString unanswered;            // the entry the device did not describe: the way could end anywhere
        bool refused = false;          // unanswered: the device answered, and refused to describe it
    };
    Reach fileOf(const QString &path);
    // The same for many paths, in their order.
    std::vector<Reach> filesOf(const QStringList &paths);

    // A name (or path) as the device compares names: case-folded, and in one normal form, so
    // that an "é" composed and one decomposed are the same name.
    static QString folded(const QString &name);

private:
    struct Walk;
    // A folder's names as the device answered them, by their folded form.
    struct Listing {
        GRVJunkAnswer::State state = GRVJunkAnswer::State::NoAnswer;
        QMultiHash<QString, QString> byFolded;
    };
    // What a walk must still learn from the device before it can go on.
    struct Question {
        bool listing = false;   // a folder's names, else a path's information
        QString key;            // the folder or path, as the device spells it
    };
    // Walks on as far as what the device said allows; the question it waits for, none when done.
    std::optional<Question> advance(Walk &walk);

    GRVJunkDeviceFiles &files_;
    GRVJunkQuestions *asking_ = nullptr;
    std::unique_ptr<GRVJunkQuestions> own_;
    QHash<QString, Listing> listings_;       // by folder
    QHash<QString, GRVJunkAnswer> infos_;    // by path
};
