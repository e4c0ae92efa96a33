// A tile's worth of drawing: 500 polygons filled without anti-aliasing and 2,000 road-like
// polylines stroked with it, into a 512x512 bitmap. Ours (565, packing included) against the
// same drawing with bare Cairo into ARGB32.
#include <benchmark/benchmark.h>
#include <cairo.h>

#include <random>
#include <vector>

#include "platform/gfx/Bitmap.h"
#include "platform/gfx/Canvas.h"
#include "platform/gfx/Paint.h"
#include "platform/gfx/Path.h"

namespace {

constexpr int kTile = 512;

struct Shape {
    std::vector<gfx::Point> points;
    gfx::Argb color;
    float width = 0;
};

struct Scene {
    std::vector<Shape> polygons;
    std::vector<Shape> roads;
};

const Scene& scene() {
    static const Scene s = [] {
        Scene sc;
        std::mt19937 rng(7);
        std::uniform_real_distribution<float> pos(-20, kTile + 20), step(-40, 40), unit(0, 1);
        for (int i = 0; i < 500; ++i) {
            Shape p;
            const float cx = pos(rng), cy = pos(rng), r = 6 + 30 * unit(rng);
            const int n = 4 + int(unit(rng) * 8);
            for (int k = 0; k < n; ++k) {
                const float a = 6.2831853f * k / n, rr = r * (0.6f + 0.4f * unit(rng));
                p.points.push_back(
                    {float(int(cx + rr * std::cos(a))), float(int(cy + rr * std::sin(a)))});
            }
            p.color = 0xFF000000 | (rng() & 0xFFFFFF);
            sc.polygons.push_back(std::move(p));
        }
        for (int i = 0; i < 2000; ++i) {
            Shape r;
            gfx::Point q{pos(rng), pos(rng)};
            const int n = 3 + int(unit(rng) * 10);
            for (int k = 0; k < n; ++k) {
                r.points.push_back({float(int(q.x)), float(int(q.y))});
                q.x += step(rng);
                q.y += step(rng);
            }
            r.color = 0xFF000000 | (rng() & 0xFFFFFF);
            r.width = 1 + 7 * unit(rng);
            sc.roads.push_back(std::move(r));
        }
        return sc;
    }();
    return s;
}

void drawOurs(gfx::Bitmap& bitmap) {
    const Scene& s = scene();
    gfx::Canvas canvas(bitmap);
    gfx::Path path;
    gfx::Paint fill;
    for (const Shape& p : s.polygons) {
        path.rewind();
        path.moveTo(p.points[0].x, p.points[0].y);
        for (size_t k = 1; k < p.points.size(); ++k) path.lineTo(p.points[k].x, p.points[k].y);
        fill.color = p.color;
        canvas.drawPath(path, fill);
    }
    gfx::Paint stroke;
    stroke.style = gfx::Paint::Style::kStroke;
    stroke.antiAlias = true;
    stroke.join = gfx::Paint::Join::kRound;
    stroke.cap = gfx::Paint::Cap::kRound;
    for (const Shape& r : s.roads) {
        path.rewind();
        path.moveTo(r.points[0].x, r.points[0].y);
        for (size_t k = 1; k < r.points.size(); ++k) path.lineTo(r.points[k].x, r.points[k].y);
        stroke.color = r.color;
        stroke.strokeWidth = r.width;
        canvas.drawPath(path, stroke);
    }
    canvas.flush();
}

void setColor(cairo_t* cr, gfx::Argb c) {
    cairo_set_source_rgba(cr, gfx::redOf(c) / 255.0, gfx::greenOf(c) / 255.0,
                          gfx::blueOf(c) / 255.0, 1.0);
}

void drawBare(cairo_surface_t* surface) {
    const Scene& s = scene();
    cairo_t* cr = cairo_create(surface);
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
    for (const Shape& p : s.polygons) {
        cairo_move_to(cr, p.points[0].x, p.points[0].y);
        for (size_t k = 1; k < p.points.size(); ++k)
            cairo_line_to(cr, p.points[k].x, p.points[k].y);
        setColor(cr, p.color);
        cairo_fill(cr);
    }
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_DEFAULT);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    for (const Shape& r : s.roads) {
        cairo_move_to(cr, r.points[0].x, r.points[0].y);
        for (size_t k = 1; k < r.points.size(); ++k)
            cairo_line_to(cr, r.points[k].x, r.points[k].y);
        setColor(cr, r.color);
        cairo_set_line_width(cr, r.width);
        cairo_stroke(cr);
    }
    cairo_destroy(cr);
    cairo_surface_flush(surface);
}

void BM_Ours565(benchmark::State& state) {
    gfx::Bitmap bitmap;
    bitmap.allocPixels(gfx::PixelFormat::kRGB565, kTile, kTile);
    for (auto _ : state) {
        bitmap.eraseColor(0xFFEFEFEF);
        drawOurs(bitmap);
        benchmark::DoNotOptimize(bitmap.pixels());
    }
}
BENCHMARK(BM_Ours565)->Unit(benchmark::kMillisecond);

void BM_Ours8888(benchmark::State& state) {
    gfx::Bitmap bitmap;
    bitmap.allocPixels(gfx::PixelFormat::kARGB8888, kTile, kTile);
    for (auto _ : state) {
        bitmap.eraseColor(0xFFEFEFEF);
        drawOurs(bitmap);
        benchmark::DoNotOptimize(bitmap.pixels());
    }
}
BENCHMARK(BM_Ours8888)->Unit(benchmark::kMillisecond);

void BM_BareCairoArgb32(benchmark::State& state) {
    std::vector<uint32_t> pixels(size_t(kTile) * kTile);
    for (auto _ : state) {
        std::fill(pixels.begin(), pixels.end(), 0xFFEFEFEF);
        cairo_surface_t* surface =
            cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(pixels.data()),
                                                CAIRO_FORMAT_ARGB32, kTile, kTile, kTile * 4);
        drawBare(surface);
        cairo_surface_destroy(surface);
        benchmark::DoNotOptimize(pixels.data());
    }
}
BENCHMARK(BM_BareCairoArgb32)->Unit(benchmark::kMillisecond);

}  // namespace
