// The route screen's destination input: the candidate words under the title, the spoken
// destination, typing through the search input screen, the candidate list and its numbered pins.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "Common/Log/WebLogger.h"
#include "Common/UI/UIKitExtensions.h"
#include "app/Kit/ZVActivityLoadingView.h"
#include "app/Kit/ZVStyleSheet.h"
#include "app/Kit/ZVToastView.h"
#include "app/Route/ZVLineLabel.h"
#include "app/Route/ZVPoiCustomCell.h"
#include "app/Route/ZVRouteViewController.h"
#include "app/Search/ZVPoi.h"
#include "app/Shell/ZuvoAnnotationStyles.h"
#include "app/Shell/ZuvoPreference.h"
#include "mapsdk/NVMMapViewInternal.h"
#include "platform/gfx/Image.h"
#include "platform/ns/Timer.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"

namespace {

constexpr double kInputZoomSeconds = 0.25;

ui::View* navigationView(ui::ViewController& vc) {
    if (auto* nav = vc.navigationController()) return nav->view().get();
    return vc.view().get();
}

}  // namespace

// ---- candidate words ----

void ZVRouteViewController::didEndLabelTouched(ZVNavTitleView& title, ZVLineLabel& label) {
    restartTimers();
    if (endFuzzyWords_.empty()) return;
    if (mapNavType_ == kModeChoosing) WebLogger::ZuvoLogger().sendLogWithEvent(1003);
    if (mapNavType_ == kModeRoutes) sendEventLog(1203);
    ui::View* host = navigationView(*this);
    label.setTextColor(gfx::Color::hex(0xFCBF79));
    label.setTag(kTouchedLabelTag);
    const double height = ui::Screen::main().bounds().height;
    auto dimming = std::make_shared<ui::Button>(ui::Rect{0, 0, 320, height});
    dimming->setTag(kDimmingTag);
    dimming->setBackgroundColor(gfx::Color::hex(0x000000, 0.3));
    std::weak_ptr<ZVRouteViewController> weak = self();
    dimming->addTarget(ui::control::kTouchUpInside, [weak](ui::Control&) {
        if (auto s = weak.lock()) s->OnBackViewButtonTouched();
    });
    host->addSubview(dimming);
    fuzzyPopView_ = ZVFuzzyWordsPopView::initWithkeyWords(endFuzzyWords_, this);
    fuzzyPopView_->setTag(kPopViewTag);
    const ui::Size size = ZVFuzzyWordsPopView::sizeForWords(endFuzzyWords_);
    const ui::Point centre = label.convertPointTo(label.bounds().center(), host);
    fuzzyPopView_->popedUpInView(*host, {centre.x - size.width / 2, 66, size.width, size.height},
                                 {});
    // The touched word stays bright above the dimming, where the bar shows it; touching it
    // closes the words like the dimming does.
    auto copy = std::make_shared<ZVLineLabel>();
    copy->setText(label.text());
    copy->setFont(label.font());
    copy->setTag(kLabelCopyTag);
    copy->setDelegate(this);
    copy->setTextColor(gfx::Color::hex(0xFCBF79));
    copy->setBackgroundColor(ui::Color::clear());
    const ui::Rect t = title.frame(), l = label.frame();
    copy->setFrame({t.x + l.x, t.y + l.y + 20, l.width, l.height});
    host->addSubview(copy);
}

void ZVRouteViewController::ZVLineLabelTouched(ZVLineLabel&) {
    restartTimers();
    OnBackViewButtonTouched();
}

void ZVRouteViewController::OnBackViewButtonTouched() {
    ui::View* host = navigationView(*this);
    if (fuzzyPopView_) fuzzyPopView_->popedDownInView(host, {});
    fuzzyPopView_.reset();
    if (auto copy = host->viewWithTag(kLabelCopyTag)) copy->removeFromSuperview();
    unmarkTouchedTitleLabels();
    if (auto dimming = host->viewWithTag(kDimmingTag)) dimming->removeFromSuperview();
}

