#include "app/Route/ZVMoveTouchView.h"

#include "Common/UI/UIKitExtensions.h"
#include "platform/gfx/Context.h"
#include "platform/gfx/Image.h"

ZVMoveLineView::ZVMoveLineView(const ui::Rect& frame) : ui::View(frame) {
    setBackgroundColor(ui::Color::clear());
    setClipsToBounds(true);
}

void ZVMoveLineView::scaleUp() {
    scaled_ = true;
    setNeedsDisplay();
}

void ZVMoveLineView::scaleDown() {
    scaled_ = false;
    setNeedsDisplay();
}

void ZVMoveLineView::draw(gfx::Context& ctx) {
    const ui::Rect b = bounds();
    auto image =
        UIImageCommonExtension::imageWithName(scaled_ ? "movetouchviewscaled" : "movetouchview");
    if (image) {
        auto stretched = image->stretchable(160, 21);
        ctx.drawImage(stretched.get(), scaled_ ? ui::Rect{0, 0, b.width, b.height}
                                               : ui::Rect{0, 8, b.width, b.height - 8});
    }
    const double length = scaled_ ? 69 : 38;
    const double ys[2] = {scaled_ ? 13.0 : 18.0, scaled_ ? b.height - 13 : b.height - 8};
    ctx.save();
    ctx.setStrokeColor(ui::Color::hex(kGripColor, 1));
    ctx.setLineWidth(1);
    for (double y : ys) {
        ctx.beginPath();
        ctx.moveTo(b.width / 2 - length / 2, y);
        ctx.lineTo(b.width / 2 + length / 2, y);
        ctx.stroke();
    }
    ctx.restore();
}

ZVMoveTouchView::ZVMoveTouchView(const ui::Rect& frame)
    : ui::View(frame),
      backView_(std::make_shared<ZVMoveLineView>(ui::Rect{0, 0, frame.width, frame.height})) {
    setBackgroundColor(ui::Color::clear());
    setClipsToBounds(false);
    addSubview(backView_);
}
