#pragma once

#include "GRVPage.h"

#include <functional>
#include <memory>

// Makes the main window's pages. The application registers the real pages; a kind that has
// none registered gets a plain placeholder page that shows its title, so the window runs end
// to end while pages are still being built.
class GRVPageFactory
{
public:
    using PhotoMaker = std::function<std::shared_ptr<GRVPhotoPage>(
        const std::shared_ptr<GRVIPod> &ipod, const GRVPhotoLoadResult &load, GRVMainWindowDelegate *delegate)>;
    using ImportMaker =
        std::function<std::shared_ptr<GRVImportPage>(const std::shared_ptr<GRVIPod> &ipod, GRVMainWindowDelegate *delegate)>;
    using ConvertMaker =
        std::function<std::shared_ptr<GRVConvertPage>(const std::shared_ptr<GRVIPod> &ipod, GRVMainWindowDelegate *delegate)>;
    using PhotoJunkMaker =
        std::function<std::shared_ptr<GRVPhotoJunkPage>(const std::shared_ptr<GRVIPod> &ipod, GRVMainWindowDelegate *delegate)>;

    // The factory the application's window uses; app/ registers its pages here before the
    // window is made.
    static GRVPageFactory &shared();

    void setPhotoPageMaker(PhotoMaker maker) { m_photo = std::move(maker); }
    void setImportPageMaker(ImportMaker maker) { m_import = std::move(maker); }
    void setConvertPageMaker(ConvertMaker maker) { m_convert = std::move(maker); }
    void setPhotoJunkPageMaker(PhotoJunkMaker maker) { m_photoJunk = std::move(maker); }

    std::shared_ptr<GRVPhotoPage> makePhotoPage(const std::shared_ptr<GRVIPod> &ipod, const GRVPhotoLoadResult &load,
                                                GRVMainWindowDelegate *delegate) const;
    std::shared_ptr<GRVImportPage> makeImportPage(const std::shared_ptr<GRVIPod> &ipod,
                                                  GRVMainWindowDelegate *delegate) const;
    std::shared_ptr<GRVConvertPage> makeConvertPage(const std::shared_ptr<GRVIPod> &ipod,
                                                    GRVMainWindowDelegate *delegate) const;
    std::shared_ptr<GRVPhotoJunkPage> makePhotoJunkPage(const std::shared_ptr<GRVIPod> &ipod,
                                                        GRVMainWindowDelegate *delegate) const;

private:
    PhotoMaker m_photo;
    ImportMaker m_import;
    ConvertMaker m_convert;
    PhotoJunkMaker m_photoJunk;
};
