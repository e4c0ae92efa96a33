#include "app/Shell/CategoryAndSatelliteSelectView.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "Common/UI/UIKitExtensions.h"
#include "app/Kit/CAAnimationZuvo.h"
#include "app/Kit/ZVUsageLog.h"
#include "mapsdk/NVMMapViewInternal.h"
#include "platform/gfx/Context.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Layer.h"

using UIColorExtenstion::colorWithHexValue;
using UIImageCommonExtension::imageWithName;
using UIImageCommonExtension::stretchableImageWithName;

namespace {

constexpr uint32_t kTitleColour = 0x363533;
constexpr unsigned kSelectedStates[] = {ui::control::kHighlighted, ui::control::kSelected,
                                        ui::control::kSelected | ui::control::kHighlighted};

// The bubble: corner radius, and its pointer, which stands on the left side, towards the layer
// button left of the panel: by default 317 points along the outline from the top right corner
// measured leftwards along the top, else wherever its tip meets the button the panel opened
// from. It is 15 wide on the outline, reaches 16 out, and leans 35 degrees down.
constexpr double kCornerRadius = 20;
constexpr double kPointerPosition = 317;
constexpr double kPointerWidth = 15;
constexpr double kPointerHeight = 16;
constexpr double kPointerAngleDegrees = 35;

void setBackgrounds(ui::Button& button, const char* normal, const char* selected) {
    button.setBackgroundImage(stretchableImageWithName(normal), ui::control::kNormal);
    auto image = stretchableImageWithName(selected);
    for (unsigned state : kSelectedStates) button.setBackgroundImage(image, state);
}

std::shared_ptr<ui::Button> topButton(const char* title, const ui::Rect& frame) {
    auto b = std::make_shared<ui::Button>(frame);
    b->setTitle(title, ui::control::kNormal);
    b->setTitleColor(colorWithHexValue(kTitleColour, 1), ui::control::kNormal);
    b->titleLabel().setFont(gfx::Font::system(12));
    setBackgrounds(*b, "searchselectviewtopbuttonnormal", "searchselectviewtopbuttonselect");
    b->titleEdgeInsets = {0, 0, 3, 0};
    return b;
}

}  // namespace

const CategoryAndSatelliteSelectView::Category CategoryAndSatelliteSelectView::kCategories[5] = {
    {"停车场", "parkbutton", 205, 206},           {"加油站", "gasbutton", 213, 214},
    {"厕所", "toiletbutton", 207, 208},           {"ATM", "atmbutton", 209, 210},
    {"摄像头", "camerabuttoncategory", 211, 212},
};

std::shared_ptr<CategoryAndSatelliteSelectView> CategoryAndSatelliteSelectView::initWithFrame(
    const ui::Rect& frame, NVMMapViewInternal* mapView) {
    auto view = std::make_shared<CategoryAndSatelliteSelectView>(frame);
    view->build();
    // Made before any delegate is set, so it tells nobody.
    const bool satellite = mapView && mapView->mapType() == 2;
    view->mapButton_->setSelected(!satellite);
    view->satelliteButton_->setSelected(satellite);
    return view;
}

CategoryAndSatelliteSelectView::CategoryAndSatelliteSelectView(const ui::Rect& frame)
    : ui::View(frame) {
    setBackgroundColor(ui::Color::clear());
    setOpaque(false);
}

void CategoryAndSatelliteSelectView::build() {
    mapButton_ = topButton("地图", {58, 11, 70, 31});
    satelliteButton_ = topButton("卫星", {136, 11, 70, 31});
    for (auto* b : {mapButton_.get(), satelliteButton_.get()}) {
        b->addTarget(ui::control::kTouchUpInside,
                     [this](ui::Control& c) { topButtonTouched(static_cast<ui::Button&>(c)); });
        addSubview(b->shared_from_this());
    }
    for (int i = 0; i < 5; ++i) {
        const Category& c = kCategories[i];
        auto b = std::make_shared<ui::Button>(
            ui::Rect{double(i % 3) * 72 + 29, double(i / 3) * 67 + 55, 65, 59});
        auto icon = std::make_shared<ui::ImageView>(imageWithName(c.icon));
        icon->setFrame({18, 8, 28, 28});
        b->addSubview(icon);
        b->setTitle(c.title, ui::control::kNormal);
        b->setTitleColor(colorWithHexValue(kTitleColour, 1), ui::control::kNormal);
        b->titleLabel().setFont(gfx::Font::system(15));
        b->titleEdgeInsets = {38, 0, 8, 0};
        setBackgrounds(*b, "categorybuttonnormal", "categorybuttonselected");
        b->addTarget(ui::control::kTouchUpInside, [this](ui::Control& control) {
            categoryButtonTouched(static_cast<ui::Button&>(control));
        });
        addSubview(b);
        categoryButtons_.push_back(std::move(b));
    }
}

