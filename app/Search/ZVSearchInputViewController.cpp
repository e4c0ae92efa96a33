#include "app/Search/ZVSearchInputViewController.h"

#include <algorithm>

#include "Common/Log/WebLogger.h"
#include "Common/Model/ZVHistoryPlace.h"
#include "app/Kit/ZVActivityLoadingView.h"
#include "app/Kit/ZVAlertView.h"
#include "app/Kit/ZVToastView.h"
#include "app/Route/ZVRouteViewControllerHandOver.h"
#include "app/Search/ZVPoi.h"
#include "app/Search/ZVSearchInputEnvironment.h"
#include "app/Search/ZVSearchScreens.h"
#include "app/Search/ZVVoiceRecognizer.h"
#include "platform/gfx/Image.h"
#include "platform/ns/Device.h"
#include "platform/ns/Notification.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"

namespace {

constexpr const char* kLocationCell = "locationCellIdentifier";
constexpr const char* kHistoryCell = "Cell";
constexpr const char* kCurrentLocationName = "当前位置";
constexpr double kRowHeight = 59;
constexpr double kNavigationBarHeight = 44;
constexpr double kStatusBarHeight = 20;

struct TypeTexts {
    const char* caption;
    const char* placeholder;
    int from;
};
// By search type: destination, home, company, favourite.
constexpr TypeTexts kTypeTexts[] = {
    {"你要去什么地方？", "输入目的地", 4},
    {"你的家在哪里？", "输入家的位置", 1},
    {"你的公司在哪里？", "输入公司的位置", 2},
    {"你要收藏什么地方？", "添加收藏的地点", 3},
};

const TypeTexts& textsOf(int type) {
    return kTypeTexts[type >= 0 && type <= 3 ? type : 0];
}

// Log actions of the search input event.
enum LogAction : int { kLogBack = 1, kLogPick = 2, kLogClear = 3, kLogVoice = 4 };
constexpr int kByCurrentLocation = 4;

double screenHeight() {
    return ns::Device::current().screen.height;
}

}  // namespace

ZVInputSearchField::ZVInputSearchField(const ui::Rect& frame) : ui::TextField(frame) {
    if (auto image = gfx::Image::named("input_round")) {
        const ui::Size size = image->size();
        setBackground(image->stretchable(int(size.width / 2), int(size.height / 2)));
    }
    returnKeyType = ReturnKey::kSearch;
    keyboardType = KeyboardType::kNamePhonePad;
    setBorderStyle(BorderStyle::kNone);
    setClearButtonMode(ViewMode::kAlways);
    setBackgroundColor(ui::Color::clear());
    setFont(gfx::Font::system(14));
}

ui::Rect ZVInputSearchField::textRectForBounds(const ui::Rect& b) const {
    const ui::Rect r = ui::TextField::textRectForBounds(b);
    ui::Rect moved{r.x + 17, r.y, r.width - 10, r.height};
    // Moved right, the text would reach under the clear button; it stops a gap before it.
    if (clearButtonShown())
        moved.width = std::max(
            0.0, std::min(moved.width, clearButtonRectForBounds(b).x - kClearButtonGap - moved.x));
    return moved;
}

ui::Rect ZVInputSearchField::editingRectForBounds(const ui::Rect& b) const {
    return textRectForBounds(b);
}

ui::Rect ZVInputSearchField::placeholderRectForBounds(const ui::Rect& b) const {
    ui::Rect r = ui::TextField::placeholderRectForBounds(b);
    return {r.x + 2, r.y, r.width + clearButtonRectForBounds(b).width, r.height};
}

// The voice dialog's messages, to the screen while it lives.
struct ZVSearchInputViewController::Voice : ZVVoiceRecognizerDelegate {
    ZVSearchInputViewController* owner = nullptr;
    void voiceRecognizer(
        ZVVoiceRecognizer& r, const std::string& intent, const std::vector<std::string>& fuzzy,
        const std::vector<std::shared_ptr<QueryRecommendDetail>>& details) override {
        if (owner) owner->voiceRecognizer(r, intent, fuzzy, details);
    }
    void voiceRecognizerDidCancel(ZVVoiceRecognizer& r) override {
        if (owner) owner->voiceRecognizerDidCancel(r);
    }
    void voiceRecognizerDidTapOnTypeButton(ZVVoiceRecognizer& r) override {
        if (owner) owner->voiceRecognizerDidTapOnTypeButton(r);
    }
};

