#include "app/Route/ZVPoiCustomCell.h"

#include "Common/UI/UIKitExtensions.h"
#include "platform/gfx/Image.h"

using UIImageCommonExtension::imageWithName;

std::string QueryRecommendDetailZuvo::getAddress(const QueryRecommendDetail& d) {
    if (!d.address.empty()) return d.address;
    if (d.city.empty() && !d.province.empty()) return d.province;
    if (!d.city.empty() && d.province.empty()) return d.city;
    if (d.city == d.province) return d.city;
    return d.province + "-" + d.city;
}

ZVPoiCustomCell::ZVPoiCustomCell() : ui::TableViewCell(Style::kDefault, kIdentifier) {
    setSelectionStyle(SelectionStyle::kNone);
    select_ = ui::Button::make();
    select_->setBackgroundColor(ui::Color::clear());
    if (auto image = imageWithName("cell_select.png"))
        select_->setBackgroundImage(image->stretchable(79, 0), ui::control::kHighlighted);
    badge_ = std::make_shared<ui::ImageView>();
    name_ = std::make_shared<ui::Label>();
    name_->setFont(gfx::Font::system(15));
    name_->setTextColor(ui::Color::hex(0x363533, 1));
    name_->setBackgroundColor(ui::Color::clear());
    address_ = std::make_shared<ui::Label>();
    address_->setFont(gfx::Font::system(12));
    address_->setTextColor(ui::Color::hex(0x7b7b7b, 1));
    address_->setBackgroundColor(ui::Color::clear());
    select_->addSubview(badge_);
    select_->addSubview(name_);
    select_->addSubview(address_);
    nav_ = ui::Button::make();
    nav_->setImage(imageWithName("poi_nav"), ui::control::kNormal);
    separatorH_ = std::make_shared<ui::ImageView>();
    separatorH_->setUserInteractionEnabled(true);
    separatorV_ = std::make_shared<ui::ImageView>();
    separatorV_->setUserInteractionEnabled(true);
    contentView().addSubview(select_);
    contentView().addSubview(nav_);
    contentView().addSubview(separatorH_);
    contentView().addSubview(separatorV_);
    nav_->addTarget(ui::control::kTouchUpInside, [this](ui::Control&) {
        if (delegate_) delegate_->startNav(*this, poi_);
    });
}

void ZVPoiCustomCell::setCellSelected(bool selected) {
    cellSelected_ = selected;
    auto image = selected ? imageWithName("cell_select.png") : nullptr;
    select_->setBackgroundImage(image ? image->stretchable(79, 0) : nullptr, ui::control::kNormal);
}

void ZVPoiCustomCell::layoutSubviews() {
    ui::TableViewCell::layoutSubviews();
    const double h = bounds().height;
    const ui::Size c = contentView().bounds().size();
    const ui::Size badge = indexIamge_ ? indexIamge_->size() : ui::Size{};
    badge_->setImage(indexIamge_);
    badge_->setFrame({19, (h - badge.height) / 2, badge.width, badge.height});
    const double nameX = 19 + badge.width + 13;
    const double nameWidth = 240 - (badge.width + 19 + 13);
    name_->setFrame({nameX, 6, nameWidth, 15});
    name_->setText(poi_ ? poi_->name : "");
    address_->setFrame({nameX, 6 + 15 + 3, nameWidth, 12});
    address_->setText(poi_ ? QueryRecommendDetailZuvo::getAddress(*poi_) : "");
    auto lineH = imageWithName("seperatorH.png");
    const double hh = lineH ? lineH->size().height : 1;
    separatorH_->setImage(lineH);
    separatorH_->setFrame({0, c.height - hh, c.width, hh});
    auto lineV = imageWithName("seperatorV.png");
    separatorV_->setImage(lineV);
    separatorV_->setFrame({240, 5, lineV ? lineV->size().width : 1, c.height - 10});
    nav_->setFrame({240, 0, 80, c.height});
    select_->setFrame({0, 0, 240, c.height});
    select_->removeTargets(this);
    select_->addTarget(
        ui::control::kTouchUpInside,
        [this](ui::Control&) {
            if (delegate_) delegate_->selectPoiFeature(*this, poi_);
        },
        this);
}

void ZVPoiCustomCell::prepareForReuse() {
    ui::TableViewCell::prepareForReuse();
    name_->setText("");
    address_->setText("");
    badge_->setImage(nullptr);
    separatorH_->setImage(nullptr);
    separatorV_->setImage(nullptr);
}
