// The route details panel's step table: its rows, cells and step texts, and what a tap or a
// scroll that comes to rest on a row tells the route screen.
#include <cmath>
#include <cstdio>
#include <set>

#include "Common/UI/UIKitExtensions.h"
#include "app/Favourites/ZVCollectView.h"
#include "app/Favourites/ZVFavouritesManager.h"
#include "app/Kit/ZVUsageLog.h"
#include "app/Route/ZVColorfulLabel.h"
#include "app/Route/ZVDriveInfoViewController.h"
#include "app/Route/ZVParseDriveInfo.h"
#include "platform/gfx/Font.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Layer.h"

namespace {

using UIImageCommonExtension::imageWithName;

constexpr double kStepTextX = 37, kStepTextY = 14, kStepTextWidth = 246;
constexpr double kStepTextLowY = 23, kStepTextLineHeight = 17;
constexpr double kStepPadding = 28;
constexpr double kRaisedRow = 64;
constexpr double kHeaderHeight = 0;  // the table shows no section header
constexpr uint32_t kSeparatorGrey = 0xe0e0e0;
constexpr double kOffsetSlack = 30, kOffsetBottomSlack = 17;

gfx::Font stepFont() {
    return gfx::Font::system(14);
}

std::shared_ptr<ui::View> separator(double rowHeight) {
    auto line = std::make_shared<ui::View>(ui::Rect{0, rowHeight - 1, 320, 1});
    line->setBackgroundColor(ui::Color::hex(kSeparatorGrey, 1));
    return line;
}

std::string replaceAll(std::string s, char from, const std::string& to) {
    std::string out;
    for (char c : s) {
        if (c == from)
            out += to;
        else
            out += c;
    }
    return out;
}

void placeStepLabel(ZVColorfulLabel& label) {
    label.sizeToFitText();
    ui::Rect f = label.frame();
    f.x = kStepTextX;
    f.y = f.height < 20 ? kStepTextLowY : kStepTextY;
    label.setFrame(f);
}

}  // namespace

bool ZVDriveInfoViewController::isEmptyStep(const std::string* text) {
    return !text || ZVParseDriveInfo::isEmptyStep(*text);
}

bool ZVDriveInfoViewController::hasWayPointsOrDragPoints(const DriveNavigationInfo* route) {
    if (!route) return false;
    if (route->waypoints.size() > 2) return true;
    std::set<int32_t> seen;
    for (const auto& step : route->steps) {
        if (!step) continue;
        if (!seen.insert(step->index).second) return true;
    }
    return false;
}

void ZVDriveInfoViewController::setRouteInfo(const DriveNavigationInfoPtr& route) {
    if (route == routeInfo_) return;
    routeInfo_ = route;
    setSegmentTextsFromRouteInfo(route.get());
}

void ZVDriveInfoViewController::reportEmptyStep(const char* where) const {
    const std::string logID = ZVRouteLogSink::currentRouteLogID();
    const std::string routeID = routeInfo_ ? routeInfo_->routeId : "";
    const std::string text =
        std::string("Exception!! Empty step found in [ZVDriveInfoViewController ") + where +
        "], logID " + logID + ", routeID " + routeID + "\n";
    ZVRouteLogSink::uploadLog(text, logID, routeID);
}

void ZVDriveInfoViewController::setSegmentTextsFromRouteInfo(const DriveNavigationInfo* route) {
    rawSegmentTexts_.clear();
    stepIndexPaths_.clear();
    segmentTexts_.clear();
    if (!route) return;
    int k = 1;
    auto add = [&](int number, const std::string& desc, ZVStepIndexPath at) {
        if (isEmptyStep(&desc)) reportEmptyStep("setSegmentTextsFromRouteInfo:");
        rawSegmentTexts_.push_back(std::to_string(number) + "." + desc);
        stepIndexPaths_.push_back(at);
    };
    for (const auto& step : route->steps) {
        if (!step) continue;
        if (step->steps.empty()) {
            add(k, step->desc, {step->index - 1, -1});
            ++k;
            continue;
        }
        int j = 0;
        for (const auto& sub : step->steps) {
            if (sub) add(k + j, sub->desc, {step->index - 1, sub->index - 1});
            ++j;
        }
        k += j;
    }
    for (const std::string& raw : rawSegmentTexts_)
        segmentTexts_.push_back(
            replaceAll(replaceAll(raw, '[', "<span class=\"routeKeywordsText\">"), ']', "</span>"));
}

