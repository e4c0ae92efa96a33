#pragma once

#include <functional>
#include <memory>

#include "platform/ui/Control.h"

namespace gfx {
class Image;
}
namespace ui {
class ImageView;
}

// The favourite star of callouts and the route details: a white star, a yellow one that
// slides up over it when the place is a favourite and down out of sight when it is not, and a
// front picture over both. The host adds its own target and action.
class ZVCollectView : public ui::Control {
  public:
    static constexpr double kStarSize = 32;
    static constexpr double kAnimationSeconds = 0.4;

    explicit ZVCollectView(const ui::Rect& frame);
    ~ZVCollectView() override;

    bool isFavored() const { return favored_; }
    // The name the callouts have always asked by.
    bool isFavoured() const { return favored_; }
    // Always animated.
    void setFavored(bool favored);
    void setFavored(bool favored, bool annimated);

    // `finished` (may be empty) runs once the star shows the new state: at once when not
    // animated, after the 0.4 s slide otherwise.
    void changeToYellowAnimate(bool animated, const std::function<void()>& finished);
    void changeToWhiteAnimate(bool animated, const std::function<void()>& finished);

    const std::shared_ptr<gfx::Image>& frontImage() const { return frontImage_; }
    // Shown from the next layout on.
    void setFrontImage(std::shared_ptr<gfx::Image> image);
    // Integer shifts of the star and the front picture from the centre.
    int offsetX() const { return offsetX_; }
    void setOffsetX(int x);
    int offsetY() const { return offsetY_; }
    void setOffsetY(int y);

    const ui::ImageView& whiteView() const { return *whiteView_; }
    const ui::ImageView& yellowView() const { return *yellowView_; }
    const ui::ImageView& frontView() const { return *frontView_; }

    void layoutSubviews() override;

  private:
    void change(bool favored, bool animated, const std::function<void()>& finished);
    ui::Rect yellowFrame() const;

    std::shared_ptr<ui::ImageView> whiteView_, yellowView_, frontView_, seperator_;
    std::shared_ptr<gfx::Image> frontImage_;
    bool favored_ = false;
    int offsetX_ = 0;
    int offsetY_ = 0;
    double yellowVerticalOffset_ = 0;
    ui::Rect imageFrame_;
};
