#pragma once
// What the error mailbox carries: the code of each failure the error
// reporter has a message for (0 is an empty mailbox; the reporter shows any
// other number as an unknown error with its data), and the stages of the
// serial link, which the "busy" message names.

#include <cstdint>

enum TErrorCode : int32_t {
    kErrNone = 0,
    kErrSerialBusy = 11,    // a command found the worker stuck; data: stage, in a read, in a write
    kErrLogAppend = 12,     // reopening the log file failed
    kErrLogCreate = 13,     // creating a new log file failed
    kErrFontTooSmall = 14,
    kErrFontTooLarge = 15,  // data: width and height needed, width and height of the work area
    kErrControlString = 16, // malformed control-string input
    // The port, with its path as the text and the system's error number in
    // data[0]; opening it also gives the group of the device node in data[1]
    // (-1 unknown), and a failed read or write has closed the connection.
    kErrPortOpen = 21,
    kErrPortFlush = 22,
    kErrPortConfigure = 23,
    kErrPortRead = 24,
    kErrPortWrite = 25,
    kErrLogWrite = 26,      // data[0]: the system's error number; logging has stopped
};

// Where the serial link is, for the "busy" message (TSerialLink::SerialStage).
enum TSerialStage : int32_t {
    StageIdle = 0,
    StageClose = 1,
    StageOpen = 2,
    StageDeviceControl = 3,
    StageFlush = 4,
    StageSetAttributes = 5,
    StageRead = 6,
    StageWrite = 7,
};
