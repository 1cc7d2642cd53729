/*
 * Builds a record of QString fields from one list macro, so that a field is named in a single
 * place. The list is expanded twice: in the public part into a getter and a setter for each row,
 * in the private part into the members these use. Values are stored as given, with no check and no
 * link between fields.
 */
#pragma once
#include <QString>

// The local and device paths of a media sync (media, ringtones, voice memos, books,
// applications and their property lists). A plain record; every field starts empty.
class GRVSyncDataEntiy
{
public:
// Each row holds a getter name and a setter name; one new row is enough to add a field.
#define GRV_SYNC_DATA_FIELDS(X)                                       \
    X(cigName, setCigName)                                            \
    X(ringtoneName, setRingtoneName)                                  \
    X(voiceMemoName, setVoiceMemoName)                                \
    X(bookName, setBookName)                                          \
    X(applicationName, setApplicationName)                            \
    X(localTempFolder, setLocalTempFolder)                            \
    X(targetMediaPath, setTargetMediaPath)                            \
    X(sourceMediaPath, setSourceMediaPath)                            \
    X(targetCigPath, setTargetCigPath)                                \
    X(sourceCigPath, setSourceCigPath)                                \
    X(sourcePlistPath, setSourcePlistPath)                            \
    X(targetPlistPath, setTargetPlistPath)                            \
    X(targetRingtonPath, setTargetRingtonPath)                        \
    X(sourceRingtonePath, setSourceRingtonePath)                      \
    X(targetVoiceMemoPath, setTargetVoiceMemoPath)                    \
    X(sourceVoiceMemoPath, setSourceVoiceMemoPath)                    \
    X(targetBookPath, setTargetBookPath)                              \
    X(sourceBookPath, setSourceBookPath)                              \
    X(sourceApplicationPath, setSourceApplicationPath)                \
    X(targetApplicationPath, setTargetApplicationPath)                \
    X(sourceAppIconStatePath, setSourceAppIconStatePath)              \
    X(targetAppIconStatePath, setTargetAppIconStatePath)

// For cigName this yields cigName(), returning m_cigName, and setCigName(), assigning it.
#define GRV_SYNC_DATA_ACCESSORS(name, setter)                         \
    QString name() const { return m_##name; }                         \
    void setter(const QString &value) { m_##name = value; }
    GRV_SYNC_DATA_FIELDS(GRV_SYNC_DATA_ACCESSORS)
#undef GRV_SYNC_DATA_ACCESSORS

private:
// Takes the setter name only because each row passes two arguments. The list macro must stay
// defined until this second expansion.
#define GRV_SYNC_DATA_MEMBER(name, setter) QString m_##name;
    GRV_SYNC_DATA_FIELDS(GRV_SYNC_DATA_MEMBER)
#undef GRV_SYNC_DATA_MEMBER
#undef GRV_SYNC_DATA_FIELDS
};
