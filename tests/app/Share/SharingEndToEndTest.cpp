// Sharing through the social, composer and server fakes: the share centre, its uploads and
// replies, the place, route and traffic share screens and the tips.

#include <cmath>
#include <map>
#include <sstream>

#include "Common/Model/QMMarkedPlace.h"
#include "Common/Util/QMStringExtensions.h"
#include "app/Home/ZVHomeTrafficBar.h"
#include "app/Kit/ZVActivityLoadingView.h"
#include "app/Queries/PoiFeature.h"
#include "app/Share/ZVAuthorize.h"
#include "app/Share/ZVImageUploadRequestModel.h"
#include "app/Share/ZVShareTexts.h"
#include "app/Share/ZVTrafficTips.h"
#include "platform/ns/Digest.h"
#include "platform/ns/UserDefaults.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/Layer.h"
#include "platform/ui/Notice.h"
#include "platform/ui/TestActions.h"
#include "platform/ui/TextField.h"
#include "tests/app/Share/ShareFixture.h"

namespace share_test {
namespace {

using SharingEndToEnd = ShareTest;
namespace compose = platform::compose;

// ---- the share centre ----

TEST_F(SharingEndToEnd, WeChatPictureIsUploadedSignedAndItsAddressSent) {
    centre().setScene(1);
    centre().shareTo(kZVShareWeiXin, picture(), "标题", "现在回家路况较好哦！");
    ASSERT_TRUE(runUntil([] { return !calls(Service::kWeChat, "sendRequest").empty(); }));

    const auto uploads = api.seen(tools::ImageStore::kPath);
    ASSERT_EQ(uploads.size(), 1u);
    EXPECT_EQ(tools::ImageStore::refusal(uploads[0]), std::nullopt);
    const auto upload = tools::ImageStore::read(uploads[0]);
    EXPECT_EQ(upload.appid, ZVShareCenter::kUploadAppId);
    EXPECT_EQ(upload.key, ns::digest::md5Hex("kravtep" + upload.appid + upload.sign + upload.t));
    EXPECT_EQ(upload.parts, 3);

    const Json::Value message = calls(Service::kWeChat, "sendRequest")[0];
    EXPECT_EQ(message["scene"].asInt(), 1);
    EXPECT_FALSE(message["bText"].asBool());
    EXPECT_EQ(message["message"]["mediaObject"]["webpageUrl"].asString(), kStoredPicture);
    EXPECT_EQ(message["message"]["title"].asString(), "现在回家路况较好哦！");  // the moments
    EXPECT_EQ(centre().webPageURL(), kStoredPicture);
    runUntil([&] { return recorder->events.size() == 3; });
    EXPECT_EQ(recorder->events, (std::vector<std::string>{"upload", "uploaded", "ok 4"}));

    // The address is kept: a second share sends it again without an upload; the user going
    // back from WeChat without sending reports nothing.
    recorder->events.clear();
    script(Service::kWeChat, "sendRequest", R"({"errCode": -2})");
    centre().shareTo(kZVShareWeiXin, picture(), "标题", "再一次");
    runUntil([] { return calls(Service::kWeChat, "sendRequest").size() == 2; });
    runFor(1);
    EXPECT_EQ(api.seen(tools::ImageStore::kPath).size(), 1u);
    EXPECT_TRUE(recorder->events.empty());
}

TEST_F(SharingEndToEnd, UploadAddressEscapesItsValuesAndSignsEachMillisecond) {
    ZVImageUploadRequestModel plain("39264018", picture(), "u-1.png");
    const std::string a = plain.createURL(1000), b = plain.createURL(1001);
    EXPECT_NE(a, b);
    EXPECT_NE(a.substr(a.find("&key=")), b.substr(b.find("&key=")));
    for (const auto* change : {"appid", "sign", "t"}) {
        const std::string id = std::string(change) == "appid" ? "39264019" : "39264018";
        const std::string sign = std::string(change) == "sign" ? "u-2.png" : "u-1.png";
        const std::string t = std::string(change) == "t" ? "1001" : "1000";
        EXPECT_NE(ZVImageUploadRequestModel::keyFor(id, sign, t),
                  ZVImageUploadRequestModel::keyFor("39264018", "u-1.png", "1000"))
            << change;
    }
    // Three parts open with the boundary line and one line closes them.
    const std::string body = plain.body("PNG");
    size_t opening = 0;
    for (size_t at = body.find("--AaB03x\r\n"); at != std::string::npos;
         at = body.find("--AaB03x\r\n", at + 1))
        ++opening;
    EXPECT_EQ(opening, 3u);
    EXPECT_EQ(body.substr(body.size() - 17), "PNG\r\n--AaB03x--\r\n");
    EXPECT_NE(body.find("name=\"pic\"; filename=\"u-1.png\"\r\nContent-Type: image/png\r\n\r\nPNG"),
              std::string::npos);
    // A sign with "&" and "#" stays one value; the key covers the raw values.
    ZVImageUploadRequestModel odd("39264018", picture(), "a&b#c.png");
    const std::string url = odd.createURL(5);
    EXPECT_NE(url.find("sign=a%26b%23c.png&t=5&key=" +
                       ZVImageUploadRequestModel::keyFor("39264018", "a&b#c.png", "5")),
              std::string::npos)
        << url;
}

// The store's size of the picture is a number of pixels; anything else leaves it unknown (0)
// and the address is still taken.
TEST(ImageStoreReply, PictureSizeIsReadOnlyWithinAPicturesRange) {
    struct Case {
        const char* info;
        float width, height;
    } cases[] = {
        {R"({"width":480,"height":320.5})", 480, 320.5f},
        {R"({"width":1e300,"height":-1e300})", 0, 0},
        {R"({"width":-4,"height":65537})", 0, 0},
        {R"({"width":"480","height":true})", 0, 0},
        {R"({"width":{},"height":[480]})", 0, 0},
        {R"("480x320")", 0, 0},
        {R"([480,320])", 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.info);
        ZVImageUploadRequestModel model("app", nullptr, "sign");
        ASSERT_TRUE(
            model.parserJSONData(std::string(R"([{"status":0,"url":"u","info":)") + c.info + "}]"));
        EXPECT_EQ(model.imageURL(), "u");
        EXPECT_EQ(model.width(), c.width);
        EXPECT_EQ(model.height(), c.height);
    }
}

// A status written as text is read by its value: "0" is a stored picture, "1" a refusal.
TEST(ImageStoreReply, StatusWrittenAsTextIsReadByValue) {
    const struct {
        const char* reply;
        int status;
        std::optional<std::string> url;
    } cases[] = {
        {R"([{"status":"0","url":"u"}])", 0, "u"},
        {R"([{"status":"1","url":"u"}])", 1, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reply);
        ZVImageUploadRequestModel model("app", nullptr, "sign");
        ASSERT_TRUE(model.parserJSONData(c.reply));
        EXPECT_EQ(model.status(), c.status);
        EXPECT_EQ(model.imageURL(), c.url);
    }
    ZVImageUploadRequestModel model("app", nullptr, "sign");
    EXPECT_FALSE(model.parserJSONData(R"([{"status":"ok","url":"u"}])"));
}

TEST_F(SharingEndToEnd, ImageStoreRefusalsAndBadPicturesFailTheShare) {
    struct Case {
        const char* name;
        tools::FakeApi::Reply reply;
        bool scripted;
        std::shared_ptr<gfx::Image> image;
        std::vector<std::string> events;
    };
    const std::vector<Case> cases = {
        {"status 1",
         {200, R"([{"status":1}])"},
         true,
         picture(),
         {"upload", "uploaded", "fail 4 0 session"}},
        {"not an array", {200, R"({"status":0})"}, true, picture(), {"upload", "uploaded"}},
        // A status no int holds is a malformed reply, not a crash.
        {"status 2^32",
         {200, R"([{"status":4294967296}])"},
         true,
         picture(),
         {"upload", "uploaded"}},
        {"status 1e10",
         {200, R"([{"status":1e10,"url":"u"}])"},
         true,
         picture(),
         {"upload", "uploaded"}},
        {"10 MB reply",
         {200, std::string(10u << 20, '[')},
         true,
         picture(),
         {"upload", "uploaded"}},
        {"not a PNG",
         {},
         false,
         gfx::Image::fromBytes("not a png at all", 16),  // decodes to nothing
         {"upload", "uploaded"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        recorder->events.clear();
        api.clearSeen();
        api.unscript(tools::ImageStore::kPath);
        if (c.scripted) api.script(tools::ImageStore::kPath, c.reply);
        centre().setWebPageURL(std::nullopt);
        centre().shareTo(kZVShareWeiXin, c.image, "标题", "文字");
        EXPECT_TRUE(runUntil([&] { return recorder->events.size() >= c.events.size(); }));
        runFor(1);
        EXPECT_EQ(recorder->events, c.events);
        EXPECT_TRUE(calls(Service::kWeChat, "sendRequest").empty());
        EXPECT_FALSE(centre().webPageURL());
    }
}

TEST_F(SharingEndToEnd, NetworkRepliesBecomeResultsAndExpiredTokensAreDropped) {
    struct Case {
        int platform;
        Service service;
        const char* call;
        const char* reply;
        const char* result;
        bool dropsToken;
    };
    const Case cases[] = {
        {1, Service::kSinaWeibo, "sendRequest", R"({"error_code": 0})", "ok 1", false},
        {1, Service::kSinaWeibo, "sendRequest", R"({"error_code": 20032})", "ok 1", false},
        {1, Service::kSinaWeibo, "sendRequest", R"({"error_code": 20019, "error": "repeat"})",
         "fail 1 20019 repeat", false},
        {1, Service::kSinaWeibo, "sendRequest", R"({"error_code": 21315, "error": "expired"})",
         "fail 1 21315 expired", true},
        {1, Service::kSinaWeibo, "sendRequest", R"({"error_code": 21327, "error": "expired"})",
         "fail 1 21327 expired", true},
        {1, Service::kSinaWeibo, "sendRequest", R"({"error_code": 21332, "error": "invalid"})",
         "fail 1 21332 invalid", true},
        {3, Service::kQQConnect, "sendRequest", R"({"data": {"ret": 0}})", "ok 3", false},
        {3, Service::kQQConnect, "sendRequest", R"({"data": {"ret": 100013, "msg": "m"}})",
         "fail 3 100013 m", true},
        {3, Service::kQQConnect, "sendRequest", R"({"data": {"ret": 100016, "msg": "m"}})",
         "fail 3 100016 m", true},
        {3, Service::kQQConnect, "sendRequest", R"({"other": 1})", nullptr, false},
        {2, Service::kTencentWeibo, "postText", R"({"ret": 3, "errcode": 7})", "fail 2 7 分享失败",
         true},
        {5, Service::kRenren, "sendRequest", R"({"error": 0})", "ok 5", false},
        {5, Service::kRenren, "sendRequest", R"({"error": -1009})", "fail 5 -1009 renren", false},
        // Codes no int holds are failures, never successes nor crashes.
        {5, Service::kRenren, "sendRequest", R"({"error": 1e19})", "fail 5 -1 renren", false},
        {1, Service::kSinaWeibo, "sendRequest", R"({"error_code": 4294967296, "error": "x"})",
         "fail 1 -1 x", false},
        {3, Service::kQQConnect, "sendRequest", R"({"data": {"ret": 1e10, "msg": "m"}})",
         "fail 3 -1 m", false},
        // A garbled code, or none where every reply carries one, is a failure too.
        {1, Service::kSinaWeibo, "sendRequest", R"({"error_code": "x1", "error": "x"})",
         "fail 1 -1 x", false},
        {1, Service::kSinaWeibo, "sendRequest", R"({"error_code": "20032"})", "ok 1", false},
        {1, Service::kSinaWeibo, "sendRequest", R"({"error_code": 0.5, "error": "x"})",
         "fail 1 -1 x", false},
        {3, Service::kQQConnect, "sendRequest", R"({"data": {"ret": "", "msg": "m"}})",
         "fail 3 -1 m", false},
        {3, Service::kQQConnect, "sendRequest", R"({"data": {"msg": "m"}})", "fail 3 -1 m", false},
        {2, Service::kTencentWeibo, "postText", R"({"ret": 0, "errcode": "99999999999"})",
         "fail 2 -1 分享失败", false},
        {2, Service::kTencentWeibo, "postText", R"({"ret": [0]})", "fail 2 0 分享失败", false},
        // Parts of another shape than an object are absent (jsoncpp throws on their members).
        {2, Service::kTencentWeibo, "postText", R"({"ret": 0, "data": "x"})", "ok 2", false},
        {3, Service::kQQConnect, "sendRequest", R"([{"data": {"ret": 0}}])", nullptr, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.call) + " " + c.reply);
        platform::social::test::reset();
        recorder->events.clear();
        logIn(c.platform);
        script(c.service, c.call, c.reply);
        centre().shareTo(c.platform, nullptr, "", "路况");
        if (c.result) {
            runUntil([&] { return !recorder->events.empty(); });
        } else {
            // The fake answers on the main loop: its reply, and all it would report, is run
            // within two seconds of the clock.
            runFor(2);
        }
        EXPECT_EQ(recorder->events,
                  c.result ? std::vector<std::string>{c.result} : std::vector<std::string>{});
        EXPECT_EQ(centre().isAuthorized(c.platform), !c.dropsToken);
    }

    // A Tencent Weibo reply that repeats the last post's id and time is a double posting;
    // the same id at another time is not.
    platform::social::test::reset();
    recorder->events.clear();
    logIn(2);
    script(Service::kTencentWeibo, "postText", R"({"ret":0,"data":{"id":"9","time":100}})");
    script(Service::kTencentWeibo, "postText", R"({"ret":0,"data":{"id":"9","time":"100"}})");
    script(Service::kTencentWeibo, "postText", R"({"ret":0,"data":{"id":"9","time":101}})");
    for (int i = 0; i < 3; ++i) {
        centre().shareTo(2, nullptr, "", "路况");
        runUntil([&] { return recorder->events.size() == size_t(i + 1); });
    }
    EXPECT_EQ(recorder->events, (std::vector<std::string>{"ok 2", "fail 2 67 重复发送", "ok 2"}));
}

TEST_F(SharingEndToEnd, AuthorisationsSurviveARestartAndALogOutLeavesAnEmptyRecord) {
    std::vector<int> bound;
    ns::NotificationCenter::defaultCenter().addObserver(
        kNotificationBind, nullptr,
        [&](const ns::Notification& n) { bound.push_back(n.userInfo[kBindPlatformKey].asInt()); });
    script(Service::kQQConnect, "logIn", R"({"accessToken": "t3", "openID": "o3"})");
    logIn(kZVShareQZone);
    EXPECT_EQ(bound, std::vector<int>{3});
    centre().reset();  // a new process restores from the user defaults
    EXPECT_TRUE(centre().isAuthorized(kZVShareQZone));
    EXPECT_EQ(centre().client(kZVShareQZone).openID, "o3");

    centre().cancelAuthorize(kZVShareQZone);
    const auto record = ZVAuthorize::load("authorize.qzone");
    ASSERT_TRUE(record);
    EXPECT_FALSE(record->accessToken || record->openID || record->expirationDate);
    centre().reset();
    EXPECT_FALSE(centre().isAuthorized(kZVShareQZone));
    EXPECT_TRUE(centre().isAuthorized(kZVShareWeiXin));
}

TEST_F(SharingEndToEnd, IncomingURLIsHandledWhenEitherClientTakesIt) {
    struct Case {
        const char *sina, *weixin;
        bool handled;
    };
    for (const auto& c : {Case{"false", "true", true}, Case{"true", "false", true},
                          Case{"false", "false", false}}) {
        platform::social::test::reset();
        platform::Record::clear();
        script(Service::kSinaWeibo, "handleOpenURL", c.sina);
        script(Service::kWeChat, "handleOpenURL", c.weixin);
        EXPECT_EQ(centre().handleOpenURL("wx93b1c4e08a5f2d67://x"), c.handled);
        EXPECT_EQ(calls(Service::kSinaWeibo, "handleOpenURL").size(), 1u);
        EXPECT_EQ(calls(Service::kWeChat, "handleOpenURL").size(), 1u);
    }
}

TEST_F(SharingEndToEnd, MultiShareCompletesWithWeChatAndUnboundNetworks) {
    logIn(kZVShareSinaWeibo);
    centre().setMultiShare(true);
    centre().setShareToSinaWeibo(true);
    centre().setShareToTencentWeibo(true);  // not logged in
    centre().setShareToWeiXin(true);
    centre().setWebPageURL("http://map.example/u/x");
    centre().shareWithImage(nullptr, "路况");
    ASSERT_TRUE(runUntil([&] { return recorder->events.size() >= 2; }));
    runFor(1);
    // WeChat answers for itself; the share ends once Sina Weibo answered.
    EXPECT_EQ(recorder->events, (std::vector<std::string>{"multi +1 -2", "ok 4"}));
}

// ---- the place share panel ----

class PlaceShare : public ShareTest {
  protected:
    PlaceShare() {
        api.script("/service/tinyurl/json", {200, R"(_({"tinyurl":"abc"}))"});
        ZVSharedView::setMapStateProvider([] {
            ZVSharedView::MapState s;
            s.center = {100.5, 200.25};
            s.level = 12;
            return s;
        });
    }
    ~PlaceShare() override { ZVSharedView::setMapStateProvider({}); }

    std::shared_ptr<ZVSharedView> panelFor(const std::any& poi) {
        auto panel = ZVSharedView::initWithPoi(poi, root);
        panel->scrollUpToView(*root->view());
        runFor(1);
        return panel;
    }
    static std::any searchResult() {
        auto f = std::make_shared<PoiFeature>();
        f->uid = 4242;
        f->caption = "天安门";
        f->address = "东长安街";
        return f;
    }
    static std::any markedPlace() {
        auto m = std::make_shared<QMMarkedPlace>();
        m->setCaption("我的标记");
        m->coordinate = std::make_shared<Coord>(11.5, 22.5);
        return m;
    }
    void tap(ZVSharedView& panel, int index) { ui::test::tap(*panel.shareButtons()[index]); }
};

TEST_F(PlaceShare, LinkComesOnceAndGoesToSmsMailAndTheNetworks) {
    auto panel = panelFor(searchResult());
    EXPECT_EQ(panel->longURL(), api.base() + "/#uids=4242");
    EXPECT_EQ(ZVSharedView::initWithPoi(markedPlace(), root)->longURL(),
              api.base() + "/#c=100.500000,200.250000,12&tip=" + escape("我的标记") +
                  ",11.500000,22.500000");

    // The first request fails with a reply that is not JSON: the text stays and the next tap
    // asks again.
    api.unscript("/service/tinyurl/json");
    api.scriptAll("/service/tinyurl/json",
                  {{200, "<html>busy</html>"}, {200, R"(_({"tinyurl":"abc"}))"}});
    tap(*panel, ZVSharedView::kButtonIndexSMS);
    ASSERT_TRUE(runUntil([&] { return !toastText().empty(); }));
    EXPECT_EQ(toastText(), "网络不给力哦");
    EXPECT_EQ(panel->shareContent(), "天安门，东长安街，");
    EXPECT_FALSE(compose::test::visibleMessageComposer());

    tap(*panel, ZVSharedView::kButtonIndexSMS);
    ASSERT_TRUE(runUntil([] { return compose::test::visibleMessageComposer() != nullptr; }));
    const std::string link = api.base() + "/u/abc";
    const std::string whole = "天安门，东长安街，" + link + "。[诺维路况导航]";
    EXPECT_EQ(compose::test::visibleMessageComposer()->body(), whole);
    compose::test::finishMessage(compose::Result::kSent);

    // Mail now goes at once with the same text; a network share afterwards opens the editing
    // screen, not another composer.
    tap(*panel, ZVSharedView::kButtonIndexEmail);
    ASSERT_TRUE(compose::test::visibleMailComposer());
    EXPECT_EQ(compose::test::visibleMailComposer()->subject(), "诺维路况导航分享:天安门");
    EXPECT_EQ(compose::test::visibleMailComposer()->messageBody(), whole);
    compose::test::finishMail(compose::Result::kSent);
    logIn(kZVShareSinaWeibo);
    platform::Record::clear();
    tap(*panel, ZVSharedView::kButtonIndexSinaWeibo);
    runFor(1);
    auto* editing = dynamic_cast<ZVRouteAddressShareViewController*>(top());
    ASSERT_TRUE(editing);
    EXPECT_EQ(editing->shareInfo(), whole);
    EXPECT_EQ(editing->shareBind(), kZVShareSinaWeibo);
    EXPECT_TRUE(platform::Record::entries("compose.sms").empty());
    EXPECT_EQ(api.seen("/service/tinyurl/json").size(), 2u);
}

TEST_F(PlaceShare, LogInDuringAShareGoesOnAndOnlyTheNetworksButtonsFollowBinds) {
    auto panel = panelFor(searchResult());
    tap(*panel, ZVSharedView::kButtonIndexQZone);  // not logged in: the log-in comes first
    ASSERT_TRUE(runUntil([] {
        return dynamic_cast<ZVRouteAddressShareViewController*>(
                   ui::Navigator::shared().topViewController()) != nullptr;
    }));
    EXPECT_EQ(panel->shareButtons()[ZVSharedView::kButtonIndexQZone]->bindState(), 1);

    // A Renren log-in from elsewhere touches no button of the panel and sends no SMS.
    ns::Dictionary info(Json::objectValue);
    info[kBindPlatformKey] = kZVShareRenren;
    ns::NotificationCenter::defaultCenter().post(kNotificationBind, nullptr, info);
    runFor(1);
    EXPECT_EQ(panel->shareButtons()[ZVSharedView::kButtonIndexSMS]->bindState(), 0);
    EXPECT_FALSE(compose::test::visibleMessageComposer());
}

TEST_F(PlaceShare, WeChatGetsTheTextWithoutItsTailAndResultsBecomeToasts) {
    auto panel = panelFor(searchResult());
    centre().setScene(0);
    panel->selectWeiXinFriend();
    ASSERT_TRUE(runUntil([] { return !calls(Service::kWeChat, "sendRequest").empty(); }));
    const Json::Value m = calls(Service::kWeChat, "sendRequest")[0]["message"];
    EXPECT_EQ(m["title"].asString(), "分享一个地点给你");
    EXPECT_EQ(m["description"].asString(), "天安门，东长安街");
    EXPECT_EQ(m["mediaObject"]["webpageUrl"].asString(), api.base() + "/u/abc");
    ASSERT_TRUE(runUntil([&] { return !toastText().empty(); }));
    EXPECT_EQ(toastText(), "分享成功");

    std::vector<int> unbound;
    ns::NotificationCenter::defaultCenter().addObserver(
        kNotificationUnbind, nullptr, [&](const ns::Notification& n) {
            unbound.push_back(n.userInfo[kBindPlatformKey].asInt());
        });
    panel->failedShareTo(kZVShareSinaWeibo, ns::Error("expired", 21332));
    EXPECT_EQ(toastText(), "分享失败");
    EXPECT_EQ(unbound, std::vector<int>{1});
    EXPECT_EQ(panel->shareButtons()[0]->bindState(), 0);

    const std::map<int, std::string> toasts = {
        {-107, "正在发布，请等待"},
        {-106, "不能重复分享哦"},
        {67, "不能重复分享哦"},
        {20019, "不能重复分享哦"},
        {-1009, "网络不给力哦"},
        {10010, "网络不给力哦"},
        {1001, "sorry，服务器连接失败，请稍后重试"},
        {10004, "sorry，服务器连接失败，请稍后重试"},
        {21327, "分享失败"},
        {5, "分享失败"},
    };
    for (const auto& [code, text] : toasts) EXPECT_EQ(ZVShareTexts::failureToast(code), text);
}

// The SMS composer is on screen with its recipients and body, and answers its own buttons:
// the recipients are typed into their row, "发送" waits for one, sends to them, takes the
// composer away and says whom the message went to.
TEST_F(PlaceShare, TheSmsComposerShowsWhatItSendsAndAnswersItsButtons) {
    auto panel = panelFor(searchResult());
    tap(*panel, ZVSharedView::kButtonIndexSMS);
    ASSERT_TRUE(runUntil([] { return compose::test::visibleMessageComposer() != nullptr; }));
    const std::string body = compose::test::visibleMessageComposer()->body();
    std::vector<ui::Label*> labels;
    std::function<void(ui::View&)> collect = [&](ui::View& v) {
        if (auto* l = dynamic_cast<ui::Label*>(&v); l && !v.isHidden()) labels.push_back(l);
        for (const auto& sub : v.subviews()) collect(*sub);
    };
    collect(*window);
    const auto shows = [&](const std::string& text) {
        for (auto* l : labels)
            if (l->text() == text && l->window()) return l;
        return static_cast<ui::Label*>(nullptr);
    };
    EXPECT_TRUE(shows("新信息"));
    EXPECT_TRUE(shows("收件人："));
    ASSERT_TRUE(shows(body)) << body;
    ui::Button* send = nullptr;
    std::function<void(ui::View&)> findSend = [&](ui::View& v) {
        if (auto* b = dynamic_cast<ui::Button*>(&v); b && b->currentTitle() == "发送") send = b;
        for (const auto& sub : v.subviews()) findSend(*sub);
    };
    findSend(*window);
    ASSERT_TRUE(send);
    platform::Record::clear();
    // Nobody to send to yet: "发送" does nothing.
    EXPECT_FALSE(send->isEnabled());
    ui::test::tap(*send);
    EXPECT_TRUE(compose::test::visibleMessageComposer());
    EXPECT_TRUE(platform::Record::entries("compose.sms.finished").empty());

    ui::TextField* to = nullptr;
    std::function<void(ui::View&)> findTo = [&](ui::View& v) {
        if (auto* f = dynamic_cast<ui::TextField*>(&v); f && !to) to = f;
        for (const auto& sub : v.subviews()) findTo(*sub);
    };
    findTo(*window);
    ASSERT_TRUE(to);
    ui::test::tap(*to);
    ASSERT_TRUE(to->isFirstResponder());
    ui::test::type("13800138000");
    EXPECT_EQ(to->text(), "13800138000");
    EXPECT_TRUE(send->isEnabled());
    ui::test::tap(*send);
    EXPECT_FALSE(compose::test::visibleMessageComposer());
    const auto finished = platform::Record::entries("compose.sms.finished");
    ASSERT_EQ(finished.size(), 1u);
    EXPECT_EQ(finished[0].data["result"].asString(), "sent");
    EXPECT_EQ(finished[0].data["recipients"][0].asString(), "13800138000");
    labels.clear();
    collect(*window);
    EXPECT_FALSE(shows(body));
    EXPECT_TRUE(shows("信息已发送给 13800138000"));
    runFor(ui::kNoticeSeconds + 0.5);
    labels.clear();
    collect(*window);
    EXPECT_FALSE(shows("信息已发送给 13800138000"));
}

// Whatever WeChat answers, the "请稍候…" box the share put up closes, so that the screen
// answers again.
TEST_F(PlaceShare, EveryWeChatAnswerClosesTheWaitBox) {
    const auto waitBox = [&] {
        for (const auto& v : window->subviews())
            if (dynamic_cast<ZVActivityLoadingView*>(v.get())) return true;
        return false;
    };
    for (const char* reply : {R"({"errCode":0})", R"({"errCode":-2})", R"({"errCode":-3})"}) {
        SCOPED_TRACE(reply);
        auto panel = panelFor(searchResult());
        platform::Record::clear();
        script(Service::kWeChat, "sendRequest", reply);
        panel->selectWeiXinFriend();
        ASSERT_TRUE(runUntil([] { return !calls(Service::kWeChat, "sendRequest").empty(); }));
        runFor(0.5);
        EXPECT_FALSE(waitBox());
        panel->removeFromSuperview();
    }
}

// ---- the route share ----

TEST_F(SharingEndToEnd, RouteTextCutsLongNamesAndCarriesTheToll) {
    struct Case {
        const char *start, *end;
        float distance, charge;
        const char* text;
    };
    const Case cases[] = {
        {"六个字的名字", "北京站", 12345, 0.9f,
         "六个字的名字到北京站，12.3公里，预计1h20min到达，__URL__。[诺维路况导航]"},
        {"七个字的长名字", "北京站", 12345, 1.0f,
         "七个字的长...到北京站，12.3公里，预计1h20min到达，收费1元，__URL__。[诺维路况导航]"},
        {"A", "B", 950, 25.7f, "A到B，0.9公里，预计1h20min到达，收费25元，__URL__。[诺维路况导航]"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ZVShareViewController::contentWithStart(c.start, c.end, c.distance, c.charge,
                                                          "1h20min"),
                  c.text);
    EXPECT_EQ(ZVShareViewController::titleWithStart("七个字的长名字", "B"),
              "诺维路况导航分享：七个字的长...到B");
}

TEST_F(SharingEndToEnd, RoutePanelSwapsThePlaceholderOnceForAllTargets) {
    api.script("/service/navtinyurlcreate/json", {200, R"({"tinyurl":"r1"})"});
    ZVShareViewController presenter;
    presenter.showShareViewInParentViewController(root, "标题", "A到B，__URL__。[诺维路况导航]",
                                                  "http://map.example/route", R"({"r":1})",
                                                  "Zuvo://NavMap", false);
    auto panel = presenter.shareRouteView();
    ASSERT_TRUE(panel);
    presenter.showShareViewInParentViewController(root, "其他", "其他", "u", "{}", "f", false);
    EXPECT_EQ(presenter.shareRouteView()->title, "标题");

    panel->onSMSSharedButtonTouched();
    ASSERT_TRUE(runUntil([] { return compose::test::visibleMessageComposer() != nullptr; }));
    const std::string text = "A到B，" + api.base() + "/t/r1。[诺维路况导航]";
    EXPECT_EQ(compose::test::visibleMessageComposer()->body(), text);
    compose::test::finishMessage(compose::Result::kSent);
    panel->onEMailSharedButtonTouched();
    ASSERT_TRUE(compose::test::visibleMailComposer());
    EXPECT_EQ(compose::test::visibleMailComposer()->messageBody(), text);
    EXPECT_EQ(api.seen("/service/navtinyurlcreate/json").size(), 1u);

    centre().setScene(0);
    panel->shareToThirdPlatform(kZVShareWeiXin);
    ASSERT_TRUE(runUntil([] { return !calls(Service::kWeChat, "sendRequest").empty(); }));
    EXPECT_EQ(calls(Service::kWeChat, "sendRequest")[0]["message"]["description"].asString(),
              "A到B");
    presenter.removeShareViewAnimated(false, {});
    EXPECT_FALSE(presenter.isShown());

    // Shown animated, the panel is in its place at once and drawn rising from below it.
    presenter.showShareViewInParentViewController(root, "标题", "A到B", "u", "{}", "f", true);
    const auto& risen = *presenter.shareRouteView();
    const double place = root->view()->bounds().height - ZVSharedView::kHeight;
    EXPECT_DOUBLE_EQ(risen.frame().y, place);
    for (const auto& [after, drawn] : {std::pair{0.0, place + ZVSharedView::kHeight},
                                       {0.1, place + ZVSharedView::kHeight / 2},
                                       {0.15, place}}) {
        ns::ManualClock::advance(after);
        EXPECT_NEAR(risen.layer().presentation().frame().y, drawn, 1) << after;
    }
}

// The editing screen with `text` for Sina Weibo.
std::shared_ptr<ZVRouteAddressShareViewController> openEditingScreen(const std::string& text) {
    ui::URLAction open;
    open.path = "Zuvo://routeAddressShare";
    open.query["share info"] = text;
    open.query["share bind"] = int(kZVShareSinaWeibo);
    return std::dynamic_pointer_cast<ZVRouteAddressShareViewController>(
        ui::Navigator::shared().open(open));
}

TEST_F(SharingEndToEnd, EditingScreenTakes140CharactersAndPosts) {
    logIn(kZVShareSinaWeibo);
    auto screen = openEditingScreen("路况");
    ASSERT_TRUE(screen);
    auto& editor = *screen->textView();
    struct Case {
        std::string text;
        bool accepted;
    };
    const std::string emoji = "\xF0\x9F\x9A\x97";  // two units, as the editor counts
    const Case cases[] = {
        {std::string(140, 'a'), true},         {std::string(141, 'a'), false},
        {std::string(138, 'a') + emoji, true}, {std::string(139, 'a') + emoji, false},
        {std::string(10000, 'a'), false},
    };
    // Each replaces the two characters there.
    for (const auto& c : cases)
        EXPECT_EQ(screen->shouldChangeText(editor, 0, 2, c.text), c.accepted) << c.text.size();

    editor.insertText("现在回家" + emoji);
    EXPECT_TRUE(screen->sendButton()->isEnabled());
    screen->share();
    ASSERT_TRUE(runUntil([&] { return !toastText().empty(); }));
    EXPECT_EQ(toastText(), "分享成功");
    const std::string posted =
        calls(Service::kSinaWeibo, "sendRequest")[0]["params"]["status"].asString();
    EXPECT_NE(posted.find("现在回家" + emoji), std::string::npos) << posted;
}

TEST_F(SharingEndToEnd, EditingScreenStaysWithItsTextOnAFailure) {
    logIn(kZVShareSinaWeibo);
    auto screen = openEditingScreen("A到B");
    ASSERT_TRUE(screen);
    runFor(1);
    auto& editor = *screen->textView();
    EXPECT_TRUE(editor.isEditing());  // the keyboard comes up at once

    // Blank text cannot be sent, and the return key does nothing without text.
    ui::test::pressDelete(3);
    EXPECT_FALSE(screen->sendButton()->isEnabled());
    ui::test::pressReturn();
    EXPECT_EQ(editor.text(), "");
    ui::test::type("  ");
    EXPECT_FALSE(screen->sendButton()->isEnabled());
    ui::test::type("路况");
    EXPECT_TRUE(screen->sendButton()->isEnabled());

    // A touch on the screen beside the editor puts the keyboard away.
    screen->view()->touchesBegan({});
    EXPECT_FALSE(editor.isEditing());
    EXPECT_FALSE(ui::Keyboard::isVisible());

    script(Service::kSinaWeibo, "sendRequest", R"({"error_code": 20019, "error": "repeated"})");
    screen->share();
    ASSERT_TRUE(runUntil([&] { return !toastText().empty(); }));
    EXPECT_EQ(toastText(), "不能重复分享哦");
    EXPECT_EQ(top(), screen.get());
    EXPECT_EQ(editor.text(), "  路况");
    EXPECT_TRUE(centre().isAuthorized(kZVShareSinaWeibo));
}

// ---- the traffic share picture ----

ZVTrafficSpans spans(std::initializer_list<std::pair<int, double>> list) {
    ZVTrafficSpans out;
    for (const auto& [level, length] : list) {
        auto s = std::make_shared<DriveNavigationTrafficSegment>();
        s->jamLevel = level;
        s->length = length;
        out.push_back(s);
    }
    return out;
}

TEST_F(SharingEndToEnd, JamLevelFollowsTheBoundsOfTheHeavyShare) {
    struct Case {
        double heavy;
        int level;
    };
    // The bounds belong to the lower level, as compared: 5 % and 15 % come out just above.
    for (const auto& c : {Case{0, 1}, Case{4, 1}, Case{5, 2}, Case{14, 2}, Case{15, 3}, Case{25, 3},
                          Case{35, 4}, Case{36, 5}, Case{100, 5}})
        EXPECT_EQ(ZVTrafficJam::level(spans({{3, c.heavy}, {1, 100 - c.heavy}})), c.level)
            << c.heavy;
    EXPECT_EQ(ZVTrafficJam::level(spans({{2, 100}})), 4);
    EXPECT_EQ(ZVTrafficJam::level(spans({{7, 100}})), 1);
    EXPECT_EQ(ZVTrafficJam::level({}), 1);
    EXPECT_EQ(ZVTrafficJam::level(spans({{3, 0}, {2, 0}})), 1);
    // By thirds 0.2, by halves 0.26: the sentence under the picture says what its stars say.
    const auto mixed = spans({{3, 8}, {2, 36}, {0, 56}});
    EXPECT_EQ(ZVTrafficJam::level(mixed), 3);
    EXPECT_EQ(ZVTrafficShareBindView::shareDescription("回家", mixed), "现在回家轻微拥堵哦！");
}

TEST_F(SharingEndToEnd, PictureShowsVerdictStarsAndAnEmptyBarForNoLength) {
    ZVTrafficShareOverview overview({0, 0, 320, 216});
    overview.setTrafficInfo(spans({{3, 900}, {2, 300}, {0, 9000}}));
    overview.setDestination("回家");
    EXPECT_EQ(overview.trafficJamLevel(), 2);
    EXPECT_EQ(overview.verdictLabel().text().plainText(), "路况较好！");
    const std::string markup = ZVTrafficShareOverview::verdictMarkup(2);
    size_t lit = 0;
    for (size_t at = markup.find("star_traffic_light.png"); at != std::string::npos;
         at = markup.find("star_traffic_light.png", at + 1))
        ++lit;
    EXPECT_EQ(lit, 4u);
    EXPECT_EQ(ZVTrafficShareOverview::lookOfLevel(2).picture, std::string("traffic_jam_good.png"));
    EXPECT_EQ(overview.destinationLabel().text(), "现在回家");
    EXPECT_EQ(overview.tipLabel().text().rfind("小贴士：", 0), 0u);

    // Spans that add up to nothing draw the empty bar, not a division by zero.
    overview.setTrafficInfo(spans({{3, 0}, {1, 0}}));
    const auto pieces = overview.trafficBar().pieces();
    for (const auto& p : pieces) EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.width));
    ASSERT_LE(pieces.size(), 1u);
    overview.setTrafficInfo({});
    EXPECT_EQ(overview.trafficJamLevel(), 1);
}

// ---- the traffic share screen ----

// The traffic share screen for a route of `traffic` to `destination`.
std::shared_ptr<ZVTrafficShareViewController> openTrafficScreen(const ZVTrafficSpans& traffic,
                                                                const std::string& destination) {
    ui::URLAction open;
    open.path = "Zuvo://trafficShare";
    open.query["traffic info"] = traffic;
    open.query["route info"] = std::make_shared<DriveNavigationInfo>();
    open.query["destination"] = destination;
    return std::dynamic_pointer_cast<ZVTrafficShareViewController>(
        ui::Navigator::shared().open(open));
}

TEST_F(SharingEndToEnd, TrafficScreenBindsQZoneThenUploadsThePictureForItsTopic) {
    auto screen = openTrafficScreen(spans({{3, 900}, {2, 300}, {0, 9000}}), "回家");
    ASSERT_TRUE(screen);
    auto panel = screen->bindView();
    EXPECT_EQ(panel->editor()->text(), "现在回家路况较好哦！");

    script(Service::kQQConnect, "sendRequest", R"({"data": {"ret": 0}})");
    panel->bindSingleThirdAccount(2);
    ASSERT_TRUE(runUntil([] { return !calls(Service::kQQConnect, "sendRequest").empty(); }));
    EXPECT_EQ(panel->bindButtons()[2]->bindState(), 1);
    EXPECT_TRUE(ns::UserDefaults::standard().boolean("key.defaults.qzone"));
    const Json::Value topic = calls(Service::kQQConnect, "sendRequest")[0];
    EXPECT_EQ(topic["richval"].asString(),
              std::string("url=") + kStoredPicture + "&width=300&height=200");
    EXPECT_EQ(topic["con"].asString().rfind("现在回家路况较好哦！（分享自@诺维路况导航）", 0), 0u);
    ASSERT_TRUE(runUntil([&] { return toastText() == "分享成功"; }));

    // A Sina Weibo reply with an expired token unbinds its button.
    logIn(kZVShareSinaWeibo);
    script(Service::kSinaWeibo, "sendRequest", R"({"error_code": 21327, "error": "expired"})");
    panel->bindSingleThirdAccount(0);
    ASSERT_TRUE(runUntil([&] { return toastText() == "分享失败"; }));
    EXPECT_EQ(panel->bindButtons()[0]->bindState(), 0);
    EXPECT_FALSE(centre().isAuthorized(kZVShareSinaWeibo));
}

TEST_F(SharingEndToEnd, BackDuringThePictureUploadCancelsItAndStays) {
    api.script(tools::ImageStore::kPath, {200, "[]", "application/json", true});
    auto screen = openTrafficScreen(spans({{1, 1000}}), "去公司");
    ASSERT_TRUE(screen);
    runFor(1);
    screen->bindView()->bindSingleThirdAccount(3);
    screen->bindView()->selectWeiXinFriends();
    ASSERT_TRUE(runUntil([&] { return api.holding() == 1; }));
    EXPECT_TRUE(screen->bindView()->imageUploading());
    screen->navigationBack();
    EXPECT_FALSE(screen->bindView()->imageUploading());
    EXPECT_FALSE(centre().isUploading());
    EXPECT_EQ(top(), screen.get());
    api.release();
    runFor(1);
    EXPECT_TRUE(calls(Service::kWeChat, "sendRequest").empty());
}

TEST_F(SharingEndToEnd, TrafficEditorSlidesTheScreenWithTheKeyboard) {
    auto screen = openTrafficScreen(spans({{1, 1000}}), "回家");
    ASSERT_TRUE(screen);
    runFor(1);
    auto& view = *screen->view();
    const double rest = view.frame().y, k = ui::Keyboard::kHeight;
    // Where the screen is drawn (its model, then its presentation) along each slide.
    struct Step {
        double after, model, drawn;
    };
    const auto follow = [&](std::initializer_list<Step> steps) {
        for (const auto& s : steps) {
            ns::ManualClock::advance(s.after);
            EXPECT_DOUBLE_EQ(view.frame().y, s.model) << s.after;
            EXPECT_NEAR(view.layer().presentation().frame().y, s.drawn, 1) << s.after;
        }
    };
    screen->bindView()->editor()->becomeFirstResponder();
    follow({{0, rest - k, rest}, {0.15, rest - k, rest - k / 2}, {0.2, rest - k, rest - k}});
    // A touch on the panel beside the editor ends editing and slides the screen back.
    screen->bindView()->touchesBegan({});
    EXPECT_FALSE(screen->bindView()->editor()->isEditing());
    follow({{0, rest, rest - k}, {0.15, rest, rest - k / 2}, {0.2, rest, rest}});
}

// ---- tips ----

std::string tipsReply(const std::string& version, const std::string& data) {
    return R"({"ret":0,"response":{"v":")" + version + R"(","data":)" + data + "}}";
}

std::string fiveLevels() {
    std::string data = "[";
    for (int level = 1; level <= 5; ++level) {
        if (level > 1) data += ",";
        data += R"({"level":)" + std::to_string(level) + R"(,"mark":"m","tips":["A)" +
                std::to_string(level) + R"(","B)" + std::to_string(level) + R"(","C","D"]})";
    }
    return data + "]";
}

