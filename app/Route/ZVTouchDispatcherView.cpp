#include "app/Route/ZVTouchDispatcherView.h"

ui::View* ZVTouchDispatcherView::hitTest(ui::Point p) {
    ui::View* hit = ui::View::hitTest(p);
    if (hit != this || !delegate_) return hit;
    const std::optional<bool> accepts = delegate_->acceptTouchAtPoint(p, *this);
    if (!accepts) return hit;
    return *accepts ? hit : nullptr;
}

void ZVTouchDispatcherView::touchesBegan(const ui::Touches& touches) {
    if (!delegate_ || touches.empty()) return;
    // The delegate usually takes the catcher away while it is being told.
    auto keep = shared_from_this();
    delegate_->touchesBeginAtPoint(touches.front()->locationIn(this), *this);
}

void ZVTouchDispatcherView::coverSuperviewOf(ui::View& panel,
                                             ZVTouchDispatcherViewDelegate* delegate) {
    ui::View* parent = panel.superview();
    if (!parent) return;
    if (ui::View* old = parent->viewWithTag(kTag)) old->removeFromSuperview();
    auto catcher = std::make_shared<ZVTouchDispatcherView>(parent->bounds());
    catcher->setTag(kTag);
    catcher->setUserInteractionEnabled(true);
    catcher->setBackgroundColor(ui::Color::clear());
    catcher->setDelegate(delegate);
    parent->addSubview(catcher);
}

void ZVTouchDispatcherView::uncoverSuperviewOf(ui::View& panel) {
    ui::View* parent = panel.superview();
    if (!parent) return;
    if (ui::View* catcher = parent->viewWithTag(kTag); catcher && catcher->superview() == parent)
        catcher->removeFromSuperview();
}
