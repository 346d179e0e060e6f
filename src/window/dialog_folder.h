#pragma once
// The folder the file dialogs (log, paste file, XModem load and save) start
// in.

#include <functional>
#include <string>

// The executable's folder, where a program run from a folder of the user's
// own keeps the user's files beside it. An installed program (its
// executable under /usr or /opt) starts in the home folder instead,
// whoever runs it: root may write to /usr/bin, but logs and downloads do
// not belong beside the binary. So does a program in a folder the user
// cannot write. An empty HomeFolder keeps the executable's folder.
std::string FileDialogFolder(const std::string& ExeFolder, const std::string& HomeFolder,
                             const std::function<bool(const std::string&)>& Writable);

// Whether this process may create files in Folder: its effective user and
// groups, the folder's permissions and a read-only mount all count.
bool FolderWritable(const std::string& Folder);
