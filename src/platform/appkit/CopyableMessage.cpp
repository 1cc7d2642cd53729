/*
 * Opens a message box and returns at once; closing the box destroys it, so a caller must not keep
 * the returned pointer past that.
 */
#include "CopyableMessage.h"

#include "StringTable.h"

QMessageBox *showCopyableMessage(QMessageBox::Icon icon, const QString &text, const QString &detail, QWidget *parent,
                                 const QString &objectName)
{
    auto *box = new QMessageBox(icon, StringTable::localizedString(QStringLiteral("Window_Title_Pro")), text,
                                QMessageBox::Ok, parent);
    box->setObjectName(objectName);
    // Plain text shows a character such as < as typed, not as markup.
    box->setTextFormat(Qt::PlainText);
    if (!detail.isEmpty())
        box->setInformativeText(detail);
    box->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
    return box;
}
