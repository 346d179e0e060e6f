#pragma once
// A fresh folder of the test's own under the temporary folder, removed with
// everything in it when the object goes: two trees testing at once, or two
// tests of one tree, never write the same file.

#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <string>
#include <system_error>

class TTempFolder {
public:
    TTempFolder()
    {
        std::string pattern = testing::TempDir() + "kolvane-XXXXXX";
        if (mkdtemp(pattern.data()))
            Path = pattern;
        else
            ADD_FAILURE() << "cannot make a folder like " << pattern;
    }
    ~TTempFolder()
    {
        std::error_code ignored;
        if (!Path.empty())
            std::filesystem::remove_all(Path, ignored);
    }
    TTempFolder(const TTempFolder&) = delete;
    TTempFolder& operator=(const TTempFolder&) = delete;

    // The path of Name inside the folder.
    std::string File(const std::string& Name) const { return (Path / Name).string(); }

    std::filesystem::path Path;
};