// Rows and cells.

bool ZVDriveInfoViewController::isStepRow(int row) const {
    return row >= 1 && row <= static_cast<int>(segmentTexts_.size());
}

bool ZVDriveInfoViewController::isReportedRow(int row) const {
    return row == 0 || row == endRowIndex() || isStepRow(row);
}

std::optional<double> ZVDriveInfoViewController::heightForRow(ui::TableView&,
                                                              const ui::IndexPath& p) {
    const int row = p.row;
    if (row == schemeButtonsRowIndex()) return hasWayPointsOrDragPoints(routeInfo_.get()) ? 55 : 60;
    const bool filler = row == dummyRowIndex();
    double h = filler ? 0 : 44;
    if (isStepRow(row))
        h = ZVColorfulLabel::heightOfText(rawSegmentTexts_[static_cast<size_t>(row - 1)],
                                          stepFont(), kStepTextWidth) +
            kStepPadding;
    // Every row but the filler is at least as high as the start and end rows, so that a
    // taller text never gets a lower row than a shorter one.
    if (!filler && h < kRaisedRow) h = kRaisedRow;
    return h;
}

std::shared_ptr<ui::TableViewCell> ZVDriveInfoViewController::stepCell(ui::TableView& table,
                                                                       int row) {
    const std::string& text = rawSegmentTexts_[static_cast<size_t>(row - 1)];
    if (isEmptyStep(&text)) reportEmptyStep("tableView: cellForRowAtIndexPath:");
    const double rowHeight = heightForRow(table, {0, row}).value_or(kRaisedRow);
    if (auto reused = table.dequeueReusableCell(kStepCellIdentifier)) {
        reused->setBackgroundView(nullptr);
        for (const auto& sub : reused->contentView().subviews()) {
            if (auto* label = dynamic_cast<ZVColorfulLabel*>(sub.get())) {
                label->setText(text);
                label->setFont(stepFont());
                placeStepLabel(*label);
            } else {
                ui::Rect f = sub->frame();
                f.y = rowHeight - 1;
                sub->setFrame(f);
            }
        }
        return reused;
    }
    auto cell = std::make_shared<ZVDriveInfoTableViewCell>(ui::TableViewCell::Style::kDefault,
                                                           kStepCellIdentifier);
    cell->setSelectionStyle(ui::TableViewCell::SelectionStyle::kNone);
    auto label = ZVColorfulLabel::initWithFrame(
        {kStepTextX, kStepTextY, kStepTextWidth, kStepTextLineHeight}, text);
    label->setBackgroundColor(ui::Color::clear());
    label->setFont(stepFont());
    placeStepLabel(*label);
    cell->contentView().addSubview(label);
    cell->contentView().addSubview(separator(rowHeight));
    return cell;
}

void ZVDriveInfoViewController::buildTacticButtons() {
    struct Tactic {
        std::shared_ptr<ui::Button>* button;
        const char* title;
    };
    const Tactic tactics[] = {{&timeShortButton_, "时间短"},
                              {&distanceShortButton_, "距离短"},
                              {&avoidHighWayButton_, "不走高速"}};
    for (const Tactic& t : tactics) {
        if (*t.button) continue;
        auto button = ui::Button::make();
        button->titleLabel().setFont(gfx::Font::system(14));
        button->titleLabel().setTextAlignment(gfx::TextAlign::kCenter);
        button->layer().setBorderWidth(1);
        button->layer().setBorderColor(ui::Color::hex(0xDDDAD4, 1));
        button->layer().setCornerRadius(4);
        button->setTitle(t.title, ui::control::kNormal);
        button->setTitleColor(ui::Color::hex(ZVRouteSummaryTabs::kTextColor, 1),
                              ui::control::kNormal);
        button->setTitleColor(ui::Color::hex(0xff9000, 1), ui::control::kDisabled);
        ZVDriveInfoViewController* me = this;
        button->addTarget(ui::control::kTouchUpInside, [me](ui::Control& c) {
            me->changeSchemeButtonClicked(static_cast<ui::Button&>(c));
        });
        *t.button = button;
    }
}

