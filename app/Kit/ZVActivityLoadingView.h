#pragma once

#include <memory>
#include <string>

#include "platform/ui/View.h"

class ZVAsyncLoadingBar;
class ZVActivityLoadingView;
namespace ui {
class Label;
}

class ZVActivityLoadingViewDelegate {
  public:
    virtual ~ZVActivityLoadingViewDelegate() = default;
    virtual void touchCancelActivityLoadingView(ZVActivityLoadingView&) {}
};

// A dark rounded box with the flashing bar and an optional text under it, over a view (or
// the navigator's whole window) while a screen waits for a reply.
class ZVActivityLoadingView : public ui::View {
  public:
    static constexpr double kDefaultTopPadding = 25;
    static constexpr double kDefaultGap = 20;
    static constexpr double kDefaultBottomPadding = 30.5;
    static constexpr double kDefaultBoxWidth = 147;
    static constexpr double kDefaultBoxHeight = 99;
    static constexpr double kBarWidth = 59;
    static constexpr double kBarHeight = 16;

    // The parent is not retained; none means the navigator's window.
    ZVActivityLoadingView(ui::View* parent, const std::string& text, bool hideParent = true,
                          bool touchCancel = false);
    ~ZVActivityLoadingView() override;

    // Shown loading views are held by their parent alone.
    static std::shared_ptr<ZVActivityLoadingView> showInView(ui::View* view,
                                                             const std::string& text);
    static std::shared_ptr<ZVActivityLoadingView> showFullScreenLoadingWithText(
        const std::string& text);
    // Removes the first loading view of the view, only one.
    static void hideFromView(ui::View* view);
    static void hideFullScreenLoading();

    void show();
    // Leaves its parent and stops its bar, so nothing keeps animating off screen.
    void hide();
    void setText(const std::string& text);
    void setFontSize(double size);

    ui::View* parentView() const { return parent_; }
    void setParentView(ui::View* v) { parent_ = v; }
    void setDelegate(std::weak_ptr<ZVActivityLoadingViewDelegate> d) { delegate_ = std::move(d); }
    float topPadding = 0, gap = 0, bottomPadding = 0;
    float boxWidth = 0, boxHeight = 0, boxOriginY = 0;

    ZVAsyncLoadingBar& animationBar() { return *bar_; }
    ui::Label& textLabel() { return *label_; }
    ui::View& boxView() { return *box_; }

    void layoutSubviews() override;
    void touchesEnded(const ui::Touches& touches) override;
    void touchesCancelled(const ui::Touches& touches) override;

  private:
    void touchedAt(const ui::Touches& touches);

    std::shared_ptr<ZVAsyncLoadingBar> bar_;
    std::shared_ptr<ui::Label> label_;
    std::shared_ptr<ui::View> box_;
    bool hideParent_;
    bool touchCancel_;
    ui::View* parent_;
    std::weak_ptr<ZVActivityLoadingViewDelegate> delegate_;
};
