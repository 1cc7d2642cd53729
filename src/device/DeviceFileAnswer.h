#pragma once

// What the device's file service answered about whether a path is there. A question it did not
// answer is never "not there".
enum class DeviceFileAnswer {
    There,
    NotThere,   // the device says the path is not there
    NoAnswer,   // the device did not answer, refused to say, or could not be asked
};
