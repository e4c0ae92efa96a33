#include "app/Kit/ZVStyleSheet.h"

#include <algorithm>

#include "platform/ui/Control.h"
#include "platform/ui/Style.h"

namespace {

using ui::Color;
using Shape = ui::StyleContext::Shape;

std::shared_ptr<ui::Style> text(std::optional<gfx::Font> font, std::optional<Color> color = {}) {
    return ui::TextStyle::make(std::move(font), color);
}

}  // namespace

ZVStyleSheet::ZVStyleSheet() {
    // Names that styled text and screens look up rather than call.
    defineFont("titleFont", [this] { return titleFont(); });
    defineFont("smallsmallFont", [this] { return smallsmallFont(); });
    defineFont("smallTextFont", [this] { return smallTextFont(); });
    defineFont("middleTextFont", [this] { return middleTextFont(); });
    defineFont("largeTextFont", [this] { return largeTextFont(); });
    defineFont("boldSmallsmallFont", [this] { return boldSmallsmallFont(); });
    defineFont("boldSmallTextFont", [this] { return boldSmallTextFont(); });
    defineFont("boldMiddleTextFont", [this] { return boldMiddleTextFont(); });
    defineFont("boldLargeTextFont", [this] { return boldLargeTextFont(); });
    defineColor("whiteColor", [this] { return whiteColor(); });
    defineColor("blackTextColor", [this] { return blackTextColor(); });
    defineColor("blueTextColor", [this] { return blueTextColor(); });
    defineColor("grayTextColor", [this] { return grayTextColor(); });
    defineColor("greenTextColor", [this] { return greenTextColor(); });
    defineColor("darkGreenTextColor", [this] { return darkGreenTextColor(); });
    defineColor("brownTextColor", [this] { return brownTextColor(); });
    defineColor("naviTitleColor", [this] { return naviTitleColor(); });
    defineColor("faceTinColor", [this] { return faceTinColor(); });
    defineColor("naviTinColor", [this] { return naviTinColor(); });
    defineColor("clearColor", [this] { return clearColor(); });
    defineColor("tabBarTintColor", [this] { return tabBarTintColor(); });
    defineColor("tabTintColor", [this] { return tabTintColor(); });
    defineTextStyles();
    defineCompositeStyles();
}

void ZVStyleSheet::defineTextStyles() {
    const std::pair<const char*, double> sized[] = {
        {"textFont12", 12}, {"textFont15", 15}, {"textFont18", 18}, {"textFont20", 20},
        {"textFont24", 24}, {"smallText", 16},  {"middleText", 18}, {"largeText", 32},
    };
    for (const auto& [name, size] : sized) {
        defineStyle(name, [size = size](unsigned) { return text(gfx::Font::system(size)); });
    }
    const std::pair<const char*, Color> coloured[] = {
        {"redText", Color{1, 0, 0, 1}},
        {"blueText", Color{0, 0, 1, 1}},
        {"whiteText", Color::white(1)},
        {"darkGreenText", Color::hex(0x4A623B)},
        {"navibarTitleColor", Color::hex(0xB7E5FD)},
    };
    for (const auto& [name, colour] : coloured) {
        defineStyle(name, [colour = colour](unsigned) { return text(std::nullopt, colour); });
    }
    // A colour element, then a font element, as the markup's spans expect.
    defineStyle("boldMiddleText", [](unsigned) {
        auto head = text(std::nullopt, Color::hex(0xFFFFFF));
        head->then(text(gfx::Font::boldSystem(18)));
        return head;
    });
    defineStyle("routeKeywordsText", [](unsigned) {
        auto head = text(std::nullopt, Color::hex(0xFF9000));
        head->then(text(gfx::Font::system(15)));
        return head;
    });
}

void ZVStyleSheet::defineCompositeStyles() {
    defineStyle("floated", [](unsigned) -> std::shared_ptr<ui::Style> {
        return ui::BoxStyle::make({0, 0, 5, 5}, {}, {}, ui::BoxStyle::Position::kFloatLeft);
    });
    defineStyle("tabBar", [this](unsigned) -> std::shared_ptr<ui::Style> {
        // The tint with no hue or saturation and 70 % of its brightness: a grey.
        const Color tint = tabBarTintColor();
        const double v = 0.7 * std::max({tint.r, tint.g, tint.b});
        auto head = ui::SolidFillStyle::make(tint);
        head->then(ui::FourBorderStyle::make(Color::clear(), Color::clear(), Color{v, v, v, 1},
                                             Color::clear(), 1));
        return head;
    });
    defineStyle("blueBox", [](unsigned) -> std::shared_ptr<ui::Style> {
        auto head = ui::ShapeStyle::make(Shape::kRoundedRect, 0);
        head->then(ui::InsetStyle::make({0, -5, -4, -6}));
        head->then(ui::ShadowStyle::make(Color::white(0.5), 2, {1, 1}));
        head->then(ui::SolidFillStyle::make(Color{0, 1, 1, 1}));
        head->then(ui::SolidBorderStyle::make(Color::white(0.5), 1));
        return head;
    });
    defineStyle("viewInnerShadow", [](unsigned) -> std::shared_ptr<ui::Style> {
        auto head = ui::ShapeStyle::make(Shape::kRoundedRect, 0);
        head->then(ui::ShadowStyle::make(Color{0, 0, 0, 0.5}, 8, {2, 2}));
        head->then(ui::InsetStyle::make({0.25, 0.25, 0.25, 0.25}));
        head->then(ui::SolidFillStyle::make(Color::white(1)));
        head->then(ui::InsetStyle::make({-0.25, -0.25, -0.25, -0.25}));
        head->then(ui::InnerShadowStyle::make(Color{0, 0, 0, 0.5}, 6, {1, 1}));
        return head;
    });
    defineStyle("launcherButtonImage", [](unsigned state) -> std::shared_ptr<ui::Style> {
        auto head = ui::BoxStyle::make({-7, 0, 11, 0}, {}, {}, ui::BoxStyle::Position::kStatic);
        head->then(ui::ShapeStyle::make(Shape::kRoundedRect, 8));
        head->then(ui::ImageStyle::make({}, nullptr, ui::ContentMode::kBottom, {}));
        if (state == ui::control::kHighlighted || state == ui::control::kSelected) {
            head->then(ui::BlendStyle::make(ui::BlendStyle::Mode::kSourceAtop));
            head->then(ui::SolidFillStyle::make(Color{0, 0, 0, 0.5}));
        }
        return head;
    });
    defineStyle("blackForwardButton", [this](unsigned state) {
        return toolbarButton(state, Shape::kRoundedRightArrow, 4.5,
                             Color{0, 119 / 255.0, 188 / 255.0, 1}, std::nullopt);
    });
    defineStyle("blueToolbarButton", [this](unsigned state) {
        return toolbarButton(state, Shape::kRoundedRect, 4.5, Color{30 / 255.0, 110 / 255.0, 1, 1},
                             std::nullopt);
    });
    defineStyle("tabGridTabImage", [](unsigned) -> std::shared_ptr<ui::Style> {
        return ui::ImageStyle::make({}, nullptr, ui::ContentMode::kCenter, {});
    });
}

std::shared_ptr<ZVStyleSheet> ZVStyleSheet::globalSheet() {
    if (auto ours = std::dynamic_pointer_cast<ZVStyleSheet>(ui::StyleSheet::global())) return ours;
    return std::make_shared<ZVStyleSheet>();
}
