#include "app/Shell/ZuvoPreference.h"

#include <algorithm>
#include <cmath>

#include "Common/Identity/DeviceIdentity.h"
#include "Common/Model/ZVHistoryPlace.h"
#include "app/Queries/VersionInfo.h"
#include "app/Queries/ZVWeather.h"
#include "app/Search/ZVPoi.h"
#include "platform/ns/Clock.h"
#include "platform/ns/Files.h"
#include "platform/ns/Json.h"
#include "platform/ns/Log.h"
#include "platform/ns/Notification.h"
#include "platform/ns/Sandbox.h"
#include "platform/ns/UserDefaults.h"

namespace {

constexpr const char* kMapState = "state.map";
constexpr const char* kWeather = "state.weather";
constexpr const char* kUnsubmitFeedback = "app.unsubmitfeedback";
constexpr const char* kAvoidTrafficJam = "app.avoidtrafficjam";
constexpr const char* kGasCategory = "type.gas.category";
constexpr const char* kTrafficShow = "state.traffic.show";
constexpr const char* kUpdateTimestamp = "app.updateTimestamp";
constexpr const char* kVersionInfo = "app.versionInfo";
constexpr const char* kNorviKb = "state.norvikb.show";
constexpr const char* kUpgradeBadge = "state.upgrade.badge";
constexpr const char* kLaunchTimes = "app.launchTimes";
constexpr const char* kFirstLaunch = "state firstLaunch";  // a blank, as stored records have it
constexpr const char* kCameraShow = "state.camera.show";
constexpr const char* kTypeInput = "user.isTypeInputPrefered";
constexpr const char* kHome = "user.home";
constexpr const char* kCompany = "user.company";
constexpr const char* kNavDistance = "user.navrecord.distance";
constexpr const char* kNavSaveTime = "user.navrecord.saveTime";
constexpr const char* kNavRank = "user.navrecord.rank";
constexpr const char* kUnpostDistance = "user.unpostNavRecord.distance";
constexpr const char* kUnpostSaveTime = "user.unpostNavRecord.saveTime";
constexpr const char* kWeatherLongitude = "weather.longitude";
constexpr const char* kWeatherLatitude = "weather.latitude";
constexpr const char* kPromptRate = "app.shouldpromptrate";
constexpr const char* kOpenTimes = "app.opentimesbeforerate";
constexpr const char* kLastOpen = "app.lastappopentime";
constexpr const char* kRateIntervals = "app.rateintervals";
constexpr const char* kFirstRateIntervals = "app.firstrateintervals";
constexpr const char* kFirstRateFinished = "app.firstratefinished";
constexpr const char* kPushToken = "app.pushtoken";
constexpr const char* kPushSetting = "app.pushsetting";
constexpr const char* kProvinces = "record.download.pack.province";
constexpr const char* kPromptDelete = "key.prompt.delete.common.address";
constexpr const char* kFirstGetCity = "key.firstgetcity";
constexpr const char* kFlowTest = "key.v2.flow_test_open";

constexpr int64_t kNoPushSetting = 100;
// Driving totals in metres and seconds are added to and posted: a value beyond a lifetime's
// driving (or below none) is another build's or a damaged one, and reads as none.
constexpr int64_t kMostRecordedMetresOrSeconds = int64_t(1) << 40;
// Launch and open counts, and the intervals they are compared with.
constexpr int64_t kMostTimes = INT32_MAX;

// A date kept as an archive, as the upgrade time stamp always was.
class ArchivedDate : public ns::Archivable {
  public:
    double seconds = 0;
    std::string archiveClassName() const override { return "NSDate"; }
    void encode(ns::KeyedArchiver& coder) const override { coder.encodeDate("NS.time", seconds); }
    bool init(ns::KeyedUnarchiver& decoder) override {
        auto d = decoder.decodeDate("NS.time");
        if (!d) return false;
        seconds = *d;
        return true;
    }
};

// The history file's root: the list of places.
class HistoryList : public ns::Archivable {
  public:
    std::vector<std::shared_ptr<ZVHistoryPlace>> items;
    // Items that read as no place (another build's kind, or damage): "position (class)".
    std::vector<std::string> skipped;
    std::string archiveClassName() const override { return "NSMutableArray"; }
    void encode(ns::KeyedArchiver& coder) const override {
        Json::Value list(Json::arrayValue);
        for (const auto& item : items) list.append(ns::KeyedArchiver::value(*item));
        coder.encodeArray("NS.objects", list);
    }
    bool init(ns::KeyedUnarchiver& decoder) override {
        // Items of another shape than a place are dropped, not the whole list.
        for (const auto& value : decoder.decodeArray("NS.objects")) takeItem(value);
        return true;
    }
    void takeItem(const Json::Value& value) {
        auto place = std::dynamic_pointer_cast<ZVHistoryPlace>(ns::KeyedUnarchiver::object(value));
        if (place) {
            items.push_back(std::move(place));
            return;
        }
        std::string kind = ns::json::string(value, "$class").value_or("no class");
        if (size_t cut = 40; kind.size() > cut) {
            while (cut > 0 && (static_cast<unsigned char>(kind[cut]) & 0xC0) == 0x80) --cut;
            kind = kind.substr(0, cut) + "...";
        }
        skipped.push_back(std::to_string(items.size() + skipped.size() + 1) + " (" + kind + ")");
    }
};

[[maybe_unused]] const bool kRegistered =
    (ns::ArchiveClasses::add<ArchivedDate>("NSDate"),
     ns::ArchiveClasses::add<HistoryList>("NSMutableArray"), true);

// A place's archive is some hundred bytes; the history reads no more than the list keeps of
// places this large.
constexpr uint64_t kHistoryItemLimitBytes = 16u << 10;
constexpr uint64_t kHistoryReadLimitBytes =
    ZuvoPreference::kMaxHistoryItems * kHistoryItemLimitBytes;
// A file whose places come only after that is read whole up to this; one longer still is not a
// history any build of this application writes.
constexpr uint64_t kHistoryWholeLimitBytes = 64u << 20;

// The values at the start of the array under `key` in the archive's opening `text` (a file cut
// at the read limit): a value the cut runs through, and all after it, are left out.
std::vector<Json::Value> leadingArrayValues(std::string_view text, std::string_view key,
                                            size_t most) {
    std::vector<Json::Value> values;
    const size_t named = text.find("\"" + std::string(key) + "\"");
    if (named == std::string_view::npos) return values;
    size_t at = text.find_first_not_of(" \t\r\n", named + key.size() + 2);
    if (at == std::string_view::npos || text[at] != ':') return values;
    at = text.find_first_not_of(" \t\r\n", at + 1);
    if (at == std::string_view::npos || text[at] != '[') return values;
    ++at;
    while (values.size() < most) {
        at = text.find_first_not_of(" \t\r\n,", at);
        if (at == std::string_view::npos || text[at] == ']') break;
        // The value's end: its brackets closed, outside any string.
        int depth = 0;
        bool inString = false;
        size_t end = at;
        for (; end < text.size(); ++end) {
            const char c = text[end];
            if (inString) {
                if (c == '\\')
                    ++end;
                else if (c == '"')
                    inString = false;
            } else if (c == '"') {
                inString = true;
            } else if (c == '{' || c == '[') {
                ++depth;
            } else if (c == '}' || c == ']') {
                if (--depth == 0) break;
            }
        }
        if (depth != 0 || end >= text.size()) break;
        auto value = ns::json::parse(text.substr(at, end + 1 - at));
        if (!value) break;
        values.push_back(std::move(*value));
        at = end + 1;
    }
    return values;
}

// The search history as the screen keeps it: the first kMaxHistoryItems places of the file, of
// a file however long (another build's, or one edited by hand). A file that does not read is set
// aside, never saved over, and the history starts empty. One that cannot be read now (no
// permission, too many open files, an I/O error) is no damage: it is left as it is, never saved
// over this run (`leftAsItIs`), and read again at the next launch.
std::vector<std::shared_ptr<ZVHistoryPlace>> loadHistory(const std::string& path,
                                                         bool& leftAsItIs) {
    leftAsItIs = false;
    std::vector<std::shared_ptr<ZVHistoryPlace>> items;
    ns::files::ReadResult file = ns::files::readLeading(path, kHistoryReadLimitBytes);
    if (file.status == ns::files::ReadStatus::kMissing) return items;
    std::string why = file.reason;
    std::vector<std::string> skipped;
    const auto takeWhole = [&](const std::string& bytes) {
        if (auto list = ns::KeyedUnarchiver::unarchive<HistoryList>(bytes)) {
            items = std::move(list->items);
            skipped = std::move(list->skipped);
            why.clear();
        } else {
            why = "not a list of places";
        }
    };
    if (file && !file.cut) {
        takeWhole(file.bytes);
    } else if (file) {
        HistoryList list;
        for (const Json::Value& value :
             leadingArrayValues(file.bytes, "NS.objects", ZuvoPreference::kMaxHistoryItems))
            list.takeItem(value);
        items = std::move(list.items);
        skipped = std::move(list.skipped);
        if (items.empty()) {
            // The places come after what the first bytes reach (another build's key before
            // them): a long history that reads is no damage, so the whole file is read.
            file = ns::files::read(path, kHistoryWholeLimitBytes);
            if (file)
                takeWhole(file.bytes);
            else
                why = file.reason;
        }
    }
    if (file.status == ns::files::ReadStatus::kFailed) {
        leftAsItIs = true;
        ns::Log::error("the search history " + path + " cannot be read now (" + why +
                       "); left as it is, and this run's history is not saved over it");
        return {};
    }
    for (const auto& item : skipped)
        ns::Log::warning("the search history " + path + ": item " + item + " is no place; skipped");
    if (!items.empty()) {
        if (items.size() > ZuvoPreference::kMaxHistoryItems)
            items.resize(ZuvoPreference::kMaxHistoryItems);
        return items;
    }
    // An empty list reads as one too.
    if (why.empty()) return items;
    const auto aside = ns::files::setAside(path);
    ns::Log::error("the search history " + path + " does not read (" + why + "); " +
                   (aside ? "set aside as " + *aside : "cannot be set aside") +
                   ", the history starts empty");
    return items;
}

std::mutex& instanceMutex() {
    static std::mutex m;
    return m;
}
// Read without the lock once made; written under it.
std::atomic<ZuvoPreference*>& instanceSlot() {
    static std::atomic<ZuvoPreference*> slot{nullptr};
    return slot;
}

// Two searches that found the same place by different ways (typed, spoken, picked) give it
// different ids or none: the same name at the same spot is the same place all the same.
bool samePlace(const ZVHistoryPlace& a, const ZVHistoryPlace& b) {
    constexpr double kSameSpot = 1;  // in map units, about a metre
    const auto* p = dynamic_cast<const ZVPoi*>(&a);
    const auto* q = dynamic_cast<const ZVPoi*>(&b);
    if (!p || !q || p->name().empty() || p->name() != q->name()) return false;
    const CoordPtr &c = p->coordinate(), &d = q->coordinate();
    return c && d && std::abs(c->x() - d->x()) < kSameSpot && std::abs(c->y() - d->y()) < kSameSpot;
}

bool contains(const std::string& text, const char* part) {
    return text.find(part) != std::string::npos;
}

}  // namespace

