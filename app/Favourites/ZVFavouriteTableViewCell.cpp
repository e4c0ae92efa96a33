#include "app/Favourites/ZVFavouriteTableViewCell.h"

#include "Common/UI/UIKitExtensions.h"
#include "app/Kit/ZVStyleSheet.h"
#include "platform/gfx/Image.h"
#include "platform/ns/Notification.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

namespace {

constexpr ui::Color kGrey = ui::Color::hex(0x7B7B7B);
constexpr double kLabelLeft = 25;
constexpr double kImageGap = 14;
constexpr double kNaviLabelRight = 262;

std::shared_ptr<gfx::Image> image(const char* name) {
    return UIImageCommonExtension::imageWithName(name);
}

double imageWidth(const ui::ImageView& v) {
    return v.image() ? v.image()->size().width : 0;
}

double imageHeight(const ui::ImageView& v) {
    return v.image() ? v.image()->size().height : 0;
}

}  // namespace

ZVFavouriteTableViewCell::ZVFavouriteTableViewCell(Style, const std::string& reuseIdentifier)
    : ZVTableViewCell(Style::kSubtitle, reuseIdentifier) {
    const auto sheet = ZVStyleSheet::globalSheet();
    naviButton_ = ui::Button::make();
    setNaviImages();
    naviButton_->addTarget(
        ui::control::kTouchUpInside, [this](ui::Control&) { navigation(); }, this);
    naviButton_->setBackgroundColor(ui::Color::white(1));
    naviButton_->sizeToFit();
    contentView().addSubview(naviButton_);

    hSeperator_ = std::make_shared<ui::ImageView>(image("seperatorH.png"));
    hSeperator_->setBackgroundColor(ui::Color::white(1));
    hSeperator_->setUserInteractionEnabled(true);
    hSeperator_->sizeToFit();
    vSeperator_ = std::make_shared<ui::ImageView>(image("seperatorV.png"));
    vSeperator_->setBackgroundColor(ui::Color::clear());
    vSeperator_->setUserInteractionEnabled(true);
    vSeperator_->sizeToFit();
    contentView().addSubview(hSeperator_);
    contentView().addSubview(vSeperator_);

    textLabel().setFont(sheet->smallTextFont());
    textLabel().setTextColor(sheet->darkGreenTextColor());
    textLabel().setLineBreakMode(gfx::LineBreak::kTail);
    textLabel().setBackgroundColor(ui::Color::clear());
    if (ui::Label* detail = detailTextLabel()) {
        detail->setFont(sheet->smallsmallFont());
        detail->setTextColor(sheet->greenTextColor());
        detail->setLineBreakMode(gfx::LineBreak::kTail);
        detail->setBackgroundColor(ui::Color::clear());
    }
    contentView().setBackgroundColor(ui::Color::clear());
    setSelectionStyle(SelectionStyle::kNone);
    setAccessoryType(Accessory::kNone);

    auto& centre = ns::NotificationCenter::defaultCenter();
    centre.addObserver(
        kNotificationMoveRight, nullptr, [this](const auto&) { moveToRight(); }, this);
    centre.addObserver(
        kNotificationMoveLeft, nullptr, [this](const auto&) { moveToLeft(); }, this);
}

ZVFavouriteTableViewCell::~ZVFavouriteTableViewCell() {
    ns::NotificationCenter::defaultCenter().removeAll(this);
}

void ZVFavouriteTableViewCell::setNaviImages() {
    naviButton_->setImage(image("position.png"), ui::control::kNormal);
    naviButton_->setImage(image("position_highlighted.png"), ui::control::kHighlighted);
}

void ZVFavouriteTableViewCell::setNaviEnable(bool on) {
    naviEnable_ = on;
    vSeperator_->setHidden(!on);
    naviButton_->setHidden(!on);
    if (on) {
        vSeperator_->setImage(image("seperatorV.png"));
        setNaviImages();
        textLabel().setTextColor(ZVStyleSheet::globalSheet()->blackTextColor());
    } else {
        textLabel().setTextColor(kGrey);
    }
    if (ui::Label* detail = detailTextLabel()) detail->setTextColor(kGrey);
    setNeedsLayout();
}

void ZVFavouriteTableViewCell::setEditing(bool editing, bool animated) {
    ZVTableViewCell::setEditing(editing, animated);
    editing_ = editing;
    layoutSubviews();
}

ui::Color ZVFavouriteTableViewCell::textColor() {
    return textLabel().textColor();
}

void ZVFavouriteTableViewCell::setTextColor(ui::Color c) {
    textLabel().setTextColor(c);
}

void ZVFavouriteTableViewCell::navigation() {
    if (auto d = delegate_.lock()) d->favouriteTableViewCellNavigation(*this, favourite_);
}

void ZVFavouriteTableViewCell::moveToRight() {
    editing_ = true;
    layoutSubviews();
    naviButton_->setEnabled(false);
    ui::View::animate(kFadeSeconds, 0, ui::animation::kCurveEaseInOut, [this] {
        vSeperator_->setAlpha(0);
        naviButton_->setAlpha(0);
    });
    setAccessoryView(std::make_shared<ui::ImageView>(image("tableview_accessory_detail")));
}

void ZVFavouriteTableViewCell::moveToLeft() {
    editing_ = false;
    layoutSubviews();
    ui::View::animate(kFadeSeconds, 0, ui::animation::kCurveEaseInOut, [this] {
        vSeperator_->setAlpha(1);
        naviButton_->setAlpha(1);
    });
    naviButton_->setEnabled(true);
    setAccessoryView(nullptr);
}

void ZVFavouriteTableViewCell::prepareForReuse() {
    ZVTableViewCell::prepareForReuse();
    naviButton_->setImage(nullptr, ui::control::kNormal);
    naviButton_->setImage(nullptr, ui::control::kHighlighted);
    naviButton_->setAlpha(editing_ ? 0 : 1);
    vSeperator_->setImage(nullptr);
    hSeperator_->setImage(nullptr);
    textLabel().setText("");
    if (ui::Label* detail = detailTextLabel()) detail->setText("");
    imageView().setImage(nullptr);
}

void ZVFavouriteTableViewCell::layoutSubviews() {
    ZVTableViewCell::layoutSubviews();
    const ui::Rect content = contentView().bounds();
    const double w = content.width, h = content.height;
    naviButton_->setFrame({kNaviButtonX, 0, kNaviButtonWidth, h});
    if (naviEnable_) vSeperator_->setImage(image("seperatorV.png"));
    vSeperator_->setFrame({kNaviButtonX, 5, imageWidth(*vSeperator_), h - 10});
    if (!hSeperator_->image()) hSeperator_->setImage(image("seperatorH.png"));
    const double hh = imageHeight(*hSeperator_);
    hSeperator_->setFrame({-50, h - hh, w + 100, hh});

    ui::Rect icon = imageView().frame();
    icon.x = kLabelLeft;
    imageView().setFrame(icon);
    const double x =
        imageView().image() ? kLabelLeft + imageWidth(imageView()) + kImageGap : kLabelLeft;
    auto place = [&](ui::Label& label) {
        ui::Rect r = label.frame();
        r.x = x;
        r.width = naviEnable_ ? kNaviLabelRight - x : w - x - 10;
        label.setFrame(r);
    };
    place(textLabel());
    if (ui::Label* detail = detailTextLabel()) place(*detail);
    naviButton_->setAlpha(editing_ ? 0 : 1);
    vSeperator_->setAlpha(editing_ ? 0 : 1);
}
