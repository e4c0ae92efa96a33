// Route error reports: stamped, and not sent twice in a row for the same route.

#include <gtest/gtest.h>

#include <mutex>

#include "app/Shell/ZVRouteLogUploader.h"
#include "platform/dispatch/Queue.h"
#include "platform/ns/Sandbox.h"

namespace {

class RouteLogUploaderTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ZVRouteLogUploader::setChannel([this](const std::string& id, const std::string& text) {
            std::lock_guard lock(mutex_);
            sent_.push_back({id, text});
        });
    }
    std::vector<std::pair<std::string, std::string>> send(
        std::initializer_list<std::pair<std::optional<std::string>, std::optional<std::string>>>
            calls) {
        for (const auto& [logID, routeID] : calls) {
            ZVRouteLogUploader::uploadLog("empty step in details", logID, routeID);
            EXPECT_TRUE(dispatch::test::waitIdle(10));
        }
        std::lock_guard lock(mutex_);
        return sent_;
    }
    platform::test::Sandbox sandbox_;
    std::mutex mutex_;
    std::vector<std::pair<std::string, std::string>> sent_;
};

TEST_F(RouteLogUploaderTest, SamePairTwiceInARowIsSentOnce) {
    const std::string a = "A", b = "B", r = "R", s = "S";
    const auto sent =
        send({{a, r}, {a, r}, {a, s}, {b, s}, {a, s}, {std::nullopt, r}, {std::nullopt, r}});
    ASSERT_EQ(sent.size(), 5u);
    EXPECT_EQ(sent[0].first, "A");
    EXPECT_EQ(sent[2].first, "B");
    EXPECT_EQ(sent[4].first, "");
    EXPECT_NE(sent[0].second.find("empty step in details Occur Time: "), std::string::npos);
    EXPECT_NE(sent[0].second.find("\n device UDID "), std::string::npos);
}

TEST_F(RouteLogUploaderTest, WithoutAnEngineThePairIsStillRemembered) {
    ZVRouteLogUploader::setChannel(nullptr);
    const std::string a = "A", r = "R";
    send({{a, r}});
    ZVRouteLogUploader::setChannel([this](const std::string& id, const std::string& text) {
        std::lock_guard lock(mutex_);
        sent_.push_back({id, text});
    });
    EXPECT_TRUE(send({{a, r}}).empty());
    EXPECT_EQ(ZVRouteLogUploader::currentRouteLogID(), "");
}

}  // namespace
