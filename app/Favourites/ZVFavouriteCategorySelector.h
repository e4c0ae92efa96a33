#pragma once

#include <memory>

#include "platform/ui/View.h"

namespace ui {
class Button;
class Control;
class ImageView;
}  // namespace ui
class ZVFavouriteCategorySelector;

class ZVFavouriteCategorySelectorDelegate {
  public:
    virtual ~ZVFavouriteCategorySelectorDelegate() = default;
    virtual void favouriteCategorySelectorAddressButtonTouched(ZVFavouriteCategorySelector&,
                                                               ui::Button&) {}
    virtual void favouriteCategorySelectorLineButtonTouched(ZVFavouriteCategorySelector&,
                                                            ui::Button&) {}
};

// The strip under the favourites screen's bar that chooses the places ("地点") or the routes
// ("线路"), with a highlight that slides under the chosen title. A tap anywhere on either half
// chooses that half.
class ZVFavouriteCategorySelector : public ui::View {
  public:
    static constexpr int kLeftControlTag = 9627;
    static constexpr int kRightControlTag = 9628;
    static constexpr double kAddressVernierX = -320;
    static constexpr double kLineVernierX = -80;
    static constexpr double kSlideSeconds = 0.3;

    explicit ZVFavouriteCategorySelector(const ui::Rect& frame = {});
    ~ZVFavouriteCategorySelector() override;

    int select() const { return select_; }
    // The highlight jumps; an unchanged value does nothing.
    void setSelect(int select);
    void setDelegate(std::weak_ptr<ZVFavouriteCategorySelectorDelegate> d) {
        delegate_ = std::move(d);
    }
    // Both also run when their side is already chosen.
    void address();
    void line();

    ui::Button& addressButton() { return *btnAddress_; }
    ui::Button& lineButton() { return *btnLine_; }
    ui::ImageView& vernier() { return *newVernier_; }
    int layouts() const { return layouts_; }
    void layoutSubviews() override;

  private:
    void slide();

    int select_ = 0;
    int layouts_ = 0;
    std::weak_ptr<ZVFavouriteCategorySelectorDelegate> delegate_;
    std::shared_ptr<ui::Button> btnAddress_, btnLine_;
    std::shared_ptr<ui::ImageView> newVernier_;
    std::shared_ptr<ui::Control> left_, right_;
};
