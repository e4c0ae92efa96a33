#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "platform/ui/Button.h"
#include "platform/ui/ViewController.h"

namespace ui {

// The bar over a navigation stack: a background picture or tint, the top item's title (or its
// title view) in the middle, its left item or a back button, and its right item.
class NavigationBar : public View {
  public:
    static constexpr double kHeight = 44;
    NavigationBar();
    ~NavigationBar() override;

    bool isTranslucent() const { return translucent_; }
    void setTranslucent(bool on) { translucent_ = on; }
    Color tintColor() const { return tint_; }
    void setTintColor(Color c);
    const std::shared_ptr<gfx::Image>& backgroundImage() const { return background_; }
    // For the default bar metrics; only systems from 5 on offer it (see offersBackgroundImages).
    void setBackgroundImage(std::shared_ptr<gfx::Image> image);
    // Whether the running system lets bars take a background picture; older ones draw only
    // the tint, and screens put a picture of their own behind the bar's items.
    static bool offersBackgroundImages();

    // Runs after every insertSubview and sendSubviewToBack of any navigation bar, so that a
    // screen's own background view can be sent behind again whatever is slipped under it.
    static void setSubviewsReorderedHandler(std::function<void(NavigationBar&)> handler);
    bool insertSubview(std::shared_ptr<View> view, size_t index) override;
    void sendSubviewToBack(const View* view) override;

    // The items of the stack, bottom first; the bar shows the top one.
    void setItems(std::vector<NavigationItem*> items);
    NavigationItem* topItem() const { return items_.empty() ? nullptr : items_.back(); }
    // What the back button says: the previous item's back item title, else its title.
    std::string backTitle() const;
    // The views the bar shows now (for tests and screens that adjust them). A custom item view
    // or title view that its owner placed (an origin other than (0, 0)) keeps the frame it was
    // given; the bar places the others at its sides, or the title in its middle, keeping the
    // size of custom views.
    const std::shared_ptr<Button>& backButton() const { return back_; }
    View* leftView() const { return left_.get(); }
    View* rightView() const { return right_.get(); }
    View* titleView() const { return title_.get(); }

    std::function<void()> onBack;
    void layoutSubviews() override;
    void draw(gfx::Context& ctx) override;

  private:
    std::shared_ptr<View> itemView(const std::shared_ptr<BarButtonItem>& item);
    static bool placesView(const std::shared_ptr<View>& view, const std::shared_ptr<View>& custom,
                           const std::shared_ptr<View>& previous, bool placedPrevious);
    void rebuild();

    std::vector<NavigationItem*> items_;
    bool translucent_ = false;
    Color tint_ = Color::hex(0x6D84A2);
    std::shared_ptr<gfx::Image> background_;
    std::shared_ptr<Button> back_;
    std::shared_ptr<View> left_, right_, title_;
    // Whether the bar positions the side views (false: their owner did).
    bool placesLeft_ = true, placesRight_ = true, placesTitle_ = true;
};

class NavigationController;

class NavigationControllerDelegate {
  public:
    virtual ~NavigationControllerDelegate() = default;
    virtual void willShowViewController(NavigationController&, ViewController&, bool) {}
    virtual void didShowViewController(NavigationController&, ViewController&, bool) {}
};

// A stack of controllers under a bar: push slides the new one in from the right (or curls it
// in), pop slides back. Appearance runs will-disappear (old), will-appear (new),
// did-disappear (old), did-appear (new), when the stack is on screen.
class NavigationController : public ViewController {
  public:
    static constexpr double kSlideSeconds = 0.35;
    static constexpr double kCurlSeconds = 0.75;

    explicit NavigationController(std::shared_ptr<ViewController> root = nullptr);
    ~NavigationController() override;

    // `transition` is a view transition option (kTransitionCurlUp, kTransitionCurlDown, ...)
    // in place of the slide; 0 slides.
    void pushViewController(std::shared_ptr<ViewController> vc, bool animated,
                            unsigned transition = 0);
    std::shared_ptr<ViewController> popViewController(bool animated, unsigned transition = 0);
    std::vector<std::shared_ptr<ViewController>> popToRootViewController(bool animated,
                                                                         unsigned transition = 0);
    // Nothing when `vc` is not on the stack.
    std::vector<std::shared_ptr<ViewController>> popToViewController(const ViewController* vc,
                                                                     bool animated,
                                                                     unsigned transition = 0);
    void setViewControllers(std::vector<std::shared_ptr<ViewController>> stack, bool animated);
    const std::vector<std::shared_ptr<ViewController>>& viewControllers() const { return stack_; }
    ViewController* topViewController() const {
        return stack_.empty() ? nullptr : stack_.back().get();
    }
    // The top controller, or what it presents modally.
    ViewController* visibleViewController() const;

    NavigationBar& navigationBar() { return *bar_; }
    bool isNavigationBarHidden() const { return barHidden_; }
    void setNavigationBarHidden(bool hidden, bool animated);
    void setDelegate(std::weak_ptr<NavigationControllerDelegate> d) { delegate_ = std::move(d); }

    // At the root of a window the stack also covers the status bar's strip, with its bar just
    // below it (y 20 on the phone), as the platform lays a navigation stack out.
    std::shared_ptr<View> rootView() override;
    void loadView() override;
    void viewWillAppear(bool animated) override;
    bool shouldAutorotateToInterfaceOrientation(int o) override;
    unsigned supportedInterfaceOrientations() const override;

  protected:
    std::vector<ViewController*> visibleChildren() const override;

  private:
    // Replaces what is shown by the new top; `from` leaves (null when nothing was shown).
    void show(const std::shared_ptr<ViewController>& from, bool animated, unsigned transition,
              bool forward);
    void adopt(const std::shared_ptr<ViewController>& vc);
    Rect contentFrame() const;
    double barTop() const;
    void layoutStack();
    friend struct StackView;
    void refreshBar();
    bool live() const;

    std::vector<std::shared_ptr<ViewController>> stack_;
    std::shared_ptr<NavigationBar> bar_;
    std::shared_ptr<View> container_;
    std::shared_ptr<ViewController> shown_;
    std::weak_ptr<NavigationControllerDelegate> delegate_;
    bool barHidden_ = false;
    bool coversStatusBar_ = false;
    uint64_t generation_ = 0;
};

}  // namespace ui
