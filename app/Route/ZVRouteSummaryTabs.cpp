#include "app/Route/ZVRouteSummaryTabs.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>

#include "Common/UI/UIKitExtensions.h"
#include "app/Kit/ZVToastView.h"
#include "app/Kit/ZVUsageLog.h"
#include "platform/gfx/Font.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Layer.h"

namespace {

using UIColorExtenstion::colorWithHexValue;
using UIImageCommonExtension::imageWithName;

constexpr uint32_t kSeparatorGrey = 0xe0e0e0;  // 224/255 on every channel
constexpr double kTabHeight = 103;
constexpr double kStartHeight = 34;

struct Split {
    long long days = 0, hours = 0, minutes = 0, seconds = 0;
};

// A duration never runs backwards on screen: what is below zero shows as nothing.
Split split(long long s) {
    s = std::max(0LL, s);
    return {s / 86400, s / 3600 % 24, s / 60 % 60, s % 60};
}

std::string onePart(int v, long long value, const char* unit) {
    return "<span class=\"textFont" + std::to_string(v) + "\">" + std::to_string(value) +
           "</span>" + unit;
}

std::string twoPart(int v, long long h, long long m) {
    return onePart(v, h, "h") + onePart(v, m, "min");
}

// Hours and minutes, the minutes already rounded: a rounding that reaches the full hour
// carries into the hours instead of showing 60 minutes.
std::string hoursAndMinutes(int v, long long h, long long m) {
    if (m >= 60) {
        h += m / 60;
        m %= 60;
    }
    return m == 0 ? onePart(v, h, "h") : twoPart(v, h, m);
}

std::shared_ptr<ui::StyledTextLabel> styledLabel(const std::string& markup, int unitSize) {
    auto label = std::make_shared<ui::StyledTextLabel>();
    label->setFont(gfx::Font::system(unitSize));
    label->setTextColor(colorWithHexValue(ZVRouteSummaryTabs::kTextColor, 1));
    label->setBackgroundColor(ui::Color::clear());
    label->setTextAlignment(gfx::TextAlign::kLeft);
    label->setHTML(markup);
    return label;
}

std::shared_ptr<ui::View> separator(double y) {
    auto line = std::make_shared<ui::View>(ui::Rect{0, y, 320, 1});
    line->setBackgroundColor(colorWithHexValue(kSeparatorGrey, 1));
    return line;
}

long long secondsOf(const ZVRouteSummaryInfo& r) {
    return static_cast<long long>(std::min<unsigned long>(r.time / 1000, INT_MAX));
}

long long metresOf(const ZVRouteSummaryInfo& r) {
    return static_cast<long long>(std::min<unsigned long>(r.distance, INT_MAX));
}

}  // namespace

ZVRouteSummaryTabs::TabMetrics ZVRouteSummaryTabs::metricsForCount(size_t n) {
    if (n == 2) return {21, 131, 17, 44};
    if (n == 3) return {5, 100, 6, 30};
    return {};
}

std::string ZVRouteSummaryTabs::timeFromIntValue(long long s, int v) {
    const Split p = split(s);
    if (p.days > 0 || p.hours > 0) {
        const long long h = p.days * 24 + p.hours;
        return hoursAndMinutes(v, h, p.minutes + (p.seconds >= 30 ? 1 : 0));
    }
    if (p.minutes == 0) return onePart(v, 1, "min");
    const long long m = p.minutes + (p.seconds > 30 ? 1 : 0);
    return m >= 60 ? onePart(v, m / 60, "h") : onePart(v, m, "min");
}

std::string ZVRouteSummaryTabs::distanceFromIntValue(long long d, int v) {
    d = std::max(0LL, d);
    if (d < 1000) return onePart(v, d, "m");
    // Rounded once, to the nearest 100 m.
    const long long tenths = (d + 50) / 100;
    return "<span class=\"textFont" + std::to_string(v) + "\">" + std::to_string(tenths / 10) +
           "." + std::to_string(tenths % 10) + "</span>km";
}

std::shared_ptr<ui::StyledTextLabel> ZVRouteSummaryTabs::timeLabel(long long seconds, int valueSize,
                                                                   int unitSize) {
    return styledLabel(timeFromIntValue(seconds, valueSize), unitSize);
}

std::shared_ptr<ui::StyledTextLabel> ZVRouteSummaryTabs::distanceLabel(long long metres,
                                                                       int valueSize,
                                                                       int unitSize) {
    return styledLabel(distanceFromIntValue(metres, valueSize), unitSize);
}

