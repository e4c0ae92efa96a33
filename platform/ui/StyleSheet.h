#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "platform/gfx/Font.h"
#include "platform/ui/Style.h"

namespace ui {

// Named fonts, colours and styles that every screen shares. One sheet is installed as the
// global sheet; styled text and the toolkit's own views ask it for styles by name. An
// application derives its own sheet, overriding the virtual defaults and defining new names in
// its constructor (a name defined again replaces the earlier one). Every direct call builds a
// new object; look-ups by name are kept until a memory warning. Main thread only.
class StyleSheet {
  public:
    using StyleFactory = std::function<std::shared_ptr<Style>(unsigned state)>;
    using FontFactory = std::function<gfx::Font()>;
    using ColorFactory = std::function<std::optional<Color>()>;

    StyleSheet();
    virtual ~StyleSheet();
    StyleSheet(const StyleSheet&) = delete;
    StyleSheet& operator=(const StyleSheet&) = delete;

    static std::shared_ptr<StyleSheet> global();
    static void setGlobal(std::shared_ptr<StyleSheet> sheet);

    // The style of a name (with a control state for names that take one), kept for later
    // look-ups; null for a name the sheet does not define.
    std::shared_ptr<Style> styleWithSelector(const std::string& name, unsigned state = 0);
    // A new object on every call.
    std::shared_ptr<Style> buildStyle(const std::string& name, unsigned state = 0) const;
    std::optional<gfx::Font> fontNamed(const std::string& name) const;
    std::optional<Color> colorNamed(const std::string& name) const;
    bool definesStyle(const std::string& name) const { return styles_.count(name) > 0; }
    // Drops the styles kept by name.
    void freeMemory() { cache_.clear(); }

    // Defaults the toolkit's views use.
    virtual gfx::Font font() const { return gfx::Font::system(14); }
    virtual gfx::Font tableFont() const { return gfx::Font::boldSystem(17); }
    virtual gfx::Font tableHeaderPlainFont() const { return gfx::Font::boldSystem(16); }
    virtual gfx::Font tableButtonFont() const { return gfx::Font::boldSystem(13); }
    virtual gfx::Font tableTitleFont() const { return gfx::Font::boldSystem(17); }
    virtual Color tabBarTintColor() const { return Color::hex(0x6D84A2); }
    virtual Color tabTintColor() const { return Color::hex(0xE4E6EB); }
    // None unless a sheet sets one: a table header then draws no fill.
    virtual std::optional<Color> tableHeaderTintColor() const { return std::nullopt; }
    virtual Color textColor() const { return Color::white(0); }

    // A toolbar button for a control state: the shape, filled with the tint (darker while
    // highlighted, faded while disabled), a border and the text in the font.
    std::shared_ptr<Style> toolbarButton(unsigned state, StyleContext::Shape shape, double radius,
                                         Color tint, std::optional<gfx::Font> font) const;

  protected:
    void defineStyle(const std::string& name, StyleFactory factory);
    void defineFont(const std::string& name, FontFactory factory);
    void defineColor(const std::string& name, ColorFactory factory);

  private:
    std::map<std::string, StyleFactory> styles_;
    std::map<std::string, FontFactory> fonts_;
    std::map<std::string, ColorFactory> colors_;
    std::map<std::string, std::shared_ptr<Style>> cache_;
    uint64_t memoryObserver_ = 0;
};

}  // namespace ui
