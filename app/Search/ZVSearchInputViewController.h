#pragma once

#include <any>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Common/Query/CMAPIService.h"
#include "app/Kit/ZVBaseViewController.h"
#include "app/Queries/PoiSearch.h"
#include "app/Queries/QMDriveNavigationQueryByName.h"
#include "app/Route/ZVRouteSearcher.h"
#include "app/Search/ZVTipsTabelView.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TextField.h"

class ZVHistoryPlace;
class ZVRouteScreenHandOver;
class ZVVoiceRecognizer;
namespace ns {
class Archivable;
}
namespace ui {
class Button;
}

// The search field: a rounded picture behind it, the text moved right of its left edge, the
// return key "Search" and the clear button always shown.
class ZVInputSearchField : public ui::TextField {
  public:
    static constexpr double kClearButtonGap = 4;
    explicit ZVInputSearchField(const ui::Rect& frame);
    ui::Rect textRectForBounds(const ui::Rect& b) const override;
    ui::Rect editingRectForBounds(const ui::Rect& b) const override;
    ui::Rect placeholderRectForBounds(const ui::Rect& b) const override;
};

// Three optional messages that this screen never sends; in use the delegate is nothing or the
// route screen, which the screen then talks to directly.
class ZVSearchInputViewControllerDelegate {
  public:
    virtual ~ZVSearchInputViewControllerDelegate() = default;
};

