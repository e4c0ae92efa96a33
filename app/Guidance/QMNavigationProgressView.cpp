#include "app/Guidance/QMNavigationProgressView.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>

#include "platform/gfx/Font.h"
#include "platform/gfx/Image.h"
#include "platform/ns/Clock.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Layer.h"
#include "platform/ui/StyledTextLabel.h"
#include "platform/ui/Window.h"

namespace {

const gfx::Color kBlue = gfx::Color::hex(0x00457A);
const gfx::Color kText = gfx::Color::hex(0x363533);

std::string span(int size, const std::string& text) {
    return "<span class=\"textFont" + std::to_string(size) + "\">" + text + "</span>";
}

std::string format(const char* f, double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, f, v);
    return buf;
}

double textWidth(const std::string& text, double size) {
    return gfx::Font::system(size).measure(text).width;
}

// The distance's number and unit.
std::pair<std::string, std::string> distanceParts(int metres) {
    if (metres >= 1000) return {format("%0.1f", metres / 1000.0), "km"};
    return {std::to_string(metres), "m"};
}

// The arrival clock text and its day prefix ("" for none). The prefix counts whole days and
// hours to go with the hour it is now: an arrival under 12 h ahead is named by its clock time
// alone, even past midnight.
std::pair<std::string, std::string> arrival(int seconds, double now) {
    seconds = std::max(0, seconds);
    const time_t t0 = static_cast<time_t>(std::floor(now));
    const time_t t1 = t0 + seconds;
    tm a{}, b{};
    localtime_r(&t0, &a);
    localtime_r(&t1, &b);
    char hm[8];
    std::strftime(hm, sizeof hm, "%H:%M", &b);
    const int d = seconds / 86400, h = seconds % 86400 / 3600, c = a.tm_hour;
    const bool pastMidnight = c + h > 23;
    std::string prefix;
    if (d == 0) {
        if (h >= 12 && pastMidnight) prefix = "明天";
    } else if (d == 1) {
        prefix = pastMidnight ? "后天" : "明天";
    } else if (d == 2) {
        prefix = pastMidnight ? "第4天" : "后天";
    } else {
        prefix = "第" + std::to_string(pastMidnight ? d + 2 : d + 1) + "天";
    }
    return {hm, prefix};
}

std::shared_ptr<ui::StyledTextLabel> styled(const ui::Rect& frame, gfx::TextAlign align,
                                            double size) {
    auto l = std::make_shared<ui::StyledTextLabel>(frame);
    l->setFont(gfx::Font::system(size));
    l->setTextColor(kText);
    l->setTextAlignment(align);
    l->setBackgroundColor(gfx::Color::clear());
    return l;
}

}  // namespace

QMNavigationProgressView::QMNavigationProgressView(const ui::Rect& frame) : ui::View(frame) {
    setBackgroundColor(gfx::Color::clear());
    background_ = std::make_shared<ui::ImageView>(ui::Rect{0, 0, frame.width, frame.height});
    background_->setTag(kBackgroundTag);
    background_->setAutoresizingMask(ui::autoresizing::kFlexibleWidth);
    strip_ = std::make_shared<ui::ImageView>(ui::Rect{0, 0, 0, 50.5});
    strip_->setClipsToBounds(true);
    strip_->setContentMode(ui::ContentMode::kLeft);
    icon_ = std::make_shared<ui::ImageView>(ui::Rect{11, 9, 50, 50});
    iconButton_ = ui::Button::make();
    iconButton_->setFrame({11, 9, 50, 50});
    iconButton_->setBackgroundColor(gfx::Color::clear());
    iconButton_->addTarget(
        ui::control::kTouchUpInside, [this](ui::Control&) { onTapTurn(); }, this);
    index_ = std::make_shared<ui::Label>(ui::Rect{61, 5, 10, 14});
    index_->setFont(gfx::Font::system(14));
    index_->setTextColor(kBlue);
    index_->setBackgroundColor(gfx::Color::clear());
    road_ = std::make_shared<ui::Label>(ui::Rect{70, 9, 250, 30});
    road_->setTextColor(kBlue);
    road_->setBackgroundColor(gfx::Color::clear());
    turnDistance_ = styled({0, 60, 71, 15}, gfx::TextAlign::kCenter, 15);
    bottom_ = std::make_shared<ui::ImageView>(ui::Rect{0, 50.5, 320, 25});
    if (auto image = gfx::Image::named("navheader_bottom.png"))
        bottom_->setImage(image->stretchable(1, 1));
    else
        bottom_->setBackgroundColor(gfx::Color::hex(0xF2F4F0));
    distance_ = styled({}, gfx::TextAlign::kLeft, 15);
    time_ = styled({}, gfx::TextAlign::kRight, 15);
    timeButton_ = ui::Button::make();
    timeButton_->setBackgroundColor(gfx::Color::clear());
    timeButton_->addTarget(
        ui::control::kTouchUpInside, [this](ui::Control&) { onTapTime(); }, this);
    bottom_->setUserInteractionEnabled(true);
    bottom_->addSubview(distance_);
    bottom_->addSubview(time_);
    bottom_->addSubview(timeButton_);
    for (const auto& v : std::initializer_list<std::shared_ptr<ui::View>>{
             background_, strip_, bottom_, icon_, iconButton_, index_, road_, turnDistance_})
        addSubview(v);
    changeToPortrait();
}

