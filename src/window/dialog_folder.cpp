#include "window/dialog_folder.h"

#include <string_view>

#include <fcntl.h>
#include <unistd.h>

namespace {

// Where packages and installers put programs.
bool InstalledProgramFolder(std::string_view Folder)
{
    for (std::string_view root : {std::string_view("/usr/"), std::string_view("/opt/")})
        if (Folder.substr(0, root.size()) == root || Folder == root.substr(0, root.size() - 1))
            return true;
    return false;
}

} // namespace

std::string FileDialogFolder(const std::string& ExeFolder, const std::string& HomeFolder,
                             const std::function<bool(const std::string&)>& Writable)
{
    if (HomeFolder.empty())
        return ExeFolder;
    if (InstalledProgramFolder(ExeFolder) || !Writable(ExeFolder))
        return HomeFolder;
    return ExeFolder;
}

bool FolderWritable(const std::string& Folder)
{
    // Creating a file needs write and search permission on the folder.
    return faccessat(AT_FDCWD, Folder.c_str(), W_OK | X_OK, AT_EACCESS) == 0;
}
