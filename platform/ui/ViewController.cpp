#include "platform/ui/ViewController.h"

#include <cmath>

#include "platform/ns/Log.h"
#include "platform/ns/Notification.h"
#include "platform/ns/RunLoop.h"
#include "platform/ui/Application.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TabBarController.h"

namespace ui {

namespace {
constexpr double kModalSeconds = 0.3;
}

ViewController::ViewController() {
    memoryObserver_ = ns::NotificationCenter::defaultCenter().addObserver(
        ns::notify::kMemoryWarning, nullptr,
        [this](const ns::Notification&) { didReceiveMemoryWarning(); });
}

ViewController::~ViewController() {
    ns::NotificationCenter::defaultCenter().remove(memoryObserver_);
    if (view_) view_->setViewController(nullptr);
    if (presented_) presented_->presenting_ = nullptr;
    if (isFirstResponder()) resignFirstResponder();
}

const std::shared_ptr<View>& ViewController::view() {
    if (!view_ && !loading_) {
        loading_ = true;
        loadView();
        if (!view_) setView(std::make_shared<View>(Screen::main().applicationFrame()));
        loading_ = false;
        viewDidLoad();
    }
    return view_;
}

void ViewController::setView(std::shared_ptr<View> view) {
    if (view_) view_->setViewController(nullptr);
    view_ = std::move(view);
    if (view_) view_->setViewController(this);
}

void ViewController::loadView() {
    auto v = std::make_shared<View>(Screen::main().applicationFrame());
    v->setAutoresizingMask(autoresizing::kFlexibleWidth | autoresizing::kFlexibleHeight);
    setView(std::move(v));
}

std::shared_ptr<View> ViewController::rootView() {
    auto v = view();
    // The window shows the view at once; it has appeared once the loop turns.
    beginAppearance(true, false);
    std::weak_ptr<ViewController> self = weak_from_this();
    ns::RunLoop::main().post([self] {
        if (auto vc = self.lock()) vc->endAppearance(false);
    });
    return v;
}

void ViewController::didReceiveMemoryWarning() {
    unloadIfHidden();
}

void ViewController::unloadIfHidden() {
    if (!view_ || view_->window() || appearance_ != Appearance::kDisappeared) return;
    viewWillUnload();
    view_->removeFromSuperview();
    setView(nullptr);
    viewDidUnload();
}

void ViewController::setTitle(const std::string& title) {
    title_ = title;
    navigationItem().setTitle(title);
}

NavigationItem& ViewController::navigationItem() {
    if (!navigationItem_) {
        navigationItem_ = std::make_unique<NavigationItem>();
        navigationItem_->setTitle(title_);
    }
    return *navigationItem_;
}

NavigationController* ViewController::navigationController() const {
    for (ViewController* p = parent_; p; p = p->parent_) {
        if (auto* nav = dynamic_cast<NavigationController*>(p)) return nav;
    }
    return nullptr;
}

TabBarController* ViewController::tabBarController() const {
    for (ViewController* p = parent_; p; p = p->parent_) {
        if (auto* tab = dynamic_cast<TabBarController*>(p)) return tab;
    }
    return nullptr;
}

Responder* ViewController::nextResponder() const {
    if (view_ && view_->superview()) return view_->superview();
    return parent_;
}

std::vector<ViewController*> ViewController::visibleChildren() const {
    return {};
}

void ViewController::beginAppearance(bool appearing, bool animated) {
    if (appearing) {
        if (appearance_ == Appearance::kAppeared || appearance_ == Appearance::kAppearing) return;
        view();
        appearance_ = Appearance::kAppearing;
        viewWillAppear(animated);
    } else {
        if (appearance_ == Appearance::kDisappeared || appearance_ == Appearance::kDisappearing)
            return;
        appearance_ = Appearance::kDisappearing;
        viewWillDisappear(animated);
    }
    for (ViewController* child : visibleChildren()) child->beginAppearance(appearing, animated);
}

void ViewController::endAppearance(bool animated) {
    if (appearance_ == Appearance::kAppearing) {
        appearance_ = Appearance::kAppeared;
        viewDidAppear(animated);
    } else if (appearance_ == Appearance::kDisappearing) {
        appearance_ = Appearance::kDisappeared;
        viewDidDisappear(animated);
    } else {
        return;
    }
    for (ViewController* child : visibleChildren()) child->endAppearance(animated);
}

void ViewController::presentViewController(std::shared_ptr<ViewController> vc, bool animated,
                                           std::function<void()> completion) {
    if (!vc || vc.get() == this) return;
    if (presented_) {
        ns::Log::warning("ui: a controller that already presents one cannot present another");
        return;
    }
    presented_ = vc;
    vc->presenting_ = this;
    ViewController* covered = this;
    while (covered->parent_) covered = covered->parent_;
    Window* window = view()->window();
    if (!window) {
        if (completion) completion();
        return;
    }
    const Rect target = window->convertRectFrom(Screen::main().applicationFrame(), nullptr);
    auto shown = vc->view();
    window->addSubview(shown);
    covered->beginAppearance(false, animated);
    vc->beginAppearance(true, animated);
    std::weak_ptr<ViewController> weakCovered = covered->weak_from_this();
    auto done = [vc, weakCovered, animated, completion](bool) {
        if (auto c = weakCovered.lock()) c->endAppearance(animated);
        vc->endAppearance(animated);
        if (completion) completion();
    };
    if (!animated) {
        shown->setFrame(target);
        done(true);
        return;
    }
    shown->setFrame(target.offset(0, window->bounds().height));
    window->holdTouchesFor(kModalSeconds);
    View::animate(
        kModalSeconds, 0, animation::kCurveEaseInOut, [&] { shown->setFrame(target); }, done);
}

void ViewController::dismissViewController(bool animated, std::function<void()> completion) {
    if (!presented_) {
        if (presenting_) presenting_->dismissViewController(animated, std::move(completion));
        return;
    }
    auto vc = std::move(presented_);
    vc->presenting_ = nullptr;
    ViewController* covered = this;
    while (covered->parent_) covered = covered->parent_;
    std::shared_ptr<View> shown = vc->isViewLoaded() ? vc->view() : nullptr;
    if (!shown || !shown->window()) {
        if (shown) shown->removeFromSuperview();
        if (completion) completion();
        return;
    }
    vc->beginAppearance(false, animated);
    covered->beginAppearance(true, animated);
    std::weak_ptr<ViewController> weakCovered = covered->weak_from_this();
    auto done = [vc, shown, weakCovered, animated, completion](bool) {
        shown->removeFromSuperview();
        vc->endAppearance(animated);
        if (auto c = weakCovered.lock()) c->endAppearance(animated);
        if (completion) completion();
    };
    if (!animated) {
        done(true);
        return;
    }
    const Rect gone = shown->frame().offset(0, shown->window()->bounds().height);
    shown->window()->holdTouchesFor(kModalSeconds);
    View::animate(
        kModalSeconds, 0, animation::kCurveEaseInOut, [&] { shown->setFrame(gone); }, done);
}

bool ViewController::rotate(int to, double duration, const std::function<void()>& resize) {
    if (to == orientation_) return false;
    const bool allowed = shouldAutorotate() && (supportedInterfaceOrientations() & (1u << to)) &&
                         shouldAutorotateToInterfaceOrientation(to);
    if (!allowed) return false;
    const int from = orientation_;
    willTurn(to, duration);
    if (resize) resize();
    didTurn(from, to, duration);
    return true;
}

void ViewController::willTurn(int to, double duration) {
    willRotateToInterfaceOrientation(to, duration);
    for (ViewController* child : visibleChildren()) child->willTurn(to, duration);
}

void ViewController::didTurn(int from, int to, double duration) {
    orientation_ = to;
    willAnimateRotationToInterfaceOrientation(to, duration);
    for (ViewController* child : visibleChildren())
        child->didTurn(child->orientation_, to, duration);
    didRotateFromInterfaceOrientation(from);
}

ViewController* ViewController::windowRoot(Window* window) {
    if (!window) return nullptr;
    return dynamic_cast<ViewController*>(window->rootViewController().get());
}

namespace {

// The window stays upright; the root view turns inside it and takes the turned screen's size,
// less the status bar's strip unless it covers that strip in portrait too.
void turnRootView(View& v, int to) {
    const Rect screen = Screen::main().bounds();
    const double strip = Screen::main().applicationFrame().y;
    const double w = screen.width, h = screen.height;
    const Rect b = v.bounds();
    const bool upright = v.transform().isIdentity() || std::fabs(b.width - w) < 1e-9;
    const bool covers = upright ? b.height >= h : b.height >= w;
    const double bar = covers ? 0 : strip;
    double angle = 0;
    Size size{w, h - bar};
    Point center{w / 2, bar + (h - bar) / 2};
    switch (to) {
        case orientation::kPortraitUpsideDown:
            angle = M_PI;
            center = {w / 2, (h - bar) / 2};
            break;
        case orientation::kLandscapeRight:  // the interface's top along the screen's right
            angle = M_PI / 2;
            size = {h, w - bar};
            center = {(w - bar) / 2, h / 2};
            break;
        case orientation::kLandscapeLeft:  // ... and along its left
            angle = -M_PI / 2;
            size = {h, w - bar};
            center = {bar + (w - bar) / 2, h / 2};
            break;
        default:
            break;
    }
    v.setTransform(angle == 0 ? AffineTransform::identity() : AffineTransform::rotation(angle));
    v.setBounds({0, 0, size.width, size.height});
    v.setCenter(center);
}

}  // namespace

namespace test {

bool rotate(int to) {
    Window* window = Window::keyWindow();
    ViewController* root = ViewController::windowRoot(window);
    const auto resize = [root, window, to] {
        if (!root->isViewLoaded() || root->view()->superview() != window) return;
        turnRootView(*root->view(), to);
        root->view()->layoutIfNeeded();
    };
    if (!root || !root->rotate(to, 0.3, resize)) return false;
    Application::shared().setStatusBarOrientation(to);
    return true;
}

}  // namespace test

}  // namespace ui
