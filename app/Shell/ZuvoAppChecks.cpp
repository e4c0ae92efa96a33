#include "app/Shell/ZuvoAppChecks.h"

#include <cinttypes>
#include <cmath>
#include <cstdio>

#include "Common/Identity/DeviceIdentity.h"
#include "Common/Log/WebLogger.h"
#include "Common/Query/ServerHosts.h"
#include "Common/Util/QMStringExtensions.h"
#include "app/CityPack/NVMCityPackService.h"
#include "app/Favourites/ZVAccountCenter.h"
#include "app/Queries/ZVConfigURL.h"
#include "app/Shell/ZuvoPreference.h"
#include "platform/net/Reachability.h"
#include "platform/net/Request.h"
#include "platform/ns/Clock.h"
#include "platform/ns/Device.h"
#include "platform/ns/Files.h"
#include "platform/ns/Json.h"
#include "platform/ns/Log.h"
#include "platform/ns/Notification.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Application.h"

namespace {

ZuvoPreference& prefs() {
    return ZuvoPreference::sharedInstance();
}

std::string joined(const std::vector<std::string>& parts, const std::string& separator) {
    std::string out;
    for (size_t i = 0; i < parts.size(); ++i) out += (i ? separator : "") + parts[i];
    return out;
}

// The "notifies" list's first element, or an empty object.
// The "notifies" list's first element, or an empty object: a reply of any other shape is
// handled as a failed one would be.
Json::Value firstNotify(const std::optional<Json::Value>& reply) {
    if (!reply) return Json::Value(Json::objectValue);
    const Json::Value& notifies =
        ns::json::member(ns::json::member(*reply, "response"), "notifies");
    if (notifies.isArray() && !notifies.empty() && notifies[0].isObject()) return notifies[0];
    if (notifies.isObject()) return notifies;  // a single element sent without its list
    return Json::Value(Json::objectValue);
}

std::optional<std::string> text(const Json::Value& dict, const char* key) {
    return ns::json::string(dict, key);
}

std::optional<int64_t> integer(const Json::Value& dict, const char* key) {
    return ns::json::integerOf<int64_t>(ns::json::member(dict, key),
                                        ns::json::IntegerForm::kNumberOrText);
}

std::optional<bool> flag(const Json::Value& dict, const char* key) {
    const Json::Value& v = ns::json::member(dict, key);
    if (v.isBool()) return v.asBool();
    if (const auto n = ns::json::number(v, -HUGE_VAL, HUGE_VAL)) return *n != 0;
    if (const auto s = ns::json::string(v)) return *s == "true" || *s == "1";
    return std::nullopt;
}

std::optional<Json::Value> replyJson(net::Request& request) {
    auto body = request.responseString();
    if (!body) return std::nullopt;
    return JSONObject(*body);
}

}  // namespace

std::shared_ptr<ZuvoAppChecks> ZuvoAppChecks::create() {
    return std::shared_ptr<ZuvoAppChecks>(new ZuvoAppChecks);
}

ZuvoAppChecks::~ZuvoAppChecks() {
    if (rateContentQuery_) rateContentQuery_->cancel();
    if (navRecordRequest_) navRecordRequest_->cancel();
    if (versionQuery_) versionQuery_->cancel();
}

// --- Upgrade ---

void ZuvoAppChecks::checkUpgrade() {
    if (!prefs().needCheckUpgrade()) return;
    versionQuery_ = std::make_shared<VersionInfoQuery>();
    versionQuery_->setUrl(ZVConfigURL::sharedInstance().updateCheckServerUrl());
    versionQuery_->versionInfoQueryDelegate = weak_from_this();
    // The time of the ask, not of an answer: a failing server is asked again in 14 days.
    prefs().setCheckUpgradeTimestamp(ns::Clock::now());
    versionQuery_->executeAsynchronous();
}

