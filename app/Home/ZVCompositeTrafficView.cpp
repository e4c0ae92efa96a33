#include "app/Home/ZVCompositeTrafficView.h"

#include "platform/gfx/Image.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

void ZVCompositeTrafficView::setMessage(const std::optional<std::string>& message) {
    message_ = message;
    if (!message_) return setNeedsLayout();
    setRouteInfo(nullptr);
    setTrafficInfo(std::nullopt);
    setHintText(std::nullopt);
    clearContents();
    auto* label = dynamic_cast<ui::Label*>(viewWithTag(kMessageLabelTag));
    if (!label) {
        auto made = std::make_shared<ui::Label>();
        made->setTag(kMessageLabelTag);
        made->setFont(gfx::Font::system(14));
        made->setTextColor(ui::Color::hex(0x815529));
        made->setBackgroundColor(ui::Color::clear());
        made->setOpaque(false);
        addSubview(made);
        label = made.get();
    }
    label->setText(*message_);
    if (!viewWithTag(kFaceTag)) {
        auto face = std::make_shared<ui::ImageView>(gfx::Image::named("face"));
        face->setTag(kFaceTag);
        addSubview(face);
    }
    label->sizeToFit();
    setNeedsLayout();
}

std::string ZVCompositeTrafficView::text() const {
    return message_ ? *message_ : ZVTrafficView::text();
}

void ZVCompositeTrafficView::layoutSubviews() {
    ui::View* label = viewWithTag(kMessageLabelTag);
    ui::View* face = viewWithTag(kFaceTag);
    for (ui::View* v : {label, face})
        if (v) v->setHidden(!message_);
    shareButton().setHidden(message_.has_value());
    if (!message_) return layoutCard();
    const double l = contentLeft();
    if (label) {
        ui::Rect f = label->frame();
        f.x = l + 40;
        f.y = 17;
        label->setFrame(f);
    }
    if (face) {
        ui::Rect f = face->frame();
        f.x = (label ? label->frame().maxX() : l + 40) + 6;
        f.y = 18;
        face->setFrame(f);
    }
}

// While the message is up the card is not loading and not flying, whatever is asked.
void ZVCompositeTrafficView::showStaticLoading() {
    if (!message_) ZVTrafficView::showStaticLoading();
}
void ZVCompositeTrafficView::startLoading() {
    if (!message_) ZVTrafficView::startLoading();
}
void ZVCompositeTrafficView::resumeLoading() {
    if (!message_) ZVTrafficView::resumeLoading();
}
void ZVCompositeTrafficView::stopLoading() {
    if (!message_) ZVTrafficView::stopLoading();
}
void ZVCompositeTrafficView::stopAndRemoveLoadingView() {
    if (!message_) ZVTrafficView::stopAndRemoveLoadingView();
}
void ZVCompositeTrafficView::setLoadingAlpha(double alpha) {
    if (!message_) ZVTrafficView::setLoadingAlpha(alpha);
}
void ZVCompositeTrafficView::flyInWithCompletionBlock(std::function<void()> completion) {
    if (!message_) ZVTrafficView::flyInWithCompletionBlock(std::move(completion));
}
void ZVCompositeTrafficView::stopFlyIn() {
    if (message_) return;
    ZVTrafficView::stopFlyIn();
    // A landed fly-in shows every part of the card again; a message it replaced stays gone.
    for (int tag : {kMessageLabelTag, kFaceTag})
        if (ui::View* v = viewWithTag(tag)) v->setHidden(true);
}
bool ZVCompositeTrafficView::isFlying() const {
    return !message_ && ZVTrafficView::isFlying();
}