ZuvoPreference& ZuvoPreference::sharedInstance() {
    if (ZuvoPreference* made = instanceSlot().load(std::memory_order_acquire)) return *made;
    std::lock_guard<std::mutex> g(instanceMutex());
    if (ZuvoPreference* made = instanceSlot().load(std::memory_order_relaxed)) return *made;
    static const bool kResetRegistered =
        (platform::test::Sandbox::registerReset("preferences", [] { purgeSharedInstance(); }),
         true);
    (void)kResetRegistered;
    auto* made = new ZuvoPreference;
    instanceSlot().store(made, std::memory_order_release);
    return *made;
}

void ZuvoPreference::purgeSharedInstance() {
    std::lock_guard<std::mutex> g(instanceMutex());
    delete instanceSlot().exchange(nullptr);
}

ZuvoPreference::ZuvoPreference() : defaults_(ns::UserDefaults::standard()) {
    QMMapState state;
    state.level = 4;
    state.type = 0;
    state.center = Coord::coordWithX(11944000, 4152000);
    state.showsTraffic = true;
    ns::Dictionary registered(Json::objectValue);
    registered[kMapState] = ns::KeyedArchiver::bytesValue(ns::KeyedArchiver::archivedData(state));
    registered[kGasCategory] = "加油站";
    registered[kTrafficShow] = true;
    defaults_.registerDefaults(registered);
}

