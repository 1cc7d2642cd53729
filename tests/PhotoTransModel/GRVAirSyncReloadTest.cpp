/*
 * Imports two pictures into a generated photo library through a local sync service, then loads the
 * device's photo model anew to see that they are there. The library is counted before and after
 * the import, and the check is on the difference, so it does not depend on how many photos were
 * generated. The run has to end and the service has to stop before the second load.
 */
#include "GRVAirSyncGeneralImport.h"

#include "AtcService.h"
#include "GRVInformation.h"
#include "GRVPhotoEntity.h"
#include "GRVResultSingleton.h"
#include "LocalSyncDevice.h"
#include "NotificationCenter.h"
#include "PhotoLibraryFixture.h"

#include <QImage>

#include <gtest/gtest.h>

// An import into a generated library: a reload of the device's photo model shows the pictures.
TEST(GRVAirSyncReload, ImportedPicturesAppearAfterAReload)
{
    for (const char *version : {"7.1.2", "9.3"}) {
        SCOPED_TRACE(version);
        PhotoLibraryFixture fx;
        ASSERT_TRUE(fx.generate(version, 5, 60, true));
        QTemporaryDir home, sessionDir, pictures;
        qputenv("CORVO_HOME", home.path().toUtf8());
        // The loader is set on the class, not on one run, and its bytes match the scenario's
        // grappa below.
        GRVATHSync::setHostGrappaLoader([](QString *) { return std::optional<QByteArray>(QByteArray("test-token")); });
        AtcService service(fx.media, version);
        AtcScenario scenario;
        scenario.grappa = "test-token";
        service.setScenario(scenario);
        auto device = std::make_shared<LocalSyncDevice>(fx.media, sessionDir.path(), version);
        // A plain pointer: the service is declared before the device and so outlives it.
        device->service = &service;

        GRVInformation before(fx.source(version), fx.config);
        ASSERT_TRUE(before.loadphotoData().ok());
        const size_t libraryBefore = before.photolibraryArray() ? before.photolibraryArray()->size() : 0;

        QStringList paths;
        for (int i = 0; i < 2; ++i) {
            QImage image(200, 150, QImage::Format_RGB32);
            image.fill(QColor::fromHsv(i * 120, 180, 200));
            paths << pictures.filePath(QStringLiteral("holiday-%1.jpg").arg(i));
            ASSERT_TRUE(image.save(paths.last(), "JPG"));
        }
        auto album = std::make_shared<GRVPhotoEntity>();
        album->setAlbumTitle("Holiday");
        NotificationCenter center;
        GRVResultSingleton log;
        {
            // The run is gone at the end of this block, before the service stops and before the
            // centre and log it points to.
            GRVAirSyncGeneralImport run(device, paths, album);
            run.setNotificationCenter(&center);
            run.setTransResult(&log);
            run.startProgress();
            ASSERT_TRUE(run.waitUntilFinished(60000));
            EXPECT_EQ(run.successCount(), 2) << run.failureReason().toStdString();
        }
        service.stop();
        EXPECT_TRUE(service.record().violations.isEmpty()) << service.record().violations.join("; ").toStdString();

        GRVInformation after(fx.source(version), fx.config);
        ASSERT_TRUE(after.loadphotoData().ok());
        ASSERT_TRUE(after.photolibraryArray());
        EXPECT_EQ(after.photolibraryArray()->size(), libraryBefore + 2);
        std::shared_ptr<const GRVPhotoEntity> holiday;
        for (const auto &a : *after.myAlbumsArray())
            if (a->albumTitle() == QLatin1String("Holiday"))
                holiday = a;
        ASSERT_TRUE(holiday);
        // The photo lists are keyed by the album's row number, which is known only after the
        // reload, so the album is first found by title.
        const GRVPhotoListPtr photos = after.albumsDic()->value(holiday->albumZpk());
        ASSERT_TRUE(photos);
        ASSERT_EQ(photos->size(), 2u);
        // Paths are relative to the media folder; a row whose file never arrived fails here.
        for (const auto &p : *photos)
            EXPECT_TRUE(QFile::exists(fx.media + QLatin1Char('/') + p->allPath())) << p->allPath().toStdString();
    }
}
