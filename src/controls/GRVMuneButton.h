#pragma once

#include "GRVFunctionButton.h"

class QAction;

// A borderless pull-down button with a single entry: the function name F beside the picture N
// ("N-hover" under the pointer), in the function button's title font and colours, the title
// one pixel down. Pressing opens the one-entry menu.
class GRVMuneButton : public GRVFunctionButton
{
    Q_OBJECT

public:
    GRVMuneButton(const QRect &frame, const QString &function, const QString &imageName, QWidget *parent = nullptr);

    QAction *item() const { return m_item; }

protected:
    QPointF pictureOrigin(const QPixmap &picture) const override;
    QRectF titleFrame(const QPixmap &picture) const override;

private:
    QAction *m_item;
};
