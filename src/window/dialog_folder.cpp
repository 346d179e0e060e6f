#include "window/dialog_folder.h"

#include <fcntl.h>
#include <unistd.h>

std::string FileDialogFolder(const std::string& ExeFolder, const std::string& HomeFolder,
                             const std::function<bool(const std::string&)>& Writable)
{
    if (HomeFolder.empty() || Writable(ExeFolder))
        return ExeFolder;
    return HomeFolder;
}

bool FolderWritable(const std::string& Folder)
{
    // Creating a file needs write and search permission on the folder.
    return faccessat(AT_FDCWD, Folder.c_str(), W_OK | X_OK, AT_EACCESS) == 0;
}
