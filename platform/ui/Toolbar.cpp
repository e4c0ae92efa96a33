#include "platform/ui/Toolbar.h"

#include <algorithm>

#include "platform/gfx/Context.h"
#include "platform/gfx/Image.h"
#include "platform/ui/NavigationController.h"

namespace ui {

namespace {
std::function<void(Toolbar&)>& reorderedHandler() {
    static std::function<void(Toolbar&)> handler;
    return handler;
}
}  // namespace

Toolbar::Toolbar(const Rect& frame) : View(frame) {
    setAutoresizingMask(autoresizing::kFlexibleWidth | autoresizing::kFlexibleTopMargin);
}

Toolbar::~Toolbar() = default;

void Toolbar::setItems(std::vector<std::shared_ptr<BarButtonItem>> items) {
    for (auto& v : views_) {
        if (v->superview() == this) v->removeFromSuperview();
    }
    views_.clear();
    items_ = std::move(items);
    for (const auto& item : items_) {
        if (auto v = barItemView(item)) {
            views_.push_back(v);
            addSubview(v);
        }
    }
    setNeedsLayout();
}

void Toolbar::setTintColor(Color c) {
    tint_ = c;
    setNeedsDisplay();
}

void Toolbar::setBackgroundImage(std::shared_ptr<gfx::Image> image) {
    background_ = std::move(image);
    setNeedsDisplay();
}

bool Toolbar::offersBackgroundImages() {
    return NavigationBar::offersBackgroundImages();
}

void Toolbar::setSubviewsReorderedHandler(std::function<void(Toolbar&)> handler) {
    reorderedHandler() = std::move(handler);
}

bool Toolbar::insertSubview(std::shared_ptr<View> view, size_t index) {
    const bool inserted = View::insertSubview(std::move(view), index);
    if (inserted && reorderedHandler()) reorderedHandler()(*this);
    return inserted;
}

void Toolbar::sendSubviewToBack(const View* view) {
    View::sendSubviewToBack(view);
    if (reorderedHandler()) reorderedHandler()(*this);
}

void Toolbar::layoutSubviews() {
    const double height = bounds().height;
    double x = kItemMargin;
    for (auto& v : views_) {
        const Rect f = v->frame();
        v->setFrame({x, (height - f.height) / 2, f.width, f.height});
        x += f.width + kItemMargin;
    }
}

void Toolbar::draw(gfx::Context& ctx) {
    drawBarBackground(ctx, bounds(), background_.get(), tint_);
}

}  // namespace ui