int ZVRouteSummaryTabs::timeLabelSizeTime(long long seconds, double a, double b) {
    const Split p = split(seconds);
    const gfx::Font value = gfx::Font::system(a), unit = gfx::Font::system(b);
    double w = 0;
    auto add = [&](long long n, const char* u) {
        w += value.measure(std::to_string(n)).width + unit.measure(u).width;
    };
    const long long h = p.days * 24 + p.hours;
    if (h == 0) {
        add(p.minutes == 0 ? 1 : p.minutes, "min");
    } else {
        add(h, "h");
        if (p.minutes > 0) add(p.minutes, "min");
    }
    return static_cast<int>(w);
}

bool ZVRouteSummaryTabs::isTimeLabelCenter(long long seconds) {
    const Split p = split(seconds);
    return p.days > 0 || (p.hours > 0 && p.minutes > 0);
}

bool ZVRouteSummaryTabs::isDistanceLabelCenter(long long metres) {
    return metres > 100000;
}

bool ZVRouteSummaryTabs::showsCharge(int charge) {
    return static_cast<long long>(charge + 0.000005) != 0;
}

std::shared_ptr<ui::View> ZVRouteSummaryTabs::headerViewForInfoTable() {
    auto header = routeSummaryArray_.size() == 1 && routeSummaryArray_[0]
                      ? headerViewWithOneRoute(*routeSummaryArray_[0])
                      : headerViewWithRoutes(routeSummaryArray_);
    header->setUserInteractionEnabled(true);
    for (unsigned dir : {ui::SwipeGestureRecognizer::kUp, ui::SwipeGestureRecognizer::kDown}) {
        auto swipe = std::make_shared<ui::SwipeGestureRecognizer>([this, dir](auto& g) {
            if (g.state() != ui::GestureState::kEnded || !delegate_) return;
            if (dir == ui::SwipeGestureRecognizer::kUp)
                delegate_->swipUp();
            else
                delegate_->swipDown();
        });
        swipe->direction = dir;
        header->addGestureRecognizer(swipe);
    }
    return header;
}

std::shared_ptr<ui::Button> ZVRouteSummaryTabs::chargeView(int charge, int fontSize) {
    auto view = ui::Button::make();
    view->setBackgroundColor(ui::Color::clear());
    auto clicked = [this](ui::Control&) {
        if (delegate_) delegate_->chargeInfoButtonClicked();
    };
    view->addTarget(ui::control::kTouchUpInside, clicked);
    auto label = std::make_shared<ui::Label>(ui::Rect{16, 0, 60, 12});
    label->setText(std::to_string(charge) + "元");
    label->setTextAlignment(gfx::TextAlign::kLeft);
    label->setTextColor(colorWithHexValue(kTextColor, 1));
    label->setFont(gfx::Font::system(fontSize));
    label->setBackgroundColor(ui::Color::clear());
    label->sizeToFit();
    view->addSubview(label);
    auto icon = std::make_shared<ui::Button>(ui::Rect{0, 0, 11, 14});
    icon->setImage(imageWithName("money_icon.png"), ui::control::kNormal);
    icon->setImage(imageWithName("money_icon_highlight.png"), ui::control::kHighlighted);
    icon->addTarget(ui::control::kTouchUpInside, clicked);
    view->addSubview(icon);
    return view;
}

std::shared_ptr<ui::Button> ZVRouteSummaryTabs::naviButton() {
    auto button = ui::Button::make();
    button->setTitle("开始导航", ui::control::kNormal);
    button->setTitleColor(ui::Color::white(1), ui::control::kNormal);
    button->setBackgroundImage(imageWithName("startnav.png"), ui::control::kNormal);
    button->setBackgroundImage(imageWithName("startnav_hightlight.png"), ui::control::kHighlighted);
    button->addTarget(ui::control::kTouchUpInside, [this](ui::Control&) {
        if (delegate_) delegate_->startNav();
    });
    button->setFrame({201, 75 - 24 - 35, 93, 35});
    return button;
}

void ZVRouteSummaryTabs::changeStartNavTextColor(ui::Button& button) {
    if (auto* label = dynamic_cast<ui::Label*>(button.viewWithTag(kStartLabelTag)))
        label->setTextColor(button.isHighlighted() ? colorWithHexValue(0x363533, 1)
                                                   : ui::Color::white(1));
}

