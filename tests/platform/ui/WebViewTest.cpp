// The web view fake's page table, redirects and script answers, and the loading model's states.
#include <gtest/gtest.h>

#include "platform/net/Error.h"
#include "platform/ns/Record.h"
#include "platform/ui/LoadingModel.h"
#include "platform/ui/Navigator.h"
#include "platform/ui/WebView.h"
#include "tests/platform/ui/UiFixture.h"

namespace ui {
namespace {

URLRequest requestFor(const std::string& url) {
    URLRequest r;
    r.url = url;
    return r;
}

using Web = testing::UiTest;

struct PageLog : WebViewDelegate {
    std::vector<std::string> calls;
    std::string refuse;  // a URL prefix the screen takes over itself
    bool shouldStartLoad(WebView&, const URLRequest& r, NavigationType t) override {
        calls.push_back("should " + r.url + (t == NavigationType::kLinkClicked ? " link" : ""));
        return refuse.empty() || r.url.rfind(refuse, 0) != 0;
    }
    void didStartLoad(WebView&) override { calls.push_back("start"); }
    void didFinishLoad(WebView& w) override { calls.push_back("finish " + w.request().url); }
    void didFailLoad(WebView&, const ns::Error& e) override {
        calls.push_back("fail " + std::to_string(e.code));
    }
};

TEST_F(Web, PagesComeFromTheTableOnTheNextTurnAndRedirectsAskTheDelegate) {
    web::test::setPage("https://open.example/login", {"请登录", "", std::nullopt});
    web::test::setPage("https://open.example/auth", {"", "zuvo://oauth?code=42", std::nullopt});
    auto log = std::make_shared<PageLog>();
    log->refuse = "zuvo://";
    WebView web({0, 0, 320, 400});
    web.setDelegate(log);

    web.load(requestFor("https://open.example/login"));
    EXPECT_TRUE(web.isLoading());
    runFor(0);
    EXPECT_EQ(web.evaluate("document.body.innerText"), "请登录");
    EXPECT_EQ(web.evaluate("alert(1)"), "");

    web.load(requestFor("https://open.example/auth"));
    runFor(0);
    web.load(requestFor("https://nowhere.example/"));
    runFor(0);
    EXPECT_EQ(log->calls,
              (std::vector<std::string>{
                  "should https://open.example/login", "start", "finish https://open.example/login",
                  "should https://open.example/auth", "start", "should zuvo://oauth?code=42 link",
                  "finish https://open.example/auth", "should https://nowhere.example/", "start",
                  "fail " + std::to_string(net::kConnectionFailed)}));
    EXPECT_TRUE(web.canGoBack());
    const auto loads = platform::Record::entries("web.load");
    ASSERT_EQ(loads.size(), 4u);
    EXPECT_EQ(loads[2].data["url"], "zuvo://oauth?code=42");
    EXPECT_EQ(platform::Record::entries("web.evaluate").size(), 2u);
}

TEST_F(Web, APageThatRedirectsToItselfFailsInsteadOfLooping) {
    web::test::setPage("http://loop.example/", {"", "http://loop.example/", std::nullopt});
    auto log = std::make_shared<PageLog>();
    WebView web;
    web.setDelegate(log);
    web.load(requestFor("http://loop.example/"));
    runFor(0);
    ASSERT_FALSE(log->calls.empty());
    EXPECT_EQ(log->calls.back(), "fail " + std::to_string(net::kBadServerResponse));
    EXPECT_FALSE(web.isLoading());
}

// A screen built on the web screen, told of its page loads.
struct AppsScreen : WebController {
    using WebController::WebController;
    std::vector<std::string> finished;
    void didFinishLoad(WebView& w) override { finished.push_back(w.request().url); }
};

TEST_F(Web, AnUnmatchedUrlOpensTheWebScreenThroughTheStar) {
    web::test::setPage("http://m.example/apps", {"推荐应用", "", std::nullopt});
    web::test::setPage("http://m.example/more", {"更多", "", std::nullopt});
    auto window = std::make_shared<Window>(Screen::main().bounds());
    Navigator::shared().setWindow(window);
    window->makeKeyAndVisible();
    Navigator::shared().map("*",
                            [](const URLMatch& m) { return std::make_shared<AppsScreen>(m.url); });
    auto vc = Navigator::shared().open("http://m.example/apps");
    auto* screen = dynamic_cast<AppsScreen*>(vc.get());
    ASSERT_TRUE(screen);
    runFor(0);
    EXPECT_EQ(screen->webView().pageText(), "推荐应用");
    screen->openURL("http://m.example/more");
    runFor(0);
    EXPECT_EQ(screen->webView().pageText(), "更多");
    EXPECT_EQ(screen->finished,
              (std::vector<std::string>{"http://m.example/apps", "http://m.example/more"}));
}

// A model whose load ends when the test says.
struct Pending : LoadingModel {
    void load(CachePolicy, bool more) override { didStartLoad(more); }
    using LoadingModel::didFailLoad;
    using LoadingModel::didFinishLoad;
};

struct ModelLog : LoadingModelDelegate {
    std::vector<std::string> calls;
    void modelDidStartLoad(LoadingModel&) override { calls.push_back("started"); }
    void modelDidFinishLoad(LoadingModel&) override { calls.push_back("finished"); }
    void modelDidFailLoad(LoadingModel&, const ns::Error& e) override {
        calls.push_back("failed " + e.domain);
    }
    void modelDidCancelLoad(LoadingModel&) override { calls.push_back("cancelled"); }
};

TEST_F(Web, LoadingModelTellsEveryDelegateHowEachLoadEnds) {
    Pending model;
    auto a = std::make_shared<ModelLog>();
    auto b = std::make_shared<ModelLog>();
    model.addDelegate(a);
    model.addDelegate(b);
    model.load(LoadingModel::CachePolicy::kDefault, false);
    EXPECT_TRUE(model.isLoading());
    model.cancel();
    EXPECT_EQ(model.state(), LoadingModel::State::kIdle);
    model.load(LoadingModel::CachePolicy::kNetwork, true);
    EXPECT_TRUE(model.isLoadingMore());
    model.didFailLoad(ns::Error("net", 1));
    EXPECT_EQ(model.state(), LoadingModel::State::kFailed);
    ASSERT_TRUE(model.error());
    model.removeDelegate(b.get());
    model.load(LoadingModel::CachePolicy::kDefault, false);
    EXPECT_FALSE(model.error());
    model.didFinishLoad();
    EXPECT_TRUE(model.isLoaded());
    EXPECT_EQ(model.loadedTime(), ns::Clock::now());
    model.cancel();  // nothing under way: nothing to tell
    EXPECT_EQ(a->calls, (std::vector<std::string>{"started", "cancelled", "started", "failed net",
                                                  "started", "finished"}));
    EXPECT_EQ(b->calls.size(), 4u);
}

}  // namespace
}  // namespace ui
