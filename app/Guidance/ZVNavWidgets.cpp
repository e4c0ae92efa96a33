#include "app/Guidance/ZVNavWidgets.h"

#include <cmath>
#include <cstdio>

#include "platform/gfx/Font.h"
#include "platform/gfx/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

namespace {

constexpr double kIconSide = 52;
constexpr double kMargin = 8;
const gfx::Color kPanelColour = gfx::Color::hex(0x2B3A2A, 0.92);
const gfx::Color kBarColour = gfx::Color::hex(0x94BA67);
const gfx::Color kTextColour = gfx::Color::hex(0xFFFFFF);

std::shared_ptr<ui::Label> label(double size, bool bold) {
    auto l = std::make_shared<ui::Label>(ui::Rect{});
    l->setFont(bold ? gfx::Font::boldSystem(size) : gfx::Font::system(size));
    l->setTextColor(kTextColour);
    l->setBackgroundColor(gfx::Color::clear());
    return l;
}

}  // namespace

ZVNavProgressView::ZVNavProgressView(const ui::Rect& frame)
    : ui::View(frame),
      icon_(std::make_shared<ui::ImageView>(ui::Rect{})),
      index_(label(14, true)),
      turnDistance_(label(20, true)),
      road_(label(17, true)),
      summary_(label(12, false)),
      bar_(std::make_shared<ui::View>(ui::Rect{})) {
    setBackgroundColor(kPanelColour);
    bar_->setBackgroundColor(kBarColour);
    for (const auto& v : std::initializer_list<std::shared_ptr<ui::View>>{
             bar_, icon_, index_, turnDistance_, road_, summary_})
        addSubview(v);
    refreshSummary();
}

std::string ZVNavProgressView::distanceText(int metres) {
    char buf[32];
    if (metres < 0) metres = 0;
    if (metres >= 1000)
        std::snprintf(buf, sizeof buf, "%.1f公里", metres / 1000.0);
    else
        std::snprintf(buf, sizeof buf, "%d米", metres);
    return buf;
}

void ZVNavProgressView::setTimeToEnd(int seconds) {
    timeToEnd_ = seconds;
    refreshSummary();
}

void ZVNavProgressView::setProgress(float progress) {
    progress_ = std::isfinite(progress) ? std::fmin(1.0f, std::fmax(0.0f, progress)) : 0.0f;
    setNeedsLayout();
}

void ZVNavProgressView::setEnteringRoad(const std::string& road) {
    enteringRoad_ = road;
    road_->setText(road);
}

void ZVNavProgressView::setDistanceToDest(int metres) {
    distanceToDest_ = metres;
    refreshSummary();
}

void ZVNavProgressView::setLeftTurnDistance(int metres) {
    leftTurnDistance_ = metres;
    turnDistance_->setText(turnDistanceText());
}

void ZVNavProgressView::setDriveHintImage(const std::string& name,
                                          std::shared_ptr<gfx::Image> image) {
    hintName_ = name;
    icon_->setImage(std::move(image));
}

void ZVNavProgressView::setTurnIndexNumber(std::optional<std::string> number) {
    turnIndex_ = std::move(number);
    index_->setText(turnIndex_.value_or(""));
}

std::string ZVNavProgressView::roadText() const {
    return road_->text();
}

std::string ZVNavProgressView::turnDistanceText() const {
    return distanceText(leftTurnDistance_);
}

std::string ZVNavProgressView::summaryText() const {
    return summary_->text();
}

void ZVNavProgressView::refreshSummary() {
    const int minutes = (timeToEnd_ + 59) / 60;
    summary_->setText("剩余 " + distanceText(distanceToDest_) + "  约" + std::to_string(minutes) +
                      "分钟");
}

void ZVNavProgressView::layoutSubviews() {
    const ui::Rect b = bounds();
    bar_->setFrame({0, 0, b.width * double(progress_), 3});
    icon_->setFrame({kMargin, 10, kIconSide, kIconSide});
    index_->setFrame({kMargin + kIconSide - 16, 10, 16, 16});
    const double x = kMargin * 2 + kIconSide;
    turnDistance_->setFrame({x, 8, b.width - x - kMargin, 24});
    road_->setFrame({x, 32, b.width - x - kMargin, 20});
    summary_->setFrame({x, 52, b.width - x - kMargin, 16});
}

void ZVNavProgressView::touchesEnded(const ui::Touches& touches) {
    if (touches.empty()) return;
    const ui::Point p = touches.front()->locationIn(this);
    if (p.x < kMargin + kIconSide + kMargin) {
        if (onTapTurn) onTapTurn();
    } else if (p.y > 48) {
        if (onTapTime) onTapTime();
    }
}

ZVNavLoadingBar::ZVNavLoadingBar(const ui::Rect& frame) : ui::View(frame), label_(label(15, true)) {
    setBackgroundColor(gfx::Color::hex(0x4A623B, 0.92));
    label_->setTextAlignment(gfx::TextAlign::kCenter);
    label_->setFrame({0, 0, frame.width, frame.height});
    addSubview(label_);
}

void ZVNavLoadingBar::setMessage(int type, const std::string& message) {
    type_ = type;
    message_ = message;
    label_->setText(message);
}

ZVNavRoadGuideView::ZVNavRoadGuideView(const ui::Rect& frame)
    : ui::View(frame),
      picture_(std::make_shared<ui::ImageView>(ui::Rect{0, 0, frame.width, frame.height - 28})),
      caption_(label(16, true)) {
    setBackgroundColor(kPanelColour);
    caption_->setFrame({kMargin, frame.height - 26, frame.width - 2 * kMargin, 22});
    addSubview(picture_);
    addSubview(caption_);
}

bool ZVNavRoadGuideView::show(const std::string& path, int distance, const std::string& roadName) {
    if (path != path_) {
        auto image = gfx::Image::fromFile(path);
        if (!image) return false;
        picture_->setImage(std::move(image));
        path_ = path;
    }
    caption_->setText(ZVNavProgressView::distanceText(distance) + "  " + roadName);
    return true;
}

void ZVNavRoadGuideView::touchesEnded(const ui::Touches&) {
    if (onTouchEnd) onTouchEnd();
}
