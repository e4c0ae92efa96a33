#pragma once

// A narrow column of image buttons on a white rounded card that slides in from, and out to, an
// edge of its superview. The map screens keep their button columns at the left edge with it.
// Main thread only.

#include <functional>
#include <memory>
#include <vector>

#include "platform/ui/View.h"

namespace gfx {
class Image;
}
namespace ui {
class Button;
}

class ZVSlideControl;

class ZVSlideControlProtocol {
  public:
    virtual ~ZVSlideControlProtocol() = default;
    // A button of the column was tapped (its selected state already flipped when the column
    // has selected images).
    virtual void slideControl(ZVSlideControl& control, ui::Button& button) = 0;
};

class ZVSlideControl : public ui::View {
  public:
    // The edges and the corner a column slides from and to.
    enum Direction : int { kTop = 0, kRight = 1, kBottom = 2, kLeft = 3, kBottomLeft = 6 };
    static constexpr double kSlideInSeconds = 0.25;
    static constexpr double kSlideOutSeconds = static_cast<double>(0.2f);
    static constexpr double kCornerRadius = 5;

    using Images = std::vector<std::shared_ptr<gfx::Image>>;

    ZVSlideControl();
    explicit ZVSlideControl(const ui::Rect& frame);

    const Images& images() const { return images_; }
    void setImages(Images images);
    const Images& selectedImages() const { return selectedImages_; }
    void setSelectedImages(Images images);
    const Images& highightImages() const { return highightImages_; }
    void setHighightImages(Images images);
    // Button i has tag i.
    const std::vector<std::shared_ptr<ui::Button>>& controls() const { return controls_; }

    std::shared_ptr<ZVSlideControlProtocol> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<ZVSlideControlProtocol> d) { delegate_ = std::move(d); }

    // Both false until the first slide; they change when a slide starts.
    bool slideIn() const { return slideIn_; }
    void setSlideIn(bool on) { slideIn_ = on; }
    bool slideOut() const { return slideOut_; }
    void setSlideOut(bool on) { slideOut_ = on; }
    double duration() const { return duration_; }
    const std::function<void()>& slideInBlock() const { return slideInBlock_; }
    void setSlideInBlock(std::function<void()> block) { slideInBlock_ = std::move(block); }
    const std::function<void()>& slideOutBlock() const { return slideOutBlock_; }
    void setSlideOutBlock(std::function<void()> block) { slideOutBlock_ = std::move(block); }

    // The completion runs when the slide ends; a slide-out hides the column first.
    void slideInFrom(int direction, std::function<void()> completion);
    void slideOutTo(int direction, std::function<void()> completion);

    void onAction(ui::Button& button);
    void layoutSubviews() override;

  private:
    void constructControls();
    // Where the column stands just beyond the edge or corner of its superview.
    ui::Rect offscreenFrame(const ui::Rect& frame, int direction) const;

    Images images_, selectedImages_, highightImages_;
    std::vector<std::shared_ptr<ui::Button>> controls_;
    std::weak_ptr<ZVSlideControlProtocol> delegate_;
    bool slideIn_ = false;
    bool slideOut_ = false;
    double duration_ = kSlideInSeconds;
    std::function<void()> slideInBlock_, slideOutBlock_;
    // The frame a slide-out leaves from, put back once the column is hidden.
    ui::Rect restFrame_;
    bool outPending_ = false;
    // Tells a slide's end from that of a slide started after it.
    uint64_t slideGeneration_ = 0;
};
