#pragma once
// One screen shared by the end-to-end steps and the window host check: a label, a button over
// a stretch-capped background and a GL view, on a white 320 x 568 window.

#include <GLES/gl.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/gfx/Context.h"
#include "platform/gfx/Font.h"
#include "platform/gfx/Image.h"
#include "platform/gl/Context.h"
#include "platform/ui/Button.h"
#include "platform/ui/GLView.h"
#include "platform/ui/Label.h"
#include "platform/ui/View.h"
#include "platform/ui/Window.h"

namespace ui::testing {

inline constexpr gfx::Argb kTextColor = 0xFF1E64C8;
inline constexpr gfx::Argb kCapColor = 0xFFC83232;
inline constexpr gfx::Argb kMiddleColor = 0xFF32A050;
inline constexpr gfx::Argb kGlClear = 0xFF336699;
inline constexpr gfx::Argb kGlCorner = 0xFFFFCC00;
inline const Rect kCaptionFrame{20, 40, 280, 30};
inline const Rect kButtonFrame{20, 100, 280, 44};
inline const Rect kGlFrame{20, 170, 280, 200};
inline constexpr int kCapPoints = 8;

// 24 x 24 points at scale 2: caps of kCapPoints in one colour around a middle in another.
inline std::shared_ptr<gfx::Image> cappedBackground() {
    const int px = 48, cap = kCapPoints * 2;
    std::vector<uint8_t> bgra(size_t(px) * px * 4);
    for (int y = 0; y < px; ++y) {
        for (int x = 0; x < px; ++x) {
            const bool edge = x < cap || x >= px - cap;
            const gfx::Argb c = edge ? kCapColor : kMiddleColor;
            uint8_t* p = &bgra[(size_t(y) * px + x) * 4];
            p[0] = gfx::blueOf(c), p[1] = gfx::greenOf(c), p[2] = gfx::redOf(c), p[3] = 255;
        }
    }
    return gfx::Image::fromPixels(std::move(bgra), px, px, 2)
        ->resizable({0, kCapPoints, 0, kCapPoints});
}

struct Scene {
    std::shared_ptr<Window> window;
    std::shared_ptr<Label> caption;
    std::shared_ptr<Button> button;
    std::shared_ptr<GLView> gl;
    int presses = 0;
};

// Draws one GL frame: the clear colour, with the top-left quarter in the corner colour (GL
// counts rows from the bottom, so this also shows the frame is not upside down).
inline bool drawGlFrame(GLView& view) {
    if (!view.makeCurrent()) return false;
    gl::Context* c = view.context();
    auto channel = [](gfx::Argb v, int shift) { return float((v >> shift) & 0xFF) / 255.0f; };
    glDisable(GL_SCISSOR_TEST);
    glClearColor(channel(kGlClear, 16), channel(kGlClear, 8), channel(kGlClear, 0), 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glEnable(GL_SCISSOR_TEST);
    glScissor(0, c->height() / 2, c->width() / 2, c->height() / 2);
    glClearColor(channel(kGlCorner, 16), channel(kGlCorner, 8), channel(kGlCorner, 0), 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glDisable(GL_SCISSOR_TEST);
    return view.present();
}

inline std::unique_ptr<Scene> buildScene() {
    auto s = std::make_unique<Scene>();
    s->window = std::make_shared<Window>(Screen::main().bounds());
    s->window->setBackgroundColor(Color::hex(0xFFFFFF));
    s->caption = std::make_shared<Label>(kCaptionFrame);
    s->caption->setText("前方路口右转 Zuvo");
    s->caption->setFont(gfx::Font::boldSystem(20));
    s->caption->setTextColor(Color::fromArgb(kTextColor));
    s->caption->setTextAlignment(gfx::TextAlign::kCenter);
    s->caption->setBackgroundColor(Color::hex(0xFFFFFF));
    s->button = std::make_shared<Button>(kButtonFrame);
    s->button->setBackgroundImage(cappedBackground(), control::kNormal);
    Scene* raw = s.get();
    s->button->addTarget(control::kTouchUpInside, [raw](Control&) { ++raw->presses; });
    s->gl = std::make_shared<GLView>(kGlFrame);
    s->window->addSubview(s->caption);
    s->window->addSubview(s->button);
    s->window->addSubview(s->gl);
    s->window->makeKeyAndVisible();
    return s;
}

}  // namespace ui::testing
