#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/CityPack/NVMCityPackService.h"
#include "app/Kit/ZVAlertView.h"
#include "app/Kit/ZVBaseViewController.h"

class ZVSlideButton;
class ZVLogoutRequestModel;
class ZVRequestModelObserver;
namespace net {
class Request;
}
namespace ui {
class Button;
class Label;
class StyledTextLabel;
}  // namespace ui

// The settings screen: the account header, the driving record bubble, the congestion
// rerouting switch and the six entries (city packs, recommended apps, rating, guide, feedback,
// about), with marks for a city pack update and an application upgrade.
class ZVMoreViewController : public ZVBaseViewController,
                             public ZVAlertViewDelegate,
                             public NVMUpgradableCityPackQueryDelegate {
  public:
    static constexpr int kRecordBubbleTag = 1003;
    static constexpr int kRefreshTag = 1004;
    static constexpr int kEntryLabelTag = 10001;
    static constexpr int kInfoButtonTag = 4101;
    static constexpr int kCityButtonTag = 4102;
    static constexpr int kCityMarkTag = 4103;
    static constexpr int kAboutButtonTag = 4104;
    static constexpr const char* kReviewPage = "https://apps.zuvo.cn/zuvo-navigation/review";

    struct Entry {
        const char* image;
        const char* text;
        int event;
    };
    static const Entry kEntries[6];
    // The pictures of the beginner's guide, in order.
    static std::vector<std::string> guideSlideNames();

    // "导航里程" with the distance in m below 1000, in km with one decimal from there on.
    static std::string navDistance(int64_t metres);
    static std::string rankText(float rank);

    void loadView() override;
    // The driving-record bubble.
    bool takeDownPanel() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewDidDisappear(bool animated) override;
    void navigationBack() override;
    bool shouldAutorotateToInterfaceOrientation(int o) override {
        return o == ui::orientation::kPortrait;
    }

    void updateHeaderView(bool loggedIn);
    ui::View& headerView() { return *header_; }
    ZVSlideButton& navSwitchButton() { return *switch_; }
    ui::Button* entryButton(int index) const;
    void onEntryButtonTouched(int index);
    void onLoginButtonTouched();
    void onLogOffButtonTouched();
    void finishLogout();

    void showNavRecord();
    ui::View* navRecordView() const;
    void bgButtonTouch();
    void refreshNavRecord();
    static constexpr const char* kRefreshSpinKey = "nav.record.refresh";
    // The record bubble's refresh button; none without the bubble or when logged out.
    ui::View* refreshButton() const;
    void didFinishRequest(net::Request& request);
    void didFailRequest(net::Request& request);
    const std::shared_ptr<net::Request>& request() const { return request_; }

    void cityUpgrableCheck();
    void cancelUpgrableCheck();
    void upgradableCityPackQuery(NVMUpgradableCityPackQuery& query, bool upgradeAvailable,
                                 const std::vector<NVMCityPackPtr>& packs) override;
    void alertViewClickedButtonAtIndex(ZVAlertView& alert, int index) override;

  private:
    // Turns while its request runs.
    void spinRefreshButton(bool on);
    void sendRecordRequest(const std::string& url, bool reportFailure);
    void fillNavRecord();
    ui::Point bubbleOrigin() const;

    std::shared_ptr<ui::View> header_;
    std::shared_ptr<ZVSlideButton> switch_;
    std::shared_ptr<ui::Button> entries_[6];
    std::shared_ptr<ui::Button> cover_;
    std::shared_ptr<ui::View> bubble_;
    std::shared_ptr<ui::StyledTextLabel> distanceLabel_;
    std::shared_ptr<ui::Label> rankLabel_;
    std::shared_ptr<net::Request> request_;
    std::shared_ptr<NVMUpgradableCityPackQuery> upgrableQuery_;
    std::shared_ptr<ZVAlertView> alert_;
    uint64_t importedObserver_ = 0;
    // The log-off request and what hears its end.
    std::shared_ptr<ZVLogoutRequestModel> logoutRequest_;
    std::shared_ptr<ZVRequestModelObserver> logoutObserver_;
};