std::string QMNavigationProgressView::distanceFromIntValue(int metres, int valueSize) {
    const auto [value, unit] = distanceParts(metres);
    return span(valueSize, value) + unit;
}

std::string QMNavigationProgressView::leftTime(int seconds, int v, int u) {
    if (seconds < 0) seconds = 0;
    int hours = seconds / 3600;
    int minutes = seconds % 3600 / 60;
    const int rest = seconds % 60;
    int m = 0;
    if (hours > 0)
        m = minutes > 0 ? minutes + (rest >= 30 ? 1 : 0) : (rest < 30 ? 0 : 1);
    else
        m = minutes > 0 ? minutes + (rest >= 31 ? 1 : 0) : 1;
    // Rounding up the 59th minute makes a whole hour, never "60 min".
    if (m == 60) {
        ++hours;
        m = 0;
    }
    if (hours == 0) return span(v, std::to_string(m)) + span(u, "min");
    if (m == 0) return span(v, std::to_string(hours)) + span(u, "h");
    return span(v, std::to_string(hours)) + span(u, "h") + span(v, std::to_string(m)) +
           span(u, "min");
}

std::string QMNavigationProgressView::arriveTime(int seconds, int v, int u, double now) {
    const auto [clock, prefix] = arrival(seconds, now);
    return (prefix.empty() ? "" : span(v, prefix)) + span(v, clock) + span(u, "到达");
}

std::string QMNavigationProgressView::arriveTime(int seconds, int v, int u) const {
    return arriveTime(seconds, v, u, ns::Clock::now());
}

double QMNavigationProgressView::distanceToEndLabelSizeWithValue(int metres, int v, int u) {
    const auto [value, unit] = distanceParts(metres);
    return textWidth(value, v) + textWidth(unit, u);
}

double QMNavigationProgressView::arriveTimeLabelSizeWithValue(int seconds, int v, int u,
                                                              double now) {
    const auto [clock, prefix] = arrival(seconds, now);
    return textWidth(clock, v) + textWidth("到达", u) + (prefix.empty() ? 0 : textWidth(prefix, v));
}

void QMNavigationProgressView::setDriveHintImage(std::shared_ptr<gfx::Image> image) {
    hint_ = std::move(image);
    icon_->setImage(hint_);
}

void QMNavigationProgressView::setEnteringRoad(const std::string& road) {
    enteringRoad_ = road;
    if (road_->text() != road) road_->setText(road);
}

const std::string& QMNavigationProgressView::roadText() const {
    return road_->text();
}

void QMNavigationProgressView::setTurnIndexNumber(std::optional<std::string> number) {
    turnIndex_ = std::move(number);
    if (index_->text() != turnIndex_.value_or("")) index_->setText(turnIndex_.value_or(""));
}

void QMNavigationProgressView::setLeftTurnDistance(int metres) {
    if (metres == leftTurnDistance_) return;
    leftTurnDistance_ = metres;
    showTurnDistance();
}

void QMNavigationProgressView::showTurnDistance() {
    if (leftTurnDistance_ < 0) return;
    turnDistanceMarkup_ = distanceFromIntValue(leftTurnDistance_, landscape_ ? 24 : 15);
    turnDistance_->setHTML(turnDistanceMarkup_);
}

void QMNavigationProgressView::setTimeToEnd(int seconds) {
    timeToEnd_ = seconds;
    if (fistArriveTime_)
        fistArriveTime_ = false;
    else
        isArriveTime_ = !isArriveTime_;
    showTime();
}

void QMNavigationProgressView::showTime() {
    const int v = landscape_ ? 18 : 15, u = landscape_ ? 12 : 15;
    if (isArriveTime_) {
        if (landscape_) {
            const ui::Rect f = time_->frame();
            const double w =
                std::trunc(arriveTimeLabelSizeWithValue(timeToEnd_, v, u, ns::Clock::now()));
            time_->setFrame({f.x + f.width - w, f.y, w, f.height});
        }
        timeMarkup_ = arriveTime(timeToEnd_, v, u);
    } else {
        timeMarkup_ = leftTime(timeToEnd_, v, u);
    }
    time_->setHTML(timeMarkup_);
}

void QMNavigationProgressView::setDistanceToDest(int metres) {
    if (metres == distanceToDest_) return;
    distanceToDest_ = metres;
    showDistance();
}

void QMNavigationProgressView::showDistance() {
    if (distanceToDest_ < 0) return;
    if (landscape_) {
        const ui::Rect f = distance_->frame();
        const double w = distanceToEndLabelSizeWithValue(distanceToDest_, 18, 12);
        distance_->setFrame({f.x + f.width - w, f.y, w, f.height});
    }
    distanceMarkup_ = distanceFromIntValue(distanceToDest_, landscape_ ? 18 : 15);
    distance_->setHTML(distanceMarkup_);
}

