// The preferences over the user defaults and the search history file.
#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <thread>

#include "Common/Identity/DeviceIdentity.h"
#include "app/Queries/VersionInfo.h"
#include "app/Search/ZVPoi.h"
#include "app/Shell/ZuvoPreference.h"
#include "platform/ns/Clock.h"
#include "platform/ns/Files.h"
#include "platform/ns/Json.h"
#include "platform/ns/Log.h"
#include "platform/ns/Notification.h"
#include "platform/ns/Sandbox.h"
#include "platform/ns/UserDefaults.h"
#include "tests/fixtures/FullDisk.h"
#include "tests/fixtures/PassingConditions.h"
#include "tests/fixtures/SampleVersionInfo.h"

namespace {

class Preferences : public ::testing::Test {
  protected:
    Preferences() { ns::ManualClock::install(); }

    ZuvoPreference& prefs() { return ZuvoPreference::sharedInstance(); }
    // A new process on the same files: what was not written to disk is gone.
    void restart() { sandbox_.restart(); }

    static std::shared_ptr<ZVPoi> place(const std::string& name, const std::string& dataID) {
        auto p = std::make_shared<ZVPoi>();
        p->setName(name);
        p->setAddress(name + "路1号");
        p->setDataID(dataID);
        return p;
    }
    std::vector<std::string> historyIds() {
        std::vector<std::string> ids;
        for (const auto& item : prefs().historyKeywords()) ids.push_back(item->dataID());
        return ids;
    }

    platform::test::Sandbox sandbox_;
};

// Counts the writes of one file from now on, whoever makes them: a file written whole and
// closed at its name, or a new one renamed into its place.
class FileWrites {
  public:
    explicit FileWrites(const std::string& path)
        : fd_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)),
          name_(std::filesystem::path(path).filename().string()) {
        EXPECT_GE(fd_, 0);
        EXPECT_GE(::inotify_add_watch(fd_, std::filesystem::path(path).parent_path().c_str(),
                                      IN_CLOSE_WRITE | IN_MOVED_TO),
                  0);
    }
    FileWrites(const FileWrites&) = delete;
    FileWrites& operator=(const FileWrites&) = delete;
    ~FileWrites() { ::close(fd_); }
    int count() {
        alignas(inotify_event) char buffer[4096];
        for (ssize_t n; (n = ::read(fd_, buffer, sizeof buffer)) > 0;)
            for (ssize_t at = 0; at < n;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                if (event->len > 0 && name_ == event->name) ++count_;
                at += ssize_t(sizeof(inotify_event) + event->len);
            }
        return count_;
    }

  private:
    int fd_;
    std::string name_;
    int count_ = 0;
};

}  // namespace

TEST_F(Preferences, RegisteredDefaultsAndMissingValues) {
    auto state = prefs().mapState();
    ASSERT_TRUE(state);
    EXPECT_EQ(state->level, 4);
    EXPECT_EQ(state->type, 0);
    ASSERT_TRUE(state->center);
    EXPECT_EQ(*state->center, Coord(11944000, 4152000));
    EXPECT_TRUE(state->showsTraffic);
    EXPECT_EQ(prefs().categoryGasType(), "加油站");
    EXPECT_TRUE(prefs().showTrafficState());
    EXPECT_EQ(prefs().pushSetting(), 100);
    EXPECT_FALSE(prefs().showApplicationUpgradeBadge());
    EXPECT_FALSE(prefs().home());
    EXPECT_FALSE(prefs().lastAppOpenTime());
    EXPECT_FALSE(prefs().unSubmitFeedback());
    EXPECT_EQ(prefs().launchTimes(), 0u);
}

