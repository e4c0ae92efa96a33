// zuvo's favourites journey against its user centre fake: a park starred logged out goes up
// after a login from the settings screen and a sync on the favourites screen, and a second
// home logged in as the same account (the fake's state kept in a file between the runs) brings
// it down.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "Common/Model/ZVFavourite.h"
#include "platform/ns/Files.h"
#include "platform/ns/Json.h"
#include "platform/ns/Sandbox.h"
#include "platform/sqlite/Database.h"

namespace {

class ZuvoFavouriteSync : public ::testing::Test {
  protected:
    // Runs zuvo headless with `script` in the home `home`; the exit status, output in `log`.
    int run(const std::string& home, const std::string& script, bool withCentre = true) {
        const std::string out = sandbox.root() + "/out";
        const std::string command =
            "env ZUVO_HOME=" + sandbox.root() + "/" + home + " " + ZUVO_BIN +
            " --headless --script " + ZUVO_SOURCE_DIR + "/tools/zuvo/" + script + " --out " + out +
            (withCentre ? " --user-centre " + centreFile() : "") + " > " + logPath() + " 2>&1";
        const int status = std::system(command.c_str());
        log = ns::files::readAll(logPath()).value_or("");
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    std::string centreFile() const { return sandbox.root() + "/user-centre.json"; }
    std::string logPath() const { return sandbox.root() + "/zuvo.log"; }

    struct Row {
        std::string caption, cloudId;
        int64_t flag;
        bool operator==(const Row&) const = default;
    };
    std::vector<Row> rows(const std::string& home) {
        std::vector<Row> out;
        sqlite::Database file(sandbox.root() + "/" + home + "/Documents/favourites.sqlite3");
        EXPECT_TRUE(file.open());
        // The account's own table ("FAVOURITE" followed by the account's id); a login empties
        // the logged-out one ("FAVOURITE").
        std::vector<std::string> tables;
        auto names = file.executeQuery(
            "SELECT name FROM sqlite_master WHERE type = 'table' AND name LIKE 'FAVOURITE%' "
            "AND name <> 'FAVOURITE'");
        while (names.next()) tables.push_back(names.text("name"));
        EXPECT_EQ(tables.size(), 1u);
        for (const auto& table : tables) {
            auto r = file.executeQuery("SELECT CAPTION, CLOUDID, FLAG FROM \"" + table + "\"");
            while (r.next()) out.push_back({r.text("CAPTION"), r.text("CLOUDID"), r.int64("FLAG")});
        }
        return out;
    }

    platform::test::Sandbox sandbox;
    std::string log;
};

TEST_F(ZuvoFavouriteSync, AParkSynchronisedOnOnePhoneComesDownOnASecond) {
    ASSERT_EQ(run("phone-1", "favourite-park.txt", false), 0) << log;
    ASSERT_EQ(run("phone-1", "favourite-sync.txt"), 0) << log;

    const auto first = rows("phone-1");
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(first[0].caption, "人民公园");
    EXPECT_FALSE(first[0].cloudId.empty());
    EXPECT_EQ(first[0].flag, ZVFavourite::kSynchronised);

    const auto state = ns::json::parse(ns::files::readAll(centreFile()).value_or(""));
    ASSERT_TRUE(state) << "the user centre's state is kept for the next run";
    const Json::Value& items = (*state)["accounts"][0]["items"];
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0]["name"].asString(), "人民公园");
    EXPECT_EQ(items[0]["cloudId"].asString(), first[0].cloudId);

    ASSERT_EQ(run("phone-2", "favourite-sync-second.txt"), 0) << log;
    EXPECT_EQ(rows("phone-2"), first);
}

}  // namespace
