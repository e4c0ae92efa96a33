#include "platform/ui/StyleSheet.h"

#include "platform/ns/Notification.h"
#include "platform/ns/Sandbox.h"

namespace ui {

namespace {

std::shared_ptr<StyleSheet>& installed() {
    static std::shared_ptr<StyleSheet> sheet;
    return sheet;
}

const bool kRegistered = [] {
    platform::test::Sandbox::registerReset("ui.styleSheet", [] { installed().reset(); });
    return true;
}();

Color darker(Color c, double by) {
    return {c.r * by, c.g * by, c.b * by, c.a};
}

}  // namespace

StyleSheet::StyleSheet() {
    memoryObserver_ = ns::NotificationCenter::defaultCenter().addObserver(
        ns::notify::kMemoryWarning, nullptr, [this](const ns::Notification&) { freeMemory(); });
    defineFont("font", [this] { return font(); });
    defineFont("tableFont", [this] { return tableFont(); });
    defineFont("tableHeaderPlainFont", [this] { return tableHeaderPlainFont(); });
    defineFont("tableButtonFont", [this] { return tableButtonFont(); });
    defineFont("tableTitleFont", [this] { return tableTitleFont(); });
    defineColor("tabBarTintColor", [this] { return tabBarTintColor(); });
    defineColor("tabTintColor", [this] { return tabTintColor(); });
    defineColor("tableHeaderTintColor", [this] { return tableHeaderTintColor(); });
    defineColor("textColor", [this] { return textColor(); });
    defineStyle("tableHeader", [this](unsigned) -> std::shared_ptr<Style> {
        std::shared_ptr<Style> head = InsetStyle::make({-1, 0, 0, 0});
        if (auto tint = tableHeaderTintColor()) {
            auto fill = SolidFillStyle::make(*tint);
            fill->next = head;
            head = fill;
        }
        head->then(FourBorderStyle::make(Color::clear(), Color::clear(), Color::white(0, 0.15),
                                         Color::clear(), 1));
        return head;
    });
    defineStyle("tabBar", [this](unsigned) -> std::shared_ptr<Style> {
        auto fill = SolidFillStyle::make(tabBarTintColor());
        fill->then(FourBorderStyle::make(Color::clear(), Color::clear(),
                                         darker(tabBarTintColor(), 0.7), Color::clear(), 1));
        return fill;
    });
}

StyleSheet::~StyleSheet() {
    ns::NotificationCenter::defaultCenter().remove(memoryObserver_);
}

std::shared_ptr<StyleSheet> StyleSheet::global() {
    auto& sheet = installed();
    if (!sheet) sheet = std::make_shared<StyleSheet>();
    return sheet;
}

void StyleSheet::setGlobal(std::shared_ptr<StyleSheet> sheet) {
    installed() = std::move(sheet);
}

void StyleSheet::defineStyle(const std::string& name, StyleFactory factory) {
    styles_[name] = std::move(factory);
}

void StyleSheet::defineFont(const std::string& name, FontFactory factory) {
    fonts_[name] = std::move(factory);
}

void StyleSheet::defineColor(const std::string& name, ColorFactory factory) {
    colors_[name] = std::move(factory);
}

std::shared_ptr<Style> StyleSheet::buildStyle(const std::string& name, unsigned state) const {
    auto it = styles_.find(name);
    return it == styles_.end() ? nullptr : it->second(state);
}

std::shared_ptr<Style> StyleSheet::styleWithSelector(const std::string& name, unsigned state) {
    const std::string key = state == 0 ? name : name + std::to_string(state);
    if (auto it = cache_.find(key); it != cache_.end()) return it->second;
    auto style = buildStyle(name, state);
    if (style) cache_[key] = style;
    return style;
}

std::optional<gfx::Font> StyleSheet::fontNamed(const std::string& name) const {
    auto it = fonts_.find(name);
    if (it == fonts_.end()) return std::nullopt;
    return it->second();
}

std::optional<Color> StyleSheet::colorNamed(const std::string& name) const {
    auto it = colors_.find(name);
    if (it == colors_.end()) return std::nullopt;
    return it->second();
}

std::shared_ptr<Style> StyleSheet::toolbarButton(unsigned state, StyleContext::Shape shape,
                                                 double radius, Color tint,
                                                 std::optional<gfx::Font> font) const {
    constexpr unsigned kHighlighted = 1, kDisabled = 2;
    Color fill = tint;
    if (state & kHighlighted) fill = darker(tint, 0.7);
    if (state & kDisabled) fill = fill.withAlpha(fill.a * 0.5);
    auto head = ShapeStyle::make(shape, radius);
    head->then(SolidFillStyle::make(fill));
    head->then(SolidBorderStyle::make(darker(tint, 0.6), 1));
    head->then(TextStyle::make(font, Color::white(1, (state & kDisabled) ? 0.5 : 1)));
    return head;
}

}  // namespace ui
