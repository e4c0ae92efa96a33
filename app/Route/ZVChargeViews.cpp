#include "app/Route/ZVChargeViews.h"

#include <cstdio>

#include "Common/UI/UIKitExtensions.h"
#include "app/Kit/CAAnimationZuvo.h"
#include "app/Route/ZVLineLabel.h"
#include "app/Route/ZVParseDriveInfo.h"
#include "platform/gfx/Context.h"
#include "platform/gfx/Font.h"
#include "platform/ui/Label.h"
#include "platform/ui/Layer.h"
#include "platform/ui/Navigator.h"
#include "platform/ui/Window.h"

namespace {

constexpr uint32_t kGridColor = 0x363533;
constexpr uint32_t kTotalsColor = 0x1979d2;
constexpr double kRow = 40;
constexpr int kColumns = 4;
constexpr const char* kStation = "收费站";

std::shared_ptr<ui::Label> cellLabel(const ui::Rect& frame, const std::string& text, double size,
                                     uint32_t color) {
    auto label = std::make_shared<ui::Label>(frame);
    label->setFont(gfx::Font::system(size));
    label->setTextColor(ui::Color::hex(color, 1));
    label->setTextAlignment(gfx::TextAlign::kCenter);
    label->setBackgroundColor(ui::Color::clear());
    label->setText(text);
    return label;
}

std::string format(const char* fmt, float value) {
    char buf[64];
    std::snprintf(buf, sizeof buf, fmt, static_cast<double>(value));
    return buf;
}

// A station name on two lines, "收费站" on the second.
std::string splitStation(const std::string& name) {
    const size_t at = name.find(kStation);
    if (at == std::string::npos) return name + "\n";
    return name.substr(0, at) + "\n" + name.substr(at);
}

void strokeLine(gfx::Context& ctx, double x0, double y0, double x1, double y1) {
    ctx.beginPath();
    ctx.moveTo(x0, y0);
    ctx.lineTo(x1, y1);
    ctx.stroke();
}

void gridPen(gfx::Context& ctx) {
    ctx.setStrokeColor(ui::Color::hex(kGridColor, 1));
    ctx.setLineWidth(0.5);
}

void columnSeparators(gfx::Context& ctx, double y0, double y1) {
    for (int i = 1; i <= 3; ++i) {
        const double x = 60.0 * i + 10.25 + 0.5 * (i - 1);
        strokeLine(ctx, x, y0, x, y1);
    }
}

}  // namespace

std::vector<DriveNavigationTagPtr> ZVQualifyingTollTags(
    const std::vector<DriveNavigationStepPtr>& steps, size_t count) {
    std::vector<DriveNavigationTagPtr> out;
    auto take = [&](const DriveNavigationStep& step) {
        for (const auto& tag : step.tags)
            if (out.size() < count && tag && ZVParseDriveInfo::isPaidToll(*tag) &&
                !tag->tollStartName.empty())
                out.push_back(tag);
    };
    for (const auto& step : steps) {
        if (!step) continue;
        if (step->steps.empty()) {
            take(*step);
            continue;
        }
        for (const auto& sub : step->steps)
            if (sub) take(*sub);
    }
    return out;
}

ZVChargeHeaderView::ZVChargeHeaderView(const ui::Rect& frame, int colCount,
                                       std::vector<std::string> names)
    : ui::View(frame), colCount_(colCount), names_(std::move(names)) {
    setBackgroundColor(ui::Color::clear());
    setClipsToBounds(true);
    buildLabels();
}

// The labels depend on nothing that changes, so they are made once; remaking them at every
// layout would ask for another layout.
void ZVChargeHeaderView::buildLabels() {
    for (size_t i = 0; i < names_.size(); ++i)
        addSubview(
            cellLabel({10 + 60.0 * static_cast<double>(i), 0, 60, 40}, names_[i], 14, kGridColor));
}

void ZVChargeHeaderView::draw(gfx::Context& ctx) {
    gridPen(ctx);
    columnSeparators(ctx, 0.5, 40.5);
    strokeLine(ctx, 10, 0.25, colCount_ + 249, 0.25);
    strokeLine(ctx, 10, 40.75, colCount_ + 249, 40.75);
}

ZVNewChargeContentView::ZVNewChargeContentView(std::vector<DriveNavigationStepPtr> steps,
                                               size_t chargeCount)
    : steps_(std::move(steps)), chargeCount_(chargeCount) {
    setBackgroundColor(ui::Color::clear());
    loadContents();
}