// The screen's view: a touch that ends on no list and not on the field puts the keyboard away.
class ZVSearchInputViewController::RootView : public ui::View {
  public:
    RootView(const ui::Rect& frame, ZVSearchInputViewController* owner)
        : ui::View(frame), owner_(owner) {}
    void touchesEnded(const ui::Touches& t) override {
        if (owner_ && !t.empty()) owner_->touchEndedOutside(t.front()->locationIn(this));
        ui::View::touchesEnded(t);
    }
    void forget() { owner_ = nullptr; }

  private:
    ZVSearchInputViewController* owner_;
};

ZVSearchInputViewController::ZVSearchInputViewController(int searchType, bool popWithAnimation,
                                                         bool needQueryCity)
    : searchType_(searchType),
      popWithAnimation_(popWithAnimation),
      needQueryCity_(needQueryCity),
      voiceListener_(std::make_shared<Voice>()) {
    voiceListener_->owner = this;
}

ZVSearchInputViewController::~ZVSearchInputViewController() {
    voiceListener_->owner = nullptr;
    if (textObserver_) ns::NotificationCenter::defaultCenter().remove(textObserver_);
    if (routeSearcher_) routeSearcher_->setDelegate({});
    if (nameQuery_) nameQuery_->cancel();
    if (poiSearch_) poiSearch_->cancel();
    if (auto* root = dynamic_cast<RootView*>(isViewLoaded() ? view().get() : nullptr))
        root->forget();
}

std::shared_ptr<ZVRouteScreenHandOver> ZVSearchInputViewController::routeScreenDelegate() const {
    return std::dynamic_pointer_cast<ZVRouteScreenHandOver>(delegate_.lock());
}

void ZVSearchInputViewController::loadView() {
    ZVBaseViewController::loadView();
    // The screen's own view takes the touches that end outside the field and the lists.
    auto root = std::make_shared<RootView>(view()->frame(), this);
    root->setBackgroundColor(view()->backgroundColor());
    root->setAutoresizingMask(view()->autoresizingMask());
    setView(root);
}

void ZVSearchInputViewController::viewDidLoad() {
    ZVBaseViewController::viewDidLoad();
    const auto& env = ZVSearchInputEnvironment::current();
    if (needQueryCity_ && env.queryCurrentCity) env.queryCurrentCity();

    // The band continues under the navigation bar.
    auto band = std::make_shared<ui::View>(ui::Rect{0, -44, 320, 83});
    band->setBackgroundColor(ui::Color::hex(0xDDEBC4));
    view()->addSubview(band);

    inputField_ = std::make_shared<ZVInputSearchField>(ui::Rect{26, 7, 230, 26});
    inputField_->setBackgroundColor(ui::Color::hex(0xDDEBC4));
    inputField_->setDelegate(std::dynamic_pointer_cast<ui::TextFieldDelegate>(shared_from_this()));
    view()->addSubview(inputField_);

    voiceButton_ = ui::Button::make();
    voiceButton_->setFrame({251, 2, 60, 39});
    voiceButton_->setImage(gfx::Image::named("green_voice"), ui::control::kNormal);
    voiceButton_->setImage(gfx::Image::named("voice_pressed"), ui::control::kHighlighted);
    voiceButton_->imageEdgeInsets = {4, 10, 4, 10};
    std::weak_ptr<ui::ViewController> weak = shared_from_this();
    voiceButton_->addTarget(ui::control::kTouchUpInside, [this, weak](ui::Control&) {
        if (weak.lock()) voiceButtonTouched();
    });
    view()->addSubview(voiceButton_);

    historyTable_ = std::make_shared<ui::TableView>(
        ui::Rect{0, 39, 320, screenHeight() - 39 - kStatusBarHeight - kNavigationBarHeight});
    historyTable_->rowHeight = kRowHeight;
    historyTable_->setDataSource(
        std::dynamic_pointer_cast<ui::TableViewDataSource>(shared_from_this()));
    historyTable_->setDelegate(
        std::dynamic_pointer_cast<ui::TableViewDelegate>(shared_from_this()));
    view()->addSubview(historyTable_);
}

