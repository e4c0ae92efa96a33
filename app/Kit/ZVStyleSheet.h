#pragma once

#include "platform/ui/StyleSheet.h"

// The application's shared fonts and colours. Installed as the global sheet at launch; every
// call builds a new value, so nothing here is cached.
class ZVStyleSheet : public ui::StyleSheet {
  public:
    ZVStyleSheet();

    // The installed sheet when it is ours, else a fresh one, so widgets built before launch
    // (and in tests) still get the application's look.
    static std::shared_ptr<ZVStyleSheet> globalSheet();

    gfx::Font font() const override { return gfx::Font::named("Arial", 14); }
    gfx::Font tableFont() const override { return gfx::Font::named("Arial", 14); }
    gfx::Font tableHeaderPlainFont() const override { return gfx::Font::named("Arial", 14); }
    gfx::Font tableButtonFont() const override { return gfx::Font::named("Arial", 14); }
    gfx::Font tableTitleFont() const override { return gfx::Font::named("Arial", 17); }
    gfx::Font titleFont() const { return gfx::Font::named("Arial", 17); }

    gfx::Font smallsmallFont() const { return gfx::Font::system(12); }
    gfx::Font smallTextFont() const { return gfx::Font::system(15); }
    gfx::Font middleTextFont() const { return gfx::Font::system(18); }
    gfx::Font largeTextFont() const { return gfx::Font::system(22); }
    gfx::Font boldSmallsmallFont() const { return gfx::Font::boldSystem(12); }
    gfx::Font boldSmallTextFont() const { return gfx::Font::boldSystem(15); }
    gfx::Font boldMiddleTextFont() const { return gfx::Font::boldSystem(18); }
    gfx::Font boldLargeTextFont() const { return gfx::Font::boldSystem(22); }

    ui::Color whiteColor() const { return ui::Color::hex(0xFFFFFF); }
    ui::Color blackTextColor() const { return ui::Color::hex(0x363533); }
    ui::Color blueTextColor() const { return ui::Color::hex(0x2EB4FC); }
    ui::Color grayTextColor() const { return ui::Color::hex(0x7B7B7B); }
    ui::Color greenTextColor() const { return ui::Color::hex(0x94BA67); }
    ui::Color darkGreenTextColor() const { return ui::Color::hex(0x4A623B); }
    ui::Color brownTextColor() const { return ui::Color::hex(0x815529); }
    ui::Color naviTitleColor() const { return ui::Color::hex(0x1A350E); }
    ui::Color faceTinColor() const { return ui::Color::hex(0xDDEBC4); }
    ui::Color naviTinColor() const { return ui::Color::hex(0x94BA67); }
    ui::Color clearColor() const { return ui::Color::clear(); }
    ui::Color tabBarTintColor() const override { return {127 / 255.0, 206 / 255.0, 1 / 255.0, 1}; }
    ui::Color tabTintColor() const override { return {228 / 255.0, 230 / 255.0, 235 / 255.0, 1}; }

  private:
    void defineTextStyles();
    void defineCompositeStyles();
};
