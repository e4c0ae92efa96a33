// Draws the share screens' pictures into a bundle folder: "<name>.png" at scale 1 and
// "<name>@2x.png" at scale 2.
//   zuvo-shareart <resources folder>

#include <cmath>
#include <cstdio>
#include <functional>
#include <string>

#include "platform/gfx/Context.h"
#include "platform/gfx/Font.h"
#include "tools/CommandLine.h"

namespace {

using gfx::Color;
using Draw = std::function<void(gfx::Context&)>;

bool write(const std::string& folder, const std::string& name, int w, int h, const Draw& draw) {
    for (int scale : {1, 2}) {
        auto ctx = gfx::Context::bitmap(w, h, scale);
        if (!ctx) return false;
        draw(*ctx);
        const std::string file = folder + "/" + name + (scale == 2 ? "@2x" : "") + ".png";
        if (!ctx->writePng(file)) return false;
    }
    return true;
}

void roundRect(gfx::Context& ctx, const ns::Rect& r, double radius, Color fill) {
    ctx.beginPath();
    ctx.addRoundedRect(r, radius);
    ctx.setFillColor(fill);
    ctx.fill();
}

void centredText(gfx::Context& ctx, const char* text, const ns::Rect& r, double size, Color c) {
    ctx.setFillColor(c);
    ctx.drawText(text, r, gfx::Font::boldSystem(size), gfx::LineBreak::kClip,
                 gfx::TextAlign::kCenter);
}

Color darker(Color c) {
    return {c.r * 0.75, c.g * 0.75, c.b * 0.75, c.a};
}

// A target button: a rounded tile in the network's colour (grey when unbound) with its word.
Draw tile(Color colour, const char* word, bool pressed) {
    return [=](gfx::Context& ctx) {
        roundRect(ctx, {2, 2, 56, 56}, 12, pressed ? darker(colour) : colour);
        centredText(ctx, word, {2, 20, 56, 24}, 15, Color::hex(0xFFFFFF));
    };
}

void star(gfx::Context& ctx, double cx, double cy, double r, Color c) {
    ctx.beginPath();
    for (int i = 0; i < 10; ++i) {
        const double a = -M_PI / 2 + i * M_PI / 5;
        const double rr = i % 2 ? r * 0.45 : r;
        const double x = cx + rr * std::cos(a), y = cy + rr * std::sin(a);
        if (i == 0)
            ctx.moveTo(x, y);
        else
            ctx.lineTo(x, y);
    }
    ctx.closePath();
    ctx.setFillColor(c);
    ctx.fill();
}

struct Network {
    const char* prefix;
    const char* word;
    uint32_t colour;
};

}  // namespace

