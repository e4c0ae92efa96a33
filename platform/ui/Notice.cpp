#include "platform/ui/Notice.h"

#include <algorithm>
#include <memory>

#include "platform/gfx/Font.h"
#include "platform/ns/RunLoop.h"
#include "platform/ui/Label.h"
#include "platform/ui/Layer.h"
#include "platform/ui/Window.h"

namespace ui {

namespace {
constexpr double kNoticeHeight = 36;
constexpr double kNoticeBottom = 60;
constexpr double kNoticeMargin = 10;
}  // namespace

void showNotice(const std::string& text, double seconds) {
    Window* window = Window::topmost();
    if (!window) return;
    const Rect b = window->bounds();
    auto l = std::make_shared<Label>(Rect{0, 0, 0, kNoticeHeight});
    l->setText(text);
    l->setFont(gfx::Font::system(15));
    l->setTextColor(Color::white(1));
    l->setTextAlignment(gfx::TextAlign::kCenter);
    l->setLineBreakMode(gfx::LineBreak::kTail);
    l->setBackgroundColor(Color::hex(0x000000, 0.75));
    l->layer().setCornerRadius(8);
    const double width = std::min(b.width - 2 * kNoticeMargin,
                                  l->sizeThatFits({0, kNoticeHeight}).width + 4 * kNoticeMargin);
    l->setFrame(
        {(b.width - width) / 2, b.height - kNoticeBottom - kNoticeHeight, width, kNoticeHeight});
    // Words pass by; they take no touch from the screen under them.
    l->setUserInteractionEnabled(false);
    window->addSubview(l);
    std::weak_ptr<Label> weak = l;
    ns::RunLoop::main().schedule(seconds, [weak] {
        if (auto shown = weak.lock()) shown->removeFromSuperview();
    });
}

}  // namespace ui
