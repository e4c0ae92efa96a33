#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <json/value.h>

#include "app/Kit/ZVAlertView.h"
#include "app/Queries/VersionInfo.h"
#include "platform/phone/RatingPrompt.h"

namespace net {
class Request;
}
class NVMCityPack;

// The application delegate's periodic duties: the upgrade check (at most every 14 days), the
// daily rating check and its prompt, the driving-record upload on reachability changes, and
// the city pack service's set-up and the report of packs it imported on its own. (The
// observation of the city list, which the life cycle drops and renews, stays with the
// application delegate.) Main thread;
// requests complete on the main thread. Held by a shared pointer (it is the delegate of its
// queries and alerts).
class ZuvoAppChecks : public VersionInfoQueryDelegate,
                      public ZVAlertViewDelegate,
                      public platform::rating::PromptDelegate,
                      public std::enable_shared_from_this<ZuvoAppChecks> {
  public:
    // Left to the implementer: the application's store id and its page there.
    static constexpr const char* kAppStoreId = "100000004";
    static constexpr const char* kAppStorePage = "itms-apps://itunes.apple.com/app/id100000004";
    static constexpr double kRateCheckIntervalSeconds = 86400;
    static constexpr double kNavRecordTimeoutSeconds = 20;

    static std::shared_ptr<ZuvoAppChecks> create();
    ~ZuvoAppChecks() override;

    // Upgrade.
    void checkUpgrade();
    void versionInfoQuery(VersionInfoQuery& query, std::shared_ptr<VersionInfo> info) override;
    void alertViewClickedButtonAtIndex(ZVAlertView& alert, int index) override;
    // The upgrade query under way, if any.
    const std::shared_ptr<VersionInfoQuery>& versionQuery() const { return versionQuery_; }
    const std::shared_ptr<ZVAlertView>& upgradeAlert() const { return upgradeAlert_; }

    // Rating.
    void checkIfShouldPromptForRate();
    void rateContentAsyncQuery();
    void rateContentQueryFinish(net::Request& request);
    // The rating reply's reading: intervals, the switch and the prompt's texts. A reply of any
    // other shape reads as one without notifies.
    void takeRateReply(const std::optional<Json::Value>& reply);
    void rateContentQueryFailed(net::Request& request);
    void rateContentQueryCancel();
    bool shouldPromptRate();
    void setShowRate(bool on);
    bool showRate() const { return showRate_; }
    bool needShowRate() const { return needShowRate_; }
    // The configuration request under way, if any.
    const std::shared_ptr<net::Request>& rateContentQuery() const { return rateContentQuery_; }
    void didAnswer(platform::rating::Prompt& prompt, platform::rating::Answer answer) override;

    // Driving record.
    void postNavRecord();
    void finishpost(net::Request& request);
    // A driving-record reply (nothing when it did not parse): with "ret" 0 the totals it holds
    // are stored and it is taken (true); any other reply, of any shape, stores nothing. The
    // route screen reads its own uploads' replies through this too.
    static bool takeNavRecordReply(const std::optional<Json::Value>& reply);
    // The upload's address for the given values (escaped).
    const std::shared_ptr<net::Request>& navRecordRequest() const { return navRecordRequest_; }
    static std::string navRecordUrl(const std::string& token, int64_t distance, int64_t saveTime);

    // City packs.
    void setupCityPackService();
    void checkUnImportedCityPack();
    // The import alert's text for the packs imported and the number that failed; empty when
    // there is nothing to say.
    static std::string importMessage(const std::vector<std::string>& names, int failed);

  private:
    ZuvoAppChecks() = default;
    void givePromptTexts(const std::optional<std::string>& message, const std::string& title,
                         const std::string& cancel, const std::string& remind,
                         const std::string& rate);

    std::shared_ptr<VersionInfoQuery> versionQuery_;
    std::shared_ptr<ZVAlertView> upgradeAlert_;
    std::shared_ptr<net::Request> rateContentQuery_;
    std::shared_ptr<net::Request> navRecordRequest_;
    bool needShowRate_ = false;
    bool showRate_ = false;
};
