#include "app/Favourites/ZVFavouriteCategorySelector.h"

#include "Common/UI/UIKitExtensions.h"
#include "app/Kit/ZVStyleSheet.h"
#include "platform/gfx/Image.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Layer.h"
#include "platform/ui/Toolbar.h"

namespace {

constexpr ui::Color kTitleColor = ui::Color::hex(0x94BA67);
constexpr double kToolbarHeight = ui::Toolbar::kHeight;

std::shared_ptr<ui::Button> titleButton(const char* title) {
    auto b = ui::Button::make();
    b->setBackgroundColor(ui::Color::white(1));
    b->setTitle(title, ui::control::kNormal);
    b->titleLabel().setFont(ZVStyleSheet::globalSheet()->smallTextFont());
    b->setTitleColor(kTitleColor, ui::control::kNormal);
    b->layer().setCornerRadius(4);
    b->setClipsToBounds(true);
    return b;
}

}  // namespace

ZVFavouriteCategorySelector::ZVFavouriteCategorySelector(const ui::Rect& frame) : View(frame) {
    auto band = std::make_shared<ui::View>(ui::Rect{0, 0, frame.width, kToolbarHeight});
    band->setBackgroundColor(ZVStyleSheet::globalSheet()->faceTinColor());
    newVernier_ = std::make_shared<ui::ImageView>(
        UIImageCommonExtension::imageWithName("favorite_switcher.png"));
    newVernier_->sizeToFit();
    ui::Rect v = newVernier_->frame();
    newVernier_->setFrame({kAddressVernierX, kToolbarHeight - 6, v.width, v.height});
    btnAddress_ = titleButton("地点");
    btnLine_ = titleButton("线路");
    btnAddress_->addTarget(
        ui::control::kTouchUpInside, [this](ui::Control&) { address(); }, this);
    btnLine_->addTarget(
        ui::control::kTouchUpInside, [this](ui::Control&) { line(); }, this);
    left_ = std::make_shared<ui::Control>();
    right_ = std::make_shared<ui::Control>();
    left_->setTag(kLeftControlTag);
    right_->setTag(kRightControlTag);
    for (const auto& c : {left_, right_}) c->setBackgroundColor(ui::Color::clear());
    left_->addTarget(
        ui::control::kTouchUpInside, [this](ui::Control&) { address(); }, this);
    right_->addTarget(
        ui::control::kTouchUpInside, [this](ui::Control&) { line(); }, this);
    addSubview(band);
    addSubview(newVernier_);
    addSubview(btnAddress_);
    addSubview(btnLine_);
    addSubview(left_);
    addSubview(right_);
}

ZVFavouriteCategorySelector::~ZVFavouriteCategorySelector() = default;

void ZVFavouriteCategorySelector::setSelect(int select) {
    if (select == select_) return;
    select_ = select;
    setNeedsLayout();
}

void ZVFavouriteCategorySelector::layoutSubviews() {
    ++layouts_;
    const double w = bounds().width, h = bounds().height;
    auto titleFrame = [&](ui::Button& b, bool right) {
        const ui::Size t = b.titleLabel().sizeThatFits({w, h});
        const double y = (h - kToolbarHeight - (t.height + 6)) / 2 + kToolbarHeight - 3;
        const double x = right ? w - (t.width + 8) - 20 : 20;
        b.setFrame({x, y, t.width + 8, t.height + 6});
    };
    titleFrame(*btnAddress_, false);
    titleFrame(*btnLine_, true);
    ui::Rect v = newVernier_->frame();
    v.x = select_ == 1 ? kLineVernierX : kAddressVernierX;
    newVernier_->setFrame(v);
    const double half = (w - 5) / 2;
    left_->setFrame({0, 0, half, h});
    right_->setFrame({half + 5, 0, half, h});
}

void ZVFavouriteCategorySelector::slide() {
    ui::View::animate(kSlideSeconds, [this] {
        ui::Rect v = newVernier_->frame();
        v.x = select_ == 1 ? kLineVernierX : kAddressVernierX;
        newVernier_->setFrame(v);
    });
}

void ZVFavouriteCategorySelector::address() {
    select_ = 0;
    slide();
    if (auto d = delegate_.lock())
        d->favouriteCategorySelectorAddressButtonTouched(*this, *btnAddress_);
}

void ZVFavouriteCategorySelector::line() {
    select_ = 1;
    slide();
    if (auto d = delegate_.lock()) d->favouriteCategorySelectorLineButtonTouched(*this, *btnLine_);
}
