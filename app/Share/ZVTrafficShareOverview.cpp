#include "app/Share/ZVTrafficShareOverview.h"

#include <algorithm>
#include <cmath>

#include "Common/UI/UIKitExtensions.h"
#include "app/Home/ZVHomeTrafficBar.h"
#include "app/Home/ZVVariableTextLabel.h"
#include "app/Kit/ZVStyleSheet.h"
#include "app/Route/ZVDriveNavigationInfoTool.h"
#include "app/Share/ZVShareCenter.h"
#include "platform/gfx/Image.h"
#include "platform/ns/Log.h"

namespace {

constexpr int kHeavy = 3;
constexpr int kSlow = 2;
constexpr double kMaxLabelHeight = 30;

const ZVTrafficShareOverview::Look kLooks[5] = {
    {"畅通无阻！", 5, "traffic_jam_well.png"},  {"路况较好！", 4, "traffic_jam_good.png"},
    {"轻微拥堵！", 3, "traffic_jam_less.png"},  {"比较拥堵！", 2, "traffic_jam_more.png"},
    {"寸步难行！", 1, "traffic_jam_heavy.png"},
};

double bottom(const ui::View& v) {
    return v.frame().y + v.frame().height;
}

ui::Size fit(const ui::View& v, ui::Size bound) {
    ui::Size s = v.sizeThatFits(bound);
    return {std::min(s.width, bound.width), std::min(s.height, bound.height)};
}

}  // namespace

namespace ZVTrafficJam {

float ratio(const ZVTrafficSpans& spans, double slowShare) {
    float heavy = 0, slow = 0, total = 0;
    for (const auto& s : spans) {
        if (!s) continue;
        if (s->jamLevel == kHeavy) heavy = float(double(heavy) + s->length);
        if (s->jamLevel == kSlow) slow = float(double(slow) + s->length * slowShare);
        total = float(double(total) + s->length);
    }
    if (!(total > 0)) return 0;
    const float r = (heavy + slow) / total;
    if (!(r >= 0 && r <= 1)) {
        ns::Log::error("caculate traffic jam percent error.");
        return std::isnan(r) ? 0.0f : std::clamp(r, 0.0f, 1.0f);
    }
    return r;
}

int levelOfRatio(float r) {
    // The bounds belong to the lower level; 0.25 is compared in single precision, the others
    // in double, so 5 % and 15 % (just above in single precision) count as the higher level.
    if (double(r) <= 0.05) return 1;
    if (double(r) <= 0.15) return 2;
    if (r <= 0.25f) return 3;
    if (double(r) <= 0.35) return 4;
    return 5;
}

int level(const ZVTrafficSpans& spans) {
    if (spans.empty()) return 1;
    return levelOfRatio(ratio(spans, 1.0 / 3.0));
}

}  // namespace ZVTrafficJam

const ZVTrafficShareOverview::Look& ZVTrafficShareOverview::lookOfLevel(int level) {
    return kLooks[std::clamp(level, 1, 5) - 1];
}

std::string ZVTrafficShareOverview::verdictMarkup(int level) {
    const Look& look = lookOfLevel(level);
    std::string stars;
    for (int i = 0; i < 5; ++i)
        stars += std::string("<img vertical-align=\"middle\" src=\"bundle://") +
                 (i < look.litStars ? "star_traffic_light.png" : "star_traffic.png") + "\"/>";
    return std::string("<span class=\"boldMiddleText\">") + look.verdict + "</span>" + stars;
}

