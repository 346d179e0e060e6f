#pragma once
// The texts of the error reporter: one message for every code of the error
// mailbox, and the one for a device that vanished while its port was open.

#include "common/error_mailbox.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

inline constexpr std::string_view kErrorCaption = "Kolvane - Error";

// The name of a SerialStage in the "stuck" message; "other" for 0 and any
// unknown stage.
std::string_view SerialStageName(int32_t Stage);

// The message for a taken report; empty for code 0. LogFileName is the name
// chosen for the log file, named by codes 12 and 13.
std::string ErrorMessageText(const TErrorReport& Report, std::string_view LogFileName);

// Why an open failed, as message lines, from the system error number and the
// group id of the device node (-1: unknown); none for error number 0.
std::vector<std::string> OpenFailureReason(int32_t Errno, int32_t Gid);

std::string VanishedDeviceText(std::string_view DevicePath);
