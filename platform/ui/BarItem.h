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

// The view a bar shows for an item: its custom view, else a button 30 high with the item's
// title or image that sends the item's action (the item is held weakly).
std::shared_ptr<View> barItemView(const std::shared_ptr<BarButtonItem>& item);

// A bar's background: its picture stretched over the bounds, else a gradient from a lighter tint
// at the top down to the tint.
void drawBarBackground(gfx::Context& ctx, const Rect& bounds, const gfx::Image* picture,
                       const Color& tint);

// What a navigation bar shows for one controller: a title (or a view in its place), the items
// at either side, and the back button's title that the next controller shows. The bar showing
// the item redraws whenever it changes.
class NavigationItem {
  public:
    const std::string& title() const { return title_; }
    void setTitle(const std::string& t) { set(title_, t); }
    const std::shared_ptr<View>& titleView() const { return titleView_; }
    void setTitleView(std::shared_ptr<View> v) { set(titleView_, std::move(v)); }
    const std::shared_ptr<BarButtonItem>& leftBarButtonItem() const { return left_; }
    void setLeftBarButtonItem(std::shared_ptr<BarButtonItem> i) { set(left_, std::move(i)); }
    const std::shared_ptr<BarButtonItem>& rightBarButtonItem() const { return right_; }
    void setRightBarButtonItem(std::shared_ptr<BarButtonItem> i) { set(right_, std::move(i)); }
    const std::shared_ptr<BarButtonItem>& backBarButtonItem() const { return back_; }
    void setBackBarButtonItem(std::shared_ptr<BarButtonItem> i) { set(back_, std::move(i)); }
    bool hidesBackButton() const { return hidesBack_; }
    void setHidesBackButton(bool h) { set(hidesBack_, h); }

    // Set by the bar that shows the item.
    std::function<void()> onChange;

  private:
    template <typename T, typename V>
    void set(T& field, V&& value) {
        field = std::forward<V>(value);
        if (onChange) onChange();
    }
    std::string title_;
    std::shared_ptr<View> titleView_;
    std::shared_ptr<BarButtonItem> left_, right_, back_;
    bool hidesBack_ = false;
};

// A spinner; it only turns while animating and in a window, and hides when stopped unless
// told not to.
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
    void didMoveToWindow() override;

  private:
    void turnWhereShown();
    Style style_;
    Color color_;
    bool animating_ = false;
    bool hidesWhenStopped_ = true;
};

}  // namespace ui