void ZVRouteViewController::unmarkTouchedTitleLabels() {
    if (!titleView_) return;
    for (ZVLineLabel* l : {&titleView_->startLabel(), &titleView_->endLabel()}) {
        if (l->tag() != kTouchedLabelTag) continue;
        l->setTextColor(ZVStyleSheet::globalSheet()->blackTextColor());
        l->setTag(0);
    }
}

void ZVRouteViewController::cellSelected(ZVFuzzyWordsPopView&, const std::string& word) {
    ui::View* host = navigationView(*this);
    if (auto copy = host->viewWithTag(kLabelCopyTag)) copy->removeFromSuperview();
    if (mapNavType_ <= kModeRoutes) {
        selectFuzzyWord_ = true;
        // The touched title label stays marked: the intent's answer names the place there.
        if (fuzzyPopView_) fuzzyPopView_->popedDownInView(host, {});
        fuzzyPopView_.reset();
        if (auto dimming = host->viewWithTag(kDimmingTag)) dimming->removeFromSuperview();
        driveQueryWithKeyword(word);
        return;
    }
    if (titleView_) {
        if (titleView_->startLabel().tag() == kTouchedLabelTag) titleView_->setStartText(&word);
        if (titleView_->endLabel().tag() == kTouchedLabelTag) titleView_->setEndText(&word);
    }
    OnBackViewButtonTouched();
    poiSearchWithKeyword(word);
}

void ZVRouteViewController::micButtonTouched(ZVFuzzyWordsPopView&, ui::Button&) {
    restartTimers();
    if (mapNavType_ == kModeChoosing) {
        WebLogger::ZuvoLogger().sendLogWithEvent(1004);
        ZuvoPreference::sharedInstance().setPreferTypeInput(false);
    } else if (mapNavType_ == kModeRoutes) {
        WebLogger::ZuvoLogger().sendLogWithEvent(1204);
    }
    OnBackViewButtonTouched();
    if (!voiceRecognizer_) {
        voiceRecognizer_ = std::make_shared<ZVVoiceRecognizer>();
        voiceRecognizer_->setDelegate(
            std::dynamic_pointer_cast<ZVVoiceRecognizerDelegate>(shared_from_this()));
    }
    voiceRecognizer_->setMoblog(true);
    voiceRecognizer_->presentOnView(*navigationView(*this));
}

// ---- the intent query of a chosen word ----

void ZVRouteViewController::driveQueryWithKeyword(const std::string& keyword) {
    showLoadingView(kKeywordQueryingText);
    if (driveIntentQuery_) driveIntentQuery_->cancel();
    driveIntentQuery_ = std::make_shared<QMDriveIntentQuery>();
    driveIntentQuery_->delegate =
        std::dynamic_pointer_cast<QMDriveIntentQueryDelegate>(shared_from_this());
    driveIntentQuery_->text = keyword;
    if (mapView_) driveIntentQuery_->bound = std::make_shared<Bound>(mapView_->visiableMapRect());
    driveIntentQuery_->executeAsynchronous();
}

void ZVRouteViewController::intentQueryDidFinishWithRecommendations(
    QMDriveIntentQuery& query, const std::optional<std::vector<QueryRecommendDetailPtr>>& places) {
    const std::string target = query.navPos();
    if (titleView_) {
        if (titleView_->startLabel().tag() == kTouchedLabelTag) titleView_->setStartText(&target);
        if (titleView_->endLabel().tag() == kTouchedLabelTag) titleView_->setEndText(&target);
        unmarkTouchedTitleLabels();
        titleView_->endLabel().setTextColor(ZVStyleSheet::globalSheet()->blackTextColor());
    }
    if (places && !places->empty()) {
        std::vector<std::shared_ptr<Poi>> list(places->begin(), places->end());
        ShowRouteFromCurrentPostoDest(list, target, endFuzzyWords_);
        return;
    }
    hideLoadingView();
    selectFuzzyWord_ = false;
    toast("sorry，没有找到你想要的目的地，请尝试更换查询词。", 1.0);
}

void ZVRouteViewController::intentQueryDidFinishWithError(QMDriveIntentQuery&,
                                                          const std::optional<ns::Error>& error) {
    selectFuzzyWord_ = false;
    hideLoadingView();
    if (error) ZVToastView::makeZuvoToast(*error);
    unmarkTouchedTitleLabels();
    if (titleView_)
        titleView_->endLabel().setTextColor(ZVStyleSheet::globalSheet()->blackTextColor());
}

