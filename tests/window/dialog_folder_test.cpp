#include "window/dialog_folder.h"

#include "window/temp_file_test.h"

#include <gtest/gtest.h>

#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// An installed program starts its dialogs in the home folder whoever runs
// it (root may write to /usr/bin, but logs and downloads do not belong
// there); one run from a folder of the user's own starts beside itself.
TEST(FileDialogFolder, HomeForAnInstalledProgramOrAFolderTheUserCannotWrite)
{
    struct TCase {
        const char* Name;
        const char* ExeFolder;
        bool Writable;
        const char* Home;
        const char* Expected;
    };
    const TCase cases[] = {
        {"run from the user's own folder", "/home/u/kolvane/", true, "/home/u", "/home/u/kolvane/"},
        {"a folder the user cannot write", "/mnt/cdrom/", false, "/home/u", "/home/u"},
        {"installed, run by a user", "/usr/bin/", false, "/home/u", "/home/u"},
        {"installed, run by root", "/usr/bin/", true, "/root", "/root"},
        {"installed under /usr/local", "/usr/local/bin/", true, "/root", "/root"},
        {"installed under /opt", "/opt/kolvane/", true, "/root", "/root"},
        {"a folder that only begins like /usr", "/usrdata/kolvane/", true, "/home/u", "/usrdata/kolvane/"},
        {"a folder named opt of the user's", "/home/u/opt/", true, "/home/u", "/home/u/opt/"},
        {"no home folder known, installed", "/usr/bin/", true, "", "/usr/bin/"},
        {"no home folder known, not writable", "/mnt/cdrom/", false, "", "/mnt/cdrom/"},
    };
    for (const TCase& c : cases) {
        std::vector<std::string> asked;
        const auto writable = [&](const std::string& Folder) {
            asked.push_back(Folder);
            return c.Writable;
        };
        EXPECT_EQ(FileDialogFolder(c.ExeFolder, c.Home, writable), c.Expected) << c.Name;
        // Only the executable's folder is ever in question, never the home.
        for (const std::string& folder : asked)
            EXPECT_EQ(folder, c.ExeFolder) << c.Name;
    }
}

class FolderWritableTest : public TTempFileTest {
protected:
    FolderWritableTest() : TTempFileTest("kolvane_dialog_folder", "unused") {}
};

TEST_F(FolderWritableTest, AFolderOfOurOwnIsWritableAMissingOneIsNot)
{
    EXPECT_TRUE(FolderWritable(Dir.string()));
    EXPECT_TRUE(FolderWritable(Dir.string() + "/"));
    EXPECT_FALSE(FolderWritable((Dir / "missing").string()));
}

// Permissions are the kernel's to decide, and root passes every permission
// check: the question is asked in a child process running as an ordinary
// user ("nobody" when the tests run as root), of a folder only its owner
// may write and of one everybody may.
TEST_F(FolderWritableTest, AFolderTheUserMayNotWriteIsNotWritable)
{
    const fs::path closed = Dir / "closed";
    const fs::path open = Dir / "open";
    fs::create_directories(closed);
    fs::create_directories(open);
    // The ordinary user must reach the folders: through the test's own
    // folder (made for its owner alone) too.
    for (const fs::path& way : {Dir.parent_path(), Dir})
        fs::permissions(way, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                 fs::perms::others_read | fs::perms::others_exec);
    fs::permissions(closed, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
    fs::permissions(open, fs::perms::all);

    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (geteuid() == 0) {
            const gid_t nobody = 65534;
            if (setgroups(0, nullptr) != 0 || setgid(nobody) != 0 || setuid(nobody) != 0)
                _exit(100);
        }
        _exit((FolderWritable(closed.string()) ? 1 : 0) | (FolderWritable(open.string()) ? 2 : 0));
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_NE(WEXITSTATUS(status), 100) << "could not become an ordinary user";
    EXPECT_EQ(WEXITSTATUS(status) & 1, 0) << "a read-only folder was taken as writable";
    EXPECT_EQ(WEXITSTATUS(status) & 2, 2) << "a folder open to everybody was taken as read-only";
    fs::permissions(closed, fs::perms::owner_all);
}

} // namespace
