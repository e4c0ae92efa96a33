#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/gfx/Context.h"
#include "platform/ui/Animation.h"
#include "platform/ui/BarItem.h"
#include "platform/ui/Button.h"
#include "platform/ui/View.h"

namespace gfx {
class Image;
}
namespace ui {
class ViewController;
}

// Images from the bundle for the current screen, stretchable images and text drawn as images.
namespace UIImageCommonExtension {
// The files tried for a name, best first: "-568h@2x" on the tall 2x screen, then "@2x", then
// the plain name on 2x screens; the plain name, then "@2x", elsewhere. "png" without extension.
std::vector<std::string> candidateFiles(const std::string& name);
// Read from its file each time; null when no file matches.
std::shared_ptr<gfx::Image> imageWithName(const std::string& name);
// Fixed caps that leave only the middle one or two columns and rows to stretch.
std::shared_ptr<gfx::Image> stretchableImage(const gfx::Image& image);
std::shared_ptr<gfx::Image> stretchableImageWithName(const std::string& name);
std::shared_ptr<gfx::Image> stretchableImageNamed(const std::string& name);
// The text in the colour on a transparent image at the screen's scale; without a size, the
// text's own size.
std::shared_ptr<gfx::Image> imageWithText(const std::string& text, const gfx::Font& font,
                                          ui::Color textColor,
                                          std::optional<ui::Size> size = std::nullopt,
                                          gfx::LineBreak mode = gfx::LineBreak::kClip,
                                          gfx::TextAlign align = gfx::TextAlign::kCenter);
}  // namespace UIImageCommonExtension

namespace UIColorExtenstion {
inline ui::Color colorWithHexValue(uint32_t rgb, double alpha) {
    return ui::Color::hex(rgb, alpha);
}
inline double redColorFromHexRGBColor(uint32_t rgb) {
    return ((rgb >> 16) & 0xFF) / 255.0;
}
inline double greenColorFromRGBColor(uint32_t rgb) {
    return ((rgb >> 8) & 0xFF) / 255.0;
}
inline double blueColorFromRGBColor(uint32_t rgb) {
    return (rgb & 0xFF) / 255.0;
}
}  // namespace UIColorExtenstion

// Icon buttons: a view (tag 101) above a small bold caption.
namespace UIButtonExtension {
inline constexpr int kItemViewTag = 101;
inline constexpr int kBarItemButtonTag = 100;
std::shared_ptr<ui::Button> buttonWithItemView(std::shared_ptr<ui::View> view,
                                               const std::string& text);
// The icon shows its highlighted picture while the button is touched.
std::shared_ptr<ui::Button> buttonWithImage(std::shared_ptr<gfx::Image> image,
                                            std::shared_ptr<gfx::Image> highlighted,
                                            const std::string& text);
void highlightImage(ui::Button& button);
void unHighlightImage(ui::Button& button);
ui::View* itemView(ui::Button& button);
// Puts the view where the old icon was; nothing without an icon view.
void setItemView(ui::Button& button, std::shared_ptr<ui::View> view);
void setItemEnabled(ui::Button& button, bool enabled);
}  // namespace UIButtonExtension

// A bar item whose view is an icon button 52 points wide (tag 100).
namespace UIBarButtonItemCommon {
std::shared_ptr<ui::BarButtonItem> itemWithImage(std::shared_ptr<gfx::Image> image,
                                                 std::shared_ptr<gfx::Image> highlighted,
                                                 const std::string& text,
                                                 std::function<void()> action);
void setItemView(ui::BarButtonItem& item, std::shared_ptr<ui::View> view);
}  // namespace UIBarButtonItemCommon

namespace ui {
class NavigationBar;
class Toolbar;
}  // namespace ui

// Bar backgrounds: the bar's own background picture where the system offers one, else an image
// view (tagged with the bar kind's tag) kept behind everything else the bar holds.
namespace CustomizedBarBackground {
inline constexpr int kNavigationBarBackgroundTag = 94759134;
inline constexpr int kToolbarBackgroundTag = 18295960;
void setBackgroundImage(ui::NavigationBar& bar, std::shared_ptr<gfx::Image> image);
void setBackgroundImage(ui::Toolbar& bar, std::shared_ptr<gfx::Image> image);
}  // namespace CustomizedBarBackground

namespace CAAnimationVodizIva {
// Scales from 0.1 over 1.2 and 0.9 to 1 in 0.3 s, keeping the end.
std::shared_ptr<ui::KeyframeAnimation> popupAnimation();
}  // namespace CAAnimationVodizIva

namespace UIViewExtension {
// Moves the anchor without moving the view on screen.
void setAnchorPointAndKeepFrame(ui::View& view, ui::Point anchor);
// Walks the tree depth first, handing each view and its depth to `visit` (by default a log
// line indented two blanks a level).
void logViewHierachyTree(ui::View& view,
                         const std::function<void(ui::View&, int level)>& visit = {});
}  // namespace UIViewExtension

namespace UIViewControllerExtension {
// No longer on its navigation controller's stack.
bool isPopped(const ui::ViewController& vc);
}  // namespace UIViewControllerExtension

// A bar item that turns over between two faces (texts or images), telling its action each time.
class QMFlipBarButtonItem {
  public:
    static constexpr double kFlipSeconds = 0.75;
    enum Type { kText = 0, kImage = 1 };

    QMFlipBarButtonItem(const std::string& frontText, const std::string& backText,
                        std::function<void(QMFlipBarButtonItem&)> action,
                        std::shared_ptr<ui::View> backgroundView = nullptr);
    QMFlipBarButtonItem(std::shared_ptr<gfx::Image> frontImage,
                        std::shared_ptr<gfx::Image> backImage,
                        std::function<void(QMFlipBarButtonItem&)> action);

    void flip();
    bool front() const { return front_; }
    void setFront(bool front, bool animated = true);
    bool canFlip = true;
    unsigned flipToBackTransition = ui::animation::kTransitionFlipFromRight;
    unsigned flipToFrontTransition = ui::animation::kTransitionFlipFromLeft;
    ui::Button& button() { return *button_; }
    const std::shared_ptr<ui::BarButtonItem>& item() const { return item_; }
    bool isAnimating() const { return animating_; }

  private:
    void showFace(bool front);
    void build();

    std::shared_ptr<ui::Button> button_;
    std::shared_ptr<ui::BarButtonItem> item_;
    Type type_;
    std::string frontText_, backText_;
    std::shared_ptr<gfx::Image> frontImage_, backImage_;
    bool front_ = true;
    bool animating_ = false;
    std::function<void(QMFlipBarButtonItem&)> action_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// A thin separator: a content colour between a top and a bottom line or gradient.
class QMSeperatorView : public ui::View {
  public:
    enum Style : unsigned { kTopGradient = 8, kBottomGradient = 16, kGrey = 4 };
    explicit QMSeperatorView(const ui::Rect& frame, unsigned style = 2);
    unsigned style() const { return style_; }
    void setStyle(unsigned style);
    uint32_t topColor() const { return top_; }
    uint32_t contentColor() const { return content_; }
    uint32_t bottomColor() const { return bottom_; }
    bool hasTopGradient() const { return topGradient_; }
    bool hasBottomGradient() const { return bottomGradient_; }
    void draw(gfx::Context& ctx) override;

  private:
    unsigned style_ = 0;
    uint32_t top_ = 0, content_ = 0, bottom_ = 0;
    bool topGradient_ = false, bottomGradient_ = false;
};
