#pragma once

#include <memory>
#include <string>

#include "platform/ui/Control.h"
#include "platform/ui/Label.h"
#include "platform/ui/View.h"

namespace ns {
class Timer;
struct Error;
}  // namespace ns
namespace ui {
class ActivityIndicatorView;
class Window;
}  // namespace ui

inline constexpr double kQMToastDurationShort = 1.0;
inline constexpr double kQMToastDurationLong = 2.0;
inline constexpr double kQMToastDurationLongLong = 5.0;

// A short text in a dark translucent box near the bottom of a window. It fades in, stays
// `duration` + 1 s after the last request to show it, then fades out and leaves the window.
// One toast per window is reused: a second request replaces its text and restarts its timer.
// It takes no touches. Main thread only.
class QMToastView : public ui::View {
  public:
    static constexpr double kFadeSeconds = 0.5;
    static constexpr double kFadedAlpha = 0.2;
    static constexpr double kBottomMargin = 50;

    QMToastView(const std::string& text, double duration);  // initWithToast:duration:
    ~QMToastView() override;

    // The toast shown (the window holds it), or null without a window.
    static std::shared_ptr<QMToastView> showToast(const std::string& text, double duration,
                                                  ui::Window* window);
    // In the application's last window.
    static std::shared_ptr<QMToastView> showToast(const std::string& text, double duration);
    static std::shared_ptr<QMToastView> showNetworkErrorToast();
    // The toast for an error by its domain (the engine's message, a network failure or an
    // unknown one), shown briefly.
    static std::shared_ptr<QMToastView> makeToast(const ns::Error& error);

    double duration() const { return duration_; }
    ui::Label& label() { return *label_; }
    bool hasDismissTimer() const { return !dismissTimer_.expired(); }

    ui::Size sizeThatFits(ui::Size) const override;
    void layoutSubviews() override;
    void draw(gfx::Context& ctx) override;
    virtual void showInWindow(ui::Window& window);
    // Starts the fade-out (named so by its callers).
    void fadeIn();
    void stopDismissTimer();

    // The application's last window, where toasts go by default; null when there is none.
    static ui::Window* lastWindow();

  protected:
    // The box's size for the current text, and where the text sits in it.
    virtual ui::Size toastSize() const;
    virtual double labelTop() const { return 10; }
    // The text's measured width and (at least 36 points) height.
    ui::Size textSize() const;
    // Finds the first toast of this family on the window.
    static std::shared_ptr<QMToastView> findOn(ui::Window& window);

  private:
    double duration_;
    std::shared_ptr<ui::Label> label_;
    // The run loop keeps the timer and the timer keeps the toast; the toast only looks.
    std::weak_ptr<ns::Timer> dismissTimer_;
};

// A modal cover with a spinner and a line of text, over a view of the caller's choice.
class QMLoadingView : public ui::Control {
  public:
    static constexpr double kFadeSeconds = 0.3;
    explicit QMLoadingView(const std::string& text);  // initWithText:

    const std::string& text() const { return textLabel_->text(); }
    void setText(const std::string& text);
    void showInView(ui::View& view, bool animated);
    void dismissWithAnimation(bool animated);
    ui::View& contentView() { return *contentView_; }
    ui::ActivityIndicatorView& indicatorView() { return *indicatorView_; }
    void layoutSubviews() override;

  private:
    std::shared_ptr<ui::View> contentView_;
    std::shared_ptr<ui::ActivityIndicatorView> indicatorView_;
    std::shared_ptr<ui::Label> textLabel_;
};
