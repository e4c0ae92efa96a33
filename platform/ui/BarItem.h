#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/ui/View.h"

namespace gfx {
class Image;
}

namespace ui {

// A button of a navigation bar or toolbar: a title or an image with an action, or any view.
class BarButtonItem {
  public:
    enum class Style { kPlain, kBordered, kDone };
    BarButtonItem() = default;
    BarButtonItem(std::string title, Style style, std::function<void()> action)
        : title(std::move(title)), style(style), action(std::move(action)) {}
    explicit BarButtonItem(std::shared_ptr<View> customView) : customView(std::move(customView)) {}

    std::string title;
    std::shared_ptr<gfx::Image> image;
    Style style = Style::kPlain;
    std::function<void()> action;
    std::shared_ptr<View> customView;
    bool enabled = true;
    int tag = 0;
};

// What a navigation bar shows for one controller: a title (or a view in its place), the items
// at either side, and the back button's title that the next controller shows.
class NavigationItem {
  public:
    std::string title;
    std::shared_ptr<View> titleView;
    std::shared_ptr<BarButtonItem> leftBarButtonItem;
    std::shared_ptr<BarButtonItem> rightBarButtonItem;
    std::shared_ptr<BarButtonItem> backBarButtonItem;
    bool hidesBackButton = false;
};

// A spinner; it only turns while animating, and hides when stopped unless told not to.
class ActivityIndicatorView : public View {
  public:
    enum class Style { kWhiteLarge, kWhite, kGray };
    explicit ActivityIndicatorView(Style style = Style::kWhite);
    void startAnimating();
    void stopAnimating();
    bool isAnimating() const { return animating_; }
    bool hidesWhenStopped() const { return hidesWhenStopped_; }
    void setHidesWhenStopped(bool hides);
    Style style() const { return style_; }
    Color color() const { return color_; }
    void setColor(Color c) { color_ = c; }
    void draw(gfx::Context& ctx) override;

  private:
    Style style_;
    Color color_;
    bool animating_ = false;
    bool hidesWhenStopped_ = true;
};

}  // namespace ui
