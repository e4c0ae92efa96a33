#pragma once

#include <memory>
#include <vector>

#include "platform/ui/View.h"

namespace gfx {
class Image;
}

namespace ui {

// Shows a still image by its content mode, or plays a list of frames on the clock. A null
// image draws nothing.
class ImageView : public View {
  public:
    ImageView();
    explicit ImageView(const Rect& frame);
    explicit ImageView(std::shared_ptr<gfx::Image> image);
    ~ImageView() override;

    const std::shared_ptr<gfx::Image>& image() const { return image_; }
    void setImage(std::shared_ptr<gfx::Image> image);
    const std::shared_ptr<gfx::Image>& highlightedImage() const { return highlightedImage_; }
    void setHighlightedImage(std::shared_ptr<gfx::Image> image);
    bool isHighlighted() const { return highlighted_; }
    void setHighlighted(bool on);

    // Frame animation: every frame shows for duration ÷ frames (1/30 s each when the duration
    // is 0), repeated repeatCount times (0: until stopped); at the end the still image shows.
    std::vector<std::shared_ptr<gfx::Image>> animationImages;
    double animationDuration = 0;
    int animationRepeatCount = 0;
    void startAnimating();
    void stopAnimating();
    bool isAnimating() const { return timer_ != 0; }
    // The frame shown now, or -1 when not animating.
    int currentFrame() const { return animating_ ? frame_ : -1; }

    Size sizeThatFits(Size) const override;
    void draw(gfx::Context& ctx) override;

  private:
    void step();
    double frameSeconds() const;
    const gfx::Image* shown() const;

    std::shared_ptr<gfx::Image> image_;
    std::shared_ptr<gfx::Image> highlightedImage_;
    bool highlighted_ = false;
    bool animating_ = false;
    int frame_ = 0;
    int passes_ = 0;
    uint64_t timer_ = 0;
};

// Where an image of `size` goes in `bounds` under the content mode.
Rect contentRect(ContentMode mode, Size size, const Rect& bounds);

}  // namespace ui
