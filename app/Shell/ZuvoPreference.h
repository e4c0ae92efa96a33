#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "app/Shell/QMMapState.h"
#include "platform/ns/KeyedArchive.h"

class ZVWeather;
struct VersionInfo;
class ZVPoi;
class ZVHistoryPlace;

namespace ns {
class UserDefaults;
}

// Posted (no object) when the upgrade badge is switched on or off.
inline constexpr const char* kZuvoNotificationShowAppUpgradeBadge =
    "kZuvoNotificationShowAppUpgradeBadge";

// The identifiers the favourites code appends to the data ids of the home and company places.
inline constexpr const char* kHomeIdentifier = "home";
inline constexpr const char* kCompanyIdentifier = "company";

// The one door to everything the application keeps between runs: the user defaults under
// dotted keys ("app.", "state.", "user.", "weather.", "record.", "key.", "type.") and the
// search history file. Main thread.
class ZuvoPreference {
  public:
    static ZuvoPreference& sharedInstance();
    // Frees the instance; the next sharedInstance makes a new one (a restart in tests).
    static void purgeSharedInstance();

    // Writes the defaults to disk soon, off the main thread; the background and the end of the
    // application write what is still to be written.
    void commit();

    std::shared_ptr<QMMapState> mapState();
    void setMapState(const QMMapState* state);
    std::shared_ptr<ZVWeather> weather();
    void setWeather(const ZVWeather* weather);
    std::optional<std::string> unSubmitFeedback();
    void setUnSubmitFeedback(const std::optional<std::string>& text);
    bool turnonAvoidTrafficJam();
    void setTurnonAvoidTrafficJam(bool on);
    std::string categoryGasType();
    void setCategoryGasType(const std::string& keyword);
    bool showTrafficState();
    void setShowTrafficState(bool on);
    // Wall seconds.
    std::optional<double> checkUpgradeTimestamp();
    void setCheckUpgradeTimestamp(double seconds);
    std::shared_ptr<VersionInfo> upgradeVersionInfo();
    void setUpgradeVersionInfo(const VersionInfo* info);
    bool turnonNorviKb();
    void setTurnonNorviKb(bool on);
    bool showApplicationUpgradeBadge();
    void setShowApplicationUpgradeBadge(bool on);
    uint64_t launchTimes();
    void increaseLaunchTimes();
    bool isFirstLaunchOnCurrentVersion();
    void setFirstLaunchOnCurrentVersion(bool first);
    bool showCamera();
    void setShowCamera(bool on);
    bool preferTypeInput();
    void setPreferTypeInput(bool on);
    std::shared_ptr<ZVPoi> home();
    // Stores a copy typed as home (0) or company (1); the caller's place is left as it was.
    // Nothing clears the key.
    void setHome(const std::shared_ptr<const ZVPoi>& place);
    std::shared_ptr<ZVPoi> company();
    void setCompany(const std::shared_ptr<const ZVPoi>& place);
    int64_t navRecordDistance();
    void setNavRecordDistance(int64_t metres);
    int64_t navRecordSaveTime();
    void setNavRecordSaveTime(int64_t value);
    float navRecordRank();
    void setNavRecordRank(float rank);
    int64_t unpostNavRecordDistance();
    void setUnpostNavRecordDistance(int64_t metres);
    int64_t unpostNavRecordSaveTime();
    void setUnpostNavRecordSaveTime(int64_t value);
    double lastQueryWeatherLongitude();
    void setLastQueryWeatherLongitude(double v);
    double lastQueryWeatherLatitude();
    void setLastQueryWeatherLatitude(double v);
    bool shouldPromptForRate();
    void setShouldPromptForRate(bool on);
    int64_t openTimesBeforeRate();
    void setOpenTimesBeforeRate(int64_t n);
    void increaseOpenTimesBeforeRate();
    std::optional<double> lastAppOpenTime();
    void setLastAppOpenTime(std::optional<double> seconds);
    int64_t rateIntervals();
    void setRateIntervals(int64_t n);
    int64_t firstRateIntervals();
    void setFirstRateIntervals(int64_t n);
    bool firstRateFinished();
    void setFirstRateFinished(bool on);
    std::optional<std::string> pushToken();
    void setPushToken(const std::string& token);
    // 100 until a mask was reported.
    int64_t pushSetting();
    void setPushSetting(int64_t mask);
    bool prompted();
    void setPrompted(bool on);
    bool firstGetCity();
    void setFirstGetCity(bool on);
    bool isFlowTestOpen();
    void setFlowTestOpen(bool on);

    // Provinces downloaded as a whole; an empty province name is ignored everywhere.
    void setDwonloadProvince(const std::string& province, bool cityPackDeleted);
    bool isDownloadingProvince(const std::string& province);
    bool isDeletedCityPackInDownloadingProvince(const std::string& province);
    void removeDownloadingProvince(const std::string& province);

    // The answer is YES when no check ran yet or the last one is more than 14 days old.
    bool needCheckUpgrade();

    // The search history, newest first, loaded from Documents/history.txt on first use.
    std::vector<std::shared_ptr<ZVHistoryPlace>>& historyKeywords();
    void addKeywordToHistory(std::shared_ptr<ZVHistoryPlace> place);
    void clearHistory(const ZVHistoryPlace* place);
    void clearHistoryKeyword();
    void saveHistoryKewords();
    static std::string historyPath();

    static constexpr size_t kMaxHistoryItems = 30;
    static constexpr double kCheckUpgradeIntervalSeconds = 1209600;

    ZuvoPreference(const ZuvoPreference&) = delete;
    ZuvoPreference& operator=(const ZuvoPreference&) = delete;

  private:
    ZuvoPreference();
    void setPlace(const char* key, const std::shared_ptr<const ZVPoi>& place, int32_t type);
    std::shared_ptr<ZVPoi> place(const char* key);

    ns::UserDefaults& defaults_;
    std::mutex historyMutex_;
    bool historyLoaded_ = false;
    // The file could not be read for a passing condition: this run does not save over it.
    bool historyLeftAsItIs_ = false;
    std::vector<std::shared_ptr<ZVHistoryPlace>> historyKeywords_;
};
