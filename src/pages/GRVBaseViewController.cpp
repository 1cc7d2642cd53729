/*
 * Keeps the source, view code, host and record list that the photo controllers share, and derives
 * the checked records and the thumbnail settings from them.
 */
#include "GRVBaseViewController.h"

#include "GRVPhotoRecords.h"

#include <QBuffer>

GRVBaseViewController::GRVBaseViewController(GRVPhotoSource source, GRVViewCode currentView, GRVPhotoControllerHost *delegate,
                                             QWidget *parent)
    : QWidget(parent)
    , m_source(std::move(source))
    , m_currentView(currentView)
    , m_delegate(delegate)
{
}

GRVBaseViewController::~GRVBaseViewController() = default;

void GRVBaseViewController::setItemArray(GRVPhotoListPtr items)
{
    m_itemArray = std::move(items);
}

GRVPhotoList GRVBaseViewController::selectedItems() const
{
    // Nothing is cached: the checks are read from the records at each call. Without a list the
    // result is empty.
    GRVPhotoList out;
    if (m_itemArray)
        for (const auto &e : *m_itemArray)
            if (GRVPhotoRecords::isChecked(*e))
                out.push_back(e);
    return out;
}

ThumbnailContext GRVBaseViewController::thumbnailContext() const
{
    // A context is built for each call, so a later setIsImportloadImg shows only in contexts asked
    // for after it.
    ThumbnailContext context;
    context.files = m_source.files;
    context.ios7OrLater = ThumbnailContext::isIOS7OrLater(m_source.productVersion);
    context.isImportloadImg = m_isImportloadImg;
    return context;
}

std::optional<QByteArray> GRVBaseViewController::createImageToTableView(const GRVPhotoEntity &record) const
{
    // No thumbnail and a failed JPEG encoding both end as nullopt, so a caller never gets a
    // half-written image.
    const QImage image = ThumbnailMaker::makeThumbnail(record, thumbnailContext());
    if (image.isNull())
        return std::nullopt;
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "JPG"))
        return std::nullopt;
    return jpeg;
}
