#pragma once

// A sandbox with the log pipeline wired as the launch wires it, the manual clock, Wi-Fi, and
// the log collector fake on loopback (every log host of the endpoint table points at it).

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "Common/Log/WebLogger.h"
#include "platform/dispatch/Queue.h"
#include "platform/net/Reachability.h"
#include "platform/ns/Clock.h"
#include "platform/ns/Files.h"
#include "platform/ns/Notification.h"
#include "platform/ns/RunLoop.h"
#include "platform/ns/Sandbox.h"
#include "platform/sqlite/Database.h"
#include "tools/fakeapi/FakeApi.h"
#include "tools/fakeapi/LogCollector.h"

namespace logtest {

class LogFixture : public ::testing::Test {
  protected:
    void SetUp() override {
        ns::ManualClock::install();
        net::test::set(net::kReachableViaWiFi);
        ASSERT_TRUE(collector_.start());
        collector_.script("/pv.gif", {200, "", "image/gif"});
        ASSERT_TRUE(collector_.writeOverrideFile(ns::paths::documents()));
        collector_.setOnChange([] { ns::RunLoop::main().wake(); });
    }

    void TearDown() override {
        settle();
        collector_.stop();
        ns::ManualClock::uninstall();
    }

    // The pipeline as the application's launch wires it, then the launch notification.
    void launch() {
        auto& provider = SystemEventProvider::sharedInstance();
        auto& factory = UploadControllerProxyFactory::sharedInstance();
        provider.addListener(factory.uploadControllerProxyForCachedLogs());
        provider.addListener(factory.uploadControllerProxyForInstantLogs());
        ns::NotificationCenter::defaultCenter().post(ns::notify::kDidFinishLaunching);
        settle();
    }

    // Runs main and waits for the queues until `pred` holds (bounded).
    bool waitFor(const std::function<bool()>& pred, double bound = 20) {
        for (int round = 0; round < 400; ++round) {
            if (ns::RunLoop::main().runUntil(pred, bound / 400)) return true;
            dispatch::test::waitIdle(bound / 400);
        }
        return pred();
    }

    // Until main, the queues and the collector have nothing left to do.
    void settle() {
        for (int round = 0; round < 50; ++round) {
            dispatch::test::waitIdle(5);
            if (ns::RunLoop::main().runOnce() == 0 && ns::RunLoop::main().runOnce() == 0) {
                dispatch::test::waitIdle(5);
                if (ns::RunLoop::main().runOnce() == 0) return;
            }
        }
    }

    // The collector's answers from now on, in order (the last one keeps answering).
    void answer(const std::string& path, std::vector<tools::FakeApi::Reply> replies) {
        collector_.clearScripts();
        if (path != "/pv.gif") collector_.script("/pv.gif", {200, "", "image/gif"});
        collector_.scriptAll(path, std::move(replies));
    }

    std::vector<tools::FakeApi::Seen> posts(const std::string& product) const {
        std::vector<tools::FakeApi::Seen> out;
        for (auto& s : collector_.seen("/pv.gif"))
            if (s.param("uigs_productid") == product) out.push_back(s);
        return out;
    }

    size_t usagePosts() const { return posts("quilba_userlog_collector").size(); }

    // Rows straight into a store, as if recorded earlier: {"i":first} onwards, scrambled.
    static void fillStore(WebLogDAO& store, int count, int first = 1) {
        auto* db = store.database();
        ASSERT_NE(db, nullptr);
        db->begin();
        for (int k = 0; k < count; ++k) {
            const std::string json = "{\"i\":" + std::to_string(first + k) + "}";
            const std::string bytes = WebLogDAO::encodeData(json);
            db->executeUpdate("INSERT INTO logger_item(log_type, data) values(0, ?)",
                              {sqlite::Bytes(bytes.begin(), bytes.end())});
        }
        db->commit();
    }

    // Runs `fn` with the controller on its own queue and waits for it.
    template <typename C>
    static void onQueue(const std::shared_ptr<UploadControllerProxy>& proxy,
                        const std::function<void(C&)>& fn) {
        auto c = std::dynamic_pointer_cast<C>(proxy->uploadController());
        proxy->queue()->sync([&] { fn(*c); });
    }

    platform::test::Sandbox sandbox_;
    tools::FakeApi collector_;
};

}  // namespace logtest
