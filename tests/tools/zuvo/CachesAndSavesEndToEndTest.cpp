// What zuvo keeps beside its stores and how often it writes them: the favourites' pins note is
// only a cache of the table, and the settings are written as they change.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "app/Favourites/Map/ZVFavoriteMap.h"
#include "app/Favourites/ZVFavouritesDataBase.h"
#include "app/Favourites/ZVFavouritesManager.h"
#include "app/Search/ZVPoi.h"
#include "app/Shell/ZuvoAppDelegate.h"
#include "app/Shell/ZuvoPreference.h"
#include "platform/ns/Files.h"
#include "platform/ns/Json.h"
#include "platform/ns/UserDefaults.h"
#include "tests/tools/zuvo/Journey.h"

namespace {

using tools::test::Journey;

class CachesAndSaves : public Journey {
  protected:
    bool launchAgain() {
        std::string error;
        if (!launch(tools::ZuvoPosition::kFixed, &error)) {
            ADD_FAILURE() << error;
            return false;
        }
        // The pins are read beside the launch.
        auto& pins = ZVFavoriteMap::sharedInstance();
        for (int i = 0; i < 400 && pins.loading(); ++i) {
            app->advance(0.05);
            app->giveRealTime(0.05);
        }
        return !pins.loading();
    }
    static std::string note() { return ns::paths::documents() + "/favourites.sqlite3-pins"; }
};

}  // namespace

// A pins note whose state lines match the file is still only a cache: one whose places lie off
// the map, or that names more places than the table has rows, sends the read back to the
// records, and every real place is pinned.
TEST_F(CachesAndSaves, APinsNoteThatIsNotTheTablesSendsTheReadBackToTheRecords) {
    std::string error;
    ASSERT_TRUE(launchPastTheFirstScreens(&error)) << error;
    constexpr int kPlaces = 3;
    for (int i = 0; i < kPlaces; ++i) {
        auto poi = std::make_shared<ZVPoi>();
        poi->setName("停车场" + std::to_string(i));
        poi->setCoordinate(std::make_shared<Coord>(401000 + 300 * i, 300800 + 200 * i));
        ASSERT_TRUE(ZVFavouritesManager::sharedInstance().addFavourite(*poi->favourite()));
    }
    app->advance(0.5);
    endOnTheSameHome();
    // The next launch reads every record and notes the positions; the one after reads the note.
    ASSERT_TRUE(launchAgain());
    endOnTheSameHome();
    const std::string good = ns::files::readAll(note()).value_or("");
    ASSERT_NE(good.find("end " + std::to_string(kPlaces) + " "), std::string::npos) << good;
    int whole = ZVFavouritesDataBase::wholePinReadsForTesting();
    ASSERT_TRUE(launchAgain());
    EXPECT_EQ(ZVFavouritesDataBase::wholePinReadsForTesting(), whole) << "the note was read";
    EXPECT_EQ(ZVFavoriteMap::sharedInstance().favouriteCount(), size_t(kPlaces));
    endOnTheSameHome();

    // The lines after the three that say which file, table and rows the note is for.
    size_t placesAt = 0;
    for (int line = 0; line < 3; ++line) placesAt = good.find('\n', placesAt) + 1;
    const std::string head = good.substr(0, placesAt);
    std::string offTheMap = head;
    for (size_t at = placesAt, end; (end = good.find('\n', at)) != std::string::npos;
         at = end + 1) {
        const std::string line = good.substr(at, end + 1 - at);
        if (line.rfind("end ", 0) == 0) {
            offTheMap += line;
            continue;
        }
        // "TYPE X Y N:ID": the place moved far past the map's edge.
        const size_t x = line.find(' ') + 1, y = line.find(' ', x) + 1;
        offTheMap += line.substr(0, x) + "9e15 9e15" + line.substr(line.find(' ', y));
    }
    std::string madeUp = good.substr(0, good.rfind("end "));
    for (int i = 0; i < 5000; ++i) {
        const std::string id = "made-up-" + std::to_string(i);
        madeUp += "0 401000 300800 " + std::to_string(id.size()) + ":" + id + "\n";
    }
    madeUp += "end " + std::to_string(kPlaces + 5000) + " " + std::to_string(kPlaces + 5000) + "\n";
    const std::pair<const char*, std::string> notes[] = {
        {"the places moved off the map", offTheMap},
        {"places made up past the table's rows", madeUp},
    };
    for (const auto& [what, text] : notes) {
        SCOPED_TRACE(what);
        ASSERT_TRUE(ns::files::writeAtomically(note(), text));
        whole = ZVFavouritesDataBase::wholePinReadsForTesting();
        ASSERT_TRUE(launchAgain());
        EXPECT_EQ(ZVFavouritesDataBase::wholePinReadsForTesting(), whole + 1);
        EXPECT_EQ(ZVFavoriteMap::sharedInstance().favouriteCount(), size_t(kPlaces));
        EXPECT_EQ(ns::files::readAll(note()).value_or(""), good) << "noted again from the records";
        endOnTheSameHome();
    }
}

