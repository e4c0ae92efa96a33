// The first-launch instruction pictures: three full-screen pages with a headline, a line of
// explanation and a simple drawing each, the start button's place on the last one, the close
// button and the page dots.
#include <cstdio>
#include <string>

#include "platform/gfx/Context.h"
#include "platform/gfx/Font.h"
#include "platform/gfx/Image.h"

namespace {

using gfx::Color;

struct Page {
    const char* headline;
    const char* detail;
    Color top, bottom;
};

void pin(gfx::Context& ctx, double x, double y, Color c) {
    ctx.beginPath();
    ctx.addEllipse({x - 18, y - 18, 36, 36});
    ctx.setFillColor(c);
    ctx.fill();
    ctx.beginPath();
    ctx.moveTo(x - 12, y + 10);
    ctx.lineTo(x, y + 34);
    ctx.lineTo(x + 12, y + 10);
    ctx.closePath();
    ctx.fill();
    ctx.beginPath();
    ctx.addEllipse({x - 7, y - 7, 14, 14});
    ctx.setFillColor(Color::hex(0xFFFFFF));
    ctx.fill();
}

void road(gfx::Context& ctx, double y) {
    ctx.beginPath();
    ctx.moveTo(40, y + 90);
    ctx.curveTo(120, y + 60, 200, y + 120, 280, y + 40);
    ctx.setStrokeColor(Color::hex(0xFFFFFF, 0.9));
    ctx.setLineWidth(14);
    ctx.setLineCap(gfx::LineCap::kRound);
    ctx.stroke();
    ctx.beginPath();
    ctx.moveTo(40, y + 90);
    ctx.curveTo(120, y + 60, 200, y + 120, 280, y + 40);
    ctx.setStrokeColor(Color::hex(0x2E7D32));
    ctx.setLineWidth(8);
    ctx.stroke();
}

bool renderPage(const Page& page, int index, double scale, const std::string& file) {
    auto ctx = gfx::Context::bitmap(320, 480, scale);
    if (!ctx) return false;
    ctx->drawLinearGradient({page.top, page.bottom}, {0, 1}, {0, 0}, {0, 480});
    ctx->setFillColor(Color::hex(0xFFFFFF));
    ctx->drawText(page.headline, ns::Rect{20, 70, 280, 40}, gfx::Font::boldSystem(26),
                  gfx::LineBreak::kWordWrap, gfx::TextAlign::kCenter);
    ctx->setFillColor(Color::hex(0xFFFFFF, 0.85));
    ctx->drawText(page.detail, ns::Rect{30, 120, 260, 60}, gfx::Font::system(16),
                  gfx::LineBreak::kWordWrap, gfx::TextAlign::kCenter);
    road(*ctx, 210);
    if (index == 1) pin(*ctx, 160, 230, Color::hex(0xE53935));
    if (index == 2) {
        pin(*ctx, 80, 260, Color::hex(0x1E88E5));
        pin(*ctx, 250, 210, Color::hex(0xE53935));
    }
    if (index == 3) {
        // The start button's place (91, 408, 138, 52).
        ctx->beginPath();
        ctx->addRoundedRect({91, 408, 138, 52}, 10);
        ctx->setFillColor(Color::hex(0xFFFFFF));
        ctx->fill();
        ctx->setFillColor(page.bottom);
        ctx->drawText("立即体验", ns::Rect{91, 420, 138, 30}, gfx::Font::boldSystem(20),
                      gfx::LineBreak::kClip, gfx::TextAlign::kCenter);
    }
    return ctx->writePng(file);
}

bool renderDot(bool selected, double scale, const std::string& file) {
    auto ctx = gfx::Context::bitmap(12, 12, scale);
    if (!ctx) return false;
    ctx->beginPath();
    ctx->addEllipse({2, 2, 8, 8});
    ctx->setFillColor(selected ? Color::hex(0xFFFFFF) : Color::hex(0xFFFFFF, 0.4));
    ctx->fill();
    return ctx->writePng(file);
}

// Drawn three times over: the button's image insets of 20 leave a third of its 60 points for
// the picture, which is scaled into them.
bool renderClose(double scale, const std::string& file) {
    auto ctx = gfx::Context::bitmap(60, 60, scale);
    if (!ctx) return false;
    ctx->beginPath();
    ctx->addEllipse({0, 0, 60, 60});
    ctx->setFillColor(Color::hex(0x000000, 0.35));
    ctx->fill();
    ctx->beginPath();
    ctx->moveTo(18, 18);
    ctx->lineTo(42, 42);
    ctx->moveTo(42, 18);
    ctx->lineTo(18, 42);
    ctx->setStrokeColor(Color::hex(0xFFFFFF));
    ctx->setLineWidth(6);
    ctx->stroke();
    return ctx->writePng(file);
}

}  // namespace

