#pragma once

// The phone on the manual clock with a loopback user centre that keeps real state, a
// navigation stack with the account screens mapped, and a favourites store of its own.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app/Favourites/ZVAccountCenter.h"
#include "app/Favourites/ZVFavouritesManager.h"
#include "app/Favourites/ZVFavouritesScreens.h"
#include "app/Favourites/ZVFavouritesSync.h"
#include "app/Kit/ZVToastView.h"
#include "platform/ns/Files.h"
#include "platform/ns/RunLoop.h"
#include "platform/ns/UserDefaults.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"
#include "tests/app/Kit/KitFixture.h"
#include "tools/fakeapi/FakeApi.h"
#include "tools/fakeapi/FakeUserCentre.h"

namespace account_test {

inline constexpr const char* kPhone = "13812345678";
inline constexpr const char* kPassword = "secret";

// The favourites screen as the sync sees it: a view for the pop-up, the badge and refreshes.
struct SyncHost : ZVFavouritesSyncHost {
    std::shared_ptr<ui::View> view = std::make_shared<ui::View>(ui::Rect{0, 0, 320, 460});
    bool badge = false;
    int refreshes = 0;
    ui::View* syncHostView() override { return view.get(); }
    void syncShowBadge(bool shown) override { badge = shown; }
    void syncRefreshFavourites() override { ++refreshes; }
};

class AccountTest : public kit::testing::KitTest {
  protected:
    void SetUp() override {
        api_.setOnChange([] { ns::RunLoop::main().post([] {}); });
        ASSERT_TRUE(api_.start());
        ns::paths::ensureSandbox();
        ASSERT_TRUE(api_.writeOverrideFile(ns::paths::documents()));
        centre_.addAccount(kPhone, kPassword);
        mapScreens();
    }
    void TearDown() override { ZVToastView::hideToast(); }

    static void mapScreens() {
        auto& n = ui::Navigator::shared();
        n.map("Zuvo://root",
              [](const ui::URLMatch&) { return std::make_shared<ui::ViewController>(); });
        n.map("Zuvo://login", [](const ui::URLMatch& m) {
            return std::make_shared<ZVLoginViewController>(m.url, m.query);
        });
        n.map("Zuvo://enroll", [](const ui::URLMatch& m) {
            return std::make_shared<ZVEnrollViewController>(m.url, m.query);
        });
        n.map("Zuvo://verifyCodeInput", [](const ui::URLMatch& m) {
            return std::make_shared<ZVVerifyCodeInputViewController>(m.url, m.query);
        });
        n.map("Zuvo://passwordReset", [](const ui::URLMatch& m) {
            return std::make_shared<ZVPasswordResetViewController>(m.url, m.query);
        });
        n.map("Zuvo://thirdPartyLogin", [](const ui::URLMatch& m) {
            return std::make_shared<ZVThirdPartyLoginViewController>(m.url, m.query);
        });
        n.map("Zuvo://favourites", [](const ui::URLMatch& m) {
            return std::make_shared<ZVFavouritesViewController>(m.url, m.query);
        });
        n.open("Zuvo://root");
    }

    template <typename T>
    std::shared_ptr<T> open(const std::string& url, const ui::URLQuery& query = {}) {
        auto vc = std::dynamic_pointer_cast<T>(
            ui::Navigator::shared().open(ui::URLAction{url, query, false}));
        runFor(1);
        return vc;
    }
    ui::ViewController* top() const { return ui::Navigator::shared().topViewController(); }

    bool waitFor(const std::function<bool()>& pred, double bound = 20) {
        return ns::RunLoop::main().runUntil(pred, bound);
    }

    // The toast on the window now, or "".
    std::string toast() const {
        for (const auto& v : window_->subviews())
            if (auto* t = dynamic_cast<QMToastView*>(v.get())) return t->label().text();
        return {};
    }

    // Logs in through the request model, as the login screen does.
    void logIn(const std::string& password = kPassword) {
        auto model =
            ZVBaseJsonRequestModel::make<ZVLoginRequestModel>(kPhone, ZVUserCenterDigest(password));
        model->load();
        ASSERT_TRUE(waitFor([&] { return !model->isLoading(); }));
        ASSERT_EQ(model->errCode(), 0);
        ns::NotificationCenter::defaultCenter().post(kNotifyUserLogin);
    }

    std::unique_ptr<ZVFavouritesManager> openStore() {
        return std::make_unique<ZVFavouritesManager>(ns::paths::documents() +
                                                     "/favourites.sqlite3");
    }

    tools::FakeApi api_;
    tools::FakeUserCentre centre_{api_};
};

}  // namespace account_test
