// A kept edited version replaces its original only when its rendering truly is a picture: the
// whole file decodes without a fault, ends where the device says it ends, and has the size the
// library is given. A damaged rendering keeps its original and its edit, and the user is told.
#include "PhotoCleanFixture.h"
#include "PhotoDatabaseIntegrity.h"

#include "../support/DamagedPictures.h"

using junklib::Library;
using Outcome = GRVCleanItemResult::Outcome;

namespace {

// The whole row: no damage, the control.
const damagedpictures::Damage kWhole{"Whole", {}};

std::vector<damagedpictures::Damage> rows()
{
    std::vector<damagedpictures::Damage> out{kWhole};
    for (const auto &d : damagedpictures::damages())
        out.push_back(d);
    return out;
}

} // namespace

class DamagedRendering : public PhotoClean, public ::testing::WithParamInterface<damagedpictures::Damage> {
protected:
    // Photos 1 (turned by its orientation) and 12 get renderings of a camera's kind (tens of
    // KiB) before the scan, and both keep their edited versions.
    void SetUp() override
    {
        PhotoClean::SetUp();
        scan("9.3");
        for (int n : {1, 12})
            library->put(library->rendering(n), damagedpictures::jpeg(320, 240, quint32(n)));
        edited = std::make_unique<GRVEditerPhotoScan>(device, GRVScanTypeEditerPhoto, control, &center);
        edited->startScanWithPathArray();
        for (const auto &p : edited->photoItems()) {
            p->setOriCheckState(p->asset() == 1 || p->asset() == 12 ? 1 : 0);
            p->setEditCheckState(0);
        }
    }
    const GRVCleanItemResult *itemOf(const GRVCleanResult &result, int asset) const
    {
        for (const GRVCleanItemResult &i : result.items)
            if (i.photo && i.photo->asset() == asset && i.action == GRVCleanItemResult::Action::KeepEdited)
                return &i;
        ADD_FAILURE() << "no item for " << asset;
        return nullptr;
    }
};

TEST_P(DamagedRendering, KeepsItsOriginalAndIsTold)
{
    const bool damaged = bool(GetParam().make);
    const QString rendering = library->rendering(12);
    if (damaged)
        library->put(rendering, GetParam().make(junklib::readFile(library->path(rendering)), 320, 240));
    const QByteArray original12 = junklib::readFile(library->path(Library::photo(12)));
    const QByteArray rendering12 = junklib::readFile(library->path(rendering));
    const QByteArray rendering1 = junklib::readFile(library->path(library->rendering(1)));

    const GRVCleanResultPtr result = clean();
    ASSERT_TRUE(result);
    ASSERT_TRUE(result->success) << result->error.toStdString();
    const auto after = deviceFiles();
    EXPECT_EQ(photoDatabaseIntegrity(library->db()), QStringLiteral("ok"));
    EXPECT_EQ(leftovers(), QStringList());

    // The control: photo 1's whole rendering is its file now.
    const GRVCleanItemResult *one = itemOf(*result, 1);
    ASSERT_TRUE(one);
    EXPECT_EQ(one->outcome, Outcome::Cleaned) << one->reason.toStdString();
    EXPECT_TRUE(after.value(Library::photo(1)) == rendering1);

    const GRVCleanItemResult *twelve = itemOf(*result, 12);
    ASSERT_TRUE(twelve);
    if (!damaged) {
        EXPECT_EQ(twelve->outcome, Outcome::Cleaned) << twelve->reason.toStdString();
        EXPECT_TRUE(after.value(Library::photo(12)) == rendering12);
        EXPECT_EQ(rows("SELECT count(*) FROM ZUNMANAGEDADJUSTMENT WHERE ZASSETATTRIBUTES = 112"), 0);
        return;
    }
    // The original and the edit stay as they were; the item says why.
    EXPECT_NE(twelve->outcome, Outcome::Cleaned);
    EXPECT_TRUE(twelve->reason.contains(QStringLiteral("not a whole picture"))) << twelve->reason.toStdString();
    EXPECT_TRUE(after.value(Library::photo(12)) == original12) << "the original was replaced";
    EXPECT_TRUE(after.value(rendering) == rendering12);
    EXPECT_EQ(rows("SELECT count(*) FROM ZUNMANAGEDADJUSTMENT WHERE ZASSETATTRIBUTES = 112"), 1);
    EXPECT_EQ(rows("SELECT ZORIGINALFILESIZE FROM ZADDITIONALASSETATTRIBUTES WHERE Z_PK = 112"), original12.size());
}

INSTANTIATE_TEST_SUITE_P(Renderings, DamagedRendering, ::testing::ValuesIn(rows()),
                         [](const ::testing::TestParamInfo<damagedpictures::Damage> &info) {
                             return std::string(info.param.name);
                         });
