// The favourites journey through zuvo, as `./run demo` keeps it: parking found near the
// position on the map search screen, starred and shared from its callout; after a restart its
// pin on the map, the route to it from the favourites screen, starred and named on the route
// screen; the login and the sync
// against the user centre fake; and a second home logged in as the same account (the fake's
// state kept in a file between the runs) bringing it down.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "Common/Model/ZVFavourite.h"
#include "platform/gfx/Image.h"
#include "platform/ns/Files.h"
#include "platform/ns/Json.h"
#include "platform/ns/Sandbox.h"
#include "platform/sqlite/Database.h"

namespace {

class FavouritesJourney : public ::testing::Test {
  protected:
    // Runs zuvo headless with the journey's `script` in the home `home`, against the user
    // centre's state file; the exit status, output in `log`. On a home an earlier run used,
    // the script's steps past the first launch's slides and upgrade offer (up to the offer's
    // "取消" at 98, 294) are left out: a later launch shows neither.
    int run(const std::string& home, const std::string& script) {
        std::string path = std::string(ZUVO_SOURCE_DIR) + "/tools/zuvo/journeys/" + script + ".txt";
        if (ns::files::exists(sandbox.root() + "/" + home)) {
            const std::string text = ns::files::readAll(path).value_or("");
            const std::string cancel = "\ntap 98 294\n";
            const size_t at = text.find(cancel);
            path = sandbox.root() + "/" + script + "-later.txt";
            if (!ns::files::writeAtomically(
                    path, at == std::string::npos ? text : text.substr(at + cancel.size())))
                return -1;
        }
        return runScript(home, path);
    }
    int runScript(const std::string& home, const std::string& path) {
        const std::string command = "env ZUVO_HOME=" + sandbox.root() + "/" + home + " " +
                                    ZUVO_BIN + " --headless --script " + path + " --out " + out() +
                                    " --user-centre " + centreFile() + " > " + logPath() + " 2>&1";
        const int status = std::system(command.c_str());
        log = ns::files::readAll(logPath()).value_or("");
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    // The journey and what follows it, on homes that are new or that an earlier run used.
    void journey();
    std::string out() const { return sandbox.root() + "/out"; }
    std::string centreFile() const { return sandbox.root() + "/user-centre.json"; }
    std::string logPath() const { return sandbox.root() + "/zuvo.log"; }
    std::shared_ptr<gfx::Image> shot(const std::string& name) const {
        return gfx::Image::fromFile(out() + "/" + name + ".png", 1);
    }

    struct Row {
        std::string caption, cloudId;
        int64_t type, flag;
        bool operator==(const Row&) const = default;
    };
    // The rows of the favourites file's `table`; its one account table ("FAVOURITE" followed
    // by the account's id) when none is named.
    std::vector<Row> rows(const std::string& home, std::string table = "") {
        std::vector<Row> out;
        sqlite::Database file(sandbox.root() + "/" + home + "/Documents/favourites.sqlite3");
        EXPECT_TRUE(file.open());
        if (table.empty()) {
            std::vector<std::string> tables;
            auto names = file.executeQuery(
                "SELECT name FROM sqlite_master WHERE type = 'table' AND name LIKE "
                "'FAVOURITE%' AND name <> 'FAVOURITE'");
            while (names.next()) tables.push_back(names.text("name"));
            EXPECT_EQ(tables.size(), 1u);
            if (tables.size() != 1) return out;
            table = tables[0];
        }
        auto r = file.executeQuery("SELECT CAPTION, CLOUDID, TYPE, FLAG FROM \"" + table + "\"");
        while (r.next())
            out.push_back({r.text("CAPTION"), r.text("CLOUDID"), r.int64("TYPE"), r.int64("FLAG")});
        return out;
    }

    platform::test::Sandbox sandbox;
    std::string log;
};

// Pixels of the favourite pin's yellow: far from the map's roads and the position's circle.
int pinYellowPixels(const gfx::Image& shot) {
    int n = 0;
    for (int y = 0; y < int(shot.pixelHeight()); ++y)
        for (int x = 0; x < int(shot.pixelWidth()); ++x) {
            const gfx::Argb p = shot.pixel(x, y);
            n += gfx::redOf(p) > 220 && gfx::greenOf(p) > 150 && gfx::greenOf(p) < 200 &&
                 gfx::blueOf(p) < 40;
        }
    return n;
}

TEST_F(FavouritesJourney,
       ParkingStarredNearTheUserAndItsRouteAreSavedAfterARestartAndSyncedToASecondHome) {
    journey();
}

// The same on two homes an earlier run used: past the first launch's screens, the favourites
// screen and the settings' city list opened. (The journey taps a parking place where the
// map shows it around the position; a run that left the map elsewhere, as a route does, would
// find the map there, as a person does, and no parking place under that point.)
TEST_F(FavouritesJourney, TheSameOnHomesAnEarlierRunUsed) {
    const std::string earlier = sandbox.root() + "/earlier.txt";
    ASSERT_TRUE(ns::files::writeAtomically(earlier, R"(wait 1
drag 300 240 20 240
wait 1
drag 300 240 20 240
wait 1
drag 300 240 20 240
wait 2
tap 98 294
wait 1
open Zuvo://favourites
wait 1
open Zuvo://more
wait 1
tap 59 286
wait 2
)"));
    for (const char* home : {"phone-1", "phone-2"}) ASSERT_EQ(runScript(home, earlier), 0) << log;
    journey();
}

void FavouritesJourney::journey() {
    ASSERT_EQ(run("phone-1", "favourites"), 0) << log;
    // Logged out, the starred place waits in the logged-out table to be added to an account.
    const auto starred = rows("phone-1", "FAVOURITE");
    ASSERT_EQ(starred.size(), 1u);
    const std::string caption = starred[0].caption;
    EXPECT_NE(caption.find("停车场"), std::string::npos) << caption;
    EXPECT_EQ(starred[0].type, ZVFavourite::kPlace);
    EXPECT_EQ(starred[0].flag, ZVFavourite::kAdded);
    // The callout's share button shared that place: its name, then the short link.
    const auto sms = ns::files::readAll(out() + "/05-share-sms.txt").value_or("");
    EXPECT_EQ(sms.rfind(caption + "，", 0), 0u) << sms;
    EXPECT_NE(sms.find("http://127.0.0.1:"), std::string::npos) << sms;

    ASSERT_EQ(run("phone-1", "favourites-restart"), 0) << log;
    const auto before = shot("01-map"), after = shot("06-restart-map");
    ASSERT_TRUE(before && after);
    EXPECT_EQ(pinYellowPixels(*before), 0);
    EXPECT_GT(pinYellowPixels(*after), 200);
    // The navigate button of the row opened the route screen: its orange bar, where the
    // favourites screen's is green.
    const auto list = shot("07-favourites"), route = shot("08-route");
    ASSERT_TRUE(list && route);
    EXPECT_LT(gfx::redOf(list->pixel(300, 100)), 160u) << std::hex << list->pixel(300, 100);
    const gfx::Argb bar = route->pixel(300, 100);
    EXPECT_GT(gfx::redOf(bar), 200u) << std::hex << bar;
    EXPECT_LT(gfx::blueOf(bar), 100u) << std::hex << bar;
    // The route's star on the route screen saved it under the name typed, beside the place.
    const auto saved = rows("phone-1", "FAVOURITE");
    ASSERT_EQ(saved.size(), 2u);
    EXPECT_EQ(saved[1], (Row{"去停车场", "", ZVFavourite::kDriveRoute, ZVFavourite::kAdded}));
    // Logged in, the account took both rows over, and the sync gave them their cloud ids.
    const auto first = rows("phone-1");
    ASSERT_EQ(first.size(), 2u);
    EXPECT_EQ(first[0].caption, caption);
    EXPECT_EQ(first[1].caption, "去停车场");
    for (const auto& row : first) {
        EXPECT_FALSE(row.cloudId.empty()) << row.caption;
        EXPECT_EQ(row.flag, ZVFavourite::kSynchronised) << row.caption;
    }
    const auto state = ns::json::parse(ns::files::readAll(centreFile()).value_or(""));
    ASSERT_TRUE(state) << "the user centre's state is kept for the next run";
    const Json::Value& items = (*state)["accounts"][0]["items"];
    ASSERT_EQ(items.size(), 2u);
    for (const auto& row : first) {
        bool found = false;
        for (const auto& item : items)
            found = found || (item["name"].asString() == row.caption &&
                              item["cloudId"].asString() == row.cloudId);
        EXPECT_TRUE(found) << row.caption;
    }

    ASSERT_EQ(run("phone-2", "favourites-second"), 0) << log;
    EXPECT_EQ(rows("phone-2"), first);
    // The second home's map shows the place the sync brought, without a restart.
    const auto second = shot("16-second-phone-map");
    ASSERT_TRUE(second);
    EXPECT_GT(pinYellowPixels(*second), 200);
}

}  // namespace