double ZVNewChargeContentView::heightForCount(size_t n) {
    if (n == 0) return 0;
    const double rows = static_cast<double>(n);
    return kRow * rows + 0.5 * (rows - 1);
}

void ZVNewChargeContentView::loadContents() {
    const auto tags = ZVQualifyingTollTags(steps_, chargeCount_);
    for (size_t row = 0; row < tags.size(); ++row) {
        const DriveNavigationTag& tag = *tags[row];
        const std::string texts[kColumns] = {
            splitStation(tag.caption), splitStation(tag.tollStartName),
            format("%0.0f元", tag.price), format("%0.0f公里", tag.distance)};
        for (int col = 0; col < kColumns; ++col) {
            auto label = cellLabel({60.0 * col + 15, kRow * static_cast<double>(row), 50, 40},
                                   texts[col], 12, kGridColor);
            label->setNumberOfLines(2);
            addSubview(label);
        }
    }
}

void ZVNewChargeContentView::draw(gfx::Context& ctx) {
    if (chargeCount_ == 0) return;
    gridPen(ctx);
    columnSeparators(ctx, 0, heightForCount(chargeCount_));
    for (size_t i = 1; i < chargeCount_; ++i) {
        const double y = kRow * static_cast<double>(i) + 0.25 + 0.5 * static_cast<double>(i - 1);
        strokeLine(ctx, 10, y, 250, y);
    }
}

ZVChargeBottomView::ZVChargeBottomView(const ui::Rect& frame, float fee, float distance,
                                       int colCount)
    : ui::View(frame), colCount_(colCount), fee_(fee), distance_(distance) {
    setBackgroundColor(ui::Color::clear());
    buildLabels();
}

void ZVChargeBottomView::buildLabels() {
    addSubview(cellLabel({10, 0, 60, 40}, "总计", 15, kTotalsColor));
    addSubview(cellLabel({130, 0, 60, 40}, format("%0.0f元", fee_), 15, kTotalsColor));
    const std::string distance = format("%0.0f公里", distance_);
    const double width = ZVTextLength(distance) < 5 ? 60 : 70;
    addSubview(cellLabel({190, 0, width, 40}, distance, 15, kTotalsColor));
}

void ZVChargeBottomView::draw(gfx::Context& ctx) {
    gridPen(ctx);
    columnSeparators(ctx, 0.5, 40.5);
    strokeLine(ctx, 10, 0.25, 250 + 0.5 * (colCount_ - 1), 0.25);
}

const std::vector<std::string>& ZVChargeDetailView::columnTitles() {
    static const std::vector<std::string> titles{"收费地点", "计费起点", "收费金额", "计费距离"};
    return titles;
}

double ZVChargeDetailView::heightForCount(size_t n) {
    if (n == 0) return 93;  // title and column titles only
    if (n == 1) return 133;
    if (n == 2) return 215;
    return 256;
}

void ZVChargeDetailView::getTotalDistance(float* distance, float* price,
                                          const std::vector<DriveNavigationStepPtr>& steps,
                                          size_t n) {
    *distance = 0;
    *price = 0;
    for (const auto& tag : ZVQualifyingTollTags(steps, n)) {
        *distance += tag->distance;
        *price += tag->price;
    }
}