std::shared_ptr<ui::View> ZVRouteSummaryTabs::headerViewWithOneRoute(const ZVRouteSummaryInfo& r) {
    auto header = std::make_shared<ui::View>(ui::Rect{0, 0, 320, 75});
    header->setBackgroundColor(ui::Color::white(1));
    auto time = timeLabel(secondsOf(r), 20, 15);
    time->setFrame({51, 4, 100, 20});
    time->setUserInteractionEnabled(true);
    header->addSubview(time);
    auto distance = distanceLabel(metresOf(r), 15, 15);
    distance->setFrame({51, 31, 150, 20});
    distance->setUserInteractionEnabled(true);
    header->addSubview(distance);
    auto overview = std::make_shared<ui::Button>(ui::Rect{0, 4, 199, 51});
    overview->setBackgroundColor(ui::Color::clear());
    overview->addTarget(ui::control::kTouchUpInside, [this](ui::Control&) {
        if (delegate_) delegate_->overViewButtonClicked();
    });
    header->addSubview(overview);
    if (showsCharge(r.charge)) {
        auto charge = chargeView(r.charge, 12);
        charge->setFrame({51, 50, 100, 12});
        header->addSubview(charge);
    }
    header->addSubview(naviButton());
    header->addSubview(separator(73));
    return header;
}

std::shared_ptr<ui::View> ZVRouteSummaryTabs::headerViewWithRoutes(const ZVRouteSummaries& routes) {
    auto header = std::make_shared<ui::View>(ui::Rect{0, 0, 320, 115});
    header->setBackgroundColor(ui::Color::white(1));
    tapButtonArray_.clear();
    const size_t n = routes.size();
    const TabMetrics m = metricsForCount(n);
    for (size_t i = 0; i < n; ++i) {
        if (!routes[i]) continue;
        const ZVRouteSummaryInfo& r = *routes[i];
        const bool selected = static_cast<int>(i) == clickRouteIndex_;
        const double W = m.width, I = m.inset;
        auto tab = std::make_shared<ui::View>(
            ui::Rect{m.firstX + static_cast<double>(i) * (W + m.gap), 4, W, kTabHeight});
        tab->setBackgroundColor(ui::Color::clear());
        tab->setUserInteractionEnabled(true);
        auto back = std::make_shared<ui::ImageView>(ui::Rect{0, 0, W, kTabHeight});
        std::string picture;
        if (selected)
            picture =
                n == 2 ? "routeSummary_highlight_two.png" : "routeSummary_highlight_three.png";
        else if (n == 2)
            picture = "routeSummary_normal_two.png";
        else if (n == 3)
            picture = "routeSummary_normal_three.png";
        if (!picture.empty()) back->setImage(imageWithName(picture));
        tab->addSubview(back);

        const long long t = secondsOf(r);
        auto time = timeLabel(t, 24, 12);
        auto distance = distanceLabel(metresOf(r), 15, 12);
        time->setUserInteractionEnabled(true);
        distance->setUserInteractionEnabled(true);
        const int tw = timeLabelSizeTime(t, 24, 12);
        if (isTimeLabelCenter(t)) {
            time->setFrame({0, 2, W, 24});
            time->setTextAlignment(gfx::TextAlign::kCenter);
            if (isDistanceLabelCenter(metresOf(r))) {
                distance->setFrame({0, 30, W, 15});
                distance->setTextAlignment(gfx::TextAlign::kCenter);
            } else {
                const int w = static_cast<int>(W);
                distance->setFrame(
                    {static_cast<double>((w - tw) / 2), 30, static_cast<double>((w + tw) / 2), 15});
            }
        } else {
            time->setFrame({I, 2, W - I, 24});
            distance->setFrame({I, 30, W - I, 15});
        }
        tab->addSubview(time);
        tab->addSubview(distance);

        auto button = std::make_shared<ui::Button>(ui::Rect{0, 0, W, kTabHeight});
        button->setBackgroundColor(ui::Color::clear());
        button->setTag(kTabButtonTag + static_cast<int>(i));
        button->addTarget(ui::control::kTouchUpInside,
                          [this](ui::Control& c) { switchRoute(static_cast<ui::Button&>(c)); });
        tapButtonArray_[r.routeId] = button;

        auto addCharge = [&] {
            if (!showsCharge(r.charge)) return;
            auto charge = chargeView(r.charge, 10);
            charge->setFrame({I, 52, 80, 14});
            tab->addSubview(charge);
        };
        if (selected) {
            tab->addSubview(button);
            addCharge();
            auto start = std::make_shared<ui::Button>(
                ui::Rect{0, kTabHeight - kStartHeight, W, kStartHeight});
            start->setBackgroundColor(ui::Color::clear());
            start->addTarget(ui::control::kTouchUpInside, [this](ui::Control&) {
                if (delegate_) delegate_->startNav();
            });
            start->addTarget(
                ui::control::kTouchDown | ui::control::kTouchDragExit,
                [](ui::Control& c) { changeStartNavTextColor(static_cast<ui::Button&>(c)); });
            auto label = std::make_shared<ui::Label>(n == 2 ? ui::Rect{36, 10, 85, 15}
                                                            : ui::Rect{20, 9, 85, 15});
            label->setTag(kStartLabelTag);
            label->setText("开始导航");
            label->setFont(gfx::Font::system(15));
            label->setTextColor(ui::Color::white(1));
            label->setBackgroundColor(ui::Color::clear());
            label->setTextAlignment(gfx::TextAlign::kLeft);
            label->setUserInteractionEnabled(false);
            start->addSubview(label);
            tab->addSubview(start);
        } else {
            addCharge();
            tab->addSubview(button);
        }
        if (!routeLoadingView_.empty()) {
            auto found = routeLoadingView_.find(r.routeId);
            if (found != routeLoadingView_.end()) {
                found->second->setFrame({0, kTabHeight - kStartHeight, W, kStartHeight});
                found->second->startAnimating();
                found->second->setUserInteractionEnabled(true);
                button->addSubview(found->second);
            }
        }
        if (i == 0) {
            auto flag = std::make_shared<ui::ImageView>(n == 2 ? ui::Rect{19, -13, 25, 21}
                                                               : ui::Rect{7, -13, 25, 21});
            flag->setImage(imageWithName("firstroute_flag.png"));
            flag->setBackgroundColor(ui::Color::clear());
            flag->setUserInteractionEnabled(true);
            tab->addSubview(flag);
        }
        header->addSubview(tab);
    }
    auto line = separator(111);
    line->setUserInteractionEnabled(true);
    header->addSubview(line);
    return header;
}