ZVTrafficShareOverview::ZVTrafficShareOverview(const ui::Rect& frame) : ui::View(frame) {
    const auto sheet = ZVStyleSheet::globalSheet();
    setBackgroundColor(sheet->whiteColor());
    background_ = std::make_shared<ui::ImageView>();
    background_->setBackgroundColor(ui::Color::clear());
    background_->setUserInteractionEnabled(true);
    addSubview(background_);

    destinationLabel_ = std::make_shared<ui::Label>();
    destinationLabel_->setFont(sheet->smallTextFont());
    destinationLabel_->setTextColor(sheet->whiteColor());
    destinationLabel_->setBackgroundColor(ui::Color::clear());
    destinationLabel_->setLineBreakMode(gfx::LineBreak::kTail);
    background_->addSubview(destinationLabel_);

    verdict_ = std::make_shared<ui::StyledTextLabel>(ui::Rect{});
    verdict_->setFont(gfx::Font::boldSystem(18));
    verdict_->setBackgroundColor(ui::Color::clear());
    background_->addSubview(verdict_);

    note_ = std::make_shared<ZVVariableTextLabel>();
    note_->setFont(sheet->smallTextFont());
    note_->setSmallFont(sheet->smallsmallFont());
    note_->setTextColor(sheet->brownTextColor());
    note_->setBackgroundColor(ui::Color::clear());
    background_->addSubview(note_);

    bar_ = std::make_shared<ZVHomeTrafficBar>(ui::Rect{});
    background_->addSubview(bar_);

    distance_ = std::make_shared<ui::Label>();
    distance_->setFont(sheet->smallsmallFont());
    distance_->setTextColor(sheet->whiteColor());
    distance_->setBackgroundColor(ui::Color::clear());
    background_->addSubview(distance_);

    tip_ = std::make_shared<ui::Label>();
    tip_->setFont(sheet->smallsmallFont());
    tip_->setTextColor(sheet->whiteColor());
    tip_->setNumberOfLines(0);
    tip_->setLineBreakMode(gfx::LineBreak::kWordWrap);
    tip_->setBackgroundColor(ui::Color::clear());
    background_->addSubview(tip_);

    icon_ =
        std::make_shared<ui::ImageView>(UIImageCommonExtension::imageWithName("icon_share.png"));
    icon_->setBackgroundColor(ui::Color::clear());
    icon_->setUserInteractionEnabled(true);
    icon_->sizeToFit();
    background_->addSubview(icon_);
}

void ZVTrafficShareOverview::setTrafficInfo(const ZVTrafficSpans& spans) {
    if (spans == trafficInfo_ && !spans.empty()) return;
    trafficInfo_ = spans;
    const int level = trafficJamLevel();
    background_->setImage(UIImageCommonExtension::imageWithName(lookOfLevel(level).picture));
    verdict_->setHTML(verdictMarkup(level));
    drawTrafficBar();
    tip_->setText(std::string("小贴士：") +
                  ZVShareCenter::sharedInstance().randomTrafficShareTip(level));
    setNeedsLayout();
}

void ZVTrafficShareOverview::drawTrafficBar() {
    if (trafficInfo_.empty()) ns::Log::warning("No traffic information available.");
    std::vector<int> statuses;
    std::vector<float> values;
    for (const auto& s : trafficInfo_) {
        if (!s) continue;
        statuses.push_back(s->jamLevel >= 0 && s->jamLevel <= 2 ? s->jamLevel : 3);
        values.push_back(float(s->length));
    }
    // A bar whose spans add up to nothing is drawn empty, as the bar does for unknown traffic.
    bar_->applyStatuses(std::move(statuses), std::move(values));
}

void ZVTrafficShareOverview::setRouteInfo(const DriveNavigationInfoPtr& route) {
    if (route == routeInfo_) return;
    routeInfo_ = route;
    if (route) {
        note_->setText(ZVDriveNavigationInfoTool::costTimeWithStyleFromDriveNavigationInfo(*route) +
                       "[ ][|][ ]" +
                       ZVDriveNavigationInfoTool::arrivalTimeFromDriveNavigationInfo(*route) +
                       "[到达]");
        distance_->setText(ZVDriveNavigationInfoTool::distanceFromDriveNavigationInfo(*route));
    } else {
        note_->setText("");
        distance_->setText("");
    }
    setNeedsLayout();
}

void ZVTrafficShareOverview::setDestination(const std::string& destination) {
    if (destination == destination_ && !destinationLabel_->text().empty()) return;
    destination_ = destination;
    destinationLabel_->setText("现在" + destination);
    setNeedsLayout();
}

void ZVTrafficShareOverview::layoutSubviews() {
    const ui::Rect b = bounds();
    const double W = b.width, H = b.height;
    background_->setFrame({10, 10, W - 22, H - 20});
    const auto picture = background_->image();
    const double IW = picture ? picture->size().width : W - 22;
    const double IH = picture ? picture->size().height : H - 20;
    ui::Size s = fit(*destinationLabel_, {IW - 72, kMaxLabelHeight});
    destinationLabel_->setFrame({36, 25, s.width, s.height});
    s = verdict_->sizeThatFits({IW - 82, H});
    verdict_->setFrame({82, bottom(*destinationLabel_), IW - 82, s.height});
    s = fit(*note_, {W, H});
    note_->setFrame({49, bottom(*verdict_), s.width, s.height});
    bar_->setFrame({38, bottom(*note_), 128, 15});
    s = fit(*distance_, {W, H});
    distance_->setFrame({bar_->frame().x + 128 + 9, bar_->frame().y, s.width, s.height});
    s = fit(*tip_, {W - 140, H});
    tip_->setFrame({81, bottom(*bar_) + 7, s.width, s.height});
    icon_->setFrame({26, IH - 82, 21, 22});
}
