#pragma once

// A fresh install on the 320 × 480 phone and the manual clock, with the API and image store
// fake on loopback named by the endpoint override file, a key window with a root screen, the
// two share screens mapped, and the social and composer fakes reset.

#include <gtest/gtest.h>
#include <json/reader.h>

#include <chrono>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "Common/Log/WebLogger.h"
#include "app/Favourites/ZVAccountCenter.h"
#include "app/Kit/ZVBaseViewController.h"
#include "app/Kit/ZVToastView.h"
#include "app/Share/ZVRouteShare.h"
#include "app/Share/ZVShareCenter.h"
#include "app/Share/ZVTrafficShareViewController.h"
#include "platform/dispatch/Queue.h"
#include "platform/gfx/Image.h"
#include "platform/net/Reachability.h"
#include "platform/ns/Clock.h"
#include "platform/ns/Device.h"
#include "platform/ns/Files.h"
#include "platform/ns/Notification.h"
#include "platform/ns/Record.h"
#include "platform/ns/RunLoop.h"
#include "platform/ns/Sandbox.h"
#include "platform/phone/Composers.h"
#include "platform/phone/Social.h"
#include "platform/ui/Application.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/Navigator.h"
#include "platform/ui/Window.h"
#include "tools/fakeapi/FakeApi.h"
#include "tools/fakeapi/ImageStore.h"

namespace share_test {

using platform::social::Service;

// What the share centre told its delegate, in order.
struct Recorder : ZVShareCenterDelegate {
    std::vector<std::string> events;
    void succeedShareTo(int p) override { events.push_back("ok " + std::to_string(p)); }
    void failedShareTo(int p, const ns::Error& e) override {
        events.push_back("fail " + std::to_string(p) + " " + std::to_string(e.code) + " " +
                         e.domain);
    }
    void shareSucceed(const std::vector<int>& good, const std::vector<int>& bad) override {
        std::string s = "multi";
        for (int p : good) s += " +" + std::to_string(p);
        for (int p : bad) s += " -" + std::to_string(p);
        events.push_back(s);
    }
    void startUploadImage(const std::shared_ptr<gfx::Image>&) override {
        events.push_back("upload");
    }
    void stopUploadImage(const std::shared_ptr<gfx::Image>&) override {
        events.push_back("uploaded");
    }
};

class ShareTest : public ::testing::Test {
  protected:
    static constexpr const char* kStoredPicture = "http://img.example/p/1.png";

    ShareTest() {
        ns::ManualClock::install();
        ns::Device d;
        d.screen = {320, 480};
        d.scale = 1;
        ns::test::setDevice(d);
        forgetProcess();
        EXPECT_TRUE(api.start());
        api.setOnChange([] { ns::RunLoop::main().wake(); });
        ns::paths::ensureSandbox();
        api.writeOverrideFile(ns::paths::documents());
        api.setAnswerer(tools::ImageStore::answerer(kStoredPicture, 300, 200));
        net::test::set(net::kReachableViaWiFi);
        window = std::make_shared<ui::Window>(ui::Rect{0, 0, 320, 480});
        window->makeKeyAndVisible();
        auto& nav = ui::Navigator::shared();
        nav.setWindow(window);
        nav.map("Zuvo://root",
                [](const ui::URLMatch&) { return std::make_shared<ZVBaseViewController>(); });
        nav.map("Zuvo://routeAddressShare", [](const ui::URLMatch& m) {
            return std::make_shared<ZVRouteAddressShareViewController>(m.url, m.query);
        });
        nav.map("Zuvo://trafficShare", [](const ui::URLMatch& m) {
            return std::make_shared<ZVTrafficShareViewController>(m.url, m.query);
        });
        root = nav.open("Zuvo://root");
        centre().setDelegate(recorder);
    }
    ~ShareTest() override {
        // A composer is made ready for the next message on a global queue: it reads the
        // platform's state that the reset below replaces.
        dispatch::test::waitIdle();
        forgetProcess();
        net::test::reset();
        api.stop();
    }

    static void forgetProcess() {
        ui::Navigator::shared().reset();
        ns::RunLoop::main().reset();
        ns::NotificationCenter::defaultCenter().reset();
        ui::Keyboard::reset();
        WebLogger::sharedInstance().reset();
        ZVAccountCenter::sharedInstance().reset();
        ZVShareCenter::sharedInstance().reset();
        platform::social::test::reset();
        platform::compose::test::reset();
        platform::Record::clear();
    }

    static ZVShareCenter& centre() { return ZVShareCenter::sharedInstance(); }
    // Runs the loop until `done`, moving the clock in small steps so that repeating timers
    // (loading boxes, toasts) do not use up the bound before a reply comes over the network;
    // gives up after `bound` real seconds.
    static bool runUntil(const std::function<bool()>& done, double bound = 60) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(bound);
        while (!done() && std::chrono::steady_clock::now() < end)
            if (ns::RunLoop::main().runOnce() == 0) ns::RunLoop::main().runUntil(done, 0.05);
        return done();
    }
    static void runFor(double seconds) { ns::RunLoop::main().runFor(seconds); }

    // The calls a social fake took, oldest first.
    static std::vector<Json::Value> calls(Service service, const std::string& call) {
        std::vector<Json::Value> out;
        for (const auto& e : platform::Record::entries("social"))
            if (e.data["service"].asString() == platform::social::serviceName(service) &&
                e.data["call"].asString() == call)
                out.push_back(e.data["args"]);
        return out;
    }
    static void script(Service service, const std::string& call, const std::string& json) {
        Json::Value v;
        std::istringstream(json) >> v;
        platform::social::test::script(service, call, v);
    }
    // Logs the network in through its fake, as a tap on an unbound button would.
    void logIn(int platform) {
        centre().authorize(platform);
        ASSERT_TRUE(runUntil([&] { return centre().isAuthorized(platform); }));
    }

    std::string toastText() const {
        for (const auto& v : window->subviews())
            if (auto* t = dynamic_cast<ZVToastView*>(v.get())) return t->label().text();
        return {};
    }
    static std::shared_ptr<gfx::Image> picture() {
        std::vector<uint8_t> bgra(40 * 30 * 4, 0xFF);
        return std::make_shared<gfx::Image>(std::move(bgra), 40, 30, 1);
    }
    ui::ViewController* top() const { return ui::Navigator::shared().topViewController(); }

    platform::test::Sandbox sandbox;
    tools::FakeApi api;
    std::shared_ptr<ui::Window> window;
    std::shared_ptr<ui::ViewController> root;
    std::shared_ptr<Recorder> recorder = std::make_shared<Recorder>();
};

}  // namespace share_test
