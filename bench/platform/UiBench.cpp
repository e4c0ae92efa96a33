// Screens: a 320x568@2x window of 300 views (labels, image views, buttons with capped
// backgrounds) snapshotted, against the same drawing done with bare Cairo calls; and one
// main-loop turn with 20 running animations, with and without the repaint it asks for.
#include <benchmark/benchmark.h>
#include <cairo-ft.h>
#include <cairo.h>
#include <fontconfig/fontconfig.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "platform/gfx/Context.h"
#include "platform/gfx/Font.h"
#include "platform/gfx/FontRegistry.h"
#include "platform/gfx/Image.h"
#include "platform/ns/Clock.h"
#include "platform/ns/Device.h"
#include "platform/ns/RunLoop.h"
#include "platform/ui/Layer.h"
#include "platform/ui/View.h"
#include "platform/ui/Window.h"

namespace {

constexpr int kRows = 100;
constexpr double kRowHeight = 5.6;
constexpr double kFontSize = 12;
constexpr double kScale = 2;
const char* const kText = "Route 12 km";

ui::Rect cell(int row, int col) {
    return {5 + col * 105.0, row * kRowHeight, 100, 18};
}

std::shared_ptr<gfx::Image> picture(int w, int h, uint32_t colour) {
    std::vector<uint8_t> px(size_t(w) * h * 4);
    for (size_t i = 0; i < px.size(); i += 4) {
        px[i] = colour & 0xFF, px[i + 1] = (colour >> 8) & 0xFF, px[i + 2] = (colour >> 16) & 0xFF;
        px[i + 3] = 255;
    }
    return gfx::Image::fromPixels(std::move(px), w, h, kScale);
}

const std::shared_ptr<gfx::Image>& icon() {
    static auto i = picture(40, 40, 0x3366AA);
    return i;
}

const std::shared_ptr<gfx::Image>& capped() {
    static auto i = picture(24, 24, 0xCC4444)->resizable({4, 4, 4, 4});
    return i;
}

struct Label : ui::View {
    using View::View;
    void draw(gfx::Context& ctx) override {
        ctx.setFillColor(gfx::Color::hex(0x202020));
        ctx.drawText(kText, bounds(), gfx::Font::system(kFontSize), gfx::LineBreak::kTail,
                     gfx::TextAlign::kLeft, 1);
    }
};

struct ImageView : ui::View {
    using View::View;
    void draw(gfx::Context& ctx) override { ctx.drawImage(icon().get(), bounds()); }
};

struct Button : ui::View {
    using View::View;
    void draw(gfx::Context& ctx) override {
        ctx.drawImage(capped().get(), bounds());
        ctx.setFillColor(gfx::Color::hex(0xFFFFFF));
        ctx.drawText(kText, bounds(), gfx::Font::system(kFontSize), gfx::LineBreak::kTail,
                     gfx::TextAlign::kCenter, 1);
    }
};

void useTallScreen() {
    ns::Device d;
    d.screen = {320, 568};
    d.scale = kScale;
    ns::test::setDevice(d);
}

void ToolkitSnapshot300Views(benchmark::State& state) {
    useTallScreen();
    ui::Window window(ui::Rect{0, 0, 320, 568});
    window.setBackgroundColor(gfx::Color::hex(0xFFFFFF));
    for (int row = 0; row < kRows; ++row) {
        window.addSubview(std::make_shared<Label>(cell(row, 0)));
        window.addSubview(std::make_shared<ImageView>(cell(row, 1)));
        window.addSubview(std::make_shared<Button>(cell(row, 2)));
    }
    for (auto _ : state) benchmark::DoNotOptimize(window.snapshot(kScale));
    if (const char* dump = std::getenv("ZUVO_BENCH_DUMP"))
        window.snapshot(kScale)->writePng(std::string(dump) + "/toolkit.png");
}
BENCHMARK(ToolkitSnapshot300Views)->Unit(benchmark::kMillisecond);

// The same pictures with Cairo alone: a face from the same file, glyphs by the toy API, the
// icon scaled in, the capped background as nine pieces.
void BareCairoSame300Views(benchmark::State& state) {
    const std::string file = gfx::FontRegistry::sharedInstance().fontFileFor("sans-serif");
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FILE, reinterpret_cast<const FcChar8*>(file.c_str()));
    cairo_font_face_t* face = cairo_ft_font_face_create_for_pattern(pattern);
    FcPatternDestroy(pattern);
    auto surfaceOf = [](const gfx::Image& i) {
        return cairo_image_surface_create_for_data(const_cast<uint8_t*>(i.data()),
                                                   CAIRO_FORMAT_ARGB32, i.pixelWidth(),
                                                   i.pixelHeight(), i.stride());
    };
    cairo_surface_t* iconSurface = surfaceOf(*icon());
    cairo_surface_t* cappedSurface = surfaceOf(*capped());
    auto piece = [](cairo_t* cr, cairo_surface_t* s, double sx, double sy, double sw, double sh,
                    double dx, double dy, double dw, double dh) {
        cairo_surface_t* sub = cairo_surface_create_for_rectangle(s, sx, sy, sw, sh);
        cairo_pattern_t* p = cairo_pattern_create_for_surface(sub);
        cairo_pattern_set_extend(p, CAIRO_EXTEND_PAD);
        cairo_matrix_t m;
        cairo_matrix_init_scale(&m, sw / dw, sh / dh);
        cairo_matrix_translate(&m, -dx, -dy);
        cairo_pattern_set_matrix(p, &m);
        cairo_save(cr);
        cairo_rectangle(cr, dx, dy, dw, dh);
        cairo_clip(cr);
        cairo_set_source(cr, p);
        cairo_paint(cr);
        cairo_restore(cr);
        cairo_pattern_destroy(p);
        cairo_surface_destroy(sub);
    };
    cairo_text_extents_t extents;
    for (auto _ : state) {
        cairo_surface_t* target = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 640, 1136);
        cairo_surface_set_device_scale(target, kScale, kScale);
        cairo_t* cr = cairo_create(target);
        cairo_set_source_rgb(cr, 1, 1, 1);
        cairo_paint(cr);
        cairo_set_font_face(cr, face);
        cairo_set_font_size(cr, kFontSize);
        for (int row = 0; row < kRows; ++row) {
            const ui::Rect a = cell(row, 0), b = cell(row, 1), c = cell(row, 2);
            cairo_set_source_rgb(cr, 0x20 / 255.0, 0x20 / 255.0, 0x20 / 255.0);
            cairo_move_to(cr, a.x, a.y + kFontSize);
            cairo_show_text(cr, kText);
            piece(cr, iconSurface, 0, 0, 40, 40, b.x, b.y, b.width, b.height);
            const double xs[4] = {0, 8, 16, 24}, dxs[4] = {c.x, c.x + 4, c.maxX() - 4, c.maxX()};
            const double dys[4] = {c.y, c.y + 4, c.maxY() - 4, c.maxY()};
            for (int i = 0; i < 3; ++i) {
                for (int j = 0; j < 3; ++j) {
                    piece(cr, cappedSurface, xs[j], xs[i], xs[j + 1] - xs[j], xs[i + 1] - xs[i],
                          dxs[j], dys[i], dxs[j + 1] - dxs[j], dys[i + 1] - dys[i]);
                }
            }
            cairo_text_extents(cr, kText, &extents);
            cairo_set_source_rgb(cr, 1, 1, 1);
            cairo_move_to(cr, c.midX() - extents.x_advance / 2, c.y + kFontSize);
            cairo_show_text(cr, kText);
        }
        cairo_destroy(cr);
        cairo_surface_flush(target);
        if (const char* dump = std::getenv("ZUVO_BENCH_DUMP"))
            cairo_surface_write_to_png(target, (std::string(dump) + "/cairo.png").c_str());
        benchmark::DoNotOptimize(cairo_image_surface_get_data(target));
        cairo_surface_destroy(target);
    }
    cairo_surface_destroy(iconSurface);
    cairo_surface_destroy(cappedSurface);
    cairo_font_face_destroy(face);
}
BENCHMARK(BareCairoSame300Views)->Unit(benchmark::kMillisecond);