// ---- voice ----

void ZVRouteViewController::voiceRecognizer(
    ZVVoiceRecognizer& recognizer, const std::string& intentText,
    const std::vector<std::string>& fuzzyTexts,
    const std::vector<std::shared_ptr<QueryRecommendDetail>>& details) {
    recognizer.dismissWithAnimation(true, {});
    if (mapNavType_ <= kModeRoutes) {
        selectFuzzyWord_ = false;
        std::vector<std::shared_ptr<Poi>> places(details.begin(), details.end());
        ShowRouteFromCurrentPostoDest(places, intentText, fuzzyTexts);
        return;
    }
    endFuzzyWords_ = fuzzyTexts;
    std::vector<Place> places;
    for (const auto& d : details) places.push_back(d);
    if (mapNavType_ != kModePickFavourite && places.size() > 1) places.resize(1);
    if (!places.empty()) addFavorite(places);
}

void ZVRouteViewController::voiceRecognizerDidCancel(ZVVoiceRecognizer& recognizer) {
    restartTimers();
    recognizer.dismissWithAnimation(true, {});
}

void ZVRouteViewController::voiceRecognizerDidTapOnTypeButton(ZVVoiceRecognizer& recognizer) {
    restartTimers();
    std::weak_ptr<ZVRouteViewController> weak = self();
    recognizer.dismissWithAnimation(true, [weak] {
        auto s = weak.lock();
        if (!s) return;
        s->reloadInputViewUIs();
        auto panel = s->inputView_;
        panel->setTransform(ui::AffineTransform::scale(0.5, 0.5));
        navigationView(*s)->addSubview(panel);
        ui::View::animate(
            kInputZoomSeconds, [panel] { panel->setTransform(ui::AffineTransform::identity()); },
            [weak](bool) {
                auto s = weak.lock();
                if (!s) return;
                s->removeInputViewUIs();
                ui::URLAction action;
                action.path = "Zuvo://searchInput/0/0/0";
                auto input = std::dynamic_pointer_cast<ZVSearchInputViewController>(
                    ui::Navigator::shared().open(action));
                if (input) input->setDelegate(s);
                if (s->mapNavType_ == kModeChoosing) {
                    ZuvoPreference::sharedInstance().setPreferTypeInput(true);
                    if (input) input->setNeedUpdateInputPreference(true);
                }
            });
    });
}

void ZVRouteViewController::reloadInputViewUIs() {
    removeInputViewUIs();
    const double height = ui::Screen::main().bounds().height;
    inputView_ = std::make_shared<ui::View>(ui::Rect{0, 20, 320, height - 20});
    inputView_->setBackgroundColor(gfx::Color::hex(0xF7F2E5));
    inputViewController_ = std::make_shared<ZVSearchInputViewController>(0, false, true);
    inputViewController_->view()->setFrame({0, 44, 320, height - 64});
    inputView_->addSubview(inputViewController_->view());
    inputView_->addSubview(
        std::make_shared<ui::ImageView>(UIImageCommonExtension::imageWithName("navibar_green")));
    auto back = std::make_shared<ui::Button>(ui::Rect{5, 7, 50, 29});
    back->setImage(UIImageCommonExtension::imageWithName("navi_back"), ui::control::kNormal);
    inputView_->addSubview(back);
    auto title = std::make_shared<ui::Label>();
    title->setFont(gfx::Font::boldSystem(18));
    title->setTextColor(gfx::Color::hex(0x363533));
    title->setBackgroundColor(ui::Color::clear());
    title->setText("你要去什么地方？");
    title->sizeToFit();
    const ui::Size size = title->frame().size();
    title->setFrame({std::round((320 - size.width) / 2 - 1), std::round((44 - size.height) / 2),
                     size.width, size.height});
    inputView_->addSubview(title);
}

void ZVRouteViewController::removeInputViewUIs() {
    if (inputView_) inputView_->removeFromSuperview();
    inputView_.reset();
    inputViewController_.reset();
}

// ---- the candidate list ----