void ZuvoPreference::commit() {
    // Off the main thread: the write syncs the file and its folder.
    defaults_.saveSoon();
}

std::shared_ptr<QMMapState> ZuvoPreference::mapState() {
    auto data = defaults_.bytes(kMapState);
    return data ? ns::KeyedUnarchiver::unarchive<QMMapState>(*data) : nullptr;
}
void ZuvoPreference::setMapState(const QMMapState* state) {
    if (!state) return defaults_.remove(kMapState);
    defaults_.setBytes(kMapState, ns::KeyedArchiver::archivedData(*state));
}

std::shared_ptr<ZVWeather> ZuvoPreference::weather() {
    auto data = defaults_.bytes(kWeather);
    return data ? ns::KeyedUnarchiver::unarchive<ZVWeather>(*data) : nullptr;
}
void ZuvoPreference::setWeather(const ZVWeather* weather) {
    if (!weather) return defaults_.remove(kWeather);
    defaults_.setBytes(kWeather, ns::KeyedArchiver::archivedData(*weather));
}

std::optional<std::string> ZuvoPreference::unSubmitFeedback() {
    const Json::Value v = defaults_.object(kUnsubmitFeedback);
    if (!v.isString()) return std::nullopt;
    return v.asString();
}
void ZuvoPreference::setUnSubmitFeedback(const std::optional<std::string>& text) {
    if (text)
        defaults_.setString(kUnsubmitFeedback, *text);
    else
        defaults_.remove(kUnsubmitFeedback);
    commit();
}

