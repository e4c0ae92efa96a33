// Writes the user location's images into a folder (the SDK's resource bundle): the arrow in its
// normal and blinking colours, and the heading wedge of the engine's location marker, each at
// one and two pixels per point.
//   zuvo-locationimages <folder>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>
#include <string>

#include "tools/CommandLine.h"
#include "tools/imagewriter/ImageWriters.h"

namespace {

using fixtures::Pixels;
struct Rgba {
    uint8_t r, g, b, a;
};

// `cover(x, y)` in points answers how much of the colour shows there, 0 to 1.
bool write(const std::string& path, int points, int scale, Rgba c,
           const std::function<double(double, double)>& cover) {
    const int n = points * scale;
    Pixels rgba(static_cast<size_t>(n) * n * 4);
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            const double a = cover((x + 0.5) / scale, (y + 0.5) / scale);
            uint8_t* p = &rgba[(static_cast<size_t>(y) * n + x) * 4];
            p[0] = c.r, p[1] = c.g, p[2] = c.b, p[3] = static_cast<uint8_t>(c.a * a);
        }
    const Pixels png = fixtures::encodePngOf(rgba, n, n);
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
    return static_cast<bool>(out);
}

// An arrow pointing up in a 34-point square: a dart with a notch at its back.
double arrow(double x, double y) {
    const double cx = 17, top = 5, bottom = 29, half = 10;
    if (y < top || y > bottom) return 0;
    const double t = (y - top) / (bottom - top);
    if (std::fabs(x - cx) > half * t) return 0;
    const double notch = bottom - 6 * (1 - std::fabs(x - cx) / half);
    return y > notch ? 0 : 1;
}

// A wedge above the marker's centre, opening upwards.
double wedge(double x, double y) {
    const double dx = x - 12, dy = 12 - y;
    if (dy <= 2 || std::hypot(dx, dy) > 12) return 0;
    return std::fabs(std::atan2(dx, dy)) < 0.45 ? 0.8 : 0;
}

}  // namespace

int main(int argc, char** argv) {
    constexpr const char* kUsage = "usage: zuvo-locationimages <folder>";
    if (const auto done = tools::checkWords(argc, argv, "zuvo-locationimages", kUsage))
        return *done;
    if (argc != 2) {
        std::fprintf(stderr, "%s\n", kUsage);
        return 2;
    }
    const std::string folder = argv[1];
    bool ok = true;
    for (int scale : {1, 2}) {
        const std::string suffix = scale == 2 ? "@2x.png" : ".png";
        ok &=
            write(folder + "/location_arrow_normal" + suffix, 34, scale, {7, 99, 236, 255}, arrow);
        ok &= write(folder + "/location_arrow_highlight" + suffix, 34, scale, {114, 160, 209, 255},
                    arrow);
        ok &= write(folder + "/map_direction" + suffix, 24, scale, {7, 99, 236, 255}, wedge);
    }
    if (!ok) std::fprintf(stderr, "could not write the images into %s\n", folder.c_str());
    return ok ? 0 : 1;
}
