#include "app/Home/ZVNewHomePageViewController.h"

#include <cmath>

#include "Common/Log/WebLogger.h"
#include "app/Home/ZVHomePageEvents.h"
#include "app/Home/ZVNewHomePageInternal.h"
#include "app/Route/ZVRouteViewController.h"
#include "app/Shell/ZuvoAppDelegate.h"
#include "app/Shell/ZuvoPreference.h"
#include "platform/gfx/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Navigator.h"
#include "platform/ui/Window.h"

// The search entry: the go-to button, the typed input's zoom and the voice search.

using namespace zv_home;

void ZVNewHomePageViewController::onGotoClicked() {
    logEvent(home_event::kGotoTapped);
    if (ZuvoPreference::sharedInstance().preferTypeInput()) {
        hideTrafficViewAnimated(false);
        return openTypedSearchInput(true);
    }
    if (!voiceRecognizer_) {
        voiceRecognizer_ = std::make_shared<ZVVoiceRecognizer>();
        voiceRecognizer_->setDelegate(
            std::dynamic_pointer_cast<ZVVoiceRecognizerDelegate>(shared_from_this()));
        voiceRecognizer_->setMoblog(true);
        if (auto app = ZuvoAppDelegate::shared()) voiceRecognizer_->setMapView(app->mapView());
    }
    auto recognizer = voiceRecognizer_;
    if (auto* window = view()->window()) recognizer->presentOnView(*window);
    hideTrafficViewAnimated(true);
}

// The input screen grows out of the page as a copy of it, then the real one takes its place.
void ZVNewHomePageViewController::openTypedSearchInput(bool log) {
    const double height = pageHeight();
    auto copy = std::make_shared<ui::View>(ui::Rect{0, 0, 320, height});
    copy->setTag(kZoomCopyTag);
    copy->setBackgroundColor(ui::Color::hex(0xF7F2E5));
    auto bar = std::make_shared<ui::ImageView>(gfx::Image::named("navibar_green"));
    if (bar->image())
        bar->setFrame({0, 0, bar->image()->size().width, bar->image()->size().height});
    copy->addSubview(bar);
    auto title = std::make_shared<ui::Label>();
    title->setText("你要去什么地方？");
    title->setFont(gfx::Font::boldSystem(18));
    title->setTextColor(ui::Color::hex(0x363533));
    title->setBackgroundColor(ui::Color::clear());
    const ns::Size fit = gfx::Font::boldSystem(18).measure("你要去什么地方？");
    title->setFrame({std::round((320 - fit.width) * 0.5 - 1), std::round((44 - fit.height) * 0.5),
                     fit.width, fit.height});
    copy->addSubview(title);
    copy->setTransform(ui::AffineTransform::scale(0.5, 0.5));
    view()->addSubview(copy);
    std::weak_ptr<ui::ViewController> weak = shared_from_this();
    // The growing copy takes the touches it covers: a second tap of a double tap lands on it,
    // not again on the go-to button, which would open a second input screen.
    ui::View::animate(
        kZoomSeconds, 0, ui::animation::kAllowUserInteraction,
        [copy] { copy->setTransform(ui::AffineTransform::identity()); },
        [this, weak, copy, log](bool) {
            if (!weak.lock()) return;
            ui::URLAction action;
            action.path = "Zuvo://searchInput/0/0/0";
            action.animated = false;
            auto input = std::dynamic_pointer_cast<ZVSearchInputViewController>(
                ui::Navigator::shared().open(action));
            if (input) {
                input->setNeedUpdateInputPreference(true);
                input->setFromMainPage(true);
                // The input shrinks back to a picture of this page: its go-to button first
                // follows the input choice made meanwhile.
                input->setRootWillShow([this, weak] {
                    if (weak.lock()) refreshGotoBtnImage();
                });
            }
            copy->removeFromSuperview();
            if (log) WebLogger::ZuvoLogger().sendSearchLogWithEvent(home_event::kSearchEntry, 0, 4);
        });
}

void ZVNewHomePageViewController::voiceRecognizer(
    ZVVoiceRecognizer& recognizer, const std::string& intentText,
    const std::vector<std::string>& fuzzyTexts,
    const std::vector<std::shared_ptr<QueryRecommendDetail>>& details) {
    auto shared = voiceRecognizer_;
    recognizer.dismissWithAnimation(true, [shared] {
        if (shared) shared->setState(0);
    });
    if (details.size() == 1 && details[0]) {
        CoordPtr origin = hasRecentUserPosition() ? currentCoordinate() : nullptr;
        if (!origin) {
            toast("无法定位你的当前位置，请稍后重试");
            return;
        }
        showActivityLoading();
        voiceDestName_ = intentText;
        removeSearcher();
        searcher_ = std::make_shared<ZVHomePageRouteSearcher>();
        searcher_->setDelegate(
            std::dynamic_pointer_cast<ZVRouteSearcherDelegate>(shared_from_this()));
        auto destination = ZVPoi::initWithPoi(*details[0], 2);
        ZuvoPreference::sharedInstance().addKeywordToHistory(destination);
        poi_ = destination;
        setState(ZVHomePageState::kLoadingVoiceRoute);
        searcher_->setSearchType(2);
        if (destination->coordinate())
            searcher_->searchRouteFromOrigin(*origin, *destination->coordinate(), 4,
                                             locationAccuracy());
        WebLogger::ZuvoLogger().sendSearchLogWithEvent(home_event::kSearchEntry, 2, 4, 3);
    } else {
        endFuzzyWords_ = fuzzyTexts;
        ui::URLAction action;
        action.path = "Zuvo://NavMap";
        action.query["keywords"] = fuzzyTexts;
        action.animated = true;
        action.transition = ui::animation::kTransitionCurlUp;
        auto route =
            std::dynamic_pointer_cast<ZVRouteViewController>(ui::Navigator::shared().open(action));
        if (route) {
            route->setSelectFuzzyWord(false);
            std::vector<std::shared_ptr<Poi>> places(details.begin(), details.end());
            route->ShowRouteFromCurrentPostoDest(places, intentText, fuzzyTexts);
        }
    }
    // The card goes in but keeps the searcher just made.
    const bool loading = isLoading();
    auto keep = poi_;
    hideCard(true, true, {});
    if (loading) poi_ = keep;
}

void ZVNewHomePageViewController::voiceRecognizerDidCancel(ZVVoiceRecognizer& recognizer) {
    auto shared = voiceRecognizer_;
    recognizer.dismissWithAnimation(true, [shared] {
        if (shared) shared->setState(0);
    });
}

void ZVNewHomePageViewController::voiceRecognizerDidTapOnTypeButton(ZVVoiceRecognizer& recognizer) {
    ZuvoPreference::sharedInstance().setPreferTypeInput(true);
    std::weak_ptr<ui::ViewController> weak = shared_from_this();
    recognizer.dismissWithAnimation(true, [this, weak] {
        if (weak.lock()) openTypedSearchInput(false);
    });
}