bool ZuvoPreference::turnonAvoidTrafficJam() {
    return defaults_.boolean(kAvoidTrafficJam);
}
void ZuvoPreference::setTurnonAvoidTrafficJam(bool on) {
    defaults_.setBool(kAvoidTrafficJam, on);
    commit();
}

std::string ZuvoPreference::categoryGasType() {
    return defaults_.string(kGasCategory);
}
void ZuvoPreference::setCategoryGasType(const std::string& keyword) {
    defaults_.setString(kGasCategory, keyword);
}

bool ZuvoPreference::showTrafficState() {
    return defaults_.boolean(kTrafficShow);
}
void ZuvoPreference::setShowTrafficState(bool on) {
    defaults_.setBool(kTrafficShow, on);
    commit();
}

std::optional<double> ZuvoPreference::checkUpgradeTimestamp() {
    auto data = defaults_.bytes(kUpdateTimestamp);
    if (!data) return std::nullopt;
    auto date = ns::KeyedUnarchiver::unarchive<ArchivedDate>(*data);
    if (!date) return std::nullopt;
    return date->seconds;
}
void ZuvoPreference::setCheckUpgradeTimestamp(double seconds) {
    ArchivedDate date;
    date.seconds = seconds;
    defaults_.setBytes(kUpdateTimestamp, ns::KeyedArchiver::archivedData(date));
}

std::shared_ptr<VersionInfo> ZuvoPreference::upgradeVersionInfo() {
    auto data = defaults_.bytes(kVersionInfo);
    return data ? VersionInfo::unarchive(*data) : nullptr;
}
void ZuvoPreference::setUpgradeVersionInfo(const VersionInfo* info) {
    if (!info) return defaults_.remove(kVersionInfo);
    defaults_.setBytes(kVersionInfo, info->archivedData());
}

bool ZuvoPreference::turnonNorviKb() {
    return defaults_.boolean(kNorviKb);
}
void ZuvoPreference::setTurnonNorviKb(bool on) {
    defaults_.setBool(kNorviKb, on);
    commit();
}

