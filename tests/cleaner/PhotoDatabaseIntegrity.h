#pragma once

#include "SqliteDatabase.h"

#include <QString>

// SQLite's own verdict on a photo database file on this computer: "ok", or what is wrong with it.
inline QString photoDatabaseIntegrity(const QString &path)
{
    SqliteDatabase db;
    if (!db.open(path, SqliteDatabase::Mode::ReadOnly))
        return db.lastError();
    SqliteStatement *s = db.prepare(QStringLiteral("PRAGMA integrity_check"));
    const QString answer = s && s->step() ? s->text(s->columnName(0)) : db.lastError();
    if (s)
        s->reset();
    return answer;
}
