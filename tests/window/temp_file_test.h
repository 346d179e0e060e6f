#pragma once
// A test with a fresh, empty folder of its own (named FolderName, inside a
// folder no other test shares) and the path of one file in it; the folder
// goes when the test ends.

#include "support/file_text.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <utility>

class TTempFileTest : public testing::Test {
protected:
    TTempFileTest(std::string FolderName, std::string FileName)
        : FolderName(std::move(FolderName)), FileName(std::move(FileName))
    {
    }

    void SetUp() override
    {
        Dir = Unique.Path / FolderName;
        std::filesystem::create_directories(Dir);
        Path = (Dir / FileName).string();
    }
    void TearDown() override { std::filesystem::remove_all(Dir); }

    void Write(const std::string& Text) { std::ofstream(Path, std::ios::binary) << Text; }
    std::string Read() const { return FileText(Path); }

    std::filesystem::path Dir;
    std::string Path;

private:
    TTempFolder Unique;
    std::string FolderName;
    std::string FileName;
};
