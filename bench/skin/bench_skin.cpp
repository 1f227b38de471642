// Decoding the built-in skin runs at every window's creation: time and memory per window.
#include "SkinData.h"

#include <QElapsedTimer>
#include <QGuiApplication>

#include <cstdio>
#include <fstream>
#include <string>

namespace {

// Reads the resident set size from the VmRSS line of /proc/self/status, in KiB; returns 0 when the
// file or line is absent, which makes the memory figure 0.
long residentKiB()
{
    std::ifstream status("/proc/self/status");
    std::string key;
    while (status >> key) {
        if (key == "VmRSS:") {
            long kib = 0;
            status >> kib;
            return kib;
        }
        // The rest of the line is skipped, so each key read is the first word of a line; 1 << 20
        // characters bounds the skip.
        status.ignore(1 << 20, '\n');
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    // Set before the application exists, so it takes the offscreen platform and needs no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const int windows = 200;

    // Every window below points at this one stored skin, so only the decoded content differs per
    // window.
    TbsCompressedStoredSkin stored;
    {
        // Warm-up: first use loads the image reader.
        TbsSkinData warm;
        warm.SetCompressedStoredSkin(&stored);
    }

    // Each decoded skin is destroyed at the end of its iteration, so its memory can be reused by
    // the next decode.
    QElapsedTimer inflateOnly;
    inflateOnly.start();
    for (int i = 0; i < windows; ++i) {
        SkinContent content;
        SkinContent::Decode(stored.CompressedData(), content);
    }
    const double perDecode = double(inflateOnly.nsecsElapsed()) / 1e6 / windows;

    // The difference of the resident sizes around the loop, divided by windows, gives the memory
    // each kept skin adds.
    const long before = residentKiB();
    std::vector<std::unique_ptr<TbsSkinData>> kept;
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < windows; ++i) {
        // Kept alive in kept, so each decode must allocate fresh memory, as windows that stay open
        // do.
        kept.push_back(std::make_unique<TbsSkinData>());
        kept.back()->SetCompressedStoredSkin(&stored);
    }
    const double perWindow = double(timer.nsecsElapsed()) / 1e6 / windows;
    const long after = residentKiB();

    qsizetype pictureBytes = 0;
    for (const QImage& image : kept.front()->Content().pictures)
        pictureBytes += image.sizeInBytes();
    const qsizetype compressed = stored.CompressedData().size();
    const qsizetype inflated = kept.front()->Content().inflatedSize;

    std::printf("skin stream: %lld bytes compressed, %lld bytes inflated (ratio %.1f)\n",
                (long long)compressed, (long long)inflated, double(inflated) / double(compressed));
    std::printf("decode per window: %.3f ms with every skin kept, as open windows keep theirs\n", perWindow);
    std::printf("decode per window: %.3f ms with each skin dropped before the next (%d windows)\n", perDecode,
                windows);
    std::printf("kept / dropped: %.2f\n", perWindow / perDecode);
    std::printf("memory per window: %.1f KiB resident (pictures %.1f KiB decoded)\n",
                double(after - before) / windows, double(pictureBytes) / 1024.0);
    return 0;
}