void ZVSearchInputViewController::viewDidUnload() {
    inputField_.reset();
    historyTable_.reset();
    ZVBaseViewController::viewDidUnload();
}

void ZVSearchInputViewController::viewWillAppear(bool animated) {
    ZVBaseViewController::viewWillAppear(animated);
    setCaption(textsOf(searchType_).caption);
    if (inputField_) inputField_->setPlaceholder(textsOf(searchType_).placeholder);
    if (historyTable_) historyTable_->reloadData();
}

void ZVSearchInputViewController::viewDidAppear(bool animated) {
    ZVBaseViewController::viewDidAppear(animated);
    if (inputField_) inputField_->becomeFirstResponder();
}

void ZVSearchInputViewController::viewWillDisappear(bool animated) {
    ZVBaseViewController::viewWillDisappear(animated);
    if (poiSearch_) poiSearch_->cancel();
    if (nameQuery_) nameQuery_->cancel();
}

bool ZVSearchInputViewController::historyShown() const {
    return historyTable_ && historyTable_->superview();
}

bool ZVSearchInputViewController::tipsShown() const {
    return tipsTable_ && tipsTable_->superview();
}

std::optional<std::string> ZVSearchInputViewController::currentCity() const {
    const auto& env = ZVSearchInputEnvironment::current();
    return env.currentCityName ? env.currentCityName() : std::nullopt;
}

// ---- The lists ----

void ZVSearchInputViewController::showTipsList() {
    if (historyShown()) historyTable_->removeFromSuperview();
    if (!tipsTable_) {
        tipsTable_ =
            std::make_shared<ZVTipsTabelView>(historyTable_ ? historyTable_->frame() : ui::Rect{});
        tipsTable_->setTipsDelegate(
            std::dynamic_pointer_cast<ZVTipsTabelViewDelegate>(shared_from_this()));
        tipsTable_->setTipsDataSource(
            std::dynamic_pointer_cast<ZVTipsTabelViewDataSource>(shared_from_this()));
    }
    if (!tipsShown()) {
        tipsTable_->setContentOffset({0, 0}, false);
        view()->addSubview(tipsTable_);
    }
}

void ZVSearchInputViewController::showHistoryList() {
    if (!tipsShown() || historyShown() || !historyTable_) return;
    tipsTable_->removeFromSuperview();
    historyTable_->setContentOffset({0, 0}, false);
    view()->addSubview(historyTable_);
}

void ZVSearchInputViewController::didBeginEditing(ui::TextField& field) {
    const std::string text = ZVTrimmedKeyword(field.text());
    if (!text.empty()) {
        showTipsList();
        tipsTable_->showTipsOfKeyword(text, currentCity());
    }
    if (textObserver_) return;
    std::weak_ptr<ui::ViewController> weak = shared_from_this();
    textObserver_ = ns::NotificationCenter::defaultCenter().addObserver(
        ns::notify::kTextDidChange, nullptr, [this, weak](const ns::Notification& n) {
            // Every field posts; only this screen's own field counts.
            if (weak.lock() && inputField_ && n.object == inputField_.get()) textDidChange();
        });
}

void ZVSearchInputViewController::textDidChange() {
    const std::string text = ZVTrimmedKeyword(inputField_->text());
    if (text.empty()) return showHistoryList();
    showTipsList();
    tipsTable_->showTipsOfKeyword(text, currentCity());
}

bool ZVSearchInputViewController::shouldClear(ui::TextField&) {
    logSearch(kLogClear);
    if (historyTable_) historyTable_->reloadData();
    return true;
}

