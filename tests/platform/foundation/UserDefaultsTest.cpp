/*
 * Checks a settings store backed by an INI file, and the command-line values that can be laid over
 * it. Both tests write through one instance, let it go out of scope, and read the same path
 * through a second one, so what the second sees must have come from the file.
 */
#include "UserDefaults.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

TEST(UserDefaults, ValuesSurviveANewInstance)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("defaults.ini"));
    {
        UserDefaults defaults(path);
        defaults.setObject(QStringList{QStringLiteral("en")}, QStringLiteral("AppleLanguages"));
        defaults.setObject(true, QStringLiteral("moveToApplicationsFolderAlertSuppress"));
        defaults.setObject(QStringLiteral("2.1.0"), QStringLiteral("skip_version"));
        defaults.synchronize();
    }
    UserDefaults defaults(path);
    EXPECT_EQ(defaults.stringArrayForKey(QStringLiteral("AppleLanguages")), QStringList{QStringLiteral("en")});
    EXPECT_TRUE(defaults.boolForKey(QStringLiteral("moveToApplicationsFolderAlertSuppress")));
    EXPECT_EQ(defaults.stringForKey(QStringLiteral("skip_version")), QStringLiteral("2.1.0"));
    // A key that was never set reads as false, and as an invalid variant through objectForKey,
    // which is how unset differs from a stored false.
    EXPECT_FALSE(defaults.boolForKey(QStringLiteral("skip_build_date")));
    EXPECT_FALSE(defaults.objectForKey(QStringLiteral("skip_build_date")).isValid());

    defaults.removeObjectForKey(QStringLiteral("skip_version"));
    EXPECT_TRUE(defaults.stringForKey(QStringLiteral("skip_version")).isEmpty());
}

TEST(UserDefaults, CommandLineValuesComeFirstAndAreNeverWritten)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("defaults.ini"));
    {
        UserDefaults defaults(path);
        defaults.setObject(QStringLiteral("usb:001,005"), QStringLiteral("CameraPortOverride"));
        // Only a single-dash key followed by a value counts: CameraPortOverride takes
        // disk:/media/demo. The words before it are skipped, --platform is stored under neither
        // spelling, and -Last has nothing after it.
        defaults.setArgumentDomain({QStringLiteral("corvophoto"), QStringLiteral("stray"),
                                    QStringLiteral("-CameraPortOverride"), QStringLiteral("disk:/media/demo"),
                                    QStringLiteral("--platform"), QStringLiteral("xcb"), QStringLiteral("-Last")});
        EXPECT_EQ(defaults.stringForKey(QStringLiteral("CameraPortOverride")), QStringLiteral("disk:/media/demo"));
        EXPECT_FALSE(defaults.objectForKey(QStringLiteral("-platform")).isValid());
        EXPECT_FALSE(defaults.objectForKey(QStringLiteral("platform")).isValid());
        EXPECT_FALSE(defaults.objectForKey(QStringLiteral("Last")).isValid()) << "a key without a value";
        // Synchronizing while the override is active is the point: the file must still receive
        // usb:001,005, the value that was set.
        defaults.synchronize();
    }
    UserDefaults defaults(path);
    EXPECT_EQ(defaults.stringForKey(QStringLiteral("CameraPortOverride")), QStringLiteral("usb:001,005"));
}