TEST_F(SharingEndToEnd, TipsStartFromVersionZeroAndOnlyAGoodReplyReplacesTheLibrary) {
    const char* kPath = "/volatile/navitips/json";
    const auto update = [&](const std::string& body) {
        api.unscript(kPath);
        api.script(kPath, {200, body});
        const size_t before = api.seen(kPath).size();
        centre().trafficShareTipsUpdate();
        runUntil([&] {
            return api.seen(kPath).size() > before && !centre().tipsRequest()->isLoading();
        });
        runFor(1);
        return api.seen(kPath).back().param("v");
    };
    EXPECT_EQ(update(tipsReply("3", fiveLevels())), "0");
    ASSERT_TRUE(runUntil([] { return ns::files::exists(ZVTrafficTipLibrary::filePath()); }));
    const auto stored = ns::files::readAll(ZVTrafficTipLibrary::filePath());

    // Newer replies that carry no library keep the one held and its file.
    EXPECT_EQ(update(R"({"ret":101})"), "3");
    EXPECT_EQ(update(R"({"ret":0,"response":{"v":"4"}})"), "3");
    EXPECT_EQ(update(tipsReply("5", "[]")), "3");
    // Numbers no int holds: a malformed reply, and a tip that cannot be read is left out.
    EXPECT_EQ(update(R"({"ret":4294967296})"), "3");
    EXPECT_EQ(update(R"({"ret":1e10,"response":{"v":"9","data":[]}})"), "3");
    EXPECT_EQ(update(tipsReply("7", R"([{"level":1e10,"mark":"m","tips":["x"]}])")), "3");
    EXPECT_EQ(update("not json at all"), "3");
    EXPECT_EQ(update(R"({"ret":102})"), "3");
    EXPECT_EQ(toastText(), ZVShareCenter::kServerErrorTip);
    runFor(1);
    EXPECT_EQ(ns::files::readAll(ZVTrafficTipLibrary::filePath()), stored);
    EXPECT_EQ(centre().trafficTipLibrary()->version, "3");

    // One object for "data" is a list of one; such a library cannot serve every level, so the
    // picture falls back on the built-in tips.
    ZVTrafficTipsUpdateRequestModel model;
    Json::Value reply;
    std::istringstream(tipsReply("6", R"({"level":3,"mark":"x","tips":"only"})")) >> reply;
    model.parserJSONData(reply);
    ASSERT_TRUE(model.library());
    ASSERT_EQ(model.library()->tips.size(), 1u);
    EXPECT_EQ(model.library()->tips[0]->tips, std::vector<std::string>{"only"});
    centre().updateTrafficTipLibrary(model.library());
    EXPECT_NE(centre().randomTrafficShareTip(3), "only");
    EXPECT_FALSE(centre().randomTrafficShareTip(3).empty());
}