bool ZuvoPreference::showApplicationUpgradeBadge() {
    return defaults_.boolean(kUpgradeBadge);
}
void ZuvoPreference::setShowApplicationUpgradeBadge(bool on) {
    defaults_.setBool(kUpgradeBadge, on);
    ns::NotificationCenter::defaultCenter().post(kZuvoNotificationShowAppUpgradeBadge);
    commit();
}

uint64_t ZuvoPreference::launchTimes() {
    return uint64_t(defaults_.integerWithin(kLaunchTimes, 0, kMostTimes).value_or(0));
}
void ZuvoPreference::increaseLaunchTimes() {
    defaults_.setInteger(kLaunchTimes, int64_t(launchTimes() + 1));
}

bool ZuvoPreference::isFirstLaunchOnCurrentVersion() {
    const Json::Value stored = defaults_.object(kFirstLaunch);
    const auto version = ns::json::integer(stored, 0, INT64_MAX);
    return !version || uint64_t(*version) != UIApplicationExtension::versionCode();
}
void ZuvoPreference::setFirstLaunchOnCurrentVersion(bool first) {
    if (first)
        defaults_.remove(kFirstLaunch);
    else
        defaults_.setInteger(kFirstLaunch, UIApplicationExtension::versionCode());
    commit();
}

bool ZuvoPreference::showCamera() {
    return defaults_.boolean(kCameraShow);
}
void ZuvoPreference::setShowCamera(bool on) {
    defaults_.setBool(kCameraShow, on);
    commit();
}

bool ZuvoPreference::preferTypeInput() {
    return defaults_.boolean(kTypeInput);
}
void ZuvoPreference::setPreferTypeInput(bool on) {
    defaults_.setBool(kTypeInput, on);
    commit();
}

std::shared_ptr<ZVPoi> ZuvoPreference::place(const char* key) {
    auto data = defaults_.bytes(key);
    return data ? ns::KeyedUnarchiver::unarchive<ZVPoi>(*data) : nullptr;
}
void ZuvoPreference::setPlace(const char* key, const std::shared_ptr<const ZVPoi>& place,
                              int32_t type) {
    if (!place) return;
    // The caller's place keeps its own type: a search result saved as home stays what it was
    // on the screen that holds it.
    ZVPoi copy(*place);
    copy.setType(type);
    defaults_.setBytes(key, ns::KeyedArchiver::archivedData(copy));
    commit();
}
std::shared_ptr<ZVPoi> ZuvoPreference::home() {
    return place(kHome);
}
void ZuvoPreference::setHome(const std::shared_ptr<const ZVPoi>& place) {
    setPlace(kHome, place, 0);
}
std::shared_ptr<ZVPoi> ZuvoPreference::company() {
    return place(kCompany);
}
void ZuvoPreference::setCompany(const std::shared_ptr<const ZVPoi>& place) {
    setPlace(kCompany, place, 1);
}

int64_t ZuvoPreference::navRecordDistance() {
    return defaults_.integerWithin(kNavDistance, 0, kMostRecordedMetresOrSeconds).value_or(0);
}
void ZuvoPreference::setNavRecordDistance(int64_t metres) {
    defaults_.setInteger(kNavDistance, metres);
    commit();
}
int64_t ZuvoPreference::navRecordSaveTime() {
    return defaults_.integerWithin(kNavSaveTime, 0, kMostRecordedMetresOrSeconds).value_or(0);
}
void ZuvoPreference::setNavRecordSaveTime(int64_t value) {
    defaults_.setInteger(kNavSaveTime, value);
    commit();
}
float ZuvoPreference::navRecordRank() {
    // A share of all drivers, from 0 to 1.
    return float(defaults_.numberWithin(kNavRank, 0, 1).value_or(0));
}
void ZuvoPreference::setNavRecordRank(float rank) {
    defaults_.setDouble(kNavRank, rank);
    commit();
}
int64_t ZuvoPreference::unpostNavRecordDistance() {
    return defaults_.integerWithin(kUnpostDistance, 0, kMostRecordedMetresOrSeconds).value_or(0);
}
void ZuvoPreference::setUnpostNavRecordDistance(int64_t metres) {
    defaults_.setInteger(kUnpostDistance, metres);
    commit();
}
int64_t ZuvoPreference::unpostNavRecordSaveTime() {
    return defaults_.integerWithin(kUnpostSaveTime, 0, kMostRecordedMetresOrSeconds).value_or(0);
}
void ZuvoPreference::setUnpostNavRecordSaveTime(int64_t value) {
    defaults_.setInteger(kUnpostSaveTime, value);
}

