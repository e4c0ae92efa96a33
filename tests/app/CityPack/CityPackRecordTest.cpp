// The pack record on its own: its file, its order in the lists, its delegate messages, and
// the update query's address.
#include "platform/ns/Files.h"
#include "platform/ns/Json.h"
#include "platform/ns/KeyedArchive.h"
#include "platform/ns/Log.h"
#include "tests/app/CityPack/CityPackFixture.h"
#include "tests/fixtures/FullDisk.h"

namespace {

using citypack::testing::CityPackTest;

class CityPackRecord : public CityPackTest {
  protected:
    NVMCityPackPtr make(const std::string& name, NVMCityPackStatus status, double start = 0) {
        auto p = std::make_shared<NVMCityPack>(service_.get());
        p->setName(name);
        p->setVersion("v3");
        p->setDownloadStartTime(start);
        p->setStatus(status);
        return p;
    }
};

struct Counter : NVMCityPackDelegate {
    int statuses = 0, progresses = 0;
    void cityPackStatusDidChange(NVMCityPack&) override { ++statuses; }
    void cityPackProgressDidChange(NVMCityPack&) override { ++progresses; }
};

TEST_F(CityPackRecord, StoredRecordIsRestoredWithoutLinks) {
    launch();
    auto p = make("样城", kNVMCityPackStatusPaused, 1234.5);
    p->setFirstLetter("Y");
    p->setDownloadUrl("http://127.0.0.1/packs/y.vec?x=1");
    p->setSize(900);
    p->setTotal(1000);
    p->setProgress(400);
    p->setCenter(1.5f, 2.5f);
    p->setLevel(11);
    p->setDownloadingTempFileName("y.vec.1a2b");
    p->setUpdatePackFullName("样城-v4");
    p->setNetworkStatusWhenStart(2);
    p->didPausedForReason(kNVMCityPackPausedByUser);
    auto back = NVMCityPack::desearializeFromFile(p->metaFilePath(), service_.get());
    ASSERT_TRUE(back);
    EXPECT_EQ(back->fullName(), "样城-v3");
    EXPECT_EQ(back->intVersion(), 3);
    EXPECT_EQ(back->status(), kNVMCityPackStatusPaused);
    EXPECT_EQ(back->pausedReason(), kNVMCityPackPausedByUser);
    EXPECT_EQ(back->progress(), 400);
    EXPECT_EQ(back->total(), 1000);
    EXPECT_EQ(back->size(), 900);
    EXPECT_EQ(back->downloadStartTime(), 1234.5);
    EXPECT_EQ(back->downloadingTempFileName(), "y.vec.1a2b");
    EXPECT_EQ(back->centerY(), 2.5f);
    EXPECT_EQ(back->absolutePath(), documents() + "/y.vec");
    EXPECT_TRUE(back->updatePackFullName().empty());
    EXPECT_EQ(back->networkStatusWhenStart(), 0u);

    // Unreadable files give no record; a record in status 0 writes nothing.
    ns::files::writeAtomically(metaDir() + "/bad.meta", "{\"$class\":");
    EXPECT_FALSE(NVMCityPack::desearializeFromFile(metaDir() + "/bad.meta", service_.get()));
    auto none = make("空", kNVMCityPackStatusNone);
    ns::test::LogCapture log;
    none->doSearialize();
    EXPECT_TRUE(log.contains("City pack status is NONE, will not archive it."));
    EXPECT_FALSE(ns::files::exists(none->metaFilePath()));
    EXPECT_TRUE(make("无址", kNVMCityPackStatusNone)->absolutePath().empty());
}

// A record the disk has no room for leaves the one stored before and names its file; the pack
// keeps its state in memory.
TEST_F(CityPackRecord, ARecordOnAFullDiskLeavesTheStoredOneAndNamesItsFile) {
    launch();
    auto p = make("样城", kNVMCityPackStatusPaused);
    p->setTotal(1000);
    p->searialize();
    const auto before = ns::files::readAll(p->metaFilePath());
    ASSERT_TRUE(before);
    ns::test::LogCapture log;
    {
        fixtures::FullDisk full;
        p->setProgress(400);
        p->searialize();
    }
    EXPECT_EQ(ns::files::readAll(p->metaFilePath()), before);
    EXPECT_TRUE(log.contains(p->metaFilePath())) << ::testing::PrintToString(log.lines());
    EXPECT_EQ(p->progress(), 400);
}

// A record another build (or damage) left with counts no download of ours has: each reads as
// none with a line naming the file and the key, and the rest of the record stands. Keys the
// other build added are written back with the record.
TEST_F(CityPackRecord, CountsOutOfTheirRangeReadAsNoneAndALaterBuildsKeysStay) {
    launch();
    const struct {
        int size, total, progress;
        const char* misfit;  // the key read as none
        int readSize, readTotal, readProgress;
    } cases[] = {
        {-5, 1000, 400, "size", 0, 1000, 400},    {900, -1, 0, "total", 900, 0, 0},
        {900, 100, 250, "progress", 900, 100, 0}, {900, 100, -30, "progress", 900, 100, 0},
        {900, 0, 400, nullptr, 900, 0, 400},  // a total not known yet bounds nothing
    };
    for (const auto& c : cases) {
        auto p = make("样城", kNVMCityPackStatusPaused);
        Json::Value record = ns::KeyedArchiver::value(*p);
        record["size"] = c.size;
        record["total"] = c.total;
        record["progress"] = c.progress;
        record["laterBuild.checksum"] = "a1b2";
        const std::string path = p->metaFilePath();
        ASSERT_TRUE(ns::files::writeAtomically(path, ns::json::compact(record)));
        ns::test::LogCapture log;
        auto back = NVMCityPack::desearializeFromFile(path, service_.get());
        ASSERT_TRUE(back) << c.size << " " << c.total << " " << c.progress;
        EXPECT_EQ(back->size(), c.readSize);
        EXPECT_EQ(back->total(), c.readTotal);
        EXPECT_EQ(back->progress(), c.readProgress);
        if (c.misfit)
            EXPECT_TRUE(log.contains(path + ": \"" + c.misfit + "\"")) << c.misfit;
        else
            // Only lines about this record: the service's own launch may still log from its
            // threads.
            EXPECT_FALSE(log.contains(path)) << ::testing::PrintToString(log.lines());

        back->doSearialize();
        const auto written = ns::json::parse(ns::files::readAll(path).value_or(""));
        ASSERT_TRUE(written);
        EXPECT_EQ((*written)["laterBuild.checksum"].asString(), "a1b2");
        EXPECT_EQ((*written)["progress"].asInt(), c.readProgress);
    }
}

TEST_F(CityPackRecord, ListsOrderDownloadingWaitingPausedFailed) {
    launch();
    auto failed = make("败", kNVMCityPackStatusFailed, 1);
    auto paused = make("停", kNVMCityPackStatusPaused, 2);
    auto waitingLate = make("晚", kNVMCityPackStatusWaiting, 9);
    auto waitingEarly = make("早", kNVMCityPackStatusWaiting, 3);
    auto downloading = make("下", kNVMCityPackStatusDownloading, 10);
    std::vector<NVMCityPackPtr> packs{failed, paused, waitingLate, waitingEarly, downloading};
    std::stable_sort(packs.begin(), packs.end(),
                     [](const auto& a, const auto& b) { return a->compare(*b) < 0; });
    std::vector<std::string> names;
    for (const auto& p : packs) names.push_back(p->name());
    EXPECT_EQ(names, (std::vector<std::string>{"下", "早", "晚", "停", "败"}));

    auto older = make("甲", kNVMCityPackStatusDownloaded),
         newer = make("乙", kNVMCityPackStatusDownloaded);
    older->setDownloadCompelteTime(100);
    newer->setDownloadCompelteTime(200);
    EXPECT_EQ(newer->compare(*older), -1);
    EXPECT_EQ(older->compare(*newer), 1);

    auto same = make("下", kNVMCityPackStatusNone);
    EXPECT_TRUE(same->isEqualToCityPack(*downloading));
    EXPECT_FALSE(same->isEqualToCityPack(*failed));
}

TEST_F(CityPackRecord, DelegateHearsEachRealChangeOnMain) {
    launch();
    auto p = make("城", kNVMCityPackStatusNone);
    auto counter = std::make_shared<Counter>();
    p->setDelegate(counter);
    p->setStatus(kNVMCityPackStatusWaiting);
    p->setStatus(kNVMCityPackStatusWaiting);
    p->setProgress(10);
    p->setProgress(10);
    EXPECT_EQ(counter->statuses, 0);  // queued, not sent from here
    ns::RunLoop::main().runFor(0.1);
    EXPECT_EQ(counter->statuses, 1);
    EXPECT_EQ(counter->progresses, 1);
}

TEST_F(CityPackRecord, QueryAddressEscapesEveryPair) {
    auto& service = launch();
    Json::Value extra(Json::objectValue);
    extra["os"] = "iOS";
    extra["model"] = "a&b=c";
    service.setExtraParams(extra);
    auto a = make("甲", kNVMCityPackStatusDownloaded), b = make("乙", kNVMCityPackStatusDownloaded);
    NVMUpgradableCityPackQuery query(service, {a, b});
    const std::string url = query.url();
    EXPECT_EQ(url.rfind(server_.base() + "/citypackserver?", 0), 0u);
    EXPECT_EQ(url.back(), '&');
    for (const char* pair :
         {"Pack=%E7%94%B2,v3&", "Pack=%E4%B9%99,v3&", "method=c&", "mapversion=5&", "citypos=1&",
          "citybus=1&", "os=iOS&", "model=a%26b%3Dc&"})
        EXPECT_NE(url.find(pair), std::string::npos) << pair;
}

struct Answer : NVMUpgradableCityPackQueryDelegate {
    int calls = 0;
    bool available = true;
    void upgradableCityPackQuery(NVMUpgradableCityPackQuery&, bool a,
                                 const std::vector<NVMCityPackPtr>&) override {
        ++calls;
        available = a;
    }
};

TEST_F(CityPackRecord, EmptyOrFailedUpdateReplyMeansNoUpdate) {
    auto& service = launchWithCatalogue();
    auto a = make("甲", kNVMCityPackStatusDownloaded);
    auto answer = std::make_shared<Answer>();
    auto query = std::make_shared<NVMUpgradableCityPackQuery>(service, std::vector{a});
    query->setUpgradableDelegate(answer);
    query->start();
    ASSERT_TRUE(runUntil([&] { return answer->calls == 1; }));
    EXPECT_FALSE(answer->available);
    const int fetches = server_.catalogueFetches();

    // A reply that is not 2xx is no list of packs, whatever its body.
    NVMCityPackQuery::setQueryPath(server_.base() + "/nothing-here");
    query->start();
    ASSERT_TRUE(runUntil([&] { return answer->calls == 2; }));
    EXPECT_FALSE(answer->available);
    EXPECT_FALSE(a->isUpdateAvailable());
    EXPECT_EQ(server_.catalogueFetches(), fetches);

    // A cancelled query says nothing.
    query->start();
    query->cancel();
    ns::RunLoop::main().runFor(1);
    EXPECT_EQ(answer->calls, 2);
}

}  // namespace
