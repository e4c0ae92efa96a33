#pragma once

#include <memory>
#include <string>

#include "platform/ui/Button.h"
#include "platform/ui/Label.h"

namespace gfx {
class Image;
}
namespace ui {
class Touch;
class View;
}  // namespace ui

// The square box buttons of the settings screen and the round small and big buttons.
namespace ZuvoBoxButton {

// The tag of the caption under a box button's icon.
inline constexpr int kCaptionTag = 10001;

// 89 × 86, the icon in the upper part and the caption in a strip at y 60.
std::shared_ptr<ui::Button> boxButtonWithImage(std::shared_ptr<gfx::Image> image,
                                               std::shared_ptr<gfx::Image> highlighted,
                                               const std::string& text);
// 89 × 86, the icon alone.
std::shared_ptr<ui::Button> boxButtonWithImage(std::shared_ptr<gfx::Image> image,
                                               std::shared_ptr<gfx::Image> highlighted);
std::shared_ptr<ui::Button> smallButton();
std::shared_ptr<ui::Button> bigButton();

}  // namespace ZuvoBoxButton

// Whether the touch lies inside the view's bounds.
bool locateInView(const ui::Touch& touch, const ui::View& view);

// A label that draws its text bold, 18 points, in black, whatever its own font and colour,
// underlined when asked.
class ZVUnderLineLabel : public ui::Label {
  public:
    using ui::Label::Label;
    bool underline() const { return underline_; }
    void setUnderline(bool on) {
        underline_ = on;
        setNeedsDisplay();
    }
    void drawText(gfx::Context& ctx, const ui::Rect& rect) override;

  private:
    bool underline_ = false;
};