bool ZVSearchInputViewController::shouldReturn(ui::TextField& field) {
    const std::string text = ZVTrimmedKeyword(field.text());
    if (!text.empty()) {
        actionBy_ = kByReturnKey;
        logSearch(kLogPick, kByReturnKey);
        logKeyword(kByReturnKey, text);
        searchWithName(text);
    }
    dismissKeyboard();
    return true;
}

void ZVSearchInputViewController::dismissKeyboard() {
    if (inputField_ && inputField_->isFirstResponder()) inputField_->resignFirstResponder();
}

void ZVSearchInputViewController::touchEndedOutside(const ui::Point& p) {
    for (ui::View* v : {static_cast<ui::View*>(inputField_.get()),
                        static_cast<ui::View*>(historyShown() ? historyTable_.get() : nullptr),
                        static_cast<ui::View*>(tipsShown() ? tipsTable_.get() : nullptr)})
        if (v && v->frame().contains(p)) return;
    dismissKeyboard();
}

void ZVSearchInputViewController::scrollViewWillBeginDragging(ui::ScrollView&) {
    dismissKeyboard();
}

void ZVSearchInputViewController::tipsTableViewDidBeginDragging(ZVTipsTabelView&) {
    dismissKeyboard();
}

// The history table: a current-location row first for home, company and favourite.
int ZVSearchInputViewController::numberOfRows(ui::TableView&, int) {
    const auto history = historyPlaces();
    return int(history.size()) + (searchType_ == 0 ? 0 : 1);
}

std::optional<double> ZVSearchInputViewController::heightForRow(ui::TableView&,
                                                                const ui::IndexPath&) {
    return kRowHeight;
}

std::shared_ptr<ui::TableViewCell> ZVSearchInputViewController::cellForRow(ui::TableView& table,
                                                                           const ui::IndexPath& p) {
    const bool locationRow = searchType_ != 0 && p.row == 0;
    std::shared_ptr<ui::TableViewCell> cell =
        table.dequeueReusableCell(locationRow ? kLocationCell : kHistoryCell);
    if (!cell && locationRow) {
        cell =
            std::make_shared<ui::TableViewCell>(ui::TableViewCell::Style::kDefault, kLocationCell);
        auto image = std::make_shared<ui::ImageView>(gfx::Image::named("locatenormal"));
        image->setFrame({26, 7, 32, 32});
        cell->contentView().addSubview(image);
        auto label = std::make_shared<ui::Label>(ui::Rect{65, 13.5, 200, 18});
        label->setFont(gfx::Font::system(18));
        label->setTextColor(ui::Color::hex(0x363533));
        label->setBackgroundColor(ui::Color::clear());
        label->setText(kCurrentLocationName);
        cell->contentView().addSubview(label);
        cell->setSelectedBackgroundView(
            std::make_shared<ui::ImageView>(gfx::Image::named("cell_select.png")));
    } else if (!cell) {
        cell = ZVTipsTabelView::placeCell(kHistoryCell);
    }
    if (locationRow) return cell;
    const auto history = historyPlaces();
    const size_t index = size_t(p.row) - (searchType_ == 0 ? 0 : 1);
    if (index < history.size() && history[index]) {
        cell->textLabel().setText(history[index]->name());
        cell->detailTextLabel()->setText(history[index]->address());
    }
    return cell;
}

void ZVSearchInputViewController::didSelectRow(ui::TableView& table, const ui::IndexPath& p) {
    table.deselectRow(p, true);
    dismissKeyboard();
    const auto history = historyPlaces();
    if (searchType_ == 0) {
        if (size_t(p.row) >= history.size()) return;
        const auto place = history[size_t(p.row)];
        if (inputField_) inputField_->setText(place->name());
        actionBy_ = kByHistory;
        logKeyword(kByHistory, place->name());
        return searchWithPoi(place);
    }
    if (p.row == 0) return pickCurrentLocation();
    const size_t index = size_t(p.row) - 1;
    if (index >= history.size()) return;
    const auto place = history[index];
    if (inputField_) inputField_->setText(place->name());
    if (searchType_ == 1 || searchType_ == 2) logSearch(kLogPick, kByHistory);
    openPickingMode({place}, mapTypeOfType(), {place->name()});
}