namespace {

// The home page's one-time hint over the whole application frame: the address buttons can be
// held to see their whole address or delete it. The buttons' column shows through the shade.
bool renderDeletePrompt(double scale, const std::string& file) {
    auto ctx = gfx::Context::bitmap(320, 460, scale);
    if (!ctx) return false;
    ctx->setFillColor(Color::hex(0x000000, 0.62));
    ctx->fillRect({0, 0, 320, 460});
    ctx->beginPath();
    ctx->addRoundedRect({2, 226, 108, 128}, 10);
    ctx->setStrokeColor(Color::hex(0xFFFFFF, 0.9));
    ctx->setLineWidth(2);
    ctx->stroke();
    ctx->beginPath();
    ctx->moveTo(200, 200);
    ctx->curveTo(190, 240, 160, 262, 122, 270);
    ctx->setLineWidth(3);
    ctx->setLineCap(gfx::LineCap::kRound);
    ctx->stroke();
    ctx->beginPath();
    ctx->moveTo(114, 272);
    ctx->lineTo(128, 262);
    ctx->lineTo(127, 279);
    ctx->closePath();
    ctx->setFillColor(Color::hex(0xFFFFFF, 0.9));
    ctx->fill();
    ctx->setFillColor(Color::hex(0xFFFFFF));
    ctx->drawText("长按地址按钮", ns::Rect{120, 120, 190, 30}, gfx::Font::boldSystem(22),
                  gfx::LineBreak::kClip, gfx::TextAlign::kCenter);
    ctx->setFillColor(Color::hex(0xFFFFFF, 0.85));
    ctx->drawText("查看完整地址，或把它删掉", ns::Rect{120, 156, 190, 40}, gfx::Font::system(15),
                  gfx::LineBreak::kWordWrap, gfx::TextAlign::kCenter);
    ctx->drawText("点击任意处关闭", ns::Rect{0, 410, 320, 20}, gfx::Font::system(13),
                  gfx::LineBreak::kClip, gfx::TextAlign::kCenter);
    return ctx->writePng(file);
}

}  // namespace

// The beginner's guide of the settings screen: five pages, one habit of the application each;
// and the home page's hint about holding an address button.
bool writeGuidePictures(const std::string& dir) {
    const Page pages[] = {
        {"首页看路况", "点一下回家或去公司，沿途路况马上知道", Color::hex(0x66BB6A),
         Color::hex(0x2E7D32)},
        {"卷起封面看地图", "拖动右下角卷起首页，地图就在下面", Color::hex(0x26A69A),
         Color::hex(0x00695C)},
        {"说出目的地", "点中间的按钮说话，路线马上规划好", Color::hex(0x42A5F5),
         Color::hex(0x1565C0)},
        {"长按管理地址", "长按地址按钮，可以查看完整地址或删除它", Color::hex(0xAB8A6E),
         Color::hex(0x6D5440)},
        {"离线城市包", "在更多里下载城市包，没有网络也能看地图", Color::hex(0xFFA726),
         Color::hex(0xEF6C00)},
    };
    for (int i = 0; i < 5; ++i) {
        const std::string name = dir + "/about_slide" + std::to_string(i + 1);
        // Pins on alternate pages; none carries the start button of the first-launch slides.
        const int drawing = i % 2 == 0 ? 1 : 2;
        if (!renderPage(pages[i], drawing, 1, name + ".png") ||
            !renderPage(pages[i], drawing, 2, name + "@2x.png"))
            return false;
    }
    return renderDeletePrompt(1, dir + "/prompt_delete_common_address.png") &&
           renderDeletePrompt(2, dir + "/prompt_delete_common_address@2x.png");
}

// Writes the pictures into `dir` at scale 1 and 2; false when one cannot be written.
bool writeSlidePictures(const std::string& dir) {
    const Page pages[] = {
        {"实时路况", "出门前看一眼，哪里堵车一目了然", Color::hex(0x66BB6A), Color::hex(0x2E7D32)},
        {"语音导航", "说出目的地，路线马上规划好", Color::hex(0x42A5F5), Color::hex(0x1565C0)},
        {"离线地图", "下载城市包，没有网络也能看地图", Color::hex(0xFFA726), Color::hex(0xEF6C00)},
    };
    for (int i = 0; i < 3; ++i) {
        // Built as a string: a long folder name would not fit a fixed buffer.
        const std::string name = dir + "/slide" + std::to_string(i + 1);
        if (!renderPage(pages[i], i + 1, 1, name + ".png") ||
            !renderPage(pages[i], i + 1, 2, name + "@2x.png"))
            return false;
    }
    return renderDot(true, 1, dir + "/slide_point_select.png") &&
           renderDot(true, 2, dir + "/slide_point_select@2x.png") &&
           renderDot(false, 1, dir + "/slide_point_unselect.png") &&
           renderDot(false, 2, dir + "/slide_point_unselect@2x.png") &&
           renderClose(1, dir + "/help_close.png") && renderClose(2, dir + "/help_close@2x.png");
}
