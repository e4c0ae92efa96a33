#include "platform/ui/TabBarController.h"

#include "platform/gfx/Context.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Navigator.h"

namespace ui {

TabBar::TabBar() : View(Rect{0, 0, 320, kHeight}) {
    setAutoresizingMask(autoresizing::kFlexibleWidth | autoresizing::kFlexibleTopMargin);
}

void TabBar::setTintColor(Color c) {
    tint_ = c;
    setNeedsDisplay();
}

void TabBar::draw(gfx::Context& ctx) {
    ctx.setFillColor(tint_);
    ctx.fillRect(bounds());
}

TabBarController::TabBarController() : bar_(std::make_shared<TabBar>()) {}

TabBarController::~TabBarController() {
    for (auto& c : children_) c->setParent(nullptr);
}

void TabBarController::setViewControllers(std::vector<std::shared_ptr<ViewController>> list) {
    ViewController* old = selectedViewController();
    const bool onScreen = isViewLoaded() && (appearance() == Appearance::kAppeared ||
                                             appearance() == Appearance::kAppearing);
    if (old && onScreen) {
        old->beginAppearance(false, false);
        old->endAppearance(false);
    }
    if (old && old->isViewLoaded()) old->view()->removeFromSuperview();
    for (auto& c : children_) c->setParent(nullptr);
    children_ = std::move(list);
    for (auto& c : children_) c->setParent(this);
    selected_ = 0;
    if (isViewLoaded()) layoutChild();
    if (ViewController* now = selectedViewController(); now && onScreen) {
        now->beginAppearance(true, false);
        now->endAppearance(false);
    }
}

void TabBarController::setTabURLs(const std::vector<std::string>& urls) {
    std::vector<std::shared_ptr<ViewController>> list;
    for (const auto& url : urls) {
        auto vc = Navigator::shared().viewControllerForURL(url);
        if (!vc) continue;
        if (!dynamic_cast<NavigationController*>(vc.get()))
            vc = std::make_shared<NavigationController>(vc);
        list.push_back(vc);
    }
    setViewControllers(std::move(list));
}

void TabBarController::setSelectedIndex(size_t index) {
    if (index >= children_.size() || index == selected_) return;
    ViewController* old = selectedViewController();
    const bool onScreen = isViewLoaded() && appearance() == Appearance::kAppeared;
    if (onScreen) old->beginAppearance(false, false);
    if (old->isViewLoaded()) old->view()->removeFromSuperview();
    selected_ = index;
    if (isViewLoaded()) layoutChild();
    ViewController* now = selectedViewController();
    if (onScreen) {
        now->beginAppearance(true, false);
        old->endAppearance(false);
        now->endAppearance(false);
    }
}

ViewController* TabBarController::selectedViewController() const {
    return selected_ < children_.size() ? children_[selected_].get() : nullptr;
}

std::vector<ViewController*> TabBarController::visibleChildren() const {
    if (ViewController* c = selectedViewController()) return {c};
    return {};
}

void TabBarController::loadView() {
    auto v = std::make_shared<View>(Screen::main().applicationFrame());
    v->setAutoresizingMask(autoresizing::kFlexibleWidth | autoresizing::kFlexibleHeight);
    setView(v);
    bar_->setFrame({0, v->bounds().height - TabBar::kHeight, v->bounds().width, TabBar::kHeight});
    v->addSubview(bar_);
    layoutChild();
}

void TabBarController::childStackChanged() {
    if (isViewLoaded()) layoutChild();
}

void TabBarController::layoutChild() {
    ViewController* c = selectedViewController();
    bool hide = false;
    if (auto* nav = dynamic_cast<NavigationController*>(c)) {
        const auto& stack = nav->viewControllers();
        // The root keeps the bar; anything pushed above it may hide it.
        for (size_t i = 1; i < stack.size(); ++i)
            hide = hide || stack[i]->hidesBottomBarWhenPushed();
    }
    bar_->setHidden(hide || children_.empty());
    if (!c) return;
    const Rect b = view()->bounds();
    const auto& v = c->view();
    v->setFrame({0, 0, b.width, hide ? b.height : b.height - TabBar::kHeight});
    if (v->superview() != view().get()) view()->insertSubviewBelow(v, bar_.get());
}

}  // namespace ui
