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
