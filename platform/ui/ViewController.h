#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/BarItem.h"
#include "platform/ui/Window.h"

namespace ui {

class NavigationController;
class TabBarController;

// Interface orientations and the masks of those a controller supports, with the platform's
// values: portrait alone is 2, everything but upside down is 26.
namespace orientation {
enum Orientation : int {
    kPortrait = 1,
    kPortraitUpsideDown = 2,
    kLandscapeRight = 3,
    kLandscapeLeft = 4,
};
enum Mask : unsigned {
    kMaskPortrait = 1u << kPortrait,
    kMaskPortraitUpsideDown = 1u << kPortraitUpsideDown,
    kMaskLandscapeRight = 1u << kLandscapeRight,
    kMaskLandscapeLeft = 1u << kLandscapeLeft,
    kMaskLandscape = kMaskLandscapeLeft | kMaskLandscapeRight,
    kMaskAllButUpsideDown = kMaskPortrait | kMaskLandscape,
    kMaskAll = kMaskAllButUpsideDown | kMaskPortraitUpsideDown,
};
inline bool isLandscape(int o) {
    return o == kLandscapeLeft || o == kLandscapeRight;
}
}  // namespace orientation

// One screen: a view loaded on first use, told when it comes and goes. Main thread only.
// appear: disappeared → willAppear → appeared → willDisappear → disappeared; containers
// (navigation, tab bar, modal presentation) pass each step to the child on screen.
class ViewController : public Responder,
                       public WindowRoot,
                       public std::enable_shared_from_this<ViewController> {
  public:
    ViewController();
    ~ViewController() override;
    ViewController(const ViewController&) = delete;
    ViewController& operator=(const ViewController&) = delete;

    // The view, loaded (loadView, then viewDidLoad) when first asked for.
    const std::shared_ptr<View>& view();
    bool isViewLoaded() const { return view_ != nullptr; }
    void setView(std::shared_ptr<View> view);
    std::shared_ptr<View> rootView() override;

    // Hooks. The default loadView makes a plain view over the application frame.
    virtual void loadView();
    virtual void viewDidLoad() {}
    virtual void viewWillUnload() {}
    virtual void viewDidUnload() {}
    virtual void viewWillAppear(bool /*animated*/) {}
    virtual void viewDidAppear(bool /*animated*/) {}
    virtual void viewWillDisappear(bool /*animated*/) {}
    virtual void viewDidDisappear(bool /*animated*/) {}
    // By default drops the view when it is loaded and off screen (viewWillUnload and
    // viewDidUnload around it); it is loaded again when next asked for.
    virtual void didReceiveMemoryWarning();
    // A panel or pop-up of the screen's own is up over part of it (a share panel, a layer
    // panel, a bubble): takes it down as a tap beside it does and answers true. The desktop's
    // Escape asks this before it presses the screen's back button.
    virtual bool takeDownPanel() { return false; }

    const std::string& title() const { return title_; }
    virtual void setTitle(const std::string& title);
    NavigationItem& navigationItem();
    bool hidesBottomBarWhenPushed() const { return hidesBottomBar_; }
    void setHidesBottomBarWhenPushed(bool hide) { hidesBottomBar_ = hide; }
    bool wantsFullScreenLayout() const { return fullScreen_; }
    void setWantsFullScreenLayout(bool on) { fullScreen_ = on; }

    ViewController* parentViewController() const { return parent_; }
    // The nearest navigation or tab bar controller above this one.
    NavigationController* navigationController() const;
    TabBarController* tabBarController() const;

    // Rotation: the older yes/no question first, then the mask (portrait alone by default).
    virtual bool shouldAutorotateToInterfaceOrientation(int o) {
        return o == orientation::kPortrait;
    }
    virtual unsigned supportedInterfaceOrientations() const { return orientation::kMaskPortrait; }
    virtual bool shouldAutorotate() { return true; }
    virtual void willRotateToInterfaceOrientation(int /*to*/, double /*duration*/) {}
    virtual void willAnimateRotationToInterfaceOrientation(int /*to*/, double /*duration*/) {}
    virtual void didRotateFromInterfaceOrientation(int /*from*/) {}
    int interfaceOrientation() const { return orientation_; }

    // Modal presentation over this controller's screen; dismissal from either side removes
    // the controller presented by this one (or, from the presented one, itself).
    void presentViewController(std::shared_ptr<ViewController> vc, bool animated,
                               std::function<void()> completion = {});
    void dismissViewController(bool animated, std::function<void()> completion = {});
    void presentModalViewController(std::shared_ptr<ViewController> vc, bool animated) {
        presentViewController(std::move(vc), animated);
    }
    void dismissModalViewController(bool animated) { dismissViewController(animated); }
    const std::shared_ptr<ViewController>& presentedViewController() const { return presented_; }
    ViewController* presentingViewController() const { return presenting_; }
    ViewController* modalViewController() const { return presented_.get(); }

    bool isOnScreen() const { return appearance_ == Appearance::kAppeared; }
    Responder* nextResponder() const override;

    // Appearance steps, as containers and windows drive them; each is passed on to the
    // children on screen.
    void beginAppearance(bool appearing, bool animated);
    void endAppearance(bool animated);

    // Rotation as the device turns (ui::test::rotate drives it): asks, then tells the
    // controller and its children. `resize` turns the views once the controllers have heard
    // that the rotation will happen and before they are told it did, so what they lay out when
    // it did is not undone by their containers' layout. False when the controller keeps its
    // orientation.
    bool rotate(int to, double duration, const std::function<void()>& resize = {});

    // The controller at the bottom of the current window (its root), for rotation.
    static ViewController* windowRoot(Window* window);

  protected:
    enum class Appearance { kDisappeared, kAppearing, kAppeared, kDisappearing };
    // Children on screen now, to which appearance and rotation pass.
    virtual std::vector<ViewController*> visibleChildren() const;
    void setParent(ViewController* parent) { parent_ = parent; }
    Appearance appearance() const { return appearance_; }
    friend class NavigationController;
    friend class TabBarController;

  private:
    void unloadIfHidden();
    void willTurn(int to, double duration);
    void didTurn(int from, int to, double duration);

    std::shared_ptr<View> view_;
    std::string title_;
    std::unique_ptr<NavigationItem> navigationItem_;
    ViewController* parent_ = nullptr;
    std::shared_ptr<ViewController> presented_;
    ViewController* presenting_ = nullptr;
    bool hidesBottomBar_ = false;
    bool fullScreen_ = false;
    bool loading_ = false;
    int orientation_ = orientation::kPortrait;
    Appearance appearance_ = Appearance::kDisappeared;
    uint64_t memoryObserver_ = 0;
};

namespace test {
// Turns the device: the window's root controller is asked and, when it agrees, rotated with
// its children; the status bar follows. Returns whether the interface turned.
bool rotate(int orientation);
}  // namespace test

}  // namespace ui