ZVChargeDetailView::ZVChargeDetailView(const ui::Rect& frame, const std::string& title,
                                       const std::vector<DriveNavigationStepPtr>& steps, size_t n)
    : ui::View(frame) {
    setBackgroundColor(ui::Color::white(1));
    layer().setCornerRadius(24);
    auto caption = std::make_shared<ui::Label>(ui::Rect{0, 12, 260, 19});
    caption->setTextAlignment(gfx::TextAlign::kCenter);
    caption->setTextColor(ui::Color::hex(kGridColor, 1));
    caption->setBackgroundColor(ui::Color::clear());
    caption->setText(title);
    addSubview(caption);
    addSubview(
        std::make_shared<ZVChargeHeaderView>(ui::Rect{0, 40, 260, 41}, kColumns, columnTitles()));
    const double T = ZVNewChargeContentView::heightForCount(n);
    content_ = std::make_shared<ZVNewChargeContentView>(steps, n);
    if (n <= 3) {
        content_->setFrame({0, 81, 260, T});
        addSubview(content_);
    } else {
        scroll_ = std::make_shared<ui::ScrollView>(ui::Rect{0, 81, 260, 116});
        scroll_->setBackgroundColor(ui::Color::clear());
        scroll_->alwaysBounceVertical = true;
        scroll_->alwaysBounceHorizontal = false;
        scroll_->showsHorizontalScrollIndicator = false;
        scroll_->showsVerticalScrollIndicator = true;
        scroll_->setContentSize({260, T});
        content_->setFrame({0, 0, 260, T});
        scroll_->addSubview(content_);
        addSubview(scroll_);
        topShade_ = std::make_shared<ui::ImageView>(ui::Rect{10, 81, 243, 7});
        topShade_->setImage(UIImageCommonExtension::imageWithName("14pix_shade_top.png"));
        topShade_->setBackgroundColor(ui::Color::clear());
        bottomShade_ = std::make_shared<ui::ImageView>(ui::Rect{10, 184, 243, 18});
        bottomShade_->setImage(UIImageCommonExtension::imageWithName("36pix_shade_bottom.png"));
        addSubview(topShade_);
        addSubview(bottomShade_);
    }
    if (n > 1) {
        float distance = 0, price = 0;
        getTotalDistance(&distance, &price, steps, n);
        const double y = n == 2 ? 161 : n == 3 ? 201 : 196;
        bottom_ = std::make_shared<ZVChargeBottomView>(ui::Rect{0, y, 260, 52}, price, distance,
                                                       kColumns);
        addSubview(bottom_);
    }
    close_ = std::make_shared<ui::Button>(ui::Rect{216, 0, 40, 40});
    close_->setImage(UIImageCommonExtension::imageWithName("close"), ui::control::kNormal);
    // The 16-point cross sits centred in the 40-point target, 12 points from every side.
    close_->addTarget(ui::control::kTouchUpInside, [this](ui::Control&) { closeClicked(); });
    addSubview(close_);
}

void ZVChargeDetailView::closed() {
    if (topShade_) topShade_->removeFromSuperview();
    if (bottomShade_) bottomShade_->removeFromSuperview();
    topShade_.reset();
    bottomShade_.reset();
    ui::Window* window = ui::Navigator::shared().window();
    if (!window) return;
    std::shared_ptr<ui::View> popup;
    for (const auto& v : window->subviews())
        if (dynamic_cast<ZVNewChargeView*>(v.get())) {
            popup = v;
            break;
        }
    if (!popup) return;
    auto card = shared_from_this();
    ui::View::animate(
        0.5,
        [card] {
            card->layer().add(CAAnimationZuvo::ZuvoChargePopDownAnimation(), "popdown");
            card->setAlpha(0);
        },
        [popup](bool) { popup->removeFromSuperview(); });
}

ZVNewChargeView::ZVNewChargeView(const std::string& title,
                                 const std::vector<DriveNavigationStepPtr>& steps,
                                 size_t chargeCount) {
    const ui::Size screen = ui::Navigator::shared().window()
                                ? ui::Navigator::shared().window()->bounds().size()
                                : ui::Size{320, 568};
    setFrame({0, 0, screen.width, screen.height});
    setBackgroundColor(ui::Color::hex(0x000000, 0.7));
    card_ = std::make_shared<ZVChargeDetailView>(ui::Rect{kCardX, kCardY, kCardWidth, 0}, title,
                                                 steps, chargeCount);
    card_->setFrame({kCardX, kCardY, kCardWidth, ZVChargeDetailView::heightForCount(chargeCount)});
    addSubview(card_);
}

void ZVNewChargeView::show() {
    ui::Window* window = ui::Navigator::shared().window();
    if (!window) return;
    window->addSubview(shared_from_this());
    card_->layer().add(CAAnimationZuvo::ZuvoChargePopUpAnimation(), "popup");
}

void ZVNewChargeView::dismiss() {
    auto self = shared_from_this();
    setBackgroundColor(ui::Color::clear());
    card_->layer().add(CAAnimationZuvo::ZuvoChargePopDownAnimation(), "popdown");
    ui::View::animate(
        0.5, [this] { card_->setAlpha(0); }, [self](bool) { self->removeFromSuperview(); });
}

void ZVNewChargeView::touchesEnded(const ui::Touches& touches) {
    if (touches.empty()) return;
    const ui::Point p = touches.front()->locationIn(card_.get());
    if (!card_->bounds().contains(p)) card_->closed();
}
