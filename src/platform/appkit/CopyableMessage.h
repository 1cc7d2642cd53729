#pragma once

#include <QMessageBox>
#include <QString>

class QWidget;

// A message window titled with the product name that does not block: text, then detail (an
// address or a path, often empty) shown selectable so the user can copy it elsewhere. It is
// opened at once and deletes itself when closed.
QMessageBox *showCopyableMessage(QMessageBox::Icon icon, const QString &text, const QString &detail, QWidget *parent,
                                 const QString &objectName);
