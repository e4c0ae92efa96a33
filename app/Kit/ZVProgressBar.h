#pragma once

#include <memory>
#include <string>

#include "platform/ui/Animation.h"
#include "platform/ui/View.h"

namespace gfx {
class Image;
}
namespace ns {
class Timer;
}
namespace ui {
class ImageView;
class Label;
class Button;
}  // namespace ui

class ZVProgressBar;

class ZVProgressBarDelegate {
  public:
    virtual ~ZVProgressBarDelegate() = default;
    virtual void progressBarAnimiatedFinishedWithProgress(ZVProgressBar&, float) {}
};

// A track picture with a fill picture inset 3 points on each side, and a highlight that can
// sweep along the fill while work goes on. The progress is not limited to 0..1.
class ZVProgressBar : public ui::View {
  public:
    static constexpr double kFillInset = 3;
    static constexpr double kFillSeconds = 0.05;
    static constexpr double kHighlightTickSeconds = 0.01;

    explicit ZVProgressBar(const ui::Rect& frame = {});
    ~ZVProgressBar() override;

    float progress() const { return progress_; }
    // Keeps the value and animates the fill to it.
    void setProgress(float progress);
    // Read before any is set: the bundle's pictures, stretched, kept from then on.
    const std::shared_ptr<gfx::Image>& progressImage();
    void setProgressImage(std::shared_ptr<gfx::Image> image) { progressImage_ = std::move(image); }
    const std::shared_ptr<gfx::Image>& backgroundImage();
    void setBackgroundImage(std::shared_ptr<gfx::Image> image);

    void startGradualChange();
    void stopGradualChange();
    void setGradualChangeOrigin();
    bool isGradualChanging() const { return !timer_.expired(); }
    void setDelegate(std::weak_ptr<ZVProgressBarDelegate> d) { delegate_ = std::move(d); }

    ui::ImageView& trackView() { return *track_; }
    ui::ImageView& fillView() { return *fill_; }
    ui::ImageView* highlightView() { return highlight_.get(); }

    void layoutSubviews() override;

  private:
    void onTimer();
    ui::Rect fillFrame() const;

    float progress_ = 0;
    std::shared_ptr<ui::ImageView> track_;
    std::shared_ptr<ui::ImageView> fill_;
    std::shared_ptr<gfx::Image> progressImage_;
    std::shared_ptr<gfx::Image> backgroundImage_;
    // The run loop keeps the timer and the timer keeps the bar; the bar only looks.
    std::weak_ptr<ns::Timer> timer_;
    std::shared_ptr<ui::ImageView> highlight_;
    std::weak_ptr<ZVProgressBarDelegate> delegate_;
};

class ZVProgressView;

class ZVProgressViewDelegate {
  public:
    virtual ~ZVProgressViewDelegate() = default;
    virtual void cancelProgress() {}
    virtual void progressViewAnimiatedFinishedWithProgress(ZVProgressView&, float) {}
};

// A modal dialog over the navigator's window: a brown box with a caption, a description, the
// bar and a cancel button. The delegate decides what cancelling means and dismisses it.
class ZVProgressView : public ui::View, public ZVProgressBarDelegate, public ui::AnimationDelegate {
  public:
    static constexpr double kBoxWidth = 257;
    static constexpr double kBoxHeight = 161;
    static constexpr double kPopDownSeconds = static_cast<double>(0.3f);
    static constexpr const char* kPopupKey = "progress.annimation.popup";
    static constexpr const char* kPopdownKey = "progress.annimation.popdown";
    static constexpr const char* kTypeKey = "progress.annimation.type";

    explicit ZVProgressView(const std::string& caption = {});  // initWithCaption:
    ~ZVProgressView() override;

    void showAnimated(bool animated);
    void dismissAnimated(bool animated, std::function<void()> finished);

    const std::string& caption() const { return caption_; }
    void setCaption(const std::string& caption);
    const std::string& description() const { return description_; }
    void setDescription(const std::string& description);
    float progress() const;
    void setProgress(float progress);
    int32_t total = 0;
    int32_t current = 0;
    void setDelegate(std::weak_ptr<ZVProgressViewDelegate> d) { delegate_ = std::move(d); }
    std::function<void()> block;

    void cancel();

    ui::View& boxView() { return *box_; }
    ui::Label& captionLabel() { return *captionLabel_; }
    ui::Label& descriptionLabel() { return *descriptionLabel_; }
    ZVProgressBar& progressBar() { return *bar_; }
    ui::Button& cancelButton() { return *cancelButton_; }

    void layoutSubviews() override;
    void progressBarAnimiatedFinishedWithProgress(ZVProgressBar& bar, float progress) override;
    void animationDidStop(ui::Animation& animation, bool finished) override;

  private:
    static ui::Rect screenBounds();
    void removeFirstDialog();

    std::shared_ptr<ui::View> box_;
    std::shared_ptr<ui::Label> captionLabel_;
    std::shared_ptr<ui::Label> descriptionLabel_;
    std::shared_ptr<ZVProgressBar> bar_;
    std::shared_ptr<ui::Button> cancelButton_;
    std::string caption_;
    std::string description_;
    float progress_ = 0;
    std::weak_ptr<ZVProgressViewDelegate> delegate_;
};
