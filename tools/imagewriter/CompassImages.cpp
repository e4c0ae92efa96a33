// Writes the map's north indicators at one and two pixels per point: the compass button
// ("compass") and the e-city direction arrow and its north label ("ecity_direction",
// "ecity_north") into the SDK's resource bundle, and the application's own compass button
// ("compass") into the application's resources.
//   zuvo-compassimages <resources folder>   (writes into it and into its VodizIva.bundle)

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>
#include <string>

#include "tools/CommandLine.h"
#include "tools/imagewriter/ImageWriters.h"

namespace {

struct Rgba {
    double r, g, b, a;  // straight, 0 to 1
};

// `paint(x, y)` in points gives the colour there; each pixel averages 4 × 4 samples so the
// edges are smooth at either scale.
bool write(const std::string& path, double w, double h, int scale,
           const std::function<Rgba(double, double)>& paint) {
    const int pw = static_cast<int>(std::lround(w * scale));
    const int ph = static_cast<int>(std::lround(h * scale));
    fixtures::Pixels rgba(static_cast<size_t>(pw) * ph * 4);
    constexpr int kSamples = 4;
    for (int y = 0; y < ph; ++y)
        for (int x = 0; x < pw; ++x) {
            double r = 0, g = 0, b = 0, a = 0;
            for (int sy = 0; sy < kSamples; ++sy)
                for (int sx = 0; sx < kSamples; ++sx) {
                    const Rgba c = paint((x + (sx + 0.5) / kSamples) / scale,
                                         (y + (sy + 0.5) / kSamples) / scale);
                    r += c.r * c.a, g += c.g * c.a, b += c.b * c.a, a += c.a;
                }
            uint8_t* p = &rgba[(static_cast<size_t>(y) * pw + x) * 4];
            const auto byte = [](double v) {
                return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0, 1.0) * 255));
            };
            p[0] = a > 0 ? byte(r / a) : 0;
            p[1] = a > 0 ? byte(g / a) : 0;
            p[2] = a > 0 ? byte(b / a) : 0;
            p[3] = byte(a / (kSamples * kSamples));
        }
    const fixtures::Pixels png = fixtures::encodePngOf(rgba, pw, ph);
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
    return static_cast<bool>(out);
}

constexpr Rgba kClear{0, 0, 0, 0};
constexpr Rgba kRed{0.86, 0.16, 0.14, 1};
constexpr Rgba kSlate{0.32, 0.36, 0.42, 1};
constexpr Rgba kBlue{0.03, 0.39, 0.93, 1};

// Whether (x, y) lies inside the triangle a, b, c (either winding).
bool inTriangle(double x, double y, double ax, double ay, double bx, double by, double cx,
                double cy) {
    const auto side = [&](double px, double py, double qx, double qy) {
        return (qx - px) * (y - py) - (qy - py) * (x - px);
    };
    const double d1 = side(ax, ay, bx, by), d2 = side(bx, by, cx, cy), d3 = side(cx, cy, ax, ay);
    return !((d1 < 0 || d2 < 0 || d3 < 0) && (d1 > 0 || d2 > 0 || d3 > 0));
}

// A white dial with a grey rim; a needle of two halves, red to the north, slate to the south.
// `size` points square; the needle points up, so the map's rotation turns it.
std::function<Rgba(double, double)> compass(double size, Rgba rim) {
    return [size, rim](double x, double y) -> Rgba {
        const double c = size / 2, r = size / 2 - 1;
        const double d = std::hypot(x - c, y - c);
        if (d > r) return kClear;
        const double half = size * 0.13, tip = r - 3;
        if (inTriangle(x, y, c, c - tip, c - half, c, c + half, c)) return kRed;
        if (inTriangle(x, y, c, c + tip, c - half, c, c + half, c)) return kSlate;
        if (d > r - 1.5) return rim;
        return {1, 1, 1, 0.92};
    };
}

// An arrow pointing up with a notched tail, 24 points square.
Rgba direction(double x, double y) {
    const double cx = 12;
    if (y < 2 || y > 22) return kClear;
    const double t = (y - 2) / 20;
    if (std::fabs(x - cx) > 8 * t) return kClear;
    const double notch = 22 - 6 * (1 - std::fabs(x - cx) / 8);
    return y > notch ? kClear : kBlue;
}

// The letter N in a 14-point square: two uprights and the diagonal between them.
Rgba north(double x, double y) {
    constexpr double left = 3.5, right = 10.5, top = 2, bottom = 12, stroke = 1.8;
    if (y < top || y > bottom) return kClear;
    if (std::fabs(x - left) <= stroke / 2 || std::fabs(x - right) <= stroke / 2) return kBlue;
    const double t = (y - top) / (bottom - top);
    const double dx = left + t * (right - left);
    return std::fabs(x - dx) <= stroke * 0.7 ? kBlue : kClear;
}

}  // namespace

int main(int argc, char** argv) {
    constexpr const char* kUsage = "usage: zuvo-compassimages <resources folder>";
    if (const auto done = tools::checkWords(argc, argv, "zuvo-compassimages", kUsage)) return *done;
    if (argc != 2) {
        std::fprintf(stderr, "%s\n", kUsage);
        return 2;
    }
    const std::string app = argv[1];
    const std::string sdk = app + "/VodizIva.bundle";
    bool ok = true;
    for (int scale : {1, 2}) {
        const std::string suffix = scale == 2 ? "@2x.png" : ".png";
        ok &= write(sdk + "/compass" + suffix, 36, 36, scale, compass(36, {0.6, 0.6, 0.6, 1}));
        ok &= write(sdk + "/ecity_direction" + suffix, 24, 24, scale, direction);
        ok &= write(sdk + "/ecity_north" + suffix, 14, 14, scale, north);
        // The application's button is a little larger, with the rim in the screens' blue.
        ok &= write(app + "/compass" + suffix, 41, 41, scale, compass(41, kBlue));
    }
    if (!ok) std::fprintf(stderr, "could not write the images into %s\n", app.c_str());
    return ok ? 0 : 1;
}