CategoryAndSatelliteSelectView::Pointer CategoryAndSatelliteSelectView::pointer() const {
    const ui::Rect b = bounds();
    const double left = kPointerHeight, r = kCornerRadius;
    const double top = b.width - left - 2 * r;  // the straight part of the top edge
    const double corner = std::numbers::pi * r / 2;
    const double lean = kPointerHeight * std::tan(kPointerAngleDegrees * std::numbers::pi / 180);
    // Along the left side's straight part, kept whole on it.
    const double wanted = buttonY_ ? *buttonY_ - lean - r : kPointerPosition - top - corner;
    const double along =
        std::clamp(wanted, kPointerWidth / 2, b.height - 2 * r - kPointerWidth / 2);
    Pointer p;
    p.baseTop = r + along - kPointerWidth / 2;
    p.baseBottom = r + along + kPointerWidth / 2;
    p.tip = {0, r + along + lean};
    return p;
}

ui::Point CategoryAndSatelliteSelectView::popOrigin() const {
    const ui::Rect f = frame();
    return {f.x, buttonY_ ? f.y + pointer().tip.y : kPopOriginY};
}

void CategoryAndSatelliteSelectView::draw(gfx::Context& ctx) {
    const ui::Rect b = bounds();
    const double left = kPointerHeight, r = kCornerRadius;
    const Pointer p = pointer();
    ctx.beginPath();
    ctx.moveTo(left + r, 0);
    ctx.lineTo(b.width - r, 0);
    ctx.arc(b.width - r, r, r, -std::numbers::pi / 2, 0, false);
    ctx.lineTo(b.width, b.height - r);
    ctx.arc(b.width - r, b.height - r, r, 0, std::numbers::pi / 2, false);
    ctx.lineTo(left + r, b.height);
    ctx.arc(left + r, b.height - r, r, std::numbers::pi / 2, std::numbers::pi, false);
    ctx.lineTo(left, p.baseBottom);
    ctx.lineTo(p.tip.x, p.tip.y);
    ctx.lineTo(left, p.baseTop);
    ctx.lineTo(left, r);
    ctx.arc(left + r, r, r, std::numbers::pi, 3 * std::numbers::pi / 2, false);
    ctx.closePath();
    ctx.setFillColor(gfx::Color::hex(0xFFFFFF, 1));
    ctx.fill();
}

void CategoryAndSatelliteSelectView::topButtonTouched(ui::Button& button) {
    ui::Button& other = &button == mapButton_.get() ? *satelliteButton_ : *mapButton_;
    if (!button.isSelected()) button.setSelected(true);
    other.setSelected(false);
    if (auto d = delegate_.lock()) d->CategoryAndSatelliteSelectViewTopButtonTouched(*this, button);
}

void CategoryAndSatelliteSelectView::categoryButtonTouched(ui::Button& button) {
    const bool wasSelected = button.isSelected();
    if (int event = getEventFromButtonTitle(button.title(ui::control::kNormal), !wasSelected))
        ZVUsageLog::sendEvenLogWithParam(event);
    if (auto d = delegate_.lock())
        d->CategoryAndSatelliteSelectViewCategoryButtonTouched(*this, button);
    if (wasSelected)
        button.setSelected(false);
    else
        updateCategoryButtonsWithSelectedButton(&button);
}

void CategoryAndSatelliteSelectView::updateCategoryButtonsWithSelectedCategory(
    const std::string& title) {
    for (const auto& b : categoryButtons_) b->setSelected(b->title(ui::control::kNormal) == title);
}

void CategoryAndSatelliteSelectView::updateCategoryButtonsWithSelectedButton(ui::Button* button) {
    for (const auto& b : categoryButtons_) b->setSelected(b.get() == button);
}

int CategoryAndSatelliteSelectView::getEventFromButtonTitle(const std::string& title, bool search) {
    for (const Category& c : kCategories)
        if (title == c.title) return search ? c.searchStartsEvent : c.searchEndsEvent;
    return 0;
}

void CategoryAndSatelliteSelectView::popUpInView(ui::View& view, const ui::View* from) {
    removeFromSuperview();
    view.addSubview(shared_from_this());
    buttonY_.reset();
    if (from) buttonY_ = from->convertPointTo(from->bounds().center(), this).y;
    setNeedsDisplay();
    layer().remove("popDownAnimation");
    auto animation = CAAnimationZuvo::popUpAnimationWithView(this, popOrigin());
    animation->values["AnimationType"] = "AnimationTypePopUp";
    animation->delegate = weakSelf();
    layer().add(animation, "popUpAnimation");
}

void CategoryAndSatelliteSelectView::popDown() {
    layer().remove("popUpAnimation");
    auto animation = CAAnimationZuvo::popDownAnimationWithView(this, popOrigin());
    animation->values["AnimationType"] = "AnimationTypePopDown";
    animation->delegate = weakSelf();
    layer().add(animation, "popDownAnimation");
}

std::weak_ptr<ui::AnimationDelegate> CategoryAndSatelliteSelectView::weakSelf() {
    return std::static_pointer_cast<CategoryAndSatelliteSelectView>(shared_from_this());
}

void CategoryAndSatelliteSelectView::animationDidStop(ui::Animation& animation, bool) {
    if (animation.values["AnimationType"].asString() == "AnimationTypePopDown")
        removeFromSuperview();
}
