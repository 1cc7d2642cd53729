/*
 * Checks a photo record by itself, with no device or database behind it: the values a new record
 * starts with, the filling of a record from a map of names, and the static text helpers of its
 * base model. Each test builds its own record, so the tests can run in any order.
 */
#include "GRVPhotoEntity.h"

#include <gtest/gtest.h>

TEST(GRVPhotoEntity, NewRecordHasItsDefaults)
{
    const GRVPhotoEntity e;
    EXPECT_EQ(e.photoType(), 1);
    EXPECT_EQ(e.oriCheckState(), 1);
    EXPECT_EQ(e.editCheckState(), 0);
    EXPECT_EQ(e.mark(), -1);
    EXPECT_TRUE(e.isHiddenSelectImage());
    EXPECT_TRUE(e.isHisddenCloseBtn());
    EXPECT_FALSE(e.photoImage().isNull());
    EXPECT_EQ(e.photoImage(), GRVPhotoEntity::placeholderImage());
    EXPECT_EQ(GRVPhotoEntity::placeholderImageName(), QStringLiteral("photo_show"));
    // QString tells null from empty. These seven texts start empty but not null, while the album
    // title and thumbnail path below start null.
    for (const QString &text : {e.oriSizeStr(), e.editedSizeStr(), e.oriPromptStr(), e.editedPromptStr(), e.fileName(),
                                e.originalFilePath(), e.editerFilePath()}) {
        EXPECT_FALSE(text.isNull());
        EXPECT_TRUE(text.isEmpty());
    }
    EXPECT_TRUE(e.albumTitle().isNull());   // none, not ""
    EXPECT_TRUE(e.thumbPath().isNull());
    EXPECT_EQ(e.photoSize(), 0);
}

TEST(GRVPhotoEntity, SetterNameOfAnAttribute)
{
    // The result keeps a trailing colon: "albumTitle" gains "set", a capital A and ":".
    EXPECT_EQ(GRVBaseModel::getSetterSelWithAttibuteName(QStringLiteral("albumTitle")), QStringLiteral("setAlbumTitle:"));
}

TEST(GRVPhotoEntity, SetAttributesSetsKnownNamesAndIgnoresOthers)
{
    GRVPhotoEntity e;
    e.setAttributes({{QStringLiteral("photoName"), QStringLiteral("IMG_0001.JPG")},
                     {QStringLiteral("photoSize"), qint64(1234)},
                     {QStringLiteral("noSuchProperty"), 7}});
    EXPECT_EQ(e.photoName(), QStringLiteral("IMG_0001.JPG"));
    EXPECT_EQ(e.photoSize(), 1234);
    EXPECT_FALSE(e.hasAttribute(QStringLiteral("noSuchProperty")));
}

TEST(GRVPhotoEntity, ArchiveAndDescriptionUseTheEmptyMap)
{
    GRVPhotoEntity e;
    e.setPhotoName(QStringLiteral("x"));
    QVariantMap archive;
    // The name set above must show up in neither the archive nor the description.
    e.encodeWithCoder(archive);
    EXPECT_TRUE(archive.isEmpty());
    EXPECT_EQ(e.description(), QStringLiteral("GRVPhotoEntity:{}"));
}

TEST(GRVPhotoEntity, CleanStringRemovesLineBreaks)
{
    EXPECT_EQ(GRVBaseModel::cleanString(QStringLiteral("a\r\nb")), QStringLiteral("ab"));
    // No string at all comes back as an empty string that is not null.
    const QString none = GRVBaseModel::cleanString(std::nullopt);
    EXPECT_FALSE(none.isNull());
    EXPECT_TRUE(none.isEmpty());
}
