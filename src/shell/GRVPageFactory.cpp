/*
 * Makes each of the window's four kinds of page, either through a maker the application has
 * registered or as a built-in placeholder. The choice falls at every call, so a maker set later
 * affects only pages made after it.
 */
#include "GRVPageFactory.h"

#include "GRVPlaceholderPage.h"

GRVPageFactory &GRVPageFactory::shared()
{
    // Built at the first call and kept until the program ends, so registration and the window work
    // on the same set of makers.
    static GRVPageFactory factory;
    return factory;
}

std::shared_ptr<GRVPhotoPage> GRVPageFactory::makePhotoPage(const std::shared_ptr<GRVIPod> &ipod,
                                                            const GRVPhotoLoadResult &load,
                                                            GRVMainWindowDelegate *delegate) const
{
    // Calling an empty std::function would throw, hence the test. A maker's result is passed on
    // unchecked, even if it is null.
    if (m_photo)
        return m_photo(ipod, load, delegate);
    return std::make_shared<GRVPlaceholderPhotoPage>(ipod, load);
}

std::shared_ptr<GRVImportPage> GRVPageFactory::makeImportPage(const std::shared_ptr<GRVIPod> &ipod,
                                                              GRVMainWindowDelegate *delegate) const
{
    if (m_import)
        return m_import(ipod, delegate);
    return std::make_shared<GRVPlaceholderImportPage>();
}

std::shared_ptr<GRVConvertPage> GRVPageFactory::makeConvertPage(const std::shared_ptr<GRVIPod> &ipod,
                                                                GRVMainWindowDelegate *delegate) const
{
    if (m_convert)
        return m_convert(ipod, delegate);
    return std::make_shared<GRVPlaceholderConvertPage>();
}

std::shared_ptr<GRVPhotoJunkPage> GRVPageFactory::makePhotoJunkPage(const std::shared_ptr<GRVIPod> &ipod,
                                                                    GRVMainWindowDelegate *delegate) const
{
    if (m_photoJunk)
        return m_photoJunk(ipod, delegate);
    return std::make_shared<GRVPlaceholderPhotoJunkPage>();
}