double ZuvoPreference::lastQueryWeatherLongitude() {
    return defaults_.doubleValue(kWeatherLongitude);
}
void ZuvoPreference::setLastQueryWeatherLongitude(double v) {
    defaults_.setDouble(kWeatherLongitude, v);
    commit();
}
double ZuvoPreference::lastQueryWeatherLatitude() {
    return defaults_.doubleValue(kWeatherLatitude);
}
void ZuvoPreference::setLastQueryWeatherLatitude(double v) {
    defaults_.setDouble(kWeatherLatitude, v);
    commit();
}

bool ZuvoPreference::shouldPromptForRate() {
    return defaults_.boolean(kPromptRate);
}
void ZuvoPreference::setShouldPromptForRate(bool on) {
    defaults_.setBool(kPromptRate, on);
    commit();
}
int64_t ZuvoPreference::openTimesBeforeRate() {
    return defaults_.integerWithin(kOpenTimes, 0, kMostTimes).value_or(0);
}
void ZuvoPreference::setOpenTimesBeforeRate(int64_t n) {
    defaults_.setInteger(kOpenTimes, n);
    commit();
}
void ZuvoPreference::increaseOpenTimesBeforeRate() {
    setOpenTimesBeforeRate(openTimesBeforeRate() + 1);
}
std::optional<double> ZuvoPreference::lastAppOpenTime() {
    return defaults_.date(kLastOpen);
}
void ZuvoPreference::setLastAppOpenTime(std::optional<double> seconds) {
    if (seconds)
        defaults_.setDate(kLastOpen, *seconds);
    else
        defaults_.remove(kLastOpen);
    commit();
}
int64_t ZuvoPreference::rateIntervals() {
    return defaults_.integerWithin(kRateIntervals, 0, kMostTimes).value_or(0);
}
void ZuvoPreference::setRateIntervals(int64_t n) {
    defaults_.setInteger(kRateIntervals, n);
    commit();
}
int64_t ZuvoPreference::firstRateIntervals() {
    return defaults_.integerWithin(kFirstRateIntervals, 0, kMostTimes).value_or(0);
}
void ZuvoPreference::setFirstRateIntervals(int64_t n) {
    defaults_.setInteger(kFirstRateIntervals, n);
}
bool ZuvoPreference::firstRateFinished() {
    return defaults_.boolean(kFirstRateFinished);
}
void ZuvoPreference::setFirstRateFinished(bool on) {
    defaults_.setBool(kFirstRateFinished, on);
    commit();
}

std::optional<std::string> ZuvoPreference::pushToken() {
    const Json::Value v = defaults_.object(kPushToken);
    if (!v.isString()) return std::nullopt;
    return v.asString();
}
void ZuvoPreference::setPushToken(const std::string& token) {
    defaults_.setString(kPushToken, token);
    commit();
}
int64_t ZuvoPreference::pushSetting() {
    if (defaults_.object(kPushSetting).isNull()) return kNoPushSetting;
    return defaults_.integer(kPushSetting);
}
void ZuvoPreference::setPushSetting(int64_t mask) {
    defaults_.setInteger(kPushSetting, mask);
    commit();
}

bool ZuvoPreference::prompted() {
    return defaults_.boolean(kPromptDelete);
}
void ZuvoPreference::setPrompted(bool on) {
    defaults_.setBool(kPromptDelete, on);
}
bool ZuvoPreference::firstGetCity() {
    return defaults_.boolean(kFirstGetCity);
}
void ZuvoPreference::setFirstGetCity(bool on) {
    defaults_.setBool(kFirstGetCity, on);
}
bool ZuvoPreference::isFlowTestOpen() {
    return defaults_.boolean(kFlowTest);
}
void ZuvoPreference::setFlowTestOpen(bool on) {
    defaults_.setBool(kFlowTest, on);
}

