#include "app/Shell/GasTypeSelectView.h"

#include "Common/UI/UIKitExtensions.h"
#include "app/Kit/ZVUsageLog.h"
#include "app/Shell/ZuvoPreference.h"
#include "platform/ui/Button.h"

using UIColorExtenstion::colorWithHexValue;
using UIImageCommonExtension::imageWithName;
using UIImageCommonExtension::stretchableImageWithName;

namespace {

struct Brand {
    const char* title;
    const char* keyword;
    int event;
};
constexpr Brand kBrands[] = {
    {"全部", "加油站", 215},
    {"中石油", "中石油", 216},
    {"中石化", "中石化", 217},
    {"其他", "其他", 218},
};
constexpr double kButtonWidth = 69;
constexpr double kButtonHeight = 32;

}  // namespace

GasTypeSelectView::GasTypeSelectView(const ui::Rect& frame) : ui::View(frame) {
    for (const Brand& brand : kBrands) {
        auto b = buttonWithName(brand.title);
        b->setFrame({double(buttons_.size()) * kButtonWidth, 0, kButtonWidth, kButtonHeight});
        addSubview(b);
        buttons_.push_back(std::move(b));
    }
    // Matched by keyword: a stored keyword of no brand selects nothing, where titleFromGasType
    // would answer "全部".
    const std::string stored = ZuvoPreference::sharedInstance().categoryGasType();
    for (size_t i = 0; i < buttons_.size(); ++i)
        buttons_[i]->setSelected(stored == kBrands[i].keyword);
}

std::shared_ptr<ui::Button> GasTypeSelectView::buttonWithName(const std::string& title) {
    auto b = std::make_shared<ui::Button>();
    b->setTitle(title, ui::control::kNormal);
    b->titleLabel().setFont(gfx::Font::system(12));
    b->setTitleColor(colorWithHexValue(0x363533, 1), ui::control::kNormal);
    b->setBackgroundImage(stretchableImageWithName("searchselectviewtopbuttonnormal"),
                          ui::control::kNormal);
    auto selected = stretchableImageWithName("searchselectviewtopbuttonselect");
    for (unsigned state : {unsigned(ui::control::kHighlighted), unsigned(ui::control::kSelected),
                           unsigned(ui::control::kSelected | ui::control::kHighlighted)})
        b->setBackgroundImage(selected, state);
    b->titleEdgeInsets = {8, 0, 12, 0};
    b->addTarget(ui::control::kTouchUpInside,
                 [this](ui::Control& c) { touched(static_cast<ui::Button&>(c)); });
    return b;
}

void GasTypeSelectView::configWithTitle(const std::string& title) {
    for (const auto& b : buttons_) b->setSelected(b->title(ui::control::kNormal) == title);
}

void GasTypeSelectView::sendLogWithTitle(const std::string& title) {
    for (const Brand& brand : kBrands)
        if (title == brand.title) ZVUsageLog::sendEvenLogWithParam(brand.event);
}

std::string GasTypeSelectView::gasTypeFromTitle(const std::string& title) {
    for (const Brand& brand : kBrands)
        if (title == brand.title) return brand.keyword;
    return kBrands[0].keyword;
}

std::string GasTypeSelectView::titleFromGasType(const std::string& keyword) {
    for (const Brand& brand : kBrands)
        if (keyword == brand.keyword) return brand.title;
    return kBrands[0].title;
}

void GasTypeSelectView::touched(ui::Button& button) {
    const std::string title = button.title(ui::control::kNormal);
    sendLogWithTitle(title);
    if (button.isSelected()) return;
    configWithTitle(title);
    if (auto d = delegate_.lock()) d->GasTypeSelectViewTouchedButton(*this, button);
    ZuvoPreference::sharedInstance().setCategoryGasType(gasTypeFromTitle(title));
}
