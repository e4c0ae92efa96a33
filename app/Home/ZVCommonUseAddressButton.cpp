#include "app/Home/ZVCommonUseAddressButton.h"

#include <algorithm>

#include "platform/gfx/Image.h"
#include "platform/ui/Button.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Layer.h"

namespace {

constexpr double kTitleRightInset = 22;
constexpr double kRestoreSeconds = 0.15;

std::shared_ptr<gfx::Image> picture(const char* name, bool stretched) {
    auto image = gfx::Image::named(name);
    if (!image || !stretched) return image;
    const auto s = image->size();
    return image->stretchable(int(s.width / 2), int(s.height / 2));
}

// Full green, full red, green outline, red outline.
std::shared_ptr<gfx::Image> pictureOfStyle(int style) {
    switch (style) {
        case ZVCommonUseAddressButton::kPressed:
            return picture("red_full.png", true);
        case ZVCommonUseAddressButton::kHighlighted:
            return picture("green_fillet_transparent.png", false);
        case ZVCommonUseAddressButton::kHighlightedPressed:
            return picture("red_fillet_transparent.png", true);
        default:
            return picture("green_full.png", false);
    }
}

gfx::Font titleFont() {
    return gfx::Font::system(15);
}

}  // namespace

std::shared_ptr<ZVCommonUseAddressButton> ZVCommonUseAddressButton::commonUseAddressButton() {
    return std::make_shared<ZVCommonUseAddressButton>();
}

ZVCommonUseAddressButton::ZVCommonUseAddressButton() : ui::View(ui::Rect{0, 0, kWidth, kHeight}) {
    ui::View::setBackgroundColor(ui::Color::clear());
    setOpaque(false);
    background_ = std::make_shared<ui::ImageView>(bounds());
    background_->setBackgroundColor(ui::Color::clear());
    addSubview(background_);
    label_ = std::make_shared<ui::Label>(ui::Rect{0, 0, kWidth - kTitleRightInset, kHeight});
    label_->setFont(titleFont());
    label_->setTextColor(ui::Color::white(1));
    label_->setTextAlignment(gfx::TextAlign::kCenter);
    label_->setLineBreakMode(gfx::LineBreak::kWordWrap);
    label_->setNumberOfLines(2);
    label_->setBackgroundColor(ui::Color::clear());
    addSubview(label_);

    trashcan_ = ui::Button::make();
    trashcan_->setImage(gfx::Image::named("garbage.png"), ui::control::kNormal);
    trashcan_->setImage(gfx::Image::named("garbage_h.png"), ui::control::kHighlighted);
    trashcan_->setBackgroundColor(ui::Color::clear());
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

double ZVCommonUseAddressButton::trashWidth() const {
    auto image = gfx::Image::named("garbage.png");
    return (image ? image->size().width : 0) + 15 + 18;
}

double ZVCommonUseAddressButton::dynamicWidth() const {
    const double t =
        titleFont()
            .measure(address, {kMaxPulledOutWidth, frame().height}, gfx::LineBreak::kWordWrap)
            .width;
    return std::clamp(t + 15 + trashWidth(), kMinPulledOutWidth, kMaxPulledOutWidth);
}

void ZVCommonUseAddressButton::layoutSubviews() {
    const ui::Rect b = bounds();
    const double a = trashWidth();
    background_->setFrame(b);
    if (trashcan_->isHidden())
        label_->setFrame({0, (b.height - 35) / 2, b.width - kTitleRightInset, 35});
    else
        label_->setFrame({15, 0, b.width - 15 - a, b.height});
    trashcan_->setFrame({b.width - a, 0, a, b.height});
}

void ZVCommonUseAddressButton::longPress() {
    if (pullout_ || !canPullout() || !surpportPress) return;
    actionType_ = 1;
    if (auto d = delegate_.lock()) d->longPressedOnCommonUseAddressButton(*this);
}

void ZVCommonUseAddressButton::refresh() {
    background_->setImage(pictureOfStyle(style_));
    label_->setText(caption);
}

void ZVCommonUseAddressButton::reset() {
    ui::Rect f = frame();
    f.x = 0;
    f.height = kHeight;
    if (!pullout_) {
        style_ = kUnpressed;
        caption = name;
        f.width = kWidth;
    } else {
        style_ = kPressed;
        caption = address;
        f.width = widthUseAddress_;
    }
    trashcan_->setHidden(!pullout_);
    setFrame(f);
    refresh();
    setNeedsLayout();
    layoutIfNeeded();
}

void ZVCommonUseAddressButton::pulloutAnimatedCompletion(std::function<void()> completion) {
    pullout_ = true;
    if (auto d = delegate_.lock()) d->beginPulloutCommonUseAddressButton(*this);
    setBackgroundColor(kPressed, false);
    widthUseAddress_ = dynamicWidth();
    // Widened to the left with the same right edge, then slid right into view.
    ui::Rect f = frame();
    f.x = kWidth - widthUseAddress_;
    f.width = widthUseAddress_;
    setFrame(f);
    auto self = std::static_pointer_cast<ZVCommonUseAddressButton>(shared_from_this());
    ui::View::animate(
        kPullSeconds,
        [self] {
            if (self->caption != self->address) {
                self->caption = self->address;
                self->refresh();
            }
            self->trashcan_->setHidden(false);
            self->layoutSubviews();
            self->setOrigin({0, self->frame().y});
        },
        [self, completion](bool) {
            if (completion) completion();
            if (auto d = self->delegate_.lock()) d->endPulloutCommonUseAddressButton(*self);
        });
}

void ZVCommonUseAddressButton::pullinAnimatedCompletion(std::function<void()> completion) {
    pullout_ = false;
    if (auto d = delegate_.lock()) d->beginPullinCommonUseAddressButtone(*this);
    auto self = std::static_pointer_cast<ZVCommonUseAddressButton>(shared_from_this());
    ui::View::animate(
        kPullSeconds,
        [self] {
            self->setOrigin({kWidth - self->widthUseAddress_, self->frame().y});
        },
        [self, completion](bool) {
            ui::Rect f = self->frame();
            f.x = 0;
            f.width = kWidth;
            self->setFrame(f);
            ui::View::animate(kRestoreSeconds, [self] {
                self->style_ = self->actionType_ == 1 ? kUnpressed : kHighlighted;
                self->caption = self->name;
                self->trashcan_->setHidden(true);
                self->refresh();
            });
            self->setNeedsLayout();
            if (completion) completion();
            if (auto d = self->delegate_.lock()) d->endPullinCommonUseAddressButtone(*self);
        });
}

void ZVCommonUseAddressButton::setBackgroundColor(int style, bool animated,
                                                  std::function<void()> done) {
    style_ = style;
    if (!animated) {
        refresh();
        if (done) done();
        return;
    }
    auto self = std::static_pointer_cast<ZVCommonUseAddressButton>(shared_from_this());
    ui::View::animate(
        0.3, [self] { self->refresh(); },
        [done](bool) {
            if (done) done();
        });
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
    if (!pullout_) setBackgroundColor(kHighlighted, false);
    if (auto d = delegate_.lock()) d->singleTapCommonUseAddressButton(*this);
}

void ZVCommonUseAddressButton::touchesEnded(const ui::Touches& touches) {
    // A tap is a touch lifted on the button, as a control's touch-up-inside: a drag that only
    // started here is no tap.
    if (touches.empty()) return;
    const ui::Point at = touches.front()->locationIn(this);
    const double slop = ui::Control::kTrackingSlop;
    if (bounds().inset(-slop, -slop).contains(at)) tap();
}