// The search input screen ("Zuvo://searchInput/(type)/(pop)/(city)"): the full-screen text
// entry through which the user names a destination (type 0), the home (1) or company (2)
// address, or a place to keep as a favourite (3). The history while the field is empty,
// suggestions while the user types, voice input; a pick is searched by name, by data id or
// taken straight, and the answer goes to the route screen: a route for a destination, the
// picking mode for the other types.
class ZVSearchInputViewController : public ZVBaseViewController,
                                    public ui::TableViewDataSource,
                                    public ui::TableViewDelegate,
                                    public ui::TextFieldDelegate,
                                    public ZVTipsTabelViewDelegate,
                                    public ZVTipsTabelViewDataSource,
                                    public QMDriveNavigationQueryByNameDelegate,
                                    public PoiSearchDelegate,
                                    public ZVRouteSearcherDelegate {
  public:
    // How the current search was started.
    enum ActionBy : int { kByHistory = 0, kBySuggestion = 1, kByReturnKey = 2, kByVoice = 3 };
    static constexpr int kLoadingViewTag = 268584260;
    static constexpr const char* kLoadingText = "正在查询，请稍侯";
    static constexpr int kSearchEvent = 801;
    static constexpr double kShrinkSeconds = 0.4;
    // A fix older than this no longer counts as the user's position.
    static constexpr double kMaxFixAgeSeconds = 3600;

    ZVSearchInputViewController(int searchType, bool popWithAnimation, bool needQueryCity);
    ~ZVSearchInputViewController() override;

    int searchType() const { return searchType_; }
    int searchInputType() const { return searchType_; }
    bool popWithAnimation() const { return popWithAnimation_; }
    bool needQueryCity() const { return needQueryCity_; }
    void setNeedUpdateInputPreference(bool on) { needUpdateInputPreference_ = on; }
    bool needUpdateInputPreference() const { return needUpdateInputPreference_; }
    void setFromMainPage(bool on) { fromMainPage_ = on; }
    bool fromMainPage() const { return fromMainPage_; }
    void setDelegate(std::weak_ptr<ZVSearchInputViewControllerDelegate> d) {
        delegate_ = std::move(d);
    }
    // The route screen, when it is the delegate.
    std::shared_ptr<ZVRouteScreenHandOver> routeScreenDelegate() const;
    // Run before the shrink back to the first screen takes its picture of it (the home page
    // brings its go-to button up to date).
    void setRootWillShow(std::function<void()> fn) { rootWillShow_ = std::move(fn); }

    int actionBy() const { return actionBy_; }
    const std::string& queryDestName() const { return queryDestName_; }
    const std::shared_ptr<ns::Archivable>& destPoi() const { return destPoi_; }
    const std::vector<std::string>& endFuzzyWords() const { return endFuzzyWords_; }

    // The views, for the screen's callers and tests.
    ZVInputSearchField* inputField() const { return inputField_.get(); }
    ui::TableView* historyTableView() const { return historyTable_.get(); }
    ZVTipsTabelView* tipsTableView() const { return tipsTable_.get(); }
    ui::Button* voiceButton() const { return voiceButton_.get(); }
    bool historyShown() const;
    bool tipsShown() const;
    const std::shared_ptr<QMDriveNavigationQueryByName>& nameQuery() const { return nameQuery_; }
    const std::shared_ptr<PoiSearch>& poiSearch() const { return poiSearch_; }
    const std::shared_ptr<ZVRouteSearcher>& routeSearcher() const { return routeSearcher_; }

    // The searches.
    void searchWithName(const std::string& name);
    void searchWithTip(const CMTip& tip);
    void searchWithDataId(const std::string& dataId);
    void searchWithPoi(const std::shared_ptr<ZVHistoryPlace>& place);
    void showRouteErrorToast(int code);
    static std::string routeErrorText(int code);

    void showLoadingView();
    void hideLoadingView();
    bool loadingViewShown() const;

    void navigationBack() override;
    void voiceButtonTouched();

    // ZVBaseViewController
    void loadView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void viewDidUnload() override;

    // The history table.
    int numberOfRows(ui::TableView&, int section) override;
    std::shared_ptr<ui::TableViewCell> cellForRow(ui::TableView&, const ui::IndexPath&) override;
    std::optional<double> heightForRow(ui::TableView&, const ui::IndexPath&) override;
    void didSelectRow(ui::TableView&, const ui::IndexPath&) override;
    void scrollViewWillBeginDragging(ui::ScrollView&) override;

    // The field.
    void didBeginEditing(ui::TextField&) override;
    bool shouldClear(ui::TextField&) override;
    bool shouldReturn(ui::TextField&) override;

    // The suggestion list.
    std::vector<std::shared_ptr<ZVHistoryPlace>> historyKeywordsForTipsTableView(
        ZVTipsTabelView&) override;
    int modForTipsTableView(ZVTipsTabelView&) override { return 3; }
    void ZVTipsTabelViewDidSelectTips(ZVTipsTabelView&, const CMTip& tip) override;
    void ZVTipsTabelViewDidSelectHistoryWords(ZVTipsTabelView&,
                                              const std::shared_ptr<ZVHistoryPlace>&) override;
    void tipsTableViewDidBeginDragging(ZVTipsTabelView&) override;

    // The voice dialog's messages.
    void voiceRecognizer(ZVVoiceRecognizer& recognizer, const std::string& intentText,
                         const std::vector<std::string>& fuzzyTexts,
                         const std::vector<std::shared_ptr<QueryRecommendDetail>>& details);
    void voiceRecognizerDidCancel(ZVVoiceRecognizer& recognizer);
    void voiceRecognizerDidTapOnTypeButton(ZVVoiceRecognizer& recognizer);
    const std::shared_ptr<ZVVoiceRecognizer>& voiceRecognizerView() const { return voice_; }

    // The answers.
    void driveNavigationQueryByNameDidFinishWithResult(
        QMDriveNavigationQueryByName&, std::shared_ptr<DriveNavigationQueryNameResult>) override;
    void driveNavigationQueryByNameDidFinishWithError(QMDriveNavigationQueryByName&,
                                                      const ns::Error&) override;
    void poiSearchWithResult(PoiSearch&, std::shared_ptr<PoiQueryResult>) override;
    void poiSearchWithError(PoiSearch&, const ns::Error&,
                            std::shared_ptr<PoiQueryResult> page) override;
    void successWithRouteSearcher(ZVRouteSearcher& searcher, const DriveNavigationInfoPtr& route,
                                  const DriveNavigationTrafficSegments& traffic,
                                  const ZVRouteSummaries& summaries) override;
    void failWithRouteSearcher(ZVRouteSearcher& searcher) override;

    struct Voice;
    class RootView;

  private:
    struct Fix;
    void textDidChange();
    void showTipsList();
    void showHistoryList();
    void dismissKeyboard();
    void touchEndedOutside(const ui::Point& point);
    void pickCurrentLocation();
    void logSearch(int action);
    void logSearch(int action, int by);
    void logKeyword(int by, const std::string& keyword);
    std::optional<std::string> currentCity() const;
    std::vector<std::shared_ptr<ZVHistoryPlace>> historyPlaces() const;

    // Dispatch.
    std::optional<Fix> usableFix();
    void startRoute(const CoordPtr& destination, int searchType, const Fix& fix);
    void openPickingMode(std::vector<std::shared_ptr<ns::Archivable>> pois, int mapType,
                         std::vector<std::string> keywords);
    void handOverCandidates(const std::vector<std::shared_ptr<QueryRecommendDetail>>& places,
                            const std::string& destName, const std::vector<std::string>& words,
                            bool withKeywords);
    void routeToPlace(const std::shared_ptr<Poi>& place, const std::string& destName);
    void deselectTipsRow();
    void shrinkToRoot();
    int fromOfType() const;
    int mapTypeOfType() const;

    int searchType_;
    bool popWithAnimation_;
    bool needQueryCity_;
    bool needUpdateInputPreference_ = false;
    bool fromMainPage_ = false;
    std::weak_ptr<ZVSearchInputViewControllerDelegate> delegate_;
    std::function<void()> rootWillShow_;
    int actionBy_ = kByHistory;
    std::string queryDestName_;
    std::shared_ptr<ns::Archivable> destPoi_;
    std::vector<std::string> endFuzzyWords_;

    std::shared_ptr<ZVInputSearchField> inputField_;
    std::shared_ptr<ui::Button> voiceButton_;
    std::shared_ptr<ui::TableView> historyTable_;
    std::shared_ptr<ZVTipsTabelView> tipsTable_;
    std::shared_ptr<ZVVoiceRecognizer> voice_;
    std::shared_ptr<Voice> voiceListener_;
    std::shared_ptr<QMDriveNavigationQueryByName> nameQuery_;
    std::shared_ptr<PoiSearch> poiSearch_;
    std::shared_ptr<ZVRouteSearcher> routeSearcher_;
    uint64_t textObserver_ = 0;
};