TEST_F(Preferences, CommittingSettersSurviveARestartAndOthersWaitForACommit) {
    prefs().setNavRecordDistance(1200);       // commits
    prefs().setUnpostNavRecordDistance(300);  // commits
    prefs().setNavRecordRank(0.75f);          // commits
    prefs().setUnpostNavRecordSaveTime(45);   // waits
    prefs().setCategoryGasType("中石化");     // waits
    prefs().increaseLaunchTimes();            // waits
    restart();
    EXPECT_EQ(prefs().navRecordDistance(), 1200);
    EXPECT_EQ(prefs().unpostNavRecordDistance(), 300);
    EXPECT_FLOAT_EQ(prefs().navRecordRank(), 0.75f);
    EXPECT_EQ(prefs().unpostNavRecordSaveTime(), 0);
    EXPECT_EQ(prefs().categoryGasType(), "加油站");
    EXPECT_EQ(prefs().launchTimes(), 0u);

    prefs().increaseLaunchTimes();
    prefs().increaseLaunchTimes();
    prefs().commit();
    restart();
    EXPECT_EQ(prefs().launchTimes(), 2u);
}

TEST_F(Preferences, ArchivedRecordsRoundTripAndABrokenArchiveReadsAsMissing) {
    QMMapState state;
    state.level = 12;
    state.type = 2;
    state.center = Coord::coordWithX(12958736.5, 4825923.25);
    prefs().setMapState(&state);
    auto back = prefs().mapState();
    ASSERT_TRUE(back && back->center);
    EXPECT_EQ(back->level, 12);
    EXPECT_EQ(back->type, 2);
    EXPECT_EQ(*back->center, *state.center);
    EXPECT_FALSE(back->showsTraffic);

    auto info = fixtures::sampleVersionInfo();
    prefs().setUpgradeVersionInfo(info.get());
    ASSERT_TRUE(prefs().upgradeVersionInfo());
    EXPECT_EQ(*prefs().upgradeVersionInfo(), *info);
    prefs().setUpgradeVersionInfo(nullptr);
    EXPECT_FALSE(prefs().upgradeVersionInfo());

    ns::UserDefaults::standard().setBytes("state.map", "{\"$class\":\"Nothing\"}");
    EXPECT_FALSE(prefs().mapState());
    ns::UserDefaults::standard().setBytes("app.updateTimestamp", "garbage");
    EXPECT_FALSE(prefs().checkUpgradeTimestamp());
}

// Driving totals and counts from another build's (or a hand-edited) defaults file: a value
// that is no count, or one that sums and posts would overflow or turn negative, reads as none,
// and a line names the file and the key. A later build's own keys outlive the next save.
TEST_F(Preferences, CountsOfAnotherTypeOrBeyondTheirRangeReadAsNone) {
    ASSERT_TRUE(ns::files::writeAtomically(ns::UserDefaults::filePath(), R"({
        "user.unpostNavRecord.distance": 9223372036854775807,
        "user.unpostNavRecord.saveTime": "99999999999999999999",
        "user.navrecord.distance": -5,
        "user.navrecord.saveTime": 1e300,
        "user.navrecord.rank": NaN,
        "app.launchTimes": -1,
        "app.opentimesbeforerate": [3],
        "app.rateintervals": "12",
        "app.firstrateintervals": 4.0,
        "app.laterBuildSetting": {"kept": [1, "二"]}
    })"));
    ns::test::LogCapture log;
    EXPECT_EQ(prefs().unpostNavRecordDistance(), 0);
    EXPECT_EQ(prefs().unpostNavRecordSaveTime(), 0);
    EXPECT_EQ(prefs().navRecordDistance(), 0);
    EXPECT_EQ(prefs().navRecordSaveTime(), 0);
    EXPECT_EQ(prefs().navRecordRank(), 0.0f);
    EXPECT_EQ(prefs().launchTimes(), 0u);
    EXPECT_EQ(prefs().openTimesBeforeRate(), 0);
    // Numbers as texts or whole doubles are still the numbers they say.
    EXPECT_EQ(prefs().rateIntervals(), 12);
    EXPECT_EQ(prefs().firstRateIntervals(), 4);
    for (const char* key : {"user.unpostNavRecord.distance", "user.unpostNavRecord.saveTime",
                            "user.navrecord.distance", "user.navrecord.saveTime",
                            "user.navrecord.rank", "app.launchTimes", "app.opentimesbeforerate"})
        EXPECT_TRUE(log.contains(ns::UserDefaults::filePath() + ": \"" + key + "\"")) << key;

    // An upgrade record naming a version code no version has holds none, and is cleared at
    // launch rather than offered for ever.
    for (const char* code : {"-1", "4294967296", "\"2.1.0\""}) {
        ns::UserDefaults::standard().setBytes(
            "app.versionInfo", std::string(R"(["9.9",)") + code + R"(,"","",null,"","")" + "]");
        ASSERT_TRUE(prefs().upgradeVersionInfo()) << code;
        EXPECT_EQ(prefs().upgradeVersionInfo()->versionCode, 0u) << code;
    }

    // A time of NaN is of no age: the upgrade check it stamped is due again.
    ns::UserDefaults::standard().setBytes("app.updateTimestamp",
                                          R"({"$class":"NSDate","NS.time":{"$date":NaN}})");
    EXPECT_FALSE(prefs().checkUpgradeTimestamp());
    EXPECT_TRUE(prefs().needCheckUpgrade());
    ns::UserDefaults::standard().setObject("app.lastappopentime",
                                           *ns::json::parse(R"({"$date":Infinity})"));
    EXPECT_FALSE(prefs().lastAppOpenTime());

    prefs().increaseLaunchTimes();
    prefs().commit();
    restart();
    EXPECT_EQ(prefs().launchTimes(), 1u);
    const Json::Value later = ns::UserDefaults::standard().object("app.laterBuildSetting");
    EXPECT_EQ(later["kept"][1].asString(), "二");
}