void ZVSearchInputViewController::pickCurrentLocation() {
    const auto& env = ZVSearchInputEnvironment::current();
    if (!(env.userFix && env.userFix())) {
        if (env.locationServicesEnabled && !env.locationServicesEnabled()) {
            const std::string name = env.displayName ? env.displayName() : std::string("Zuvo");
            ZVAlertView::alertViewWithTitle(
                "定位服务不可用", "请在系统设置-“定位服务”中，允许" + name + "确定你的位置。", {},
                "知道了", std::nullopt)
                ->show();
        } else {
            ZVToastView::showToast("无法定位你的当前位置，请稍后再试", kQMToastDurationShort,
                                   {0, 0});
        }
        return;
    }
    logSearch(kLogPick, kByCurrentLocation);
    // The shared record keeps its own name: the route screen gets a copy named for the pick.
    auto shared = env.userPoiInfo ? env.userPoiInfo() : nullptr;
    auto place = shared ? ZVPoi::initWithPoi(*shared, shared->type()) : std::make_shared<ZVPoi>();
    if (shared) place->setDataID(shared->dataID());
    place->setName(kCurrentLocationName);
    openPickingMode({place}, mapTypeOfType(), {kCurrentLocationName});
}

// ---- The suggestion list ----

std::vector<std::shared_ptr<ZVHistoryPlace>>
ZVSearchInputViewController::historyKeywordsForTipsTableView(ZVTipsTabelView&) {
    return historyPlaces();
}

std::vector<std::shared_ptr<ZVHistoryPlace>> ZVSearchInputViewController::historyPlaces() const {
    const auto& env = ZVSearchInputEnvironment::current();
    return env.historyKeywords ? env.historyKeywords()
                               : std::vector<std::shared_ptr<ZVHistoryPlace>>{};
}

void ZVSearchInputViewController::ZVTipsTabelViewDidSelectTips(ZVTipsTabelView&, const CMTip& tip) {
    actionBy_ = kBySuggestion;
    logSearch(kLogPick, kBySuggestion);
    logKeyword(kBySuggestion, tip.caption);
    dismissKeyboard();
    if (inputField_) inputField_->setText(tip.caption);
    searchWithTip(tip);
}

void ZVSearchInputViewController::ZVTipsTabelViewDidSelectHistoryWords(
    ZVTipsTabelView&, const std::shared_ptr<ZVHistoryPlace>& place) {
    if (!place) return;
    actionBy_ = kByHistory;
    logSearch(kLogPick, kByHistory);
    logKeyword(kByHistory, place->name());
    dismissKeyboard();
    if (inputField_) inputField_->setText(place->name());
    if (searchType_ != 0) return openPickingMode({place}, mapTypeOfType(), {place->name()});
    searchWithPoi(place);
}

// ---- Voice ----

void ZVSearchInputViewController::voiceButtonTouched() {
    const auto& env = ZVSearchInputEnvironment::current();
    if (needUpdateInputPreference_ && env.setPreferTypeInput) env.setPreferTypeInput(false);
    actionBy_ = kByVoice;
    logSearch(kLogVoice);
    dismissKeyboard();
    if (!voice_) {
        voice_ = std::make_shared<ZVVoiceRecognizer>();
        voice_->setDelegate(voiceListener_);
    }
    // Only a destination is searched with the mobile log and keeps the dialog's own title.
    voice_->setMoblog(searchType_ == 0);
    if (searchType_ != 0) voice_->setTitle(textsOf(searchType_).caption);
    if (auto* window = view()->window()) voice_->presentOnView(*window);
}

void ZVSearchInputViewController::voiceRecognizerDidCancel(ZVVoiceRecognizer& recognizer) {
    endFuzzyWords_.clear();
    recognizer.dismissWithAnimation(true, {});
}

