// kolvane-replay: runs device bytes through the program's receive road on a
// real engine (offscreen platform, the real font) and prints the state it
// ends in. Used by the golden tests and by acceptance checks.

#include "replay_options.h"
#include "replay_road.h"

#include <QGuiApplication>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

// Where the device bytes come from. A file or standard input today; a live
// device can be another source.
class TByteSource {
public:
    virtual ~TByteSource() = default;
    // The next chunk of bytes; false at the end or on an error (Error set).
    virtual bool Next(std::string& Chunk, std::string& Error) = 0;
};

class TFileSource : public TByteSource {
public:
    explicit TFileSource(const std::string& Path) : Path(Path)
    {
        File = Path.empty() ? stdin : std::fopen(Path.c_str(), "rb");
    }
    ~TFileSource() override
    {
        if (File != nullptr && File != stdin)
            std::fclose(File);
    }
    bool Next(std::string& Chunk, std::string& Error) override
    {
        if (File == nullptr) {
            Error = "cannot open " + Path;
            return false;
        }
        char buf[65536];
        const size_t n = std::fread(buf, 1, sizeof buf, File);
        if (n == 0) {
            if (std::ferror(File))
                Error = "cannot read " + (Path.empty() ? std::string("standard input") : Path);
            return false;
        }
        Chunk.assign(buf, n);
        return true;
    }

private:
    std::string Path;
    std::FILE* File = nullptr;
};

} // namespace

int main(int argc, char* argv[])
{
    std::string error;
    const auto options = ParseReplayOptions(std::vector<std::string>(argv + 1, argv + argc), error);
    if (!options) {
        std::fprintf(stderr, "kolvane-replay: %s\n%s", error.c_str(), kReplayUsage);
        return 2;
    }
    if (options->Help) {
        std::fputs(kReplayUsage, stdout);
        return 0;
    }
    // Headless by design, whatever display the caller has.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);

    TReplayRoad road(*options);
    if (!options->Device.empty()) {
        road.RunDevice(*options, error);
    } else {
        std::unique_ptr<TByteSource> source = std::make_unique<TFileSource>(options->InputFile);
        std::string chunk;
        while (source->Next(chunk, error))
            road.Receive(chunk);
    }
    if (!error.empty()) {
        std::fprintf(stderr, "kolvane-replay: %s\n", error.c_str());
        return 1;
    }
    const std::string report = road.Report();
    std::fflush(stdout); // diagnostics lines first, as they were printed
    std::fwrite(report.data(), 1, report.size(), stdout);
    if (!options->PngDir.empty() && !road.WritePictures(options->PngDir, error)) {
        std::fprintf(stderr, "kolvane-replay: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