int main(int argc, char** argv) {
    constexpr const char* kUsage = "usage: zuvo-shareart <resources folder>";
    if (const auto done = tools::checkWords(argc, argv, "zuvo-shareart", kUsage)) return *done;
    if (argc != 2) {
        std::fprintf(stderr, "%s\n", kUsage);
        return 2;
    }
    const std::string out = argv[1];
    bool ok = true;
    const Color grey = Color::hex(0xB5B5B5);
    for (const Network& n :
         {Network{"sina_weibo_", "微博", 0xE6162D}, Network{"tecent_weibo_", "腾讯", 0x2E9FD8},
          Network{"qzone_", "空间", 0xF4B400}, Network{"weixin_", "微信", 0x3BB54A}}) {
        const Color c = Color::hex(n.colour);
        ok &= write(out, std::string(n.prefix) + "bind", 60, 60, tile(c, n.word, false));
        ok &= write(out, std::string(n.prefix) + "unbind", 60, 60, tile(grey, n.word, false));
        ok &= write(out, std::string(n.prefix) + "h", 60, 60, tile(c, n.word, true));
    }
    const Color teal = Color::hex(0x5AA7A0);
    ok &= write(out, "share_sms", 60, 60, tile(teal, "短信", false));
    ok &= write(out, "share_sms_h", 60, 60, tile(teal, "短信", true));
    ok &= write(out, "share_email", 60, 60, tile(Color::hex(0x6D7FCC), "邮件", false));
    ok &= write(out, "share_email_h", 60, 60, tile(Color::hex(0x6D7FCC), "邮件", true));
    ok &= write(out, "binded", 20, 20, [](gfx::Context& ctx) {
        ctx.beginPath();
        ctx.addEllipse({1, 1, 18, 18});
        ctx.setFillColor(Color::hex(0x4CAF50));
        ctx.fill();
        ctx.beginPath();
        ctx.moveTo(5, 10);
        ctx.lineTo(9, 14);
        ctx.lineTo(15, 6);
        ctx.setStrokeColor(Color::hex(0xFFFFFF));
        ctx.setLineWidth(2.5);
        ctx.stroke();
    });
    ok &= write(out, "star_traffic_light", 16, 16,
                [](gfx::Context& ctx) { star(ctx, 8, 8.6, 7.5, Color::hex(0xFFC928)); });
    ok &= write(out, "star_traffic", 16, 16,
                [](gfx::Context& ctx) { star(ctx, 8, 8.6, 7.5, Color::hex(0xFFFFFF, 0.45)); });
    // The traffic cards: green for a free road through to red for a standstill.
    const struct {
        const char* name;
        uint32_t top, bottom;
    } cards[] = {{"traffic_jam_well", 0x58B947, 0x2E8B3A},
                 {"traffic_jam_good", 0x8CC63F, 0x4F9A2C},
                 {"traffic_jam_less", 0xF2B233, 0xC98A12},
                 {"traffic_jam_more", 0xEE7D30, 0xC3551A},
                 {"traffic_jam_heavy", 0xE04535, 0xA62219}};
    for (const auto& card : cards)
        ok &= write(out, card.name, 298, 196, [&](gfx::Context& ctx) {
            ctx.beginPath();
            ctx.addRoundedRect({0, 0, 298, 196}, 10);
            ctx.clip();
            ctx.drawLinearGradient({Color::hex(card.top), Color::hex(card.bottom)}, {0, 1}, {0, 0},
                                   {0, 196});
            // The road the card is about, across its foot.
            ctx.beginPath();
            ctx.moveTo(0, 170);
            ctx.curveTo(90, 140, 200, 190, 298, 150);
            ctx.setStrokeColor(Color::hex(0xFFFFFF, 0.35));
            ctx.setLineWidth(10);
            ctx.stroke();
        });
    ok &= write(out, "icon_share", 21, 22, [](gfx::Context& ctx) {
        roundRect(ctx, {0, 0, 21, 22}, 5, Color::hex(0xFFFFFF));
        centredText(ctx, "Z", {0, 2, 21, 18}, 14, Color::hex(0x4A623B));
    });
    ok &= write(out, "icon_share_weixin", 57, 57, [](gfx::Context& ctx) {
        roundRect(ctx, {0, 0, 57, 57}, 12, Color::hex(0x94BA67));
        centredText(ctx, "Zuvo", {0, 17, 57, 24}, 16, Color::hex(0xFFFFFF));
    });
    ok &= write(out, "editor_share", 276, 50, [](gfx::Context& ctx) {
        ctx.beginPath();
        ctx.addRoundedRect({0.5, 0.5, 275, 49}, 8);
        ctx.setFillColor(Color::hex(0xFFFFFF));
        ctx.fill();
        ctx.beginPath();
        ctx.addRoundedRect({0.5, 0.5, 275, 49}, 8);
        ctx.setStrokeColor(Color::hex(0xB8C9A0));
        ctx.setLineWidth(1);
        ctx.stroke();
    });
    ok &= write(out, "bg_weixin_select", 320, 104, [](gfx::Context& ctx) {
        ctx.drawLinearGradient({Color::hex(0xFBFDF7), Color::hex(0xEEF4E4)}, {0, 1}, {0, 0},
                               {0, 104});
        ctx.setFillColor(Color::hex(0xC9D8B5));
        ctx.fillRect({0, 0, 320, 1});
    });
    if (!ok) std::fprintf(stderr, "zuvo-shareart: cannot write into %s\n", out.c_str());
    return ok ? 0 : 1;
}
