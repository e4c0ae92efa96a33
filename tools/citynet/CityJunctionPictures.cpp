#include "tools/citynet/CityJunctionPictures.h"

#include <algorithm>
#include <map>
#include <mutex>

#include "platform/gfx/Bitmap.h"
#include "platform/gfx/Context.h"
#include "platform/gfx/Image.h"
#include "tools/imagewriter/ImageWriters.h"

namespace tools {

namespace {

constexpr int kWidth = 255, kHeight = 240;

struct Kind {
    const char* name;
    bool left;
    bool bear;
};

const Kind kKinds[] = {{"junction-left.webp", true, false},
                       {"junction-right.webp", false, false},
                       {"junction-bearleft.webp", true, true},
                       {"junction-bearright.webp", false, true}};

const Kind* kindOf(int turn) {
    switch (turn) {
        case 2:
            return &kKinds[0];
        case 3:
            return &kKinds[1];
        case 4:
            return &kKinds[2];
        case 5:
            return &kKinds[3];
        default:
            return nullptr;
    }
}

// Drawn for a right turn; a left one is its mirror.
std::string draw(const Kind& kind) {
    auto ctx = gfx::Context::bitmap(kWidth, kHeight, 1);
    if (kind.left) {
        ctx->translate(kWidth, 0);
        ctx->scaleBy(-1, 1);
    }
    ctx->setFillColor(gfx::Color::hex(0x2F3B46));
    ctx->fillRect({0, 0, kWidth, kHeight});
    const gfx::Color road = gfx::Color::hex(0x6B7682), mark = gfx::Color::hex(0xFFFFFF),
                     way = gfx::Color::hex(0x3CC35A);
    // The road ahead with its lane marks.
    ctx->setFillColor(road);
    ctx->fillRect({95, 0, 66, kHeight});
    ctx->setFillColor(mark);
    for (double y = 150; y < kHeight; y += 24) ctx->fillRect({127, y, 3, 14});
    ctx->setLineJoin(gfx::LineJoin::kRound);
    if (kind.bear) {
        // A road forking off ahead to the right.
        ctx->setStrokeColor(road);
        ctx->setLineWidth(56);
        ctx->beginPath();
        ctx->moveTo(128, 130);
        ctx->lineTo(kWidth + 30, -20);
        ctx->stroke();
        ctx->setStrokeColor(way);
        ctx->setLineWidth(16);
        ctx->beginPath();
        ctx->moveTo(128, kHeight);
        ctx->lineTo(128, 140);
        ctx->lineTo(200, 68);
        ctx->stroke();
        ctx->setFillColor(way);
        ctx->beginPath();
        ctx->moveTo(226, 42);
        ctx->lineTo(184, 52);
        ctx->lineTo(216, 84);
        ctx->closePath();
        ctx->fill();
    } else {
        // The crossing road to the right, then the way up the road and right.
        ctx->setFillColor(road);
        ctx->fillRect({95, 70, kWidth - 95, 60});
        ctx->setFillColor(mark);
        for (double x = 175; x < kWidth; x += 24) ctx->fillRect({x, 99, 14, 3});
        ctx->setStrokeColor(way);
        ctx->setLineWidth(16);
        ctx->beginPath();
        ctx->moveTo(128, kHeight);
        ctx->lineTo(128, 100);
        ctx->lineTo(215, 100);
        ctx->stroke();
        ctx->setFillColor(way);
        ctx->beginPath();
        ctx->moveTo(245, 100);
        ctx->lineTo(212, 76);
        ctx->lineTo(212, 124);
        ctx->closePath();
        ctx->fill();
    }
    auto picture = ctx->finish();
    gfx::Bitmap bitmap;
    if (!picture || !picture->toBitmap(bitmap)) return {};
    fixtures::Pixels rgba(size_t(kWidth) * kHeight * 4);
    for (int y = 0; y < kHeight; ++y)
        std::copy_n(bitmap.row(y), size_t(kWidth) * 4, rgba.begin() + ptrdiff_t(y) * kWidth * 4);
    const fixtures::Pixels webp = fixtures::encodeWebp(rgba, kWidth, kHeight, false);
    return {webp.begin(), webp.end()};
}

}  // namespace

std::string CityJunctionPictureName(int turn) {
    const Kind* kind = kindOf(turn);
    return kind ? kind->name : std::string();
}

std::string CityJunctionPicture(const std::string& name) {
    static std::mutex mutex;
    static std::map<std::string, std::string> drawn;
    for (const Kind& kind : kKinds) {
        if (name != kind.name) continue;
        std::lock_guard lock(mutex);
        auto& bytes = drawn[name];
        if (bytes.empty()) bytes = draw(kind);
        return bytes;
    }
    return {};
}

}  // namespace tools