// A switch flipped on the settings screen is on disk at once, while the application's clock
// stands still, so that a kill right after loses nothing: the next launch reads it. Changes that
// come while a write is under way are one more write, of the latest values, once it ends; a
// change just before the end is written as the application ends.
TEST_F(CachesAndSaves, ASwitchFlippedIsOnDiskAtOnceAndChangesDuringAWriteAreOneMoreWrite) {
    std::string error;
    ASSERT_TRUE(launchPastTheFirstScreens(&error)) << error;
    const auto onDisk = [](const char* key) {
        const auto kept =
            ns::json::parse(ns::files::readAll(ns::UserDefaults::filePath()).value_or(""));
        return kept && kept->isObject() ? (*kept)[key] : Json::Value();
    };
    // Read off the disk, not sooner than asked and not on the application's clock.
    const auto untilOnDisk = [&](const char* key, bool value) {
        for (int i = 0; i < 2000 && onDisk(key) != Json::Value(value); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return onDisk(key) == Json::Value(value);
    };
    app->open("Zuvo://more");
    app->advance(1);
    const bool avoiding = app->delegate()->preference().turnonAvoidTrafficJam();
    app->tap(259, 202);
    ASSERT_NE(app->delegate()->preference().turnonAvoidTrafficJam(), avoiding) << "not switched";
    EXPECT_TRUE(untilOnDisk("app.avoidtrafficjam", !avoiding));
    // What a kill now would leave is what the next launch reads.
    const std::string left = ns::files::readAll(ns::UserDefaults::filePath()).value_or("");
    endOnTheSameHome();
    ASSERT_TRUE(ns::files::writeAtomically(ns::UserDefaults::filePath(), left));
    ASSERT_TRUE(launchAgain());
    auto& preference = app->delegate()->preference();
    EXPECT_EQ(preference.turnonAvoidTrafficJam(), !avoiding);

    auto& defaults = ns::UserDefaults::standard();
    ASSERT_TRUE(defaults.synchronize());
    const int before = defaults.writesForTesting();
    const bool shown = preference.showCamera();
    {
        const auto underWay = defaults.writeUnderWayForTesting();
        for (int i = 0; i < 20; ++i) preference.setShowCamera(i % 2 == 0 ? !shown : shown);
    }
    EXPECT_TRUE(untilOnDisk("state.camera.show", shown));
    // Nothing is left to write: the twenty were that one write.
    ASSERT_TRUE(defaults.synchronize());
    EXPECT_EQ(defaults.writesForTesting(), before + 1);

    preference.setShowCamera(!shown);
    endOnTheSameHome();
    EXPECT_EQ(onDisk("state.camera.show"), Json::Value(!shown));
}
