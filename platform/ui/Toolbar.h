#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "platform/ui/BarItem.h"

namespace gfx {
class Image;
}

namespace ui {

// A bar of buttons, usually along the bottom of a screen: its items side by side from the left
// edge, centred on its height, over a background picture or else its tint.
class Toolbar : public View {
  public:
    static constexpr double kHeight = 44;
    static constexpr double kItemMargin = 5;

    explicit Toolbar(const Rect& frame = Rect{0, 0, 320, kHeight});
    ~Toolbar() override;

    const std::vector<std::shared_ptr<BarButtonItem>>& items() const { return items_; }
    void setItems(std::vector<std::shared_ptr<BarButtonItem>> items);
    // The view each item shows, in item order.
    const std::vector<std::shared_ptr<View>>& itemViews() const { return views_; }

    Color tintColor() const { return tint_; }
    void setTintColor(Color c);
    const std::shared_ptr<gfx::Image>& backgroundImage() const { return background_; }
    // For every toolbar position and the default metrics; systems before 5 do not offer it
    // (the same rule as the navigation bar's).
    void setBackgroundImage(std::shared_ptr<gfx::Image> image);
    static bool offersBackgroundImages();

    // Runs after every insertSubview and sendSubviewToBack of any toolbar.
    static void setSubviewsReorderedHandler(std::function<void(Toolbar&)> handler);
    bool insertSubview(std::shared_ptr<View> view, size_t index) override;
    void sendSubviewToBack(const View* view) override;

    void layoutSubviews() override;
    void draw(gfx::Context& ctx) override;

  private:
    std::vector<std::shared_ptr<BarButtonItem>> items_;
    std::vector<std::shared_ptr<View>> views_;
    Color tint_ = Color::hex(0x6D84A2);
    std::shared_ptr<gfx::Image> background_;
};

}  // namespace ui