// Twenty views, each under a repeating animation; a turn moves the clock one frame and runs
// what is due, then (with the repaint) snapshots the window as the window host would.
void LoopTurnWith20Animations(benchmark::State& state) {
    useTallScreen();
    ns::ManualClock::install();
    ui::Window window(ui::Rect{0, 0, 320, 568});
    std::vector<std::shared_ptr<ui::View>> views;
    for (int i = 0; i < 20; ++i) {
        auto v =
            std::make_shared<ui::View>(ui::Rect{10.0 + (i % 4) * 75, 10.0 + (i / 4) * 100, 60, 60});
        v->setBackgroundColor(gfx::Color::hex(0x3366AA));
        window.addSubview(v);
        ui::View::animate(1, 0, ui::animation::kRepeat | ui::animation::kAutoreverse, [&] {
            v->setAlpha(0.2);
            v->setCenter({v->center().x + 20, v->center().y});
        });
        views.push_back(v);
    }
    const bool repaint = state.range(0) != 0;
    for (auto _ : state) {
        ns::ManualClock::advance(1.0 / 60);
        ns::RunLoop::main().runOnce();
        if (repaint) {
            benchmark::DoNotOptimize(window.snapshot(kScale));
        } else {
            for (auto& v : views) benchmark::DoNotOptimize(v->layer().presentation());
        }
    }
    state.counters["running"] = ui::Layer::runningAnimations();
    for (auto& v : views) v->layer().removeAll();
    ns::RunLoop::main().reset();
    ns::ManualClock::uninstall();
}
BENCHMARK(LoopTurnWith20Animations)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
