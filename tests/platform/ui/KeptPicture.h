#pragma once

// A window's picture kept between repaints as the desktop window keeps it: each repaint takes
// the window's damage and draws only that, as the window host does at each of its turns, so a
// change the damage misses stays in it as it stays on the screen. A check compares it with a
// whole repaint of the window as it is now.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/gfx/Image.h"
#include "platform/ui/Application.h"
#include "platform/ui/Window.h"

namespace ui::testing {

class KeptPicture {
  public:
    // The key window's (or `window`'s) at `scale`, the screen's when 0: at 1 a whole repaint
    // costs a quarter of one at 2, and the damage, in points, is rounded out to whole pixels
    // all the same.
    explicit KeptPicture(double scale = 0, Window* window = nullptr)
        : fixed_(window), scale_(scale > 0 ? scale : Screen::main().scale()) {}

    // One turn of the window host: the damage taken and repainted. The first turn, and one
    // after the window changed or took another size, repaints the whole window.
    void repaint() {
        Window* w = window();
        if (!w) return;
        Window::Damage damage = w->takeDamage();
        const int width = int(std::ceil(w->bounds().width * scale_));
        const int height = int(std::ceil(w->bounds().height * scale_));
        if (w != shown_ || width != width_ || height != height_) {
            shown_ = w;
            width_ = width;
            height_ = height;
            pixels_.assign(size_t(width) * size_t(height) * 4, 0);
            damage.whole = true;
        }
        if (width <= 0 || height <= 0 || damage.empty()) return;
        w->repaint(damage, pixels_.data(), width, height, width * 4, scale_);
    }

    // Empty when the kept picture is, pixel for pixel, a whole repaint of the window now (the
    // damage a turn would take repainted first); else how many pixels differ and the box
    // around them, in points. `keepIn`, when given, gets `name`-kept.png and `name`-whole.png.
    std::string differences(const std::string& keepIn = "", const std::string& name = "kept") {
        repaint();
        Window* w = window();
        if (!w || pixels_.empty()) return {};
        const auto whole = w->snapshot(scale_);
        if (!whole || whole->pixelWidth() != width_ || whole->pixelHeight() != height_)
            return "the window's snapshot is not of the kept picture's size";
        int count = 0, left = width_, top = height_, right = -1, bottom = -1;
        for (int y = 0; y < height_; ++y) {
            const uint8_t* kept = pixels_.data() + size_t(y) * size_t(width_) * 4;
            const uint8_t* now = whole->data() + size_t(y) * size_t(whole->stride());
            for (int x = 0; x < width_; ++x) {
                if (std::equal(kept + x * 4, kept + x * 4 + 4, now + x * 4)) continue;
                ++count;
                left = std::min(left, x), right = std::max(right, x);
                top = std::min(top, y), bottom = std::max(bottom, y);
            }
        }
        if (count == 0) return {};
        const double s = scale_;
        std::string why = std::to_string(count) + " pixels differ from a whole repaint, within (" +
                          std::to_string(int(left / s)) + ", " + std::to_string(int(top / s)) +
                          ") - (" + std::to_string(int((right + 1) / s)) + ", " +
                          std::to_string(int((bottom + 1) / s)) + ") points";
        if (!keepIn.empty()) {
            gfx::Image::fromPixels(pixels_, width_, height_, s)
                ->writePng(keepIn + "/" + name + "-kept.png");
            whole->writePng(keepIn + "/" + name + "-whole.png");
            why += "; the two pictures are " + keepIn + "/" + name + "-{kept,whole}.png";
        }
        // From here on the kept picture is the whole one, so that the next difference found is
        // a new one.
        std::copy_n(whole->data(), pixels_.size(), pixels_.data());
        return why;
    }

  private:
    Window* window() const { return fixed_ ? fixed_ : Application::shared().keyWindow(); }

    Window* fixed_ = nullptr;
    double scale_ = 1;
    Window* shown_ = nullptr;
    int width_ = 0, height_ = 0;
    std::vector<uint8_t> pixels_;
};

}  // namespace ui::testing
