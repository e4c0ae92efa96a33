#include "app/Kit/UIButtonExtentions.h"

#include <optional>

#include "app/Kit/ZVStyleSheet.h"
#include "platform/gfx/Image.h"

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

}  // namespace UIButtonExtentions
