/*
 * Keeps the picture pair and state of a toggle. stateAfterPress only works out the next state, so
 * a caller has to store the result with storeState.
 */
#include "GRVImageCheckButton.h"

#include "ImageStore.h"

int GRVImageCheckButton::stateAfterPress(int state)
{
    // Any value other than 1 and -1 counts as off and gives 1.
    return state == 1 || state == -1 ? 0 : 1;
}

GRVImageCheckButton::GRVImageCheckButton(const QPixmap &checkImg, const QPixmap &unCheckImg, int state,
                                         QWidget *parent)
    : DrawnButton(FirePolicy::OnPress, parent)
    , m_checkImg(checkImg)
    , m_unCheckImg(unCheckImg)
    , m_state(state)
{
}

void GRVImageCheckButton::loadCheckImages(const QString &base)
{
    m_checkImg = ImageStore::shared().named(ImageStore::numberedName(base, 2));
    m_unCheckImg = ImageStore::shared().named(ImageStore::numberedName(base, 1));
}
