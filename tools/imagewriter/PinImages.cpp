// Writes the pin images the map's pin annotation views use, "pin_<colour>" at scale 1 and 2,
// into a folder (the application's resources): a round head with a light rim on a dark needle
// whose tip is the bottom centre.
//   zuvo-pinimages <folder>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>

#include "tools/CommandLine.h"
#include "tools/imagewriter/ImageWriters.h"

namespace {

struct Rgb {
    uint8_t r, g, b;
};

constexpr int kWidthPoints = 20, kHeightPoints = 30;

bool writePin(const std::string& folder, int colour, Rgb head, int scale) {
    const int w = kWidthPoints * scale, h = kHeightPoints * scale;
    const double r = w * 0.45, cx = w / 2.0, cy = r + scale;
    fixtures::Pixels rgba(static_cast<size_t>(w) * h * 4, 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t* p = &rgba[(static_cast<size_t>(y) * w + x) * 4];
            const double d = std::hypot(x + 0.5 - cx, y + 0.5 - cy);
            if (d <= r) {
                const bool rim = d > r - 1.5 * scale;
                const bool shine =
                    std::hypot(x + 0.5 - (cx - r / 3), y + 0.5 - (cy - r / 3)) < r / 4;
                const Rgb c = rim ? Rgb{255, 255, 255} : shine ? Rgb{255, 220, 220} : head;
                p[0] = c.r, p[1] = c.g, p[2] = c.b, p[3] = 255;
            } else if (y > cy && std::fabs(x + 0.5 - cx) <= scale) {
                p[0] = 60, p[1] = 60, p[2] = 60, p[3] = 255;
            }
        }
    const fixtures::Pixels png = fixtures::encodePngOf(rgba, w, h);
    const std::string name = "pin_" + std::to_string(colour) + (scale == 2 ? "@2x" : "") + ".png";
    std::ofstream out(folder + "/" + name, std::ios::binary);
    out.write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
    return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
    constexpr const char* kUsage = "usage: zuvo-pinimages <folder>";
    if (const auto done = tools::checkWords(argc, argv, "zuvo-pinimages", kUsage)) return *done;
    if (argc != 2) {
        std::fprintf(stderr, "%s\n", kUsage);
        return 2;
    }
    // Red, green and purple, the colours the screens pick by number.
    const Rgb heads[] = {{220, 40, 40}, {40, 170, 60}, {140, 60, 200}};
    bool ok = true;
    for (int c = 0; c < 3; ++c)
        for (int scale : {1, 2}) ok &= writePin(argv[1], c, heads[c], scale);
    return ok ? 0 : 1;
}