void ZVSearchInputViewController::voiceRecognizerDidTapOnTypeButton(ZVVoiceRecognizer& recognizer) {
    const auto& env = ZVSearchInputEnvironment::current();
    if (needUpdateInputPreference_ && env.setPreferTypeInput) env.setPreferTypeInput(true);
    endFuzzyWords_.clear();
    recognizer.dismissWithAnimation(true, {});
}

// ---- Loading box ----

void ZVSearchInputViewController::showLoadingView() {
    if (auto* shown = view()->viewWithTag(kLoadingViewTag)) {
        if (auto* box = dynamic_cast<ZVActivityLoadingView*>(shown)) box->show();
        return;
    }
    auto box = std::make_shared<ZVActivityLoadingView>(view().get(), kLoadingText);
    box->setTag(kLoadingViewTag);
    box->show();
}

void ZVSearchInputViewController::hideLoadingView() {
    if (!isViewLoaded()) return;
    if (auto* box = dynamic_cast<ZVActivityLoadingView*>(view()->viewWithTag(kLoadingViewTag)))
        box->hide();
}

bool ZVSearchInputViewController::loadingViewShown() const {
    if (!isViewLoaded()) return false;
    auto* self = const_cast<ZVSearchInputViewController*>(this);
    auto* box = self->view()->viewWithTag(kLoadingViewTag);
    return box && box->superview();
}

// ---- Back ----

void ZVSearchInputViewController::navigationBack() {
    logSearch(kLogBack);
    if (routeSearcher_) routeSearcher_->setDelegate({});
    auto* nav = navigationController();
    if (!nav) return;
    const auto& stack = nav->viewControllers();
    if (fromMainPage_ && stack.size() == 2 && stack[1].get() == this) return shrinkToRoot();
    nav->popViewController(popWithAnimation_);
}

void ZVSearchInputViewController::shrinkToRoot() {
    auto* nav = navigationController();
    ui::Window* window = view()->window();
    if (!nav || !window) return;
    const double height = screenHeight();
    auto windowShot = window->snapshot();
    if (rootWillShow_) rootWillShow_();
    auto root = nav->viewControllers().front();
    auto rootShot = root->view()->snapshot();

    // The window's picture below the status bar, over the first screen's picture.
    auto stage = std::make_shared<ui::ViewController>();
    auto backdrop = std::make_shared<ui::ImageView>(rootShot);
    backdrop->setFrame({0, 0, 320, height - kStatusBarHeight});
    stage->setView(backdrop);
    auto clip = std::make_shared<ui::View>(ui::Rect{0, 0, 320, height - kStatusBarHeight});
    clip->setClipsToBounds(true);
    auto shot = std::make_shared<ui::ImageView>(windowShot);
    shot->setFrame({0, -kStatusBarHeight, 320, height});
    clip->addSubview(shot);
    backdrop->addSubview(clip);

    view()->setHidden(true);
    nav->pushViewController(stage, false);
    nav->setNavigationBarHidden(true, false);
    ui::NavigationController* navigation = nav;
    ui::View::animate(
        kShrinkSeconds, [clip] { clip->setTransform(ui::AffineTransform::scale(0.01, 0.01)); },
        [navigation, stage](bool) { navigation->popToRootViewController(false); });
}

// ---- Usage events ----

int ZVSearchInputViewController::fromOfType() const {
    return textsOf(searchType_).from;
}

int ZVSearchInputViewController::mapTypeOfType() const {
    return searchType_ == 1 ? 5 : searchType_ == 2 ? 4 : 3;
}

void ZVSearchInputViewController::logSearch(int action) {
    WebLogger::ZuvoLogger().sendSearchLogWithEvent(kSearchEvent, action, fromOfType());
}

void ZVSearchInputViewController::logSearch(int action, int by) {
    WebLogger::ZuvoLogger().sendSearchLogWithEvent(kSearchEvent, action, fromOfType(), by);
}

void ZVSearchInputViewController::logKeyword(int by, const std::string& keyword) {
    WebLogger::ZuvoLogger().sendSearchLogWithEvent(kSearchEvent, kLogPick, fromOfType(), by,
                                                   keyword);
}