void ZuvoAppChecks::versionInfoQuery(VersionInfoQuery&, std::shared_ptr<VersionInfo> info) {
    const auto query = std::move(versionQuery_);  // released whatever came
    if (!info || info->versionCode <= UIApplicationExtension::versionCode()) return;
    prefs().setUpgradeVersionInfo(info.get());
    const std::string logs = info->changeLogs ? joined(*info->changeLogs, "\n") : std::string();
    upgradeAlert_ = ZVAlertView::alertViewWithTitle(
        "V" + info->versionName + "版本更新",
        logs + "。\n(" + info->updateTime + "，" + info->packageSize + ")", weak_from_this(),
        "取消", "更新");
    upgradeAlert_->setScrollable(true);
    upgradeAlert_->show();
    prefs().setShowApplicationUpgradeBadge(true);
}

void ZuvoAppChecks::alertViewClickedButtonAtIndex(ZVAlertView& alert, int index) {
    if (&alert != upgradeAlert_.get()) return;
    const auto held = std::move(upgradeAlert_);
    if (index == 0) return;  // the badge stays until an update is taken
    WebLogger::ZuvoLogger().sendLogWithEvent(1616);
    const auto info = prefs().upgradeVersionInfo();
    ui::Application::shared().openURL(
        info && !info->updateUrl.empty() ? info->updateUrl : std::string(kAppStorePage));
    prefs().setUpgradeVersionInfo(nullptr);
    prefs().setShowApplicationUpgradeBadge(false);
}

// --- Rating ---

void ZuvoAppChecks::checkIfShouldPromptForRate() {
    if (!prefs().shouldPromptForRate()) return;
    platform::rating::Prompt::sharedInstance().setAppId(kAppStoreId);
    const double now = ns::Clock::now();
    // A day counted after now (the clock was set back) is of unknown age: a new day.
    if (auto last = prefs().lastAppOpenTime();
        last && now - *last >= 0 && now - *last < kRateCheckIntervalSeconds)
        return;
    prefs().setLastAppOpenTime(now);
    prefs().increaseOpenTimesBeforeRate();
    rateContentAsyncQuery();
}

void ZuvoAppChecks::rateContentAsyncQuery() {
    rateContentQueryCancel();
    rateContentQuery_ = net::Request::create(ZVConfigURL::sharedInstance().rateServerUrl());
    std::weak_ptr<ZuvoAppChecks> weak = weak_from_this();
    rateContentQuery_->setFinished([weak](net::Request& r) {
        if (auto self = weak.lock()) self->rateContentQueryFinish(r);
    });
    rateContentQuery_->setFailed([weak](net::Request& r) {
        if (auto self = weak.lock()) self->rateContentQueryFailed(r);
    });
    rateContentQuery_->start();
}

void ZuvoAppChecks::rateContentQueryCancel() {
    if (!rateContentQuery_) return;
    rateContentQuery_->setFinished({});
    rateContentQuery_->setFailed({});
    rateContentQuery_->cancel();
    rateContentQuery_.reset();
}

bool ZuvoAppChecks::shouldPromptRate() {
    const int64_t threshold =
        prefs().firstRateFinished() ? prefs().rateIntervals() : prefs().firstRateIntervals();
    return prefs().shouldPromptForRate() && prefs().openTimesBeforeRate() >= threshold;
}

void ZuvoAppChecks::givePromptTexts(const std::optional<std::string>& message,
                                    const std::string& title, const std::string& cancel,
                                    const std::string& remind, const std::string& rate) {
    auto& prompt = platform::rating::Prompt::sharedInstance();
    prompt.setMessage(message.value_or(""));
    prompt.setTitle(title);
    prompt.setCancelLabel(cancel);
    prompt.setRemindLabel(remind);
    prompt.setRateLabel(rate);
}

void ZuvoAppChecks::rateContentQueryFinish(net::Request& request) {
    rateContentQuery_.reset();
    takeRateReply(replyJson(request));
}

void ZuvoAppChecks::takeRateReply(const std::optional<Json::Value>& reply) {
    const Json::Value notify = firstNotify(reply);
    const bool shouldRate = flag(notify, "shouldRate").value_or(true);
    if (auto n = integer(notify, "rateIntervals")) prefs().setRateIntervals(*n);
    if (!prefs().firstRateFinished())
        if (auto n = integer(notify, "firstRateIntervals")) prefs().setFirstRateIntervals(*n);
    if (!shouldRate) {
        prefs().setShouldPromptForRate(false);
        needShowRate_ = false;
        return;
    }
    if (shouldPromptRate()) {
        givePromptTexts(text(notify, "message"), text(notify, "messageTitle").value_or(""),
                        text(notify, "cancel").value_or(""), text(notify, "remind").value_or(""),
                        text(notify, "rate").value_or(""));
        needShowRate_ = true;
    }
}

