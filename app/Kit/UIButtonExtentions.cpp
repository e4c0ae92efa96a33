#include "app/Kit/UIButtonExtentions.h"

#include <optional>

#include "Common/UI/UIKitExtensions.h"
#include "app/Kit/ZVStyleSheet.h"
#include "platform/gfx/Image.h"
#include "platform/ui/BarItem.h"

namespace UIButtonExtentions {
namespace {

enum class Stretch { kLeftCap, kCentre };

std::shared_ptr<gfx::Image> background(const std::string& name, Stretch stretch) {
    auto image = gfx::Image::named(name);
    if (!image) return nullptr;
    if (stretch == Stretch::kCentre) {
        return image->stretchable(static_cast<int>(image->size().width / 2),
                                  static_cast<int>(image->size().height / 2));
    }
    return image->stretchable(13, 0);
}

struct Look {
    const char* normal;
    const char* highlighted;
    Stretch stretch;
    ui::Color titleColor;
    std::optional<ui::Color> highlightedTitleColor;
};

std::shared_ptr<ui::Button> make(const Look& look, const std::string& title, Action action) {
    auto sheet = ZVStyleSheet::globalSheet();
    auto button = ui::Button::make(ui::Button::Type::kCustom);
    button->setBackgroundImage(background(look.normal, look.stretch), ui::control::kNormal);
    button->setBackgroundImage(background(look.highlighted, look.stretch),
                               ui::control::kHighlighted);
    button->titleLabel().setFont(sheet->boldSmallTextFont());
    button->setTitleColor(look.titleColor, ui::control::kNormal);
    if (look.highlightedTitleColor) {
        button->setTitleColor(*look.highlightedTitleColor, ui::control::kHighlighted);
    }
    button->setTitle(title, ui::control::kNormal);
    button->setAutoresizingMask(ui::autoresizing::kFlexibleWidth);
    if (action) {
        button->addTarget(ui::control::kTouchUpInside,
                          [action = std::move(action)](ui::Control&) { action(); });
    }
    return button;
}

std::shared_ptr<ui::Button> withImages(std::shared_ptr<ui::Button> button, const std::string& image,
                                       const std::string& highlighted) {
    button->setImage(gfx::Image::named(image), ui::control::kNormal);
    button->setImage(gfx::Image::named(highlighted), ui::control::kHighlighted);
    return button;
}

const ZVStyleSheet& sheet() {
    static const ZVStyleSheet kSheet;
    return kSheet;
}

Look whiteBrown() {
    return {"btn_white_circle.png", "btn_brown_circle.png", Stretch::kCentre, sheet().whiteColor(),
            std::nullopt};
}
Look whiteGreen() {
    return {"btn_white_circle.png", "btn_green_circle.png", Stretch::kLeftCap, sheet().whiteColor(),
            std::nullopt};
}
Look green() {
    return {"btn_green_fill.png", "btn_white_fill.png", Stretch::kLeftCap, sheet().whiteColor(),
            sheet().greenTextColor()};
}
Look brown() {
    return {"btn_brown_circle_fill.png", "btn_brown_fill.png", Stretch::kLeftCap,
            sheet().blackTextColor(), std::nullopt};
}

}  // namespace

std::shared_ptr<ui::Button> whiteBrownButtonWithTitle(const std::string& title, Action action) {
    return make(whiteBrown(), title, std::move(action));
}
std::shared_ptr<ui::Button> whiteGreenButtonWithTitle(const std::string& title, Action action) {
    return make(whiteGreen(), title, std::move(action));
}
std::shared_ptr<ui::Button> greenButtonWithTitle(const std::string& title, Action action) {
    return make(green(), title, std::move(action));
}
std::shared_ptr<ui::Button> brownButtonWithTitle(const std::string& title, Action action) {
    return make(brown(), title, std::move(action));
}
std::shared_ptr<ui::Button> whiteBrownButtonWithImage(const std::string& image,
                                                      const std::string& highlighted,
                                                      Action action) {
    return withImages(make(whiteBrown(), {}, std::move(action)), image, highlighted);
}
std::shared_ptr<ui::Button> whiteGreenButtonWithImage(const std::string& image,
                                                      const std::string& highlighted,
                                                      Action action) {
    return withImages(make(whiteGreen(), {}, std::move(action)), image, highlighted);
}
std::shared_ptr<ui::Button> greenButtonWithImage(const std::string& image,
                                                 const std::string& highlighted, Action action) {
    return withImages(make(green(), {}, std::move(action)), image, highlighted);
}
std::shared_ptr<ui::Button> brownButtonWithImage(const std::string& image,
                                                 const std::string& highlighted, Action action) {
    return withImages(make(brown(), {}, std::move(action)), image, highlighted);
}

void spinInPlaceOfImage(ui::Button& button, std::shared_ptr<ui::ActivityIndicatorView>& spinner,
                        bool spinning) {
    if (spinning) {
        if (!spinner) {
            spinner = std::make_shared<ui::ActivityIndicatorView>(
                ui::ActivityIndicatorView::Style::kGray);
            spinner->setUserInteractionEnabled(false);
        }
        if (spinner->superview() != &button) button.addSubview(spinner);
        spinner->setCenter({button.bounds().width / 2, button.bounds().height / 2});
        spinner->startAnimating();
    } else if (spinner) {
        spinner->stopAnimating();
        spinner->removeFromSuperview();
        spinner.reset();
    }
}

}  // namespace UIButtonExtentions

namespace UIButtonZuvoBoxButton {
namespace {

std::shared_ptr<ui::Button> box(std::shared_ptr<gfx::Image> image,
                                std::shared_ptr<gfx::Image> highlighted) {
    auto b = ui::Button::make(ui::Button::Type::kCustom);
    b->setImage(std::move(image), ui::control::kNormal);
    b->setImage(std::move(highlighted), ui::control::kHighlighted);
    b->setBounds({0, 0, 89, 86});
    b->setBackgroundImage(UIImageCommonExtension::imageWithName("boxbuttonnormal"),
                          ui::control::kNormal);
    b->setBackgroundImage(UIImageCommonExtension::imageWithName("boxbuttonhighlight"),
                          ui::control::kHighlighted);
    return b;
}

std::shared_ptr<ui::Button> round(const char* normal, const char* highlighted) {
    auto b = ui::Button::make(ui::Button::Type::kCustom);
    b->setBackgroundImage(UIImageCommonExtension::stretchableImageWithName(normal),
                          ui::control::kNormal);
    b->setBackgroundImage(UIImageCommonExtension::stretchableImageWithName(highlighted),
                          ui::control::kHighlighted);
    return b;
}

}  // namespace

std::shared_ptr<ui::Button> boxButtonWithImage(std::shared_ptr<gfx::Image> image,
                                               std::shared_ptr<gfx::Image> highlighted,
                                               const std::string& text) {
    auto b = box(std::move(image), std::move(highlighted));
    b->imageEdgeInsets = {0, 0, 26, 0};
    auto caption = std::make_shared<ui::Label>(ui::Rect{0, 60, 89, 15});
    caption->setTag(kCaptionTag);
    caption->setTextAlignment(gfx::TextAlign::kCenter);
    caption->setBackgroundColor(ui::Color::clear());
    caption->setFont(gfx::Font::system(15));
    caption->setTextColor(ui::Color::hex(0x94BA67));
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

}  // namespace UIButtonZuvoBoxButton