// A server may write the code and the levels as text: they are read by their value, so a
// failure's code is no success and a level written "3" serves level 3.
TEST(TrafficTipsReply, CodesAndLevelsWrittenAsTextAreReadByValue) {
    const auto parse = [](const std::string& text) {
        Json::Value reply;
        std::istringstream(text) >> reply;
        auto model = std::make_shared<ZVTrafficTipsUpdateRequestModel>();
        model->parserJSONData(reply);
        return model;
    };
    const struct {
        std::string reply;
        int code;
        bool library;
    } cases[] = {
        {R"({"ret":"102"})", 102, false},
        {R"({"ret":"1","response":{"v":"9","data":)" + fiveLevels() + "}}", 1, false},
        {R"({"ret":"0","response":{"v":"9","data":)" + fiveLevels() + "}}", 0, true},
        {R"({"ret":"abc","response":{"v":"9","data":)" + fiveLevels() + "}}", -1, false},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.reply);
        const auto model = parse(k.reply);
        EXPECT_EQ(model->errCode(), k.code);
        EXPECT_EQ(model->library() != nullptr, k.library);
    }
    const auto model = parse(tipsReply("6", R"([{"level":"3","mark":"x","tips":["only"]}])"));
    ASSERT_TRUE(model->library());
    const auto* tips = model->library()->tipsOfLevel(3);
    ASSERT_NE(tips, nullptr);
    EXPECT_EQ(*tips, std::vector<std::string>{"only"});
}

