#include "platform/ui/BackKey.h"

#include "platform/ui/Control.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Navigator.h"
#include "platform/ui/Window.h"

namespace ui {

namespace {

// Escape stands for the top screen's back button: the left button of its navigation bar when it
// shows one (a screen's own back button, or the bar's standard one), else a button of the
// screen's own at the top left corner, where a full-screen page keeps its back arrow; false when
// there is none.
constexpr double kBackCornerPoints = 70;
// The phone's status bar, above whatever a sheet covers.
constexpr double kStatusBarPoints = 20;

Control* cornerButton(View& view, bool right = false) {
    if (view.isHidden() || view.alpha() <= 0) return nullptr;
    if (auto* c = dynamic_cast<Control*>(&view); c && c->isEnabled()) {
        const Rect b = view.bounds();
        const Point topLeft = view.convertPointTo({b.x, b.y}, nullptr);
        const Point topRight = view.convertPointTo({b.maxX(), b.y}, nullptr);
        const double windowWidth = view.window() ? view.window()->bounds().width : 0;
        const bool corner =
            right ? windowWidth - topRight.x < kBackCornerPoints : topLeft.x < kBackCornerPoints;
        if (corner && topLeft.y < kBackCornerPoints && b.width >= 20 && b.height >= 20 &&
            b.width < kBackCornerPoints * 2)
            return c;
    }
    for (const auto& sub : view.subviews())
        if (Control* found = cornerButton(*sub, right)) return found;
    return nullptr;
}

// A sheet laid over the top-most window, above the top screen: the front-most view that covers
// it, or all of it below the status bar (a composer, say, or the guide's slides); else null.
View* frontSheet(ViewController* top) {
    Window* window = Window::topmost();
    if (!window) return nullptr;
    const View* screen = top && top->isViewLoaded() ? top->view().get() : nullptr;
    const Rect whole = window->bounds();
    const auto& subs = window->subviews();
    for (auto it = subs.rbegin(); it != subs.rend(); ++it) {
        View& v = **it;
        if (v.isHidden() || v.alpha() <= 0) continue;
        // The screens' own stack: nothing lies above the top screen.
        if (screen && (screen == &v || screen->isDescendantOf(&v))) return nullptr;
        const Rect f = v.frame();
        if (f.x <= whole.x && f.y <= whole.y + kStatusBarPoints &&
            f.x + f.width >= whole.x + whole.width && f.y + f.height >= whole.y + whole.height)
            return &v;
    }
    return nullptr;
}

}  // namespace

bool pressBackKey() {
    // As a click would: while one screen replaces another the key presses nothing, so a key
    // pressed twice in quick succession goes back one screen.
    if (Window* window = Window::topmost(); window && window->touchesHeld()) return true;
    ViewController* top = Navigator::shared().topViewController();
    // What covers the screen answers first, with its own corner button ("取消" at the left,
    // a close cross at the right): the screen under it is not pressed.
    // A sheet without one (a dialog, a naming pop-up) takes the key as it takes touches: the
    // screen under it is not pressed either, or its back arrow would leave the screen with
    // the sheet still up over the next one.
    if (View* sheet = frontSheet(top)) {
        Control* close = cornerButton(*sheet);
        if (!close) close = cornerButton(*sheet, true);
        if (!close) return false;
        close->sendActions(control::kTouchUpInside);
        return true;
    }
    if (!top) return false;
    // A panel of the screen's own goes first, as the sheet above does: the key that would
    // leave the screen takes the panel down instead.
    if (top->isViewLoaded() && top->takeDownPanel()) return true;
    Control* button = nullptr;
    NavigationController* stack = top->navigationController();
    if (stack && !stack->isNavigationBarHidden())
        button = dynamic_cast<Control*>(stack->navigationBar().leftView());
    if (!button && top->isViewLoaded() && top->view()->window())
        button = cornerButton(*top->view());
    if (!button || button->isHidden() || !button->isEnabled() || !button->window()) return false;
    button->sendActions(control::kTouchUpInside);
    return true;
}

}  // namespace ui