std::shared_ptr<ui::TableViewCell> ZVDriveInfoViewController::buttonsCell() {
    auto cell = std::make_shared<ZVDriveInfoTableViewCell>();
    cell->setSelectionStyle(ui::TableViewCell::SelectionStyle::kNone);
    cell->highlightedColor = ui::Color::white(1);
    if (!favoriteButton_) {
        favoriteButton_ = std::make_shared<ZVCollectView>(ui::Rect{221, 4, 48, 48});
        ZVDriveInfoViewController* me = this;
        favoriteButton_->addTarget(ui::control::kTouchUpInside,
                                   [me](ui::Control&) { me->favoriteClicked(); });
        favoriteButton_->changeToWhiteAnimate(false, {});
    }
    cell->contentView().addSubview(favoriteButton_);
    selectFavoriteBtn(routeInfo_ && ZVFavouritesManager::sharedInstance().isFavouriteWithDataId(
                                        routeInfo_->routeId),
                      false);
    auto share = std::make_shared<ui::Button>(ui::Rect{269, 4, 48, 48});
    share->setImage(imageWithName("route_share"), ui::control::kNormal);
    share->setImage(imageWithName("route_share_h"), ui::control::kHighlighted);
    share->imageEdgeInsets = {10, 10, 10, 10};
    ZVDriveInfoViewController* me = this;
    share->addTarget(ui::control::kTouchUpInside, [me](ui::Control&) { me->shareButtonClicked(); });
    cell->contentView().addSubview(share);
    shareButton_ = share;
    // The tactic buttons share the row with the star and the share button, left of them.
    buildTacticButtons();
    const double rowHeight = hasWayPointsOrDragPoints(routeInfo_.get()) ? 55 : 60;
    const double buttonHeight = 32, gap = 4, left = 8, width = (221 - left - 3 * gap) / 3;
    int i = 0;
    for (auto* b : {&timeShortButton_, &distanceShortButton_, &avoidHighWayButton_}) {
        (*b)->setFrame(
            {left + i * (width + gap), (rowHeight - buttonHeight) / 2, width, buttonHeight});
        cell->contentView().addSubview(*b);
        ++i;
    }
    if (routeInfo_) changeSchemeToNavType(routeInfo_->tactic);
    return cell;
}

std::shared_ptr<ui::TableViewCell> ZVDriveInfoViewController::cellForRow(ui::TableView& table,
                                                                         const ui::IndexPath& p) {
    const int row = p.row;
    if (isStepRow(row)) return stepCell(table, row);
    if (row == schemeButtonsRowIndex()) return buttonsCell();
    auto cell = std::make_shared<ZVDriveInfoTableViewCell>();
    cell->setSelectionStyle(ui::TableViewCell::SelectionStyle::kNone);
    if (row == dummyRowIndex()) return cell;
    const double rowHeight = heightForRow(table, p).value_or(kRaisedRow);
    auto icon = std::make_shared<ui::ImageView>(ui::Rect{29, 20, 25, 25});
    icon->setImage(imageWithName(row == 0 ? "start_point.png" : "end_point.png"));
    auto label = std::make_shared<ui::Label>(ui::Rect{60, 25, 260, 14});
    label->setFont(stepFont());
    label->setBackgroundColor(ui::Color::clear());
    label->setText(row == 0 ? originName() : destName());
    cell->contentView().addSubview(icon);
    cell->contentView().addSubview(label);
    cell->contentView().addSubview(separator(rowHeight));
    return cell;
}

// Selection.

void ZVDriveInfoViewController::cancelSelection() {
    ui::TableView* table =
        infoTableViewController_ ? infoTableViewController_->tableView() : nullptr;
    if (!table) return;
    if (auto selected = table->indexPathForSelectedRow()) {
        table->deselectRow(*selected, false);
        selectedRow_ = -1;
    }
}

void ZVDriveInfoViewController::selectCellAtRow(int row) {
    if (static_cast<unsigned>(row) > static_cast<unsigned>(endRowIndex())) {
        cancelSelection();
        return;
    }
    ui::TableView* table =
        infoTableViewController_ ? infoTableViewController_->tableView() : nullptr;
    if (!table) return;
    if (selectedRow_ >= 0) {
        table->deselectRow({0, selectedRow_}, false);
        selectedRow_ = -1;
    }
    table->selectRow({0, row}, false, ui::ScrollPosition::kNone);
    selectedRow_ = row;
}

