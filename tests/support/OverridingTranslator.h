#pragma once
// Texts of a test's own in front of the loaded string table, as another language would have
// them: installed, every text it holds wins; the others come from the table as before.

#include <QHash>
#include <QString>
#include <QTranslator>

class OverridingTranslator : public QTranslator
{
public:
    QHash<QString, QString> texts;
    QString translate(const char *, const char *source, const char *, int) const override
    {
        return texts.value(QString::fromUtf8(source));
    }
    bool isEmpty() const override { return false; }
};
