#include "app/Home/ZVCommonUseAddressButton.h"

#include "platform/gfx/Image.h"
#include "platform/ui/Button.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/Label.h"
#include "platform/ui/Layer.h"

namespace {
const ui::Color kStyleColours[] = {ui::Color::hex(0x94BA67), ui::Color::hex(0x6E9A3C),
                                   ui::Color::hex(0xA9CC80), ui::Color::hex(0x5A8530)};
}

std::shared_ptr<ZVCommonUseAddressButton> ZVCommonUseAddressButton::commonUseAddressButton() {
    return std::make_shared<ZVCommonUseAddressButton>();
}

ZVCommonUseAddressButton::ZVCommonUseAddressButton() : ui::View(ui::Rect{0, 0, kWidth, kHeight}) {
    layer().setCornerRadius(6);
    label_ = std::make_shared<ui::Label>(ui::Rect{8, 0, kWidth - 16, kHeight});
    label_->setFont(gfx::Font::boldSystem(16));
    label_->setTextColor(ui::Color::white(1));
    label_->setTextAlignment(gfx::TextAlign::kCenter);
    label_->setBackgroundColor(ui::Color::clear());
    addSubview(label_);

    trashcan_ = std::make_shared<ui::Button>(ui::Rect{0, 0, kTrashcanSize, kTrashcanSize});
    trashcan_->setImage(gfx::Image::named("address_trashcan"), ui::control::kNormal);
    trashcan_->setImage(gfx::Image::named("address_trashcan_pressed"), ui::control::kHighlighted);
    trashcan_->setHidden(true);
    addSubview(trashcan_);
    // The recogniser and the trash can live inside the button: they only look at it.
    trashcan_->addTarget(ui::control::kTouchUpInside, [this](ui::Control&) {
        if (auto d = delegate_.lock()) d->touchedTrashcanOnCommonUseAddressButton(*this);
    });
    auto press = std::make_shared<ui::LongPressGestureRecognizer>([this](ui::GestureRecognizer& g) {
        if (g.state() == ui::GestureState::kBegan) longPress();
    });
    press->minimumPressDuration = kLongPressSeconds;
    addGestureRecognizer(press);
    refresh();
}

void ZVCommonUseAddressButton::longPress() {
    if (pullout_ || caption.empty() || !surpportPress) return;
    actionType_ = 1;
    if (auto d = delegate_.lock()) d->longPressedOnCommonUseAddressButton(*this);
}

void ZVCommonUseAddressButton::refresh() {
    ui::View::setBackgroundColor(kStyleColours[style_ & 3]);
    label_->setText(caption);
}

void ZVCommonUseAddressButton::reset() {
    ui::Rect f = frame();
    f.x = 0;
    f.height = kHeight;
    if (pullout_) {
        style_ = kPressed;
        caption = address;
        f.width = std::max(kWidth, gfx::Font::boldSystem(16).measure(address).width + 48);
    } else {
        style_ = kUnpressed;
        caption = name;
        f.width = kWidth;
    }
    setFrame(f);
    const double textWidth = pullout_ ? f.width - 16 - kTrashcanSize : f.width - 16;
    label_->setFrame({8, 0, textWidth, kHeight});
    trashcan_->setFrame(
        {f.width - 8 - kTrashcanSize, (kHeight - kTrashcanSize) / 2, kTrashcanSize, kTrashcanSize});
    trashcan_->setHidden(!pullout_);
    refresh();
}

void ZVCommonUseAddressButton::pulloutAnimatedCompletion(std::function<void()> completion) {
    pullout_ = true;
    reset();
    if (completion) completion();
}

void ZVCommonUseAddressButton::pullinAnimatedCompletion(std::function<void()> completion) {
    pullout_ = false;
    reset();
    if (completion) completion();
}

void ZVCommonUseAddressButton::setBackgroundColor(int style, bool, std::function<void()> done) {
    style_ = style;
    refresh();
    if (done) done();
}

void ZVCommonUseAddressButton::setOrigin(ui::Point p) {
    ui::Rect f = frame();
    f.x = p.x;
    f.y = p.y;
    setFrame(f);
}

void ZVCommonUseAddressButton::moveupToPoint(ui::Point p, std::function<void()> completion) {
    if (!moveable) return;
    if (auto d = delegate_.lock()) d->beginMoveupCommonUseAddressButton(*this);
    auto self = std::static_pointer_cast<ZVCommonUseAddressButton>(shared_from_this());
    ui::View::animate(
        kMoveSeconds,
        [self, p] {
            self->setOrigin({0, p.y});
        },
        [self, completion](bool) {
            if (completion) completion();
            if (auto d = self->delegate_.lock()) d->endMoveupCommonUseAddressButton(*self);
        });
}

void ZVCommonUseAddressButton::tap() {
    actionType_ = 0;
    if (pullin()) setBackgroundColor(kHighlighted, false);
    if (auto d = delegate_.lock()) d->singleTapCommonUseAddressButton(*this);
}

void ZVCommonUseAddressButton::touchesEnded(const ui::Touches&) {
    tap();
}
