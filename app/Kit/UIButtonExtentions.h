#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/ui/Button.h"

namespace ui {
class ActivityIndicatorView;
}

// The kit's button looks: a stretchable background for the normal and highlighted states, a
// bold white (or black) title, flexible width; the action fires on touch-up-inside.
namespace UIButtonExtentions {

using Action = std::function<void()>;

std::shared_ptr<ui::Button> whiteBrownButtonWithTitle(const std::string& title, Action action);
std::shared_ptr<ui::Button> whiteGreenButtonWithTitle(const std::string& title, Action action);
std::shared_ptr<ui::Button> greenButtonWithTitle(const std::string& title, Action action);
std::shared_ptr<ui::Button> brownButtonWithTitle(const std::string& title, Action action);

// The same looks without a title, showing `image` normally and `highlighted` while pressed.
std::shared_ptr<ui::Button> whiteBrownButtonWithImage(const std::string& image,
                                                      const std::string& highlighted,
                                                      Action action);
std::shared_ptr<ui::Button> whiteGreenButtonWithImage(const std::string& image,
                                                      const std::string& highlighted,
                                                      Action action);
std::shared_ptr<ui::Button> greenButtonWithImage(const std::string& image,
                                                 const std::string& highlighted, Action action);
std::shared_ptr<ui::Button> brownButtonWithImage(const std::string& image,
                                                 const std::string& highlighted, Action action);

// While `spinning`, a small grey spinner turns in the middle of `button` (whose caller has
// taken its pictures away); it takes no touch, so the button under it still answers.
// `spinner` is the caller's, made at the first turn and dropped when it stops.
void spinInPlaceOfImage(ui::Button& button, std::shared_ptr<ui::ActivityIndicatorView>& spinner,
                        bool spinning);

}  // namespace UIButtonExtentions

// The square box buttons (a picture over a caption) and the round small and big buttons.
namespace UIButtonZuvoBoxButton {
inline constexpr int kCaptionTag = 10001;
std::shared_ptr<ui::Button> boxButtonWithImage(std::shared_ptr<gfx::Image> image,
                                               std::shared_ptr<gfx::Image> highlighted,
                                               const std::string& text);
std::shared_ptr<ui::Button> boxButtonWithImage(std::shared_ptr<gfx::Image> image,
                                               std::shared_ptr<gfx::Image> highlighted);
std::shared_ptr<ui::Button> smallButton();
std::shared_ptr<ui::Button> bigButton();
}  // namespace UIButtonZuvoBoxButton
