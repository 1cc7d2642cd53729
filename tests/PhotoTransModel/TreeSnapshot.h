#pragma once
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QMap>

// Every file below a folder (hidden ones included) by relative path, with its bytes.
inline QMap<QString, QByteArray> treeSnapshot(const QString &folder)
{
    QMap<QString, QByteArray> files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    const QDir root(folder);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile f(path);
        f.open(QIODevice::ReadOnly);
        files.insert(root.relativeFilePath(path), f.readAll());
    }
    return files;
}
