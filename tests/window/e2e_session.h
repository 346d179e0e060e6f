#pragma once
// What the end-to-end fixtures share: a folder of the test's own for the
// program's settings, output and the screenshots (kept when the test
// fails), the pseudo-terminal that plays the device, an X server, and
// xdotool and import on it.

#include "serial/pty_device.h"
#include "support/file_text.h"
#include "window/child_process.h"
#include "window/config_file.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QString>

#include <stdlib.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <string>
#include <system_error>

constexpr int64_t kWaitMs = 10000; // generous: a loaded machine may be slow to map or draw

// Polls every 50 ms, which leaves the processor to the program and the X
// server while they map or draw.
inline bool PollUntil(const std::function<bool()>& Condition, int64_t TimeoutMs = kWaitMs)
{
    return WaitUntil(Condition, TimeoutMs, 50);
}

class TEndToEndTest : public ::testing::Test {
protected:
    // Checks that every tool is installed, makes the folder (Pattern ends in
    // XXXXXX) with a runtime folder only its owner may enter, and checks
    // the device.
    void SetUpSession(std::initializer_list<const char*> Tools, const char* Pattern)
    {
        for (const char* tool : Tools) {
            int code = 0;
            RunShell(std::string("command -v ") + tool, &code);
            ASSERT_EQ(code, 0) << tool << " is missing: scripts/setup.sh installs it";
        }
        std::string pattern = Pattern;
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        Dir = pattern;
        std::filesystem::create_directories(Runtime());
        std::filesystem::permissions(Runtime(), std::filesystem::perms::owner_all);
        ASSERT_TRUE(Device.Ok());
    }

    // The folder goes with a test that passed; a failed one keeps it.
    void RemoveFolderUnlessFailed()
    {
        if (!HasFailure()) {
            std::error_code ec;
            std::filesystem::remove_all(Dir, ec);
        } else {
            std::fprintf(stderr, "e2e files kept in %s\n", Dir.c_str());
        }
    }

    std::filesystem::path Runtime() const { return Dir / "runtime"; }
    std::filesystem::path ProgramLog() const { return Dir / "kolvane.log"; }
    std::filesystem::path ConfigPath() const { return Dir / "Kolvane64.cfg"; }

    // What the program printed.
    std::string ProgramOutput() const
    {
        return FileText(ProgramLog());
    }

    // Settings that remember this test's device, so Ctrl+Space connects at once.
    TConfig DeviceConfig() const
    {
        TConfig config;
        config.LastPort = Device.SlavePath;
        config.LastBaud = 115200;
        return config;
    }

    void WriteConfig(const TConfig& Config)
    {
        std::FILE* f = std::fopen(ConfigPath().c_str(), "w");
        ASSERT_NE(f, nullptr);
        const std::string text = ConfigFileText(Config);
        std::fwrite(text.data(), 1, text.size(), f);
        std::fclose(f);
    }

    // A command run against the X server.
    std::string X(const std::string& Args, int* ExitCode = nullptr)
    {
        return RunShell("DISPLAY=" + DisplayName + " " + Args, ExitCode);
    }
    void Key(const std::string& Keys) { X("xdotool key " + Keys); }
    // Modifier first down and last up, as a person plays a hot key (which
    // acts on the release of Key, with the modifier still held).
    void Chord(const std::string& Modifier, const std::string& Key)
    {
        X("xdotool keydown " + Modifier + " key " + Key + " keyup " + Modifier);
    }

    QImage Screenshot()
    {
        const std::string path = (Dir / "shot.png").string();
        X("import -window root " + path);
        return QImage(QString::fromStdString(path)).convertToFormat(QImage::Format_RGB32);
    }

    std::filesystem::path Dir;
    TPtyDevice Device;
    TChild Xvfb;
    TChild Program;
    std::string DisplayName;
};
