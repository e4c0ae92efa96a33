#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "Common/UI/QMToastView.h"

namespace ns {
struct Error;
}

// The application's toast: its own rounded drawing, an optional fixed top, and a number of
// screen changes it survives. A toast outlives `maxSkipPageCount` will-disappear notices of
// the screen bases and is removed at the next.
class ZVToastView : public QMToastView {
  public:
    static constexpr double kErrorToastSeconds = 3;
    static constexpr double kLandscapeBottomMargin = 3;
    static constexpr double kCornerRadius = 18;

    ZVToastView(const std::string& text, double duration, ui::Point origin,
                int32_t maxSkipPageCount = 0);
    ~ZVToastView() override;

    // Every form ends in the last: none without a window or while the instruction slides
    // are up. A toast already on the window is reused with the new text and skip count.
    static std::shared_ptr<ZVToastView> showToast(const std::string& text, double duration,
                                                  ui::Point origin);
    static std::shared_ptr<ZVToastView> showToast(const std::string& text, double duration,
                                                  ui::Point origin, int32_t maxSkipPageCount);
    static std::shared_ptr<ZVToastView> showToast(const std::string& text, double duration,
                                                  ui::Point origin, ui::Window* window);
    static std::shared_ptr<ZVToastView> showToast(const std::string& text, double duration,
                                                  ui::Point origin, ui::Window* window,
                                                  int32_t maxSkipPageCount);
    // Removes at once every toast of exactly this class from the last window.
    static void hideToast();
    // The toast for an error by its domain, for 3 s.
    static std::shared_ptr<ZVToastView> makeZuvoToast(const ns::Error& error);
    static std::shared_ptr<ZVToastView> showNetLinkError();

    ui::Point origin() const { return origin_; }
    void setOrigin(ui::Point origin);
    int32_t maxSkipPageCount() const { return maxSkipPageCount_; }
    void setMaxSkipPageCount(int32_t count) { maxSkipPageCount_ = count; }
    void onZVViewWillDisappear();

    void draw(gfx::Context& ctx) override;
    void showInWindow(ui::Window& window) override;

  protected:
    ui::Size toastSize() const override;
    double labelTop() const override { return 8; }

  private:
    ui::Point origin_;
    int32_t maxSkipPageCount_;
    uint64_t observer_ = 0;
};

// Draws as ZVToastView and keeps an image nothing shows.
class ZVBrownToast : public ZVToastView {
  public:
    using ZVToastView::ZVToastView;
    std::shared_ptr<gfx::Image> image;
};