TEST_F(Preferences, UpgradeBadgePostsAndCommits) {
    ns::test::NotificationRecorder seen(kZuvoNotificationShowAppUpgradeBadge);
    prefs().setShowApplicationUpgradeBadge(true);
    EXPECT_EQ(seen.names().size(), 1u);
    restart();
    EXPECT_TRUE(prefs().showApplicationUpgradeBadge());
}

TEST_F(Preferences, FirstLaunchOfAVersionAndTheUpgradeCheckInterval) {
    EXPECT_TRUE(prefs().isFirstLaunchOnCurrentVersion());
    prefs().setFirstLaunchOnCurrentVersion(false);
    EXPECT_FALSE(prefs().isFirstLaunchOnCurrentVersion());
    // A record of an older version: the running one has not had its first launch.
    ns::UserDefaults::standard().setInteger("state firstLaunch",
                                            int64_t(UIApplicationExtension::versionCode()) + 1);
    EXPECT_TRUE(prefs().isFirstLaunchOnCurrentVersion());

    EXPECT_TRUE(prefs().needCheckUpgrade());
    prefs().setCheckUpgradeTimestamp(ns::Clock::now());
    ns::ManualClock::advance(1209600);
    EXPECT_FALSE(prefs().needCheckUpgrade());
    ns::ManualClock::advance(1);
    EXPECT_TRUE(prefs().needCheckUpgrade());
}

TEST_F(Preferences, ProvinceRecords) {
    prefs().setDwonloadProvince("广东", false);
    prefs().setDwonloadProvince("河北", true);
    prefs().setDwonloadProvince("", true);
    EXPECT_TRUE(prefs().isDownloadingProvince("广东"));
    EXPECT_FALSE(prefs().isDeletedCityPackInDownloadingProvince("广东"));
    EXPECT_TRUE(prefs().isDeletedCityPackInDownloadingProvince("河北"));
    EXPECT_FALSE(prefs().isDownloadingProvince(""));
    prefs().removeDownloadingProvince("广东");
    restart();
    EXPECT_FALSE(prefs().isDownloadingProvince("广东"));
    EXPECT_TRUE(prefs().isDownloadingProvince("河北"));
}