void ZVRouteSummaryTabs::selectRoute(int index) {
    const auto& r = routeSummaryArray_[static_cast<size_t>(index)];
    if (r && routeLoadingView_.count(r->routeId)) {
        ZVToastView::showToast("正在拼命算路ing...", 3, ui::Point{0, 0});
        return;
    }
    clickRouteIndex_ = index;
    if (delegate_) delegate_->routeClickedWithIndex(index);
}

void ZVRouteSummaryTabs::switchRoute(const ui::Button& sender) {
    const int i = sender.tag() - kTabButtonTag;
    if (i < 0 || static_cast<size_t>(i) >= routeSummaryArray_.size()) return;
    if (i != clickRouteIndex_ && i <= 2) ZVUsageLog::sendEvenLogWithParam(1219 + i);
    selectRoute(i);
}

void ZVRouteSummaryTabs::switchToRoute(const std::string* routeId) {
    if (!routeId) return;
    int i = -1;
    for (size_t k = 0; k < routeSummaryArray_.size(); ++k)
        if (routeSummaryArray_[k] && routeSummaryArray_[k]->routeId == *routeId) {
            i = static_cast<int>(k);
            break;
        }
    // Only the screen's own routes come here; an unknown id selects nothing.
    if (i < 0) return;
    if (i != clickRouteIndex_) ZVUsageLog::sendEvenLogWithParam(1219 + i);
    selectRoute(i);
}

void ZVRouteSummaryTabs::initLoadingViewWithRoutesSummary(const ZVRouteSummaries& summaries) {
    if (summaries.size() < 2) return;
    routeLoadingView_.clear();
    for (size_t i = 1; i < summaries.size(); ++i)
        if (summaries[i])
            routeLoadingView_[summaries[i]->routeId] = std::make_shared<ui::ActivityIndicatorView>(
                ui::ActivityIndicatorView::Style::kGray);
}

void ZVRouteSummaryTabs::gotOneOptionRoute(const std::string& routeId) {
    removeLoadingForRoute(routeId);
}

void ZVRouteSummaryTabs::removeLoadingForRoute(const std::string& routeId) {
    auto found = routeLoadingView_.find(routeId);
    if (found == routeLoadingView_.end()) return;
    found->second->removeFromSuperview();
    routeLoadingView_.erase(found);
}

void ZVRouteSummaryTabs::showLoadingViewForRoute(const std::string& routeId) {
    auto indicator =
        std::make_shared<ui::ActivityIndicatorView>(ui::ActivityIndicatorView::Style::kGray);
    auto button = tapButtonArray_.find(routeId);
    const double w = button != tapButtonArray_.end() ? button->second->frame().width : 0;
    indicator->setFrame({0, kTabHeight - kStartHeight, w, kStartHeight});
    indicator->startAnimating();
    if (auto old = routeLoadingView_.find(routeId); old != routeLoadingView_.end())
        old->second->removeFromSuperview();
    routeLoadingView_[routeId] = indicator;
    if (button != tapButtonArray_.end()) button->second->addSubview(indicator);
}
