#include "app/Share/ZVWeiXinShareSelectView.h"

#include "Common/UI/UIKitExtensions.h"
#include "platform/gfx/Image.h"
#include "platform/ns/Log.h"
#include "platform/ui/ImageView.h"

namespace {

constexpr const char* kReuseIdentifier = "indentifier.weixin";

}  // namespace

std::shared_ptr<ZVWeiXinShareSelectView> ZVWeiXinShareSelectView::make(const ui::Rect& frame) {
    auto view = std::make_shared<ZVWeiXinShareSelectView>(frame);
    view->setDataSource(view);
    view->setDelegate(view);
    return view;
}

ZVWeiXinShareSelectView::ZVWeiXinShareSelectView(const ui::Rect& frame) : ui::TableView(frame) {
    auto background = std::make_shared<ui::ImageView>(
        UIImageCommonExtension::imageWithName("bg_weixin_select.png"));
    background->setBackgroundColor(ui::Color::clear());
    background->setUserInteractionEnabled(true);
    setBackgroundView(background);
    setScrollEnabled(false);
}

std::shared_ptr<ui::TableViewCell> ZVWeiXinShareSelectView::cellForRow(ui::TableView& table,
                                                                       const ui::IndexPath& p) {
    auto cell = table.dequeueReusableCell(kReuseIdentifier);
    if (!cell) cell = std::make_shared<ZVWeiXinShareTableViewCell>(kReuseIdentifier);
    if (p.row == 0) {
        cell->textLabel().setText(kFriendText);
    } else if (p.row == 1) {
        cell->textLabel().setText(kMomentsText);
    } else {
        ns::Log::error("error!!!");
    }
    return cell;
}

void ZVWeiXinShareSelectView::didSelectRow(ui::TableView&, const ui::IndexPath& p) {
    auto d = selectDelegate();
    if (!d) return;
    if (p.row == 0)
        d->selectWeiXinFriend();
    else if (p.row == 1)
        d->selectWeiXinFriends();
    else
        ns::Log::error("error!!!");
}

ZVWeiXinShareTableViewCell::ZVWeiXinShareTableViewCell(const std::string& reuseIdentifier)
    : ZVTableViewCell(Style::kSubtitle, reuseIdentifier) {
    textLabel().setTextAlignment(gfx::TextAlign::kCenter);
    textLabel().setTextColor(ui::Color::hex(0x829E3F));
    setSelectionStyle(SelectionStyle::kNone);
    setAccessoryType(Accessory::kNone);
    contentView().setBackgroundColor(ui::Color::clear());
    separator_ =
        std::make_shared<ui::ImageView>(UIImageCommonExtension::imageWithName("seperatorH.png"));
    contentView().addSubview(separator_);
}

void ZVWeiXinShareTableViewCell::layoutSubviews() {
    ZVTableViewCell::layoutSubviews();
    const ui::Rect b = contentView().bounds();
    textLabel().setFrame(b);
    separator_->setImage(UIImageCommonExtension::imageWithName("seperatorH.png"));
    const double h = separator_->image() ? separator_->image()->size().height : 0;
    separator_->setFrame({0, b.height - h, b.width, h});
}

void ZVWeiXinShareTableViewCell::prepareForReuse() {
    ZVTableViewCell::prepareForReuse();
    separator_->setImage(nullptr);
}