TEST_F(Preferences, HomeAndCompanyAreStoredAsTypedCopies) {
    auto mine = place("公司楼", "poi_1");
    mine->setType(ZVPoi::kOther);
    prefs().setHome(mine);
    // The caller's place is left as it was.
    EXPECT_EQ(mine->type(), ZVPoi::kOther);
    EXPECT_EQ(mine->dataID(), "poi_1");
    prefs().setCompany(mine);
    EXPECT_EQ(mine->type(), ZVPoi::kOther);
    restart();
    ASSERT_TRUE(prefs().home() && prefs().company());
    EXPECT_EQ(prefs().home()->type(), ZVPoi::kHome);
    EXPECT_EQ(prefs().company()->type(), ZVPoi::kCompany);
    EXPECT_EQ(prefs().home()->name(), "公司楼");
}

TEST_F(Preferences, HistoryKeepsThirtyDistinctPlacesNewestFirst) {
    prefs().addKeywordToHistory(place("甲", "a"));
    prefs().addKeywordToHistory(place("乙", "b"));
    prefs().addKeywordToHistory(place("甲", "a"));
    EXPECT_EQ(historyIds(), (std::vector<std::string>{"a", "b"}));

    // One home and one company at most, whatever else their ids say.
    prefs().addKeywordToHistory(place("家", "1_home"));
    prefs().addKeywordToHistory(place("公司", "x_company"));
    prefs().addKeywordToHistory(place("新家", "2_home"));
    EXPECT_EQ(historyIds(), (std::vector<std::string>{"2_home", "x_company", "a", "b"}));

    auto unnamed = place("无编号", "");
    prefs().addKeywordToHistory(unnamed);
    EXPECT_EQ(unnamed->dataID().size(), 36u);

    for (int i = 0; i < 30; ++i) prefs().addKeywordToHistory(place("p", "p" + std::to_string(i)));
    const auto ids = historyIds();
    ASSERT_EQ(ids.size(), 30u);
    EXPECT_EQ(ids.front(), "p29");
    EXPECT_EQ(ids.back(), "p0");

    // Every change is on disk: a new process reads the same list.
    ZuvoPreference::purgeSharedInstance();
    EXPECT_EQ(historyIds(), ids);
}

TEST_F(Preferences, HistoryClearingAndUnreadableFiles) {
    prefs().addKeywordToHistory(place("甲", "a"));
    prefs().addKeywordToHistory(place("乙", "b"));
    auto same = place("别名", "a");
    prefs().clearHistory(same.get());
    EXPECT_EQ(historyIds(), (std::vector<std::string>{"b"}));
    prefs().clearHistoryKeyword();
    ZuvoPreference::purgeSharedInstance();
    EXPECT_TRUE(prefs().historyKeywords().empty());

    // Items of another kind are dropped, the places around them kept.
    ZVPoi kept;
    kept.setName("留下");
    kept.setDataID("k");
    Json::Value list(Json::arrayValue);
    list.append(ns::KeyedArchiver::value(kept));
    list.append(ns::KeyedArchiver::value(Coord(1, 2)));
    Json::Value root(Json::objectValue);
    root["$class"] = "NSMutableArray";
    root["NS.objects"] = list;
    ASSERT_TRUE(ns::files::writeAtomically(ZuvoPreference::historyPath(), root.toStyledString()));
    ZuvoPreference::purgeSharedInstance();
    EXPECT_EQ(historyIds(), (std::vector<std::string>{"k"}));

    ASSERT_TRUE(ns::files::writeAtomically(ZuvoPreference::historyPath(), "not an archive"));
    ZuvoPreference::purgeSharedInstance();
    EXPECT_TRUE(prefs().historyKeywords().empty());
}