void ZVRouteViewController::moveToCell(ZVMoveView& list, ZVPoiCustomCell& cell) {
    CellTouched(list, cell);
    cell.setCellSelected(true);
}

void ZVRouteViewController::CellTouched(ZVMoveView& list, ZVPoiCustomCell& cell) {
    const auto& place = cell.poi();
    if (!place || !place->coord) return;
    showSelectedMiddlePoi(place);
    setVisibleCenter(place->coord->mapPoint(), {0, 0, view()->bounds().height - list.frame().y, 0});
}

void ZVRouteViewController::CellNavButtonTouched(ZVMoveView&, ZVPoiCustomCell& cell) {
    restartTimers();
    if (mapNavType_ == kModeChoosing) logWithPage("6", {{"action", "19"}, {"by", "1"}}, 301);
    const auto& place = cell.poi();
    if (!place) return;
    if (!fixForRouting()) return;
    destName_ = place->name;
    destPoi_ = place;
    ZuvoPreference::sharedInstance().addKeywordToHistory(ZVPoi::initWithPoi(*place, 2));
    planTo(place, place->coord, 3, true);
}

void ZVRouteViewController::ZVMoveViewDidChangeFrame(const ui::Rect& frame, NVMMapPoint p) {
    if (!mapView_) return;
    keepZoomColumnClear();
    mapView_->setCenterCoordinateLevel(p, mapView_->level(), {0, 0, frame.height, 0}, 0.5);
}

// ---- numbered candidate pins ----

std::string ZVRouteViewController::numberedPin(int n) {
    char name[32];
    std::snprintf(name, sizeof name, "poimark%d", n);
    return name;
}

void ZVRouteViewController::drawMiddleResult(const std::vector<QueryRecommendDetailPtr>& places) {
    if (places.empty()) return;
    removeMiddleResult();
    double minX = std::numeric_limits<double>::max(), minY = minX;
    double maxX = std::numeric_limits<double>::lowest(), maxY = maxX;
    for (size_t k = places.size(); k-- > 0;) {
        const auto& place = places[k];
        if (!place || !place->coord) continue;
        const NVMMapPoint p = place->coord->mapPoint();
        minX = std::min(minX, p.x), maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y), maxY = std::max(maxY, p.y);
        auto pin = std::make_shared<QMAnnotationView>(NQEMapPoint{p.x, p.y}, "middlePoi");
        pin->tag = kMiddlePoiTag;
        ZuvoNormalStyleForData(*pin, ZVPoi::initWithPoi(*place, 2));
        pin->data = std::static_pointer_cast<ns::Archivable>(place);
        pin->setDelegate(this);
        pin->setCenterOffset(kMiddlePoiCenterOffset);
        auto image = gfx::Image::named(numberedPin(int(k) + 1));
        pin->setImage(image);
        // The size a chosen pin grows from and goes back to, whatever its picture's.
        pin->setSize(kMiddlePoiSize);
        pin->setMergedCalloutLeftAccessoryView(std::make_shared<ui::ImageView>(image));
        if (mapView_) mapView_->addAnnotationView(pin);
        drawnMiddlePois_.push_back(pin);
    }
    if (!mapView_ || minX > maxX) return;
    const double bottom = poiMoveView_ ? poiMoveView_->defaultOriginY() : 0;
    const NVMMapRect rect{{minX, minY}, {maxX - minX, maxY - minY}};
    const int16_t level = mapView_->levelForMapSize(rect.size, {0, 0, bottom, 0});
    if (level >= 16) {
        mapView_->setCenterCoordinate({minX + rect.size.width / 2, minY + rect.size.height / 2},
                                      true);
        mapView_->setLevel(15, true);
    } else {
        mapView_->setVisibleMapRect(rect, {0, 0, view()->bounds().height - bottom, 0}, 0.5);
    }
}

void ZVRouteViewController::removeMiddleResult() {
    for (const auto& pin : drawnMiddlePois_) {
        pin->setDelegate(nullptr);
        if (mapView_) mapView_->removeAnnotationView(pin);
    }
    drawnMiddlePois_.clear();
    for (auto& [pin, animation] : candidatePinAnimations_) animation.timer->invalidate();
    candidatePinAnimations_.clear();
}
