/*
 * Turns error reports into the multi-line texts of the error dialog: ErrorMessageText picks a
 * builder by the report's code, and each builder hands its lines to MessageText or MessageTextOf.
 * Port errors name the device from the report's text. The busy, font-size and unknown-error texts
 * format the report's four data values. An open failure adds reason lines from OpenFailureReason,
 * which reads the system error number and the device node's group.
 */
#include "window/error_messages.h"

#include "common/message_text.h"
#include "dialogs/port_discovery.h"

#include <cerrno>
#include <cstring>
#include <vector>

namespace {

std::string CommunicationsError(std::string_view Action, std::string_view Device)
{
    return MessageText({"Communications Error", "", Action, Device});
}

// "Failed to open serial port:" and the device, then why, from the system
// error number and the group of the device node that the open posted.
std::string OpenFailedText(std::string_view Device, const std::array<int32_t, 4>& Data)
{
    // The four fixed lines come first and the reason lines follow; when the error number is 0
    // there are none, and the message ends with the device.
    std::vector<std::string> lines = {"Communications Error", "", "Failed to open serial port:", std::string(Device)};
    for (std::string& line : OpenFailureReason(Data[0], Data[1]))
        lines.push_back(std::move(line));
    return MessageTextOf(lines);
}

std::string ClosedByError(std::string_view Action, std::string_view Device)
{
    return MessageText({"Communications Error", "", Action, Device, "", "Connection has been Closed"});
}

// Data[0] is the stage named by SerialStageName, and Data[1] and Data[2] pick the qualifier. For
// Data = {StageRead, 1, 0, 0} the first line reads "Communications System (Serial Receive) is
// Busy". Equal values, or unequal ones of which neither is 1, leave the qualifier out.
std::string BusyText(const std::array<int32_t, 4>& Data)
{
    std::string_view qualifier;
    if (Data[1] != Data[2]) {
        if (Data[1] == 1)
            qualifier = "(Serial Receive) ";
        else if (Data[2] == 1)
            qualifier = "(Serial Transmit) ";
    }
    const std::string first = "Communications System " + std::string(qualifier) + "is Busy";
    const std::string waiting = "Waiting on function:  " + std::string(SerialStageName(Data[0]));
    return MessageText({first, "", waiting, "Please wait 30 seconds, then try again"});
}

std::string TooLargeText(const std::array<int32_t, 4>& Data)
{
    using std::to_string;
    // Data holds the needed width and height, then the available width and height, each printed as
    // it is.
    const std::string need = "need: " + to_string(Data[0]) + " x " + to_string(Data[1]) + " pixels";
    const std::string have = "have: " + to_string(Data[2]) + " x " + to_string(Data[3]) + " pixels";
    return MessageText({"Selected font size is too large", "", need, have});
}

std::string UnknownText(int32_t Code, const std::array<int32_t, 4>& Data)
{
    using std::to_string;
    const std::string first = "An unknown error (" + to_string(Code) + ") has occured";
    const std::string data = "data : " + to_string(Data[0]) + ", " + to_string(Data[1]) + ", " +
                             to_string(Data[2]) + ", " + to_string(Data[3]);
    return MessageText({first, data});
}

} // namespace

std::string_view SerialStageName(int32_t Stage)
{
    switch (Stage) {
    case StageClose: return "Close Device";
    case StageOpen: return "Open Device";
    case StageDeviceControl: return "IO Control";
    case StageFlush: return "Flush Tx Data";
    case StageSetAttributes: return "Set Attributes";
    case StageRead: return "Read Data";
    case StageWrite: return "Write Data";
    default: return "other";
    }
}

std::string ErrorMessageText(const TErrorReport& Report, std::string_view LogFileName)
{
    // Only the log-file messages use this name, and an empty one is replaced by a placeholder so
    // that the line still says something.
    const std::string_view logName = LogFileName.empty() ? "(filename not specified)" : LogFileName;
    const std::string& device = Report.ErrText;
    // Any code without a case falls to the unknown-error text, which shows the raw code and all
    // four data values. kErrNone gives an empty string.
    switch (Report.ErrCode) {
    case kErrNone: return {};
    case kErrSerialBusy: return BusyText(Report.ErrData);
    case kErrLogAppend: return MessageText({"Failed to Append to existing Log File:", logName});
    case kErrLogCreate: return MessageText({"Could not create new Log File:", logName});
    case kErrLogWrite:
        // strerror turns the error number kept in the first data value into the system's text for
        // it.
        return MessageText({"Failed to write to Log File:", logName, std::strerror(Report.ErrData[0]), "",
                            "Logging has been stopped"});
    case kErrFontTooSmall: return MessageText({"Selected font size is too small"});
    case kErrFontTooLarge: return TooLargeText(Report.ErrData);
    case kErrControlString:
        return MessageText({"Missing Decimal Digit(s) following  \"/\"  Character", "",
                            "Enter  //  if a single  /  character is required,",
                            "otherwise there must be at least ONE decimal",
                            "digit after each  /  character.  Any digits beyond",
                            "the 3rd are treated as plain text."});
    case kErrPortOpen: return OpenFailedText(device, Report.ErrData);
    case kErrPortFlush: return CommunicationsError("Failed to flush serial port:", device);
    case kErrPortConfigure: return CommunicationsError("Failed to configure serial port:", device);
    case kErrPortRead: return ClosedByError("Error reading data from serial port:", device);
    case kErrPortWrite: return ClosedByError("Error writing data to serial port:", device);
    default: return UnknownText(Report.ErrCode, Report.ErrData);
    }
}

std::vector<std::string> OpenFailureReason(int32_t Errno, int32_t Gid)
{
    // ENXIO and ENODEV share one line, as do EACCES and EPERM. Any other nonzero number gives only
    // the C library's text for it.
    switch (Errno) {
    case 0: return {};
    case ENOENT: return {"The port does not exist (is the device plugged in?)."};
    case ENXIO:
    case ENODEV: return {"No device answers on this port."};
    case EBUSY: return {"The port is in use by another program."};
    case EACCES:
    case EPERM: {
        // When GroupName gives an empty string, the text names no group and falls back to the
        // usual one.
        const std::string group = GroupName(Gid);
        if (group.empty())
            return {"Permission denied: your user must be a member of the", "port's group (usually dialout)."};
        return {"Permission denied: the port belongs to group " + group + ",",
                "and your user must be a member of it",
                "(sudo usermod -aG " + group + " $USER, then log in again)."};
    }
    default: return {std::strerror(Errno)};
    }
}

// The text for a device path that no longer exists while its port was open; it names only the
// path.
std::string VanishedDeviceText(std::string_view DevicePath)
{
    return MessageText({"Serial device symlink missing:", DevicePath, "", "If you are using a USB to serial bridge,",
                        "please check that the USB cable has not", "been unplugged."});
}