// A save the disk has no room for leaves the file as it was and names it in the log, while what
// the user did stays in memory and reaches the file with the next save once there is room.
TEST_F(Preferences, ASaveOnAFullDiskKeepsTheFileAndWhatTheUserDid) {
    struct Store {
        const char* name;
        std::function<std::string()> path;
        std::function<void(const std::string& label, const std::string& id)> save;
        std::function<void()> other;
        std::function<bool(const std::string& label)> kept;
    };
    const Store stores[] = {
        {"search history", ZuvoPreference::historyPath,
         [&](const std::string& label, const std::string& id) {
             prefs().addKeywordToHistory(place(label, id));
         },
         [&] { prefs().addKeywordToHistory(place("丙", "c")); },
         [&](const std::string& label) {
             const auto& list = prefs().historyKeywords();
             return std::any_of(list.begin(), list.end(),
                                [&](const auto& item) { return item->name() == label; });
         }},
        {"home", ns::UserDefaults::filePath,
         [&](const std::string& label, const std::string& id) {
             prefs().setHome(place(label, id));
         },
         [&] { prefs().setNavRecordDistance(5); },
         [&](const std::string& label) {
             return prefs().home() && prefs().home()->name() == label;
         }},
    };
    for (const Store& store : stores) {
        SCOPED_TRACE(store.name);
        store.save("甲", "a");
        ns::UserDefaults::standard().synchronize();
        const auto before = ns::files::readAll(store.path());
        ASSERT_TRUE(before);
        ns::test::LogCapture log;
        {
            fixtures::FullDisk full;
            store.save("乙", "b");
            // Settings are written off the calling thread: the save is waited for while the
            // disk is full.
            ns::UserDefaults::standard().synchronize();
        }
        EXPECT_EQ(ns::files::readAll(store.path()), before);
        EXPECT_TRUE(log.contains(store.path())) << ::testing::PrintToString(log.lines());
        EXPECT_TRUE(store.kept("乙"));
        store.other();
        restart();
        EXPECT_TRUE(store.kept("乙"));
    }
}

// A history a later build wrote: its places list with what can be read (each item that reads
// as no place named in a line), and keep the keys that build added when the list is saved again.
TEST_F(Preferences, ALaterBuildsHistoryListsWhatReadsAndKeepsItsKeys) {
    ASSERT_TRUE(ns::files::writeAtomically(ZuvoPreference::historyPath(), R"({
        "$class": "NSMutableArray",
        "NS.objects": [
            {"$class": "ZVPoi", "name": "西单", "id": "a", "later.visits": {"n": [3, "次"]}},
            {"$class": "ZVBusLine", "name": "1路"},
            42,
            {"$class": "ZVPoi", "name": "东单", "id": "b", "poitype": 5}
        ]})"));
    ns::test::LogCapture log;
    EXPECT_EQ(historyIds(), (std::vector<std::string>{"a", "b"}));
    EXPECT_TRUE(log.contains(ZuvoPreference::historyPath() + ": item 2 (ZVBusLine) is no place"));
    EXPECT_TRUE(log.contains(ZuvoPreference::historyPath() + ": item 3 (no class) is no place"));

    prefs().addKeywordToHistory(place("王府井", "c"));
    const auto saved = ns::json::parse(ns::files::readAll(ZuvoPreference::historyPath()).value());
    ASSERT_TRUE(saved);
    const Json::Value& items = (*saved)["NS.objects"];
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[1]["id"].asString(), "a");
    EXPECT_EQ(items[1]["later.visits"]["n"][1].asString(), "次");
    ZuvoPreference::purgeSharedInstance();
    EXPECT_EQ(historyIds(), (std::vector<std::string>{"c", "a", "b"}));
}