TEST_F(SharingEndToEnd, TipDrawIsUniformOverTheLevelsTips) {
    Json::Value reply;
    std::istringstream(tipsReply("1", fiveLevels())) >> reply;
    ZVTrafficTipsUpdateRequestModel model;
    model.parserJSONData(reply);
    centre().updateTrafficTipLibrary(model.library());
    centre().seedRandom(20131213);
    std::map<std::string, int> counts;
    constexpr int kDraws = 10000;
    for (int i = 0; i < kDraws; ++i) ++counts[centre().randomTrafficShareTip(3)];
    EXPECT_EQ(counts.size(), 4u);  // only level 3's tips, every one of them
    double chi = 0;
    for (const auto& [tip, n] : counts) chi += std::pow(n - kDraws / 4.0, 2) / (kDraws / 4.0);
    EXPECT_LT(chi, 16.27);  // three degrees of freedom, p = 0.001
}

// ---- the bind button ----

TEST_F(SharingEndToEnd, BindButtonBlinksOnceAfterItsWaitAndStopsWhenChosen) {
    auto owned = std::make_shared<ZVShareBindButton>(ui::Rect{0, 0, 60, 60});
    auto& button = *owned;
    std::vector<double> alphas;
    button.startShines();
    runFor(1.9);
    EXPECT_DOUBLE_EQ(button.alpha(), 1.0);
    for (int i = 0; i < 6; ++i) {
        runFor(ZVShareBindButton::kShineTickSeconds);
        alphas.push_back(button.alpha());
    }
    EXPECT_EQ(alphas, (std::vector<double>{0.65, 1.0, 0.65, 1.0, 1.0, 1.0}));
    button.startShines();
    runFor(2.0);
    button.setBindState(2);
    EXPECT_DOUBLE_EQ(button.alpha(), 1.0);
    EXPECT_FALSE(button.isShining());
    EXPECT_FALSE(button.checkMark().isHidden());
    button.setBindState(7);
    EXPECT_FALSE(button.image(ui::control::kNormal));
    EXPECT_FALSE(button.checkMark().isHidden());
}

}  // namespace
}  // namespace share_test