std::optional<int> ZVDriveInfoViewController::rowAtOffset(double o) const {
    ui::TableView* table =
        infoTableViewController_ ? infoTableViewController_->tableView() : nullptr;
    if (!table) return std::nullopt;
    for (const ui::IndexPath& p : table->indexPathsForVisibleRows()) {
        ui::Rect f;
        if (ui::TableViewCell* cell = table->cellForRow(p)) f = cell->frame();
        if (o > f.y - kOffsetSlack && o <= f.y + f.height - kOffsetBottomSlack) return p.row;
    }
    return std::nullopt;
}

bool ZVDriveInfoViewController::selectCellAtOffset(double o) {
    if (!infoTableViewController_) return false;
    infoTableViewController_->refreshShader();
    const std::optional<int> row = rowAtOffset(o);
    if (!row || *row == -1) return false;
    scrollSelectedRow_ = *row;
    if (*row == dummyRowIndex() || !isReportedRow(*row)) return false;
    selectCellAtRow(*row);
    return true;
}

void ZVDriveInfoViewController::didStopScrollWithOffset(double o, bool isScrollStop) {
    if (!infoTableViewController_) return;
    infoTableViewController_->refreshShader();
    // A fully open panel covers the map: it does not drive it.
    if (infoTableViewController_->expandableView()->isMaximum()) return;
    const std::optional<int> row = rowAtOffset(o);
    if (!row || *row == -1) return;
    scrollSelectedRow_ = *row;
    if (*row != dummyRowIndex() && isReportedRow(*row)) {
        isOverviewing_ = false;
        if (isStepRow(*row) && isScrollStop) sendEventLog(1208);
    }
    fireCallback();
}

void ZVDriveInfoViewController::fireCallback() {
    const int row = selectedRow_;
    if (row == dummyRowIndex() || !delegate_) return;
    if (row == endRowIndex()) {
        delegate_->endPointClicked();
    } else if (row == 0) {
        delegate_->startPointClicked();
    } else if (isStepRow(row)) {
        const std::vector<ZVStepIndexPath> paths =
            indexPathsForStepIndex(row - 1, routeInfo_.get());
        if (!delegate_->segmentsOfIndexPathsDidSelected(paths) && !paths.empty())
            delegate_->segmentClickedWithIndex(paths.front().row);
    }
}

std::vector<ZVStepIndexPath> ZVDriveInfoViewController::indexPathsForStepIndex(
    int i, const DriveNavigationInfo* route) const {
    std::vector<ZVStepIndexPath> out;
    if (!route || !route->route || i < 0 || static_cast<size_t>(i) >= stepIndexPaths_.size())
        return out;
    out.reserve(50);
    const ZVStepIndexPath p = stepIndexPaths_[static_cast<size_t>(i)];
    const int k = p.row + 1;
    const auto& segments = route->route->segments;
    for (size_t s = 0; s < segments.size(); ++s) {
        if (!segments[s]) continue;
        const int index = segments[s]->index;
        if (index > k) break;  // segments come in index order
        if (index != k) continue;
        if (p.section == -1) {
            out.push_back({static_cast<int>(s), -1});
            continue;
        }
        const auto& subs = segments[s]->segments;
        for (size_t t = 0; t < subs.size(); ++t) {
            if (!subs[t]) continue;
            if (subs[t]->index == p.section + 1)
                out.push_back({static_cast<int>(s), static_cast<int>(t)});
            else if (subs[t]->index > p.section + 1)
                break;
        }
    }
    return out;
}

double ZVDriveInfoViewController::rowTop(int row) {
    ui::TableView* table = infoTableViewController_->tableView();
    if (ui::TableViewCell* cell = table->cellForRow({0, row}))
        return cell->frame().y - kHeaderHeight;
    double y = 0;
    for (int r = 0; r < row; ++r) y += heightForRow(*table, {0, r}).value_or(0);
    return y;
}

void ZVDriveInfoViewController::didSelectRow(ui::TableView&, const ui::IndexPath& p) {
    const int row = p.row;
    if (!isReportedRow(row)) {
        selectCellAtRow(row);
        notifyOperation();
        return;
    }
    if (isStepRow(row)) sendEventLog(1209);
    const double o = rowTop(row);
    selectCellAtRow(row);
    didStopScrollWithOffset(o, false);
    notifyOperation();
}

