#include "window/config_file.h"

#include "common/message_text.h"
#include "common/text_convert.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr std::string_view kVersionLine = "v5";
constexpr int32_t kSwapColourSetting = 8; // the font-colour line's "swap B/W"

std::string WithSlash(std::string Dir)
{
    if (!Dir.empty() && Dir.back() != '/' && Dir.back() != '\\')
        Dir += '/';
    return Dir;
}

// Every control character and space counts as blank at either end.
std::string Trimmed(std::string_view Text)
{
    size_t first = 0;
    size_t last = Text.size();
    while (first < last && static_cast<unsigned char>(Text[first]) <= ' ')
        ++first;
    while (last > first && static_cast<unsigned char>(Text[last - 1]) <= ' ')
        --last;
    return std::string(Text.substr(first, last - first));
}

bool ReadNumber(TLineReader& Reader, int32_t& Value)
{
    return TextToInt32(Trimmed(Reader.ReadLine()), Value);
}

std::string PaletteLine(TColor Colour)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%06X", static_cast<uint32_t>(Colour));
    return text;
}

bool WriteAll(int Fd, std::string_view Bytes)
{
    while (!Bytes.empty()) {
        ssize_t n = ::write(Fd, Bytes.data(), Bytes.size());
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        Bytes.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

// The new file keeps the permissions of the regular file it replaces, as
// long as they let the user read and write it: a file left unreadable would
// never load again. Anything else (no file, a device behind a link) gives a
// private file.
mode_t ModeFor(const std::string& Path)
{
    constexpr mode_t kPrivate = 0600;
    struct stat st {};
    if (::stat(Path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && (st.st_mode & kPrivate) == kPrivate)
        return st.st_mode & 0777;
    return kPrivate;
}

// Writes Bytes to a temporary file beside Path and renames it over Path.
// When Backup is given, whatever is at Path is moved there first, once the
// new text is safely on disk.
bool ReplaceFile(const std::string& Path, const std::string& Dir, std::string_view Bytes, const std::string& Backup)
{
    std::string tempName = Path + ".XXXXXX";
    std::vector<char> name(tempName.begin(), tempName.end());
    name.push_back('\0');
    int fd = ::mkstemp(name.data());
    if (fd < 0)
        return false;
    bool ok = ::fchmod(fd, ModeFor(Path)) == 0 && WriteAll(fd, Bytes) && ::fsync(fd) == 0;
    if (::close(fd) != 0)
        ok = false;
    bool movedOld = false;
    if (ok && !Backup.empty()) {
        struct stat st {};
        if (::lstat(Path.c_str(), &st) == 0) {
            ok = ::rename(Path.c_str(), Backup.c_str()) == 0;
            movedOld = ok;
        }
    }
    if (ok) {
        ok = ::rename(name.data(), Path.c_str()) == 0;
        if (!ok && movedOld)
            ::rename(Backup.c_str(), Path.c_str());
    }
    if (!ok) {
        ::unlink(name.data());
        return false;
    }
    // Makes the rename itself survive a crash; the file is already whole.
    int dirFd = ::open(Dir.empty() ? "." : Dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0) {
        ::fsync(dirFd);
        ::close(dirFd);
    }
    return true;
}

// The file a save replaces. A configuration file that is a symbolic link
// (kept in a dotfiles folder) is followed to its final target, so the link
// stays a link and the target gets the new text; a link to nothing yet
// names the file to create. A target that is there but is no regular file
// (a device, a folder) is never renamed or written beside: then the link
// itself is replaced.
std::string FileToReplace(const std::string& CfgFileName)
{
    constexpr int kMaxLinks = 40; // the kernel's own limit for one path
    std::string path = CfgFileName;
    struct stat st {};
    for (int i = 0; i < kMaxLinks; ++i) {
        if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
            break;
        std::error_code ec;
        std::filesystem::path target = std::filesystem::read_symlink(path, ec);
        if (ec)
            return CfgFileName;
        if (target.is_relative())
            target = std::filesystem::path(path).parent_path() / target;
        path = target.string();
    }
    if (::lstat(path.c_str(), &st) == 0)
        return S_ISREG(st.st_mode) ? path : CfgFileName;
    return errno == ENOENT ? path : CfgFileName;
}

std::string FolderOf(const std::string& Path)
{
    const size_t slash = Path.find_last_of('/');
    std::string dir = slash == std::string::npos ? std::string()
                      : slash == 0              ? std::string("/")
                                                : Path.substr(0, slash);
    while (dir.size() > 1 && dir.back() == '/')
        dir.pop_back();
    return dir;
}

} // namespace

std::string ConfigFilePath(const char* XdgConfigHome, const char* Home, std::string_view Title)
{
    std::string dir;
    if (XdgConfigHome && *XdgConfigHome)
        dir = WithSlash(XdgConfigHome);
    else
        dir = WithSlash(Home ? Home : "") + ".config/";
    return dir + std::string(Title) + ".cfg";
}

std::string ConfigFilePathFromEnvironment(std::string_view Title)
{
    return ConfigFilePath(std::getenv("XDG_CONFIG_HOME"), std::getenv("HOME"), Title);
}

bool LoadConfig(const std::string& CfgFileName, TConfig& Config)
{
    std::error_code ec;
    if (!std::filesystem::exists(CfgFileName, ec))
        return false;
    // A device or pipe in the file's place could block the read for ever.
    if (!std::filesystem::is_regular_file(CfgFileName, ec))
        return false;
    std::string text;
    if (!ReadWholeFile(CfgFileName, text))
        return false;
    TLineReader reader(std::move(text));

    if (reader.ReadLine() != kVersionLine)
        return false;

    Config.LastPort = Trimmed(reader.ReadLine());
    int32_t value = 0;
    if (!ReadNumber(reader, value))
        return false;
    Config.LastBaud = value;
    // Every reader of the format takes its characters 1, 3 and 5. A cut
    // that ends in blanks is trimmed again: the next load would trim them
    // away, and what loads must load again after a save.
    const TLineFormat format = Trimmed(Trimmed(reader.ReadLine()).substr(0, 5));
    Config.LastFormat = format.size() == 5 ? format : kDefaultLineFormat;
    Config.FontName = Trimmed(reader.ReadLine());
    if (!ReadNumber(reader, value))
        return false;
    Config.FontSize = value;

    if (!ReadNumber(reader, value))
        return false;
    const bool colourValid = value >= 1 && value <= kSwapColourSetting;
    Config.FontColourMark = colourValid ? std::optional<int32_t>(value) : std::nullopt;
    Config.SwapBlackWhite = value == kSwapColourSetting;
    Config.DefaultFg = colourValid && value < 7 ? value : 7;

    if (!ReadNumber(reader, value))
        return false;
    const bool dimValid = value >= 0 && value <= 2;
    Config.DimMark = dimValid ? std::optional<int32_t>(value) : std::nullopt;
    Config.DimMode = dimValid ? value : 0;

    if (!ReadNumber(reader, value))
        return false;
    Config.BellVolume = value < 0 ? 0 : value > 100 ? 100 : value;

    for (TColor& colour : Config.Palette) {
        if (!ReadNumber(reader, value))
            return false;
        colour = value;
    }
    if (Config.SwapBlackWhite)
        SwapBlackAndWhite(Config.Palette);
    return true;
}

std::string ConfigFileText(const TConfig& Config)
{
    TPalette16 palette = Config.Palette;
    if (Config.SwapBlackWhite)
        SwapBlackAndWhite(palette);
    std::string text;
    auto line = [&text](std::string_view Line) {
        text += Line;
        text += '\n';
    };
    line(kVersionLine);
    line(Config.LastPort);
    line(std::to_string(Config.LastBaud));
    line(Config.LastFormat);
    line(Config.FontName);
    line(std::to_string(Config.FontSize));
    line(std::to_string(Config.SwapBlackWhite ? kSwapColourSetting : Config.DefaultFg));
    line(std::to_string(Config.DimMode));
    line(std::to_string(Config.BellVolume));
    for (TColor colour : palette)
        line(PaletteLine(colour));
    return text;
}

std::string ConfigBackupPath(const std::string& CfgFileName)
{
    return FileToReplace(CfgFileName) + ".bad";
}

std::string ConfigNotLoadedText(const std::string& CfgFileName)
{
    return MessageText({"Failed to load config file:", CfgFileName, "", "It is kept as:", ConfigBackupPath(CfgFileName),
                        "when the settings are saved at exit."});
}

std::string SaveConfig(const std::string& CfgFileName, const TConfig& Config, bool KeepOldFile)
{
    const std::string path = FileToReplace(CfgFileName);
    const std::string dir = FolderOf(path);
    if (!dir.empty()) {
        std::error_code ec;
        std::filesystem::create_directories(dir, ec);
        if (!std::filesystem::is_directory(dir, ec))
            return MessageText({"Failed to create config directory:", dir});
    }
    if (!ReplaceFile(path, dir, ConfigFileText(Config), KeepOldFile ? path + ".bad" : std::string()))
        return MessageText({"Failed to write to config file:", CfgFileName});
    return {};
}