float QMNavigationProgressView::progress() const {
    const double w = bounds().width;
    return w > 0 ? static_cast<float>(strip_->layer().presentation().bounds.width / w) : 0.0f;
}

void QMNavigationProgressView::setProgress(float progress) {
    progress_ = progress;
    setProgress(progress, true);
}

void QMNavigationProgressView::setProgress(float x, bool) {
    // The engine keeps its share within 0..1; anything else (NaN included) is refused.
    if (!(x >= 0 && x <= 1)) return;
    const double width = double(x) * bounds().width;
    auto strip = strip_;
    const double height = strip_->frame().height;
    ui::View::animate(kProgressSeconds, 0, ui::animation::kBeginFromCurrentState,
                      [strip, width, height] {
                          strip->setFrame({0, 0, width, height});
                      });
}

void QMNavigationProgressView::changeToOrientation(int orientation) {
    if (orientation == 3 || orientation == 4)
        changeToLandscape();
    else
        changeToPortrait();
}

void QMNavigationProgressView::changeToLandscape() {
    landscape_ = true;
    const double L =
        std::max(ui::Screen::main().bounds().width, ui::Screen::main().bounds().height);
    bottom_->setHidden(true);
    const double now = ns::Clock::now();
    const double w = std::trunc(arriveTimeLabelSizeWithValue(timeToEnd_, 18, 12, now));
    const ui::Rect timeFrame{L - 17 - w, 8, w, 18};
    // The time and distance leave the bottom strip for the bar itself.
    for (const auto& v :
         std::initializer_list<std::shared_ptr<ui::View>>{time_, timeButton_, distance_})
        addSubview(v);
    time_->setFrame(timeFrame);
    timeButton_->setFrame(timeFrame);
    if (isArriveTime_ || !timeMarkup_.empty()) showTime();
    const double w3 = distanceToEndLabelSizeWithValue(std::max(0, distanceToDest_), 18, 12);
    distance_->setFrame({timeFrame.x - 13 - w3, 8, w3, 18});
    showDistance();
    road_->setFont(gfx::Font::system(18));
    road_->setFrame({117, 8, distance_->frame().x - 32 - 117, 18});
    road_->setTextAlignment(gfx::TextAlign::kLeft);
    auto stripImage = gfx::Image::named("navigation_progress_horizen.png");
    strip_->setImage(stripImage);
    if (!stripImage) strip_->setBackgroundColor(gfx::Color::hex(0xBFE3A0));
    strip_->setFrame({0, 0, double(progress_) * bounds().width, bounds().height});
    auto bg = gfx::Image::named("navigation_bar_bg_horizen.png");
    background_->setImage(bg);
    if (!bg) background_->setBackgroundColor(gfx::Color::hex(0xFFFFFF, 0.95));
    icon_->setFrame({21, 9, 50, 50});
    iconButton_->setFrame(icon_->frame());
    turnDistance_->setFrame({0, 56, 92, 24});
    showTurnDistance();
}

void QMNavigationProgressView::changeToPortrait() {
    landscape_ = false;
    bottom_->setHidden(false);
    for (const auto& v :
         std::initializer_list<std::shared_ptr<ui::View>>{distance_, time_, timeButton_})
        bottom_->addSubview(v);
    const double w1 = textWidth("4444.4km", 15);
    const double w2 = std::trunc(textWidth("第3天12:12到达", 15));
    time_->setFrame({284 - w2, 3, w2, 16});
    timeButton_->setFrame({284 - w2, 6, w2, 16});
    if (!timeMarkup_.empty()) showTime();
    distance_->setFrame({94, 3, w1, 16});
    showDistance();
    road_->setFont(gfx::Font::system(30));
    road_->setFrame({70, 9, 250, 30});
    road_->setTextAlignment(gfx::TextAlign::kCenter);
    auto stripImage = gfx::Image::named("navigation_progress.png");
    strip_->setImage(stripImage);
    if (!stripImage) strip_->setBackgroundColor(gfx::Color::hex(0xBFE3A0));
    strip_->setFrame({0, 0, double(progress_) * bounds().width, 50.5});
    auto bg = gfx::Image::named("navigation_bar_bg.png");
    background_->setImage(bg);
    if (!bg) background_->setBackgroundColor(gfx::Color::hex(0xFFFFFF, 0.95));
    icon_->setFrame({11, 9, 50, 50});
    iconButton_->setFrame(icon_->frame());
    turnDistance_->setFrame({0, 60, 71, 24});
    showTurnDistance();
}

void QMNavigationProgressView::onTapTurn() {
    if (auto d = delegate_.lock()) d->tapTurnType();
}

void QMNavigationProgressView::onTapTime() {
    if (auto d = delegate_.lock()) d->changeArriveState(isArriveTime_);
}