void ZuvoAppChecks::rateContentQueryFailed(net::Request&) {
    rateContentQuery_.reset();
    if (shouldPromptRate()) {
        givePromptTexts(std::nullopt, "应用还不错呢，给个好评吧", "不再提醒我", "下次再说",
                        "马上去打分");
        needShowRate_ = true;
    } else {
        needShowRate_ = false;
    }
}

void ZuvoAppChecks::setShowRate(bool on) {
    showRate_ = on;
    if (!on || !needShowRate_) return;
    auto& prompt = platform::rating::Prompt::sharedInstance();
    prompt.setDelegate(weak_from_this());
    prompt.show();
    WebLogger::ZuvoLogger().sendLogWithEvent(51);
    if (!prefs().firstRateFinished()) prefs().setFirstRateFinished(true);
    needShowRate_ = false;
}

void ZuvoAppChecks::didAnswer(platform::rating::Prompt&, platform::rating::Answer answer) {
    switch (answer) {
        case platform::rating::Answer::kRate:
            prefs().setShouldPromptForRate(false);
            WebLogger::ZuvoLogger().sendLogWithEvent(52);
            break;
        case platform::rating::Answer::kDecline:
            prefs().setShouldPromptForRate(false);
            WebLogger::ZuvoLogger().sendLogWithEvent(54);
            break;
        case platform::rating::Answer::kRemindLater:
            prefs().setOpenTimesBeforeRate(0);
            WebLogger::ZuvoLogger().sendLogWithEvent(53);
            break;
    }
}

// --- Driving record ---

std::string ZuvoAppChecks::navRecordUrl(const std::string& token, int64_t distance,
                                        int64_t saveTime) {
    // Every value escaped: a token or version text with "&", "=" or "#" must not cut the query.
    return ServerHosts::apiEngineHost() + "/usercenter/navsync" +
           "?format=json&os=iOS&apptype=phone&deviceid=" +
           escape(UIDeviceExtension::keychainUDID()) +
           "&manufacturer=Apple&product=Zuvo&platform=" +
           escape(ns::Device::current().systemVersion) +
           "&uvid=" + escape(UIApplicationExtension::UVID()) +
           "&version=" + escape(std::to_string(UIApplicationExtension::versionCode())) +
           "&token=" + escape(token) + "&dist=" + std::to_string(distance) +
           "&savetime=" + std::to_string(saveTime);
}

void ZuvoAppChecks::postNavRecord() {
    if (net::Reachability::internet().status() == net::kNotReachable) return;
    auto& accounts = ZVAccountCenter::sharedInstance();
    if (!accounts.isLogin()) return;
    const int64_t distance = prefs().unpostNavRecordDistance();
    if (distance <= 0) return;
    const int64_t saveTime = prefs().unpostNavRecordSaveTime();
    if (navRecordRequest_) navRecordRequest_->cancel();
    navRecordRequest_ =
        net::Request::create(navRecordUrl(accounts.account()->token, distance, saveTime));
    navRecordRequest_->setTimeout(kNavRecordTimeoutSeconds);
    Json::Value posted(Json::objectValue);
    posted["distance"] = Json::Int64(distance);
    posted["saveTime"] = Json::Int64(saveTime);
    navRecordRequest_->setUserInfo(posted);
    std::weak_ptr<ZuvoAppChecks> weak = weak_from_this();
    navRecordRequest_->setFinished([weak](net::Request& r) {
        if (auto self = weak.lock()) self->finishpost(r);
    });
    // A failed request changes nothing: the values wait for the next change of reachability.
    navRecordRequest_->setFailed([weak](net::Request&) {
        if (auto self = weak.lock()) self->navRecordRequest_.reset();
    });
    navRecordRequest_->start();
}