// Scrolling.

void ZVDriveInfoViewController::scrollViewDidScroll(ui::ScrollView&) {
    if (infoTableViewController_) infoTableViewController_->refreshShader();
}

void ZVDriveInfoViewController::scrollViewWillBeginDragging(ui::ScrollView& scroll) {
    cancelSelection();
    repairScrollContentSize();
    contentOffsetY_ = 10000;
    ui::TableView* table =
        infoTableViewController_ ? infoTableViewController_->tableView() : nullptr;
    if (!table) return;
    const auto visible = table->indexPathsForVisibleRows();
    if (!visible.empty() && visible.front().row == 0) contentOffsetY_ = scroll.contentOffset().y;
}

void ZVDriveInfoViewController::scrollViewDidEndDragging(ui::ScrollView& scroll, bool decelerate) {
    if (!decelerate) scrollViewDidEndDecelerating(scroll);
    ui::TableView* table =
        infoTableViewController_ ? infoTableViewController_->tableView() : nullptr;
    if (!table) return;
    const auto visible = table->indexPathsForVisibleRows();
    // A pull down that began at the top of the list lowers the panel.
    if (!visible.empty() && visible.front().row == 0 &&
        scroll.contentOffset().y < contentOffsetY_ &&
        static_cast<long long>(contentOffsetY_) != 10000)
        swipDown();
}

void ZVDriveInfoViewController::scrollViewDidEndDecelerating(ui::ScrollView& scroll) {
    const double o = scroll.contentOffset().y;
    selectCellAtOffset(o);
    didStopScrollWithOffset(o, true);
    notifyOperation();
}

void ZVDriveInfoViewController::scrollViewDidEndScrollingAnimation(ui::ScrollView& scroll) {
    const double o = scroll.contentOffset().y;
    selectCellAtOffset(o);
    didStopScrollWithOffset(o);
}

void ZVDriveInfoViewController::repairScrollContentSize() {
    if (!infoTableViewController_) return;
    ui::TableView* table = infoTableViewController_->tableView();
    ZVExpandableView* panel = infoTableViewController_->expandableView();
    const double M = panel->maxHeight(), m = panel->minHeight(), H = panel->height();
    const double C = table->contentSize().height, o = table->contentOffset().y;
    if (tableContentRawHeight_ < 0.000001) tableContentRawHeight_ = C;
    const double R = tableContentRawHeight_;
    double target = (M - H) + R;
    const ui::TableViewCell* buttons = table->cellForRow({0, schemeButtonsRowIndex()});
    double b = 0, K = 0;
    if (buttons) {
        b = buttons->frame().y + buttons->frame().height;
        K = (H - m) + o + kHeaderHeight;
    }
    const double width = table->contentSize().width;
    if (C > M + R + 10 - 0.00001) {
        if (buttons && K > b) target += K - b;
        table->setContentSize({width, target});
    } else if (!(buttons && K > b)) {
        table->setContentSize({width, target});
    }
}

void ZVDriveInfoViewController::scrollToCellIndex(int row, bool heightAnimate,
                                                  bool scrollAnimated) {
    if (!infoTableViewController_) return;
    ui::TableView* table = infoTableViewController_->tableView();
    double c, d;
    if (ui::TableViewCell* cell = table->cellForRow({0, row})) {
        c = cell->frame().y - kHeaderHeight;
        d = cell->frame().height;
    } else {
        c = rowTop(row);
        d = heightForRow(*table, {0, row}).value_or(0);
    }
    ZVExpandableView& panel = *infoTableViewController_->expandableView();
    const double m = panel.minHeight();
    if (row == schemeButtonsRowIndex()) {
        // After a re-planned route only the buttons row shows, whole, at the top of the list:
        // the panel takes the height that holds it, from wherever it was. (A fixed least height
        // plus 50 with the list scrolled 42 further showed a blank band under a cut row.) A
        // programmatic change is no drag: it never slides the bar away.
        dragStartHeight_ = 0;
        infoTableViewController_->changeToHeight(table->frame().y + d, heightAnimate);
    } else {
        infoTableViewController_->changeToHeight(std::min(m + d, m + 64), heightAnimate);
    }
    if (std::fabs(c - table->contentOffset().y) < 0.000001) didStopScrollWithOffset(c);
    table->setContentOffset({0, c}, scrollAnimated);
}