void ZuvoPreference::setDwonloadProvince(const std::string& province, bool cityPackDeleted) {
    if (province.empty()) return;
    ns::Dictionary provinces = defaults_.dictionary(kProvinces);
    provinces[province] = cityPackDeleted;
    defaults_.setObject(kProvinces, provinces);
    commit();
}
bool ZuvoPreference::isDownloadingProvince(const std::string& province) {
    if (province.empty()) return false;
    return defaults_.dictionary(kProvinces).isMember(province);
}
bool ZuvoPreference::isDeletedCityPackInDownloadingProvince(const std::string& province) {
    if (province.empty()) return false;
    const Json::Value flag = defaults_.dictionary(kProvinces)[province];
    return flag.isBool() ? flag.asBool() : (flag.isNumeric() && flag.asDouble() != 0);
}
void ZuvoPreference::removeDownloadingProvince(const std::string& province) {
    if (province.empty()) return;
    ns::Dictionary provinces = defaults_.dictionary(kProvinces);
    provinces.removeMember(province);
    defaults_.setObject(kProvinces, provinces);
    commit();
}

bool ZuvoPreference::needCheckUpgrade() {
    const auto last = checkUpgradeTimestamp();
    // A check stamped after now (the clock was set back) is of unknown age: due.
    const double age = last ? ns::Clock::now() - *last : 0;
    return !last || age < 0 || age > kCheckUpgradeIntervalSeconds;
}

std::string ZuvoPreference::historyPath() {
    return ns::paths::documents() + "/history.txt";
}

std::vector<std::shared_ptr<ZVHistoryPlace>>& ZuvoPreference::historyKeywords() {
    if (!historyLoaded_) {
        historyLoaded_ = true;
        historyKeywords_ = loadHistory(historyPath(), historyLeftAsItIs_);
    }
    return historyKeywords_;
}

void ZuvoPreference::addKeywordToHistory(std::shared_ptr<ZVHistoryPlace> place) {
    if (!place) return;
    if (place->dataID().empty()) place->setDataID(QMGenerateUUID());
    auto& list = historyKeywords();
    const std::string id = place->dataID();
    const auto match = std::find_if(list.begin(), list.end(), [&](const auto& item) {
        const std::string other = item->dataID();
        return other == id || (contains(other, kHomeIdentifier) && contains(id, kHomeIdentifier)) ||
               (contains(other, kCompanyIdentifier) && contains(id, kCompanyIdentifier)) ||
               samePlace(*item, *place);
    });
    if (match != list.end()) {
        // The place named again without its address (a spoken search's reply may carry none)
        // keeps the address it was listed with.
        auto* again = dynamic_cast<ZVPoi*>(place.get());
        if (again && again->address().empty()) again->setAddress((*match)->address());
        list.erase(match);
    }
    list.insert(list.begin(), std::move(place));
    if (list.size() > kMaxHistoryItems) list.resize(kMaxHistoryItems);
    saveHistoryKewords();
}

void ZuvoPreference::clearHistory(const ZVHistoryPlace* place) {
    std::lock_guard<std::mutex> g(historyMutex_);
    auto& list = historyKeywords();
    if (place) {
        const auto found = std::find_if(list.begin(), list.end(), [&](const auto& item) {
            return item->isEqualToPlace(*place);
        });
        if (found != list.end()) {
            const std::shared_ptr<ZVHistoryPlace> same = *found;
            std::erase_if(list, [&](const auto& item) { return item->isEqualToPlace(*same); });
        }
    }
    saveHistoryKewords();
}

void ZuvoPreference::clearHistoryKeyword() {
    historyKeywords().clear();
    saveHistoryKewords();
}

void ZuvoPreference::saveHistoryKewords() {
    if (!historyLoaded_) return;
    // Said once, at the load.
    if (historyLeftAsItIs_) return;
    HistoryList list;
    list.items = historyKeywords_;
    if (list.items.size() > kMaxHistoryItems) list.items.resize(kMaxHistoryItems);
    if (!ns::KeyedArchiver::archiveToFile(list, historyPath()))
        ns::Log::error("cannot write the search history: " + historyPath());
}
