#include "app/Kit/ZuvoBoxButton.h"

#include "platform/gfx/Context.h"
#include "platform/gfx/Font.h"
#include "platform/gfx/Image.h"
#include "platform/ui/Touch.h"
#include "platform/ui/View.h"

namespace {

const ui::Rect kBoxBounds{0, 0, 89, 86};
const ui::Rect kCaptionFrame{0, 60, 89, 15};
constexpr double kIconBottomInset = 26;
constexpr uint32_t kCaptionColor = 0x94BA67;
constexpr double kUnderlineFontSize = 18;

// Stretched only across its middle column and row.
std::shared_ptr<gfx::Image> stretchableNamed(const std::string& name) {
    auto image = gfx::Image::named(name);
    if (!image) return nullptr;
    const ns::Size s = image->size();
    return image->stretchable(int((s.width + 1) / 2) - 1, int((s.height + 1) / 2) - 1);
}

std::shared_ptr<ui::Button> box(std::shared_ptr<gfx::Image> image,
                                std::shared_ptr<gfx::Image> highlighted) {
    auto b = ui::Button::make(ui::Button::Type::kCustom);
    b->setImage(std::move(image), ui::control::kNormal);
    b->setImage(std::move(highlighted), ui::control::kHighlighted);
    b->setBounds(kBoxBounds);
    b->setBackgroundImage(gfx::Image::named("boxbuttonnormal"), ui::control::kNormal);
    b->setBackgroundImage(gfx::Image::named("boxbuttonhighlight"), ui::control::kHighlighted);
    return b;
}

std::shared_ptr<ui::Button> round(const char* normal, const char* highlighted) {
    auto b = ui::Button::make(ui::Button::Type::kCustom);
    b->setBackgroundImage(stretchableNamed(normal), ui::control::kNormal);
    b->setBackgroundImage(stretchableNamed(highlighted), ui::control::kHighlighted);
    return b;
}

}  // namespace

namespace ZuvoBoxButton {

std::shared_ptr<ui::Button> boxButtonWithImage(std::shared_ptr<gfx::Image> image,
                                               std::shared_ptr<gfx::Image> highlighted,
                                               const std::string& text) {
    auto b = box(std::move(image), std::move(highlighted));
    b->imageEdgeInsets = {0, 0, kIconBottomInset, 0};
    auto caption = std::make_shared<ui::Label>(kCaptionFrame);
    caption->setTag(kCaptionTag);
    caption->setTextAlignment(gfx::TextAlign::kCenter);
    caption->setBackgroundColor(ui::Color::clear());
    caption->setFont(gfx::Font::system(15));
    caption->setTextColor(ui::Color::hex(kCaptionColor));
    caption->setText(text);
    b->addSubview(caption);
    return b;
}

std::shared_ptr<ui::Button> boxButtonWithImage(std::shared_ptr<gfx::Image> image,
                                               std::shared_ptr<gfx::Image> highlighted) {
    return box(std::move(image), std::move(highlighted));
}

std::shared_ptr<ui::Button> smallButton() {
    return round("btn_white_circle", "btn_green_circle");
}

std::shared_ptr<ui::Button> bigButton() {
    return round("btn_big", "btn_big_highlight");
}

}  // namespace ZuvoBoxButton

bool locateInView(const ui::Touch& touch, const ui::View& view) {
    return view.bounds().contains(touch.locationIn(&view));
}

void ZVUnderLineLabel::drawText(gfx::Context& ctx, const ui::Rect& rect) {
    ctx.setFillColor(ui::Color::white(0));
    ctx.setUnderline(underline_);
    ctx.drawText(text(), rect, gfx::Font::boldSystem(kUnderlineFontSize));
    ctx.setUnderline(false);
}