void ZuvoAppChecks::finishpost(net::Request& request) {
    navRecordRequest_.reset();
    if (!takeNavRecordReply(replyJson(request))) {
        // Not taken: the distance and time stay for the next upload instead of being lost.
        ns::Log::warning("driving record not accepted; kept for the next upload");
        return;
    }
    // Only what was posted is taken off: guidance may have added more while it was under way.
    const Json::Value& posted = request.userInfo();
    prefs().setUnpostNavRecordDistance(std::max<int64_t>(
        0, prefs().unpostNavRecordDistance() - integer(posted, "distance").value_or(0)));
    prefs().setUnpostNavRecordSaveTime(std::max<int64_t>(
        0, prefs().unpostNavRecordSaveTime() - integer(posted, "saveTime").value_or(0)));
}

bool ZuvoAppChecks::takeNavRecordReply(const std::optional<Json::Value>& reply) {
    if (!reply || integer(*reply, "ret") != 0) return false;
    // A "response" that is not an object holds no totals: the record was still taken.
    const Json::Value& response = ns::json::member(*reply, "response");
    if (auto v = integer(response, "totalDistance")) prefs().setNavRecordDistance(*v);
    if (auto v = integer(response, "totalSavedTime")) prefs().setNavRecordSaveTime(*v);
    // A share of all drivers, from 0 to 1.
    if (auto rank = ns::json::number(ns::json::member(response, "totalDistanceRank"), 0, 1))
        prefs().setNavRecordRank(float(*rank));
    return true;
}

// --- City packs ---

void ZuvoAppChecks::setupCityPackService() {
    NVMCityPackService::setMapVersion(5);
    auto& urls = ZVConfigURL::sharedInstance();
    if (auto packs = urls.citypackServerUrl()) {
        NVMCityPackQuery::setQueryPath(*packs);
        if (auto list = urls.cityListServerUrl()) NVMCityPackService::setCityListServerHost(*list);
    }
    const std::string cities = ns::paths::library() + "/cities";
    if (!ns::files::isDirectory(cities)) {
        ns::files::removeAll(cities);
        if (!ns::files::makeDirectories(cities)) ns::Log::error("cannot make " + cities);
    }
    Json::Value extra(Json::objectValue);
    extra["os"] = "iOS";
    extra["apptype"] = "phone";
    extra["version"] = std::to_string(UIApplicationExtension::versionCode());
    extra["manufacturer"] = "Apple";
    extra["model"] = UIDeviceExtension::platform();
    extra["platform"] = ns::Device::current().systemVersion;
    const std::string device = UIDeviceExtension::keychainUDID();
    extra["device"] = device == "nodeviceid" ? std::string() : device;
    extra["uvid"] = UIApplicationExtension::UVID();
    NVMCityPackService::sharedInstance().setExtraParams(extra);
}

std::string ZuvoAppChecks::importMessage(const std::vector<std::string>& names, int failed) {
    std::string list;
    if (names.size() <= 3) {
        list = joined(names, "、");
    } else {
        list = joined({names.begin(), names.begin() + 3}, "、") + "等" +
               std::to_string(names.size()) + "个城市";
    }
    std::vector<std::string> lines;
    if (!list.empty()) lines.push_back("已成功导入" + list + "，无需联网即可浏览！");
    if (failed > 0)
        lines.push_back("离线包数据损坏，" + std::to_string(failed) + "个城市导入失败！");
    return joined(lines, "\n");
}

void ZuvoAppChecks::checkUnImportedCityPack() {
    NVMCityPackService::sharedInstance().refreshCityPacksWithResult(
        [](const std::vector<std::shared_ptr<NVMCityPack>>& packs, int failed) {
            std::vector<std::string> names;
            for (const auto& p : packs)
                if (p) names.push_back(p->name());
            const std::string message = importMessage(names, failed);
            if (message.empty()) return;
            auto alert = std::make_shared<ui::AlertView>("导入成功", message,
                                                         std::weak_ptr<ui::AlertViewDelegate>(),
                                                         "确定", std::vector<std::string>{});
            alert->show();
        });
}
