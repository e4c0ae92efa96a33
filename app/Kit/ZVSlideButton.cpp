#include "app/Kit/ZVSlideButton.h"

#include "Common/UI/UIKitExtensions.h"
#include "app/Kit/ZVUsageLog.h"
#include "platform/gfx/Image.h"
#include "platform/ui/Button.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/ImageView.h"

namespace {
constexpr double kSliderX = 3;
}

ZVSlideButton::ZVSlideButton(const ui::Rect& frame) : ui::View(frame) {
    setBackgroundColor(ui::Color::clear());
    setOpaque(false);
    const double w = frame.width, h = frame.height;
    track_ =
        std::make_shared<ui::ImageView>(UIImageCommonExtension::imageWithName("openclosebutton"));
    track_->setBackgroundColor(ui::Color::clear());
    track_->setCenter({w / 2, h / 2});
    slider_ = std::make_shared<ui::ImageView>(UIImageCommonExtension::imageWithName("blueslider"));
    const ui::Size s = slider_->frame().size();
    slider_->setFrame({kSliderX, 2.75, s.width, s.height});
    slider_->setBackgroundColor(ui::Color::clear());
    track_->addSubview(slider_);

    // The switch owns its buttons and recognisers, so their actions never outlive it.
    auto makeButton = [this](const ui::Rect& r, ui::Color colour) {
        auto b = ui::Button::make(ui::Button::Type::kCustom);
        b->titleLabel().setFont(gfx::Font::system(15));
        b->setTitleColor(colour, ui::control::kNormal);
        b->setFrame(r);
        b->addTarget(ui::control::kTouchUpInside,
                     [this](ui::Control& c) { switchBlueView(static_cast<ui::Button&>(c)); });
        b->setUserInteractionEnabled(false);
        return b;
    };
    first_ = makeButton({0, 0, w / 2, h}, ui::Color::white(1));
    first_->setTitle("开启", ui::control::kNormal);
    second_ = makeButton({w / 2, 0, w / 2, h}, ui::Color::white(0));
    second_->setTitle("关闭", ui::control::kNormal);
    insetTitles();
    addSubview(track_);
    addSubview(first_);
    addSubview(second_);
    setUserInteractionEnabled(true);

    addGestureRecognizer(std::make_shared<ui::TapGestureRecognizer>(
        [this](ui::GestureRecognizer& g) { onTapped(g); }));
    for (unsigned direction :
         {ui::SwipeGestureRecognizer::kRight, ui::SwipeGestureRecognizer::kLeft}) {
        auto swipe = std::make_shared<ui::SwipeGestureRecognizer>(
            [this](ui::GestureRecognizer& g) { onSwiped(g); });
        swipe->direction = direction;
        addGestureRecognizer(swipe);
    }
}

ZVSlideButton::~ZVSlideButton() = default;

void ZVSlideButton::insetTitles() {
    const ui::Rect t = track_->frame();
    const double w = bounds().width;
    first_->titleEdgeInsets = {t.y, t.x + 5, t.y, 0};
    second_->titleEdgeInsets = {t.y, 0, t.y, (w - t.width) / 2 + 5};
    first_->setNeedsLayout();
    second_->setNeedsLayout();
}

double ZVSlideButton::offX() const {
    return track_->frame().width - kSliderX - slider_->frame().width;
}

void ZVSlideButton::placeSlider(bool on) {
    ui::Rect f = slider_->frame();
    f.x = on ? kSliderX : offX();
    slider_->setFrame(f);
}

void ZVSlideButton::colourTitles(bool on) {
    first_->setTitleColor(on ? ui::Color::white(1) : ui::Color::white(0), ui::control::kNormal);
    second_->setTitleColor(on ? ui::Color::white(0) : ui::Color::white(1), ui::control::kNormal);
}

void ZVSlideButton::setOn(bool on) {
    on_ = on;
    placeSlider(on);
    colourTitles(on);
}

void ZVSlideButton::switchBlueView(ui::Button& button) {
    const bool toOn = &button == first_.get();
    const double target = toOn ? kSliderX : offX();
    if (slider_->frame().x != target) {
        ZVUsageLog::sendEvenLogWithParam(toOn ? kEventOn : kEventOff);
        on_ = toOn;
        ui::View::animate(kSlideSeconds, [this, toOn] {
            placeSlider(toOn);
            colourTitles(toOn);
        });
    }
    auto self = shared_from_this();
    if (action_) action_(*this);
}

void ZVSlideButton::onTapped(ui::GestureRecognizer& tap) {
    const ui::Point p = tap.locationIn(this);
    if (first_->frame().contains(p)) {
        switchBlueView(*first_);
    } else if (second_->frame().contains(p)) {
        switchBlueView(*second_);
    }
}

void ZVSlideButton::onSwiped(ui::GestureRecognizer& swipe) {
    auto* s = dynamic_cast<ui::SwipeGestureRecognizer*>(&swipe);
    if (!s) return;
    switchBlueView(s->direction == ui::SwipeGestureRecognizer::kRight ? *second_ : *first_);
}

void ZVSlideButton::setFirstTitle(const std::string& title) {
    if (title == firstTitle_) return;
    firstTitle_ = title;
    first_->setTitle(title.empty() ? "开启" : title, ui::control::kNormal);
}

void ZVSlideButton::setSecondTitle(const std::string& title) {
    if (title == secondTitle_) return;
    secondTitle_ = title;
    second_->setTitle(title.empty() ? "关闭" : title, ui::control::kNormal);
}

void ZVSlideButton::setBackImageName(const std::string& name) {
    auto image = UIImageCommonExtension::imageWithName(name);
    if (!image) return;
    track_->setImage(image);
    ui::Rect b = track_->bounds();
    b.width = image->size().width;
    b.height = image->size().height;
    track_->setBounds(b);
    track_->setCenter({bounds().width / 2, bounds().height / 2});
    insetTitles();
}

void ZVSlideButton::setSlideImageName(const std::string& name) {
    auto image = UIImageCommonExtension::imageWithName(name);
    if (!image) return;
    slider_->setImage(image);
    slider_->setFrame({3, 3, image->size().width, image->size().height});
}

void ZVUnderLineLabel::drawText(gfx::Context& ctx, const ui::Rect& rect) {
    ctx.save();
    ctx.setFillColor(ui::Color::white(0));
    ctx.setUnderline(underline);
    ctx.drawText(text(), rect, gfx::Font::boldSystem(18));
    ctx.setUnderline(false);
    ctx.restore();
}

bool locateInView(const ui::Touch& touch, const ui::View& view) {
    return view.bounds().contains(touch.locationIn(&view));
}
