#pragma once
// The folder the file dialogs (log, paste file, XModem load and save) start
// in.

#include <functional>
#include <string>

// The executable's folder, where a program run from its own folder keeps
// the user's files beside it; when the user cannot write there (an
// installed program in /usr/bin), the home folder instead. An empty
// HomeFolder keeps the executable's folder.
std::string FileDialogFolder(const std::string& ExeFolder, const std::string& HomeFolder,
                             const std::function<bool(const std::string&)>& Writable);

// Whether this process may create files in Folder: its effective user and
// groups, the folder's permissions and a read-only mount all count.
bool FolderWritable(const std::string& Folder);