// Each save syncs the file and its folder, longer than a frame: saves asked for on the main
// thread are written on another, each at once, on no clock (this one stands still), and those
// asked for while a write is under way are one more write, of the latest values, once it ends.
// The background writes what is still to be written, so a quit loses nothing.
TEST_F(Preferences, SavesAreWrittenAtOnceOffTheMainThreadAndThoseDuringAWriteAreOne) {
    auto& defaults = ns::UserDefaults::standard();
    prefs().setShowCamera(true);
    prefs().commit();
    ASSERT_TRUE(defaults.synchronize());
    // The file's own writes, not the bytes a thread writes: UBSan's vptr check writes 16 bytes
    // of an object's type to a pipe of its own for each type it has not checked before.
    FileWrites writes(ns::UserDefaults::filePath());
    const auto until = [&](int count) {
        for (int i = 0; i < 2000 && writes.count() < count; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return writes.count();
    };
    prefs().increaseLaunchTimes();
    prefs().commit();
    EXPECT_EQ(until(1), 1) << "writes of the first save";
    {
        const auto underWay = defaults.writeUnderWayForTesting();
        for (int i = 0; i < 20; ++i) {
            prefs().increaseLaunchTimes();
            prefs().commit();
        }
        // Neither on the main thread nor past the write under way.
        EXPECT_EQ(writes.count(), 1) << "written while a write was under way";
    }
    EXPECT_EQ(until(2), 2) << "writes of the twenty saves";
    prefs().increaseLaunchTimes();
    ns::NotificationCenter::defaultCenter().post(ns::notify::kDidEnterBackground);
    EXPECT_EQ(writes.count(), 3) << "the background's write";
    restart();
    EXPECT_EQ(writes.count(), 3);
    EXPECT_EQ(prefs().launchTimes(), 22u);
}

// A settings file, keychain or search history that cannot be read now (no permission) is no
// damage: it is left as it is and not written over, this run goes without it, and the next
// launch reads it again.
TEST_F(Preferences, AStoreThatCannotBeReadNowIsLeftAsItIs) {
    prefs().setNavRecordDistance(1200);
    prefs().addKeywordToHistory(place("甲", "a"));
    ASSERT_TRUE(ns::Keychain::set("id", "device"));
    ASSERT_TRUE(ns::UserDefaults::standard().synchronize());
    const std::string files[] = {ns::UserDefaults::filePath(), ZuvoPreference::historyPath(),
                                 ns::Keychain::filePath()};
    std::vector<std::optional<std::string>> before;
    for (const auto& file : files) before.push_back(ns::files::readAll(file));
    restart();
    {
        for (const auto& file : files)
            std::filesystem::permissions(file, std::filesystem::perms::none);
        fixtures::ModesHold modes;
        ns::test::LogCapture log;
        EXPECT_EQ(prefs().navRecordDistance(), 0);
        EXPECT_TRUE(prefs().historyKeywords().empty());
        EXPECT_FALSE(ns::Keychain::get("id"));
        prefs().setNavRecordDistance(5);
        prefs().addKeywordToHistory(place("乙", "b"));
        ns::UserDefaults::standard().synchronize();
        for (const auto& file : files) {
            EXPECT_TRUE(log.contains(file)) << ::testing::PrintToString(log.lines());
            std::filesystem::permissions(
                file, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
        }
        EXPECT_FALSE(log.contains("set aside")) << ::testing::PrintToString(log.lines());
    }
    for (size_t i = 0; i < std::size(files); ++i) {
        EXPECT_FALSE(ns::files::exists(files[i] + ".corrupt")) << files[i];
        EXPECT_EQ(ns::files::readAll(files[i]), before[i]) << files[i];
    }
    restart();
    EXPECT_EQ(prefs().navRecordDistance(), 1200);
    EXPECT_EQ(historyIds(), (std::vector<std::string>{"a"}));
    EXPECT_EQ(ns::Keychain::get("id"), "device");
}

// A history longer than the screen's thirty places needs, whose places come only after another
// build's key larger than what is read of a long file, reads whole: it is no damage.
TEST_F(Preferences, ALongHistoryWhosePlacesComeLateReads) {
    std::string text = "{\"$class\": \"NSMutableArray\", \"later.notes\": \"" +
                       std::string(600 << 10, 'x') + "\", \"NS.objects\": [";
    for (const char* id : {"a", "b", "c"})
        text += std::string(*id == 'a' ? "" : ",") +
                R"({"$class": "ZVPoi", "name": "地", "id": ")" + id + "\"}";
    text += "]}";
    ASSERT_TRUE(ns::files::writeAtomically(ZuvoPreference::historyPath(), text));
    ns::test::LogCapture log;
    EXPECT_EQ(historyIds(), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_FALSE(log.contains("does not read")) << ::testing::PrintToString(log.lines());
    EXPECT_FALSE(ns::files::exists(ZuvoPreference::historyPath() + ".corrupt"));
}
