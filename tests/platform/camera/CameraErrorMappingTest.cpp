// Every libgphoto2 result code maps to its meaning; the summary's serial number line.
#include "CameraDevice.h"
#include "CameraErrorMapping.h"
#include "CameraResult.h"

#include <gphoto2/gphoto2-port-result.h>
#include <gphoto2/gphoto2-result.h>

#include <gtest/gtest.h>

namespace {

struct ErrorCase {
    int code;
    CameraStatus status;
};

// Holds no state of its own; the parameter makes each row a separate test, so one wrong mapping
// does not hide the others.
class CameraErrorMappingTest : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(CameraErrorMappingTest, MapsByMeaning)
{
    EXPECT_EQ(CameraErrorMapping::statusFromGPhotoError(GetParam().code), GetParam().status);
}

// Several codes share a status: failures to initialise, read, write or update the port all become
// IoError, while a lock or a failed USB claim counts as CameraBusy. The last row, -9999, has no
// named constant and must fall back to InternalError. A change to the mapping needs its row
// changed here too.
INSTANTIATE_TEST_SUITE_P(AllCodes, CameraErrorMappingTest, ::testing::Values(
    ErrorCase{GP_OK, CameraStatus::Success},
    ErrorCase{GP_ERROR, CameraStatus::CameraError},
    ErrorCase{GP_ERROR_BAD_PARAMETERS, CameraStatus::BadParameters},
    ErrorCase{GP_ERROR_NO_MEMORY, CameraStatus::NoMemory},
    ErrorCase{GP_ERROR_LIBRARY, CameraStatus::InternalError},
    ErrorCase{GP_ERROR_UNKNOWN_PORT, CameraStatus::PortNotFound},
    ErrorCase{GP_ERROR_NOT_SUPPORTED, CameraStatus::NotSupported},
    ErrorCase{GP_ERROR_IO, CameraStatus::IoError},
    ErrorCase{GP_ERROR_FIXED_LIMIT_EXCEEDED, CameraStatus::InternalError},
    ErrorCase{GP_ERROR_TIMEOUT, CameraStatus::Timeout},
    ErrorCase{GP_ERROR_IO_SUPPORTED_SERIAL, CameraStatus::NotSupported},
    ErrorCase{GP_ERROR_IO_SUPPORTED_USB, CameraStatus::NotSupported},
    ErrorCase{GP_ERROR_IO_INIT, CameraStatus::IoError},
    ErrorCase{GP_ERROR_IO_READ, CameraStatus::IoError},
    ErrorCase{GP_ERROR_IO_WRITE, CameraStatus::IoError},
    ErrorCase{GP_ERROR_IO_UPDATE, CameraStatus::IoError},
    ErrorCase{GP_ERROR_IO_SERIAL_SPEED, CameraStatus::IoError},
    ErrorCase{GP_ERROR_IO_USB_CLEAR_HALT, CameraStatus::IoError},
    ErrorCase{GP_ERROR_IO_USB_FIND, CameraStatus::CameraNotFound},
    ErrorCase{GP_ERROR_IO_USB_CLAIM, CameraStatus::CameraBusy},
    ErrorCase{GP_ERROR_IO_LOCK, CameraStatus::CameraBusy},
    ErrorCase{GP_ERROR_HAL, CameraStatus::IoError},
    ErrorCase{GP_ERROR_CORRUPTED_DATA, CameraStatus::CorruptedData},
    ErrorCase{GP_ERROR_FILE_EXISTS, CameraStatus::FileExists},
    ErrorCase{GP_ERROR_MODEL_NOT_FOUND, CameraStatus::ModelNotFound},
    ErrorCase{GP_ERROR_DIRECTORY_NOT_FOUND, CameraStatus::FolderNotFound},
    ErrorCase{GP_ERROR_FILE_NOT_FOUND, CameraStatus::FileNotFound},
    ErrorCase{GP_ERROR_DIRECTORY_EXISTS, CameraStatus::FolderExists},
    ErrorCase{GP_ERROR_CAMERA_BUSY, CameraStatus::CameraBusy},
    ErrorCase{GP_ERROR_PATH_NOT_ABSOLUTE, CameraStatus::BadParameters},
    ErrorCase{GP_ERROR_CANCEL, CameraStatus::Cancelled},
    ErrorCase{GP_ERROR_CAMERA_ERROR, CameraStatus::CameraError},
    ErrorCase{GP_ERROR_OS_FAILURE, CameraStatus::InternalError},
    ErrorCase{GP_ERROR_NO_SPACE, CameraStatus::NoSpace},
    ErrorCase{-9999, CameraStatus::InternalError}));

TEST(CameraResultTest, FailureTextNamesCallCodeAndPath)
{
    const CameraResult result = CameraResult::fromGPhoto(GP_ERROR_FILE_NOT_FOUND, QStringLiteral("gp_camera_file_delete"),
                                                         QStringLiteral("/DCIM/100APPLE/IMG_0001.JPG"));
    EXPECT_EQ(result.status, CameraStatus::FileNotFound);
    // The text is built from the call name, the meaning, the raw code in parentheses and the path
    // in square brackets; -108 is the value of GP_ERROR_FILE_NOT_FOUND.
    EXPECT_EQ(result.errorText(),
              QStringLiteral("gp_camera_file_delete failed: file not found on the camera (-108) [/DCIM/100APPLE/IMG_0001.JPG]"));
    // Success gives an empty text even though a call name was passed, and the path may be left
    // out.
    EXPECT_TRUE(CameraResult::fromGPhoto(GP_OK, QStringLiteral("x")).errorText().isEmpty());
}

TEST(CameraSummaryTest, SerialNumberLine)
{
    // The label is matched without regard to case and may be indented. The value is trimmed at
    // both ends, the carriage return included, but keeps inner spaces, so the second row gives ABC
    // 123. A missing label or a blank value gives an empty string; in the fourth row the search
    // must stop at the line end and not return the Model line.
    const struct {
        const char *summary;
        const char *serial;
    } cases[] = {
        {"Manufacturer: Apple Inc.\nModel: iPhone\n  Version: 13.5\n  Serial Number: 00008030001a2b3c4d5e802e\n",
         "00008030001a2b3c4d5e802e"},
        {"serial number:   ABC 123  \r\nOther: x", "ABC 123"},
        {"Model: Directory Browse\n", ""},
        {"Serial Number:\nModel: x", ""},
        {"", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.summary);
        // Null and empty QStrings compare equal, so either one passes for the rows without a
        // serial number.
        EXPECT_EQ(CameraDevice::serialNumberFromSummary(QString::fromUtf8(c.summary)), QString::fromUtf8(c.serial));
    }
}

} // namespace
