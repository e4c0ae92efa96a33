#include "platform/ui/NavigationController.h"

#include <algorithm>
#include <limits>
#include <string_view>

#include "platform/gfx/Context.h"
#include "platform/gfx/Image.h"
#include "platform/ns/Device.h"
#include "platform/ns/Json.h"
#include "platform/ns/Log.h"
#include "platform/ui/TabBarController.h"

namespace ui {

namespace {
constexpr double kBarSideMargin = 5;
constexpr double kBackButtonHeight = 30;
constexpr const char* kDefaultBackTitle = "返回";
}  // namespace

// ---- NavigationBar -------------------------------------------------------------------------

NavigationBar::NavigationBar() : View(Rect{0, 0, 320, kHeight}) {
    setAutoresizingMask(autoresizing::kFlexibleWidth);
    back_ = Button::make();
    back_->setTitleColor(Color::white(1), control::kNormal);
    back_->addTarget(control::kTouchUpInside, [this](Control&) {
        if (onBack) onBack();
    });
}

void NavigationBar::setTintColor(Color c) {
    tint_ = c;
    setNeedsDisplay();
}

void NavigationBar::setBackgroundImage(std::shared_ptr<gfx::Image> image) {
    background_ = std::move(image);
    setNeedsDisplay();
}

bool NavigationBar::offersBackgroundImages() {
    // The major version is the whole number before the first ".".
    // A copy: current() hands out a record of its own, gone at the end of the statement.
    const std::string version = ns::Device::current().systemVersion;
    const auto major = ns::json::textInteger(version.substr(0, version.find('.')), 0,
                                             std::numeric_limits<int>::max());
    return major && *major >= 5;
}

namespace {
std::function<void(NavigationBar&)>& reorderedHandler() {
    static std::function<void(NavigationBar&)> handler;
    return handler;
}
}  // namespace

void NavigationBar::setSubviewsReorderedHandler(std::function<void(NavigationBar&)> handler) {
    reorderedHandler() = std::move(handler);
}

bool NavigationBar::insertSubview(std::shared_ptr<View> view, size_t index) {
    const bool inserted = View::insertSubview(std::move(view), index);
    if (inserted && reorderedHandler()) reorderedHandler()(*this);
    return inserted;
}

void NavigationBar::sendSubviewToBack(const View* view) {
    View::sendSubviewToBack(view);
    if (reorderedHandler()) reorderedHandler()(*this);
}

void NavigationBar::setItems(std::vector<NavigationItem*> items) {
    for (NavigationItem* i : items_) i->onChange = nullptr;
    items_ = std::move(items);
    // The top item shows; the one below it names the back button.
    for (NavigationItem* i : items_) i->onChange = [this] { rebuild(); };
    rebuild();
}

NavigationBar::~NavigationBar() {
    for (NavigationItem* i : items_) i->onChange = nullptr;
}

std::string NavigationBar::backTitle() const {
    if (items_.size() < 2) return {};
    const NavigationItem* prev = items_[items_.size() - 2];
    if (prev->backBarButtonItem() && !prev->backBarButtonItem()->title.empty())
        return prev->backBarButtonItem()->title;
    return prev->title().empty() ? kDefaultBackTitle : prev->title();
}

std::shared_ptr<View> NavigationBar::itemView(const std::shared_ptr<BarButtonItem>& item) {
    return barItemView(item);
}

namespace {
std::shared_ptr<View> customViewOf(const std::shared_ptr<BarButtonItem>& item) {
    return item ? item->customView : nullptr;
}
}  // namespace

// A custom view its owner has put somewhere stays there; the bar places the views it makes
// and custom views left at the origin. The choice is made once per view: after the bar has
// moved a view, its origin no longer tells.
bool NavigationBar::placesView(const std::shared_ptr<View>& view,
                               const std::shared_ptr<View>& custom,
                               const std::shared_ptr<View>& previous, bool placedPrevious) {
    if (!view || view != custom) return true;
    if (view == previous) return placedPrevious;
    const Rect f = view->frame();
    return f.x == 0 && f.y == 0;
}

void NavigationBar::rebuild() {
    for (auto* v : {left_.get(), right_.get(), title_.get()}) {
        if (v && v->superview() == this) v->removeFromSuperview();
    }
    back_->removeFromSuperview();
    const std::shared_ptr<View> oldLeft = left_, oldRight = right_, oldTitle = title_;
    left_ = right_ = title_ = nullptr;
    NavigationItem* top = topItem();
    if (!top) return;
    left_ = itemView(top->leftBarButtonItem());
    placesLeft_ = placesView(left_, customViewOf(top->leftBarButtonItem()), oldLeft, placesLeft_);
    if (!left_ && items_.size() > 1 && !top->hidesBackButton()) {
        back_->setTitle(backTitle(), control::kNormal);
        const Size s = back_->sizeThatFits({});
        back_->setFrame({0, 0, s.width + 16, kBackButtonHeight});
        left_ = back_;
        placesLeft_ = true;
    }
    right_ = itemView(top->rightBarButtonItem());
    placesRight_ =
        placesView(right_, customViewOf(top->rightBarButtonItem()), oldRight, placesRight_);
    if (top->titleView()) {
        title_ = top->titleView();
        placesTitle_ = placesView(title_, title_, oldTitle, placesTitle_);
    } else {
        auto label = std::make_shared<Label>();
        label->setFont(gfx::Font::boldSystem(20));
        label->setTextColor(Color::white(1));
        label->setTextAlignment(gfx::TextAlign::kCenter);
        label->setText(top->title());
        title_ = label;
        placesTitle_ = true;
    }
    for (auto& v : {title_, left_, right_}) {
        if (v) addSubview(v);
    }
    setNeedsLayout();
}

void NavigationBar::layoutSubviews() {
    const Rect b = bounds();
    double leftEdge = kBarSideMargin, rightEdge = b.width - kBarSideMargin;
    if (left_) {
        const Rect f = left_->frame();
        if (placesLeft_)
            left_->setFrame({kBarSideMargin, (b.height - f.height) / 2, f.width, f.height});
        leftEdge = left_->frame().maxX() + kBarSideMargin;
    }
    if (right_) {
        const Rect f = right_->frame();
        if (placesRight_)
            right_->setFrame({rightEdge - f.width, (b.height - f.height) / 2, f.width, f.height});
        rightEdge = right_->frame().x - kBarSideMargin;
    }
    if (!title_ || !placesTitle_) return;
    const double half = std::max(0.0, std::min(b.width / 2 - leftEdge, rightEdge - b.width / 2));
    if (!(topItem() && topItem()->titleView() == title_)) {
        // The bar's own title: centred on the bar while the side items leave room.
        title_->setFrame({b.width / 2 - half, 0, 2 * half, b.height});
    } else {
        // An item's title view keeps its size and is centred the same way.
        const Rect f = title_->frame();
        title_->setFrame({(b.width - f.width) / 2, (b.height - f.height) / 2, f.width, f.height});
    }
}

void NavigationBar::draw(gfx::Context& ctx) {
    drawBarBackground(ctx, bounds(), background_.get(), tint_);
}

// ---- NavigationController ------------------------------------------------------------------

// The stack's own view: placed at the application frame by a window, it takes the status bar's
// strip as well.
struct StackView : View {
    using View::View;
    NavigationController* owner = nullptr;
    void setFrame(const Rect& r) override {
        const Rect app = Screen::main().applicationFrame();
        if (owner && owner->coversStatusBar_ && r == app) {
            View::setFrame({r.x, 0, r.width, r.maxY()});
            return;
        }
        View::setFrame(r);
    }
    void layoutSubviews() override {
        if (owner) owner->layoutStack();
    }
};

NavigationController::NavigationController(std::shared_ptr<ViewController> root) {
    bar_ = std::make_shared<NavigationBar>();
    bar_->onBack = [this] { popViewController(true); };
    if (root) {
        adopt(root);
        stack_.push_back(std::move(root));
    }
}

NavigationController::~NavigationController() {
    if (auto* v = isViewLoaded() ? dynamic_cast<StackView*>(view().get()) : nullptr)
        v->owner = nullptr;
    // The bar may outlive the stack in a view someone still holds.
    bar_->setItems({});
    for (auto& vc : stack_) vc->setParent(nullptr);
}

void NavigationController::adopt(const std::shared_ptr<ViewController>& vc) {
    vc->setParent(this);
}

bool NavigationController::live() const {
    return isViewLoaded() &&
           (appearance() == Appearance::kAppeared || appearance() == Appearance::kAppearing);
}

std::vector<ViewController*> NavigationController::visibleChildren() const {
    if (shown_) return {shown_.get()};
    return {};
}

ViewController* NavigationController::visibleViewController() const {
    ViewController* top = topViewController();
    while (top && top->presentedViewController()) top = top->presentedViewController().get();
    return top;
}

std::shared_ptr<View> NavigationController::rootView() {
    coversStatusBar_ = true;
    return ViewController::rootView();
}

double NavigationController::barTop() const {
    const double strip = Screen::main().applicationFrame().y;
    return coversStatusBar_ && isViewLoaded() &&
                   const_cast<NavigationController*>(this)->view()->frame().y == 0
               ? strip
               : 0;
}

void NavigationController::layoutStack() {
    if (!barHidden_)
        bar_->setFrame({0, barTop(), container_->bounds().width, NavigationBar::kHeight});
    if (shown_ && shown_->isViewLoaded()) shown_->view()->setFrame(contentFrame());
}

void NavigationController::loadView() {
    auto v = std::make_shared<StackView>(Screen::main().applicationFrame());
    v->owner = this;
    v->setAutoresizingMask(autoresizing::kFlexibleWidth | autoresizing::kFlexibleHeight);
    container_ = std::make_shared<View>(v->bounds());
    container_->setAutoresizingMask(autoresizing::kFlexibleWidth | autoresizing::kFlexibleHeight);
    v->addSubview(container_);
    bar_->setFrame({0, 0, v->bounds().width, NavigationBar::kHeight});
    v->addSubview(bar_);
    setView(v);
    if (!stack_.empty()) {
        shown_ = stack_.back();
        auto top = shown_->view();
        top->setFrame(contentFrame());
        container_->addSubview(top);
    }
    refreshBar();
}

void NavigationController::viewWillAppear(bool) {
    if (shown_ && shown_->isViewLoaded()) shown_->view()->setFrame(contentFrame());
}

Rect NavigationController::contentFrame() const {
    Rect r = container_ ? container_->bounds() : Rect{};
    // A screen that wants the full screen lies under a translucent or hidden bar and the status
    // bar's strip, from the top of the screen.
    if (shown_ && shown_->wantsFullScreenLayout() && (barHidden_ || bar_->isTranslucent()))
        return r;
    double top = barTop();
    if (!barHidden_ && !bar_->isTranslucent()) top += NavigationBar::kHeight;
    r.y += top;
    r.height -= top;
    return r;
}

void NavigationController::refreshBar() {
    std::vector<NavigationItem*> items;
    for (auto& vc : stack_) items.push_back(&vc->navigationItem());
    bar_->setItems(std::move(items));
    bar_->setHidden(barHidden_);
    if (auto* tab = tabBarController()) tab->childStackChanged();
}

void NavigationController::pushViewController(std::shared_ptr<ViewController> vc, bool animated,
                                              unsigned transition) {
    if (!vc || std::find(stack_.begin(), stack_.end(), vc) != stack_.end() ||
        vc->parentViewController()) {
        ns::Log::warning("ui: push refused: the controller is already in a container");
        return;
    }
    adopt(vc);
    stack_.push_back(std::move(vc));
    if (isViewLoaded()) {
        show(shown_, animated, transition, true);
    } else {
        refreshBar();
    }
}

std::shared_ptr<ViewController> NavigationController::popViewController(bool animated,
                                                                        unsigned transition) {
    if (stack_.size() < 2) return nullptr;
    auto popped = stack_.back();
    stack_.pop_back();
    if (isViewLoaded()) {
        show(shown_, animated, transition, false);
    } else {
        popped->setParent(nullptr);
        refreshBar();
    }
    return popped;
}

std::vector<std::shared_ptr<ViewController>> NavigationController::popToViewController(
    const ViewController* vc, bool animated, unsigned transition) {
    auto it =
        std::find_if(stack_.begin(), stack_.end(), [vc](const auto& s) { return s.get() == vc; });
    if (it == stack_.end() || it + 1 == stack_.end()) return {};
    std::vector<std::shared_ptr<ViewController>> popped(it + 1, stack_.end());
    stack_.erase(it + 1, stack_.end());
    if (isViewLoaded()) {
        show(shown_, animated, transition, false);
    } else {
        refreshBar();
    }
    for (auto& p : popped) {
        if (p != shown_ && p->appearance() == Appearance::kDisappeared) p->setParent(nullptr);
    }
    return popped;
}

std::vector<std::shared_ptr<ViewController>> NavigationController::popToRootViewController(
    bool animated, unsigned transition) {
    if (stack_.empty()) return {};
    return popToViewController(stack_.front().get(), animated, transition);
}

void NavigationController::setViewControllers(std::vector<std::shared_ptr<ViewController>> stack,
                                              bool animated) {
    for (auto& vc : stack_) {
        if (vc != shown_) vc->setParent(nullptr);
    }
    stack_ = std::move(stack);
    for (auto& vc : stack_) adopt(vc);
    if (isViewLoaded()) {
        show(shown_, animated, 0, true);
    } else {
        refreshBar();
    }
}

void NavigationController::show(const std::shared_ptr<ViewController>& fromRef, bool animated,
                                unsigned transition, bool forward) {
    const std::shared_ptr<ViewController> from = fromRef;
    const std::shared_ptr<ViewController> to = stack_.empty() ? nullptr : stack_.back();
    refreshBar();
    if (to == from) return;
    shown_ = to;
    const bool isLive = live();
    if (auto d = delegate_.lock(); d && to) d->willShowViewController(*this, *to, animated);
    if (isLive) {
        if (from) from->beginAppearance(false, animated);
        if (to) to->beginAppearance(true, animated);
    }
    std::shared_ptr<View> toView = to ? to->view() : nullptr;
    std::shared_ptr<View> fromView = from && from->isViewLoaded() ? from->view() : nullptr;
    const Rect target = contentFrame();
    const uint64_t generation = ++generation_;
    std::weak_ptr<ViewController> self = weak_from_this();
    const bool owned = !self.expired();
    auto finish = [this, self, owned, from, to, fromView, isLive, animated, generation](bool) {
        if (owned && self.expired()) return;
        // A later change of the stack may have shown `from` again meanwhile.
        if (fromView && from != shown_ && fromView->superview() == container_.get())
            fromView->removeFromSuperview();
        if (isLive) {
            if (from) from->endAppearance(animated);
            if (to) to->endAppearance(animated);
        }
        if (from && std::find(stack_.begin(), stack_.end(), from) == stack_.end())
            from->setParent(nullptr);
        if (generation != generation_) return;
        if (auto d = delegate_.lock(); d && to) d->didShowViewController(*this, *to, animated);
    };
    const bool animate = animated && isLive && view()->window() && owned;
    if (!animate) {
        if (toView) {
            toView->setFrame(target);
            container_->addSubview(toView);
        }
        finish(true);
        return;
    }
    view()->window()->holdTouchesFor(transition != 0 ? kCurlSeconds : kSlideSeconds);
    if (transition != 0) {
        if (toView) toView->setFrame(target);
        View::transition(
            *container_, kCurlSeconds, transition,
            [&] {
                if (fromView) fromView->removeFromSuperview();
                if (toView) container_->addSubview(toView);
            },
            finish);
        return;
    }
    const double w = container_->bounds().width;
    if (toView) {
        toView->setFrame(target.offset(forward ? w : -w, 0));
        container_->addSubview(toView);
    }
    View::animate(
        kSlideSeconds, 0, animation::kCurveEaseInOut,
        [&] {
            if (toView) toView->setFrame(target);
            if (fromView) fromView->setFrame(fromView->frame().offset(forward ? -w : w, 0));
        },
        finish);
}

void NavigationController::setNavigationBarHidden(bool hidden, bool animated) {
    if (hidden == barHidden_) return;
    barHidden_ = hidden;
    if (!isViewLoaded()) return;
    const Rect shownBar{0, barTop(), view()->bounds().width, NavigationBar::kHeight};
    auto apply = [this, hidden, shownBar] {
        bar_->setFrame(hidden ? shownBar.offset(0, -shownBar.maxY()) : shownBar);
        if (shown_) shown_->view()->setFrame(contentFrame());
    };
    if (!hidden) bar_->setHidden(false);
    std::weak_ptr<ViewController> self = weak_from_this();
    auto done = [bar = bar_, hidden, self, this](bool) {
        if (!self.expired() && barHidden_ == hidden) bar->setHidden(hidden);
    };
    if (animated && view()->window()) {
        View::animate(0.2, 0, animation::kCurveEaseInOut, apply, done);
    } else {
        apply();
        bar_->setHidden(hidden);
    }
}

bool NavigationController::shouldAutorotateToInterfaceOrientation(int o) {
    ViewController* top = topViewController();
    return top ? top->shouldAutorotateToInterfaceOrientation(o)
               : ViewController::shouldAutorotateToInterfaceOrientation(o);
}

unsigned NavigationController::supportedInterfaceOrientations() const {
    ViewController* top = topViewController();
    return top ? top->supportedInterfaceOrientations()
               : ViewController::supportedInterfaceOrientations();
}

}  // namespace ui
