// Registration and its code, the countdown every code screen shares, the password reset by
// SMS and the social networks' login pages.
#include <gtest/gtest.h>

#include "app/Kit/ZVStyleSheet.h"
#include "platform/ns/Digest.h"
#include "platform/ns/Log.h"
#include "platform/phone/Composers.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/StyleSheet.h"
#include "platform/ui/StyledTextLabel.h"
#include "platform/ui/WebView.h"
#include "tests/app/Account/AccountFixture.h"

namespace {

using namespace account_test;
namespace compose = platform::compose;
using Reply = tools::FakeApi::Reply;

// Stands for the settings screen in the stack: the account screens return to it by name.
class ZVMoreViewController : public ui::ViewController {};

TEST(PhoneNumberRule, AcceptsOnlyTheUserCentresMobileNumbers) {
    const std::pair<const char*, bool> numbers[] = {
        {"13812345678", true},   {"14512345678", true},  {"18912345678", true},
        {"15012345678", true},   {"12812345678", false}, {"14612345678", false},
        {"15412345678", false},  {"17012345678", false}, {"1381234567", false},
        {"138123456789", false}, {"138 1234567", false}, {"1381234567a", false},
    };
    for (const auto& [number, ok] : numbers)
        EXPECT_EQ(account_form::isMobileNumber(number), ok) << number;
}

class AccountScreens : public AccountTest {};

// A 0 without a token to store has logged nobody in: the screen says the request failed and
// stays, and nobody hears of a login.
TEST_F(AccountScreens, ALoginReplyWithoutATokenIsAFailure) {
    const char* replies[] = {
        R"({"ret":0})",
        R"({"ret":0,"response":{"userId":"u1"}})",
        R"({"ret":0,"response":{"token":12345,"userId":"u1"}})",
        R"({"ret":0,"response":{"token":{"t":"x"},"userId":"u1"}})",
        R"({"ret":0,"response":{"token":"","userId":"u1"}})",
    };
    int logins = 0;
    ns::NotificationCenter::defaultCenter().addObserver(kNotifyUserLogin, nullptr,
                                                        [&](const ns::Notification&) { ++logins; });
    for (const char* reply : replies) {
        ZVAccountCenter::sharedInstance().logout();
        ZVToastView::hideToast();
        api_.unscript("/usercenter/secure/login");
        api_.script("/usercenter/secure/login", Reply{200, reply});
        auto login = open<ZVLoginViewController>("Zuvo://login");
        ASSERT_TRUE(login);
        login->accountField().setText(kPhone);
        login->passwordField().setText(kPassword);
        login->login();
        ASSERT_TRUE(waitFor([&] { return !toast().empty(); })) << reply;
        EXPECT_EQ(toast(), "请求失败，请再试一次吧") << reply;
        EXPECT_FALSE(ZVAccountCenter::sharedInstance().isLogin()) << reply;
        EXPECT_EQ(top(), login.get()) << reply;
        EXPECT_EQ(ns::UserDefaults::standard().string("account.ID"), "") << reply;
        ui::Navigator::shared().rootViewController()->popViewController(false);
    }
    EXPECT_EQ(logins, 0);
}

TEST_F(AccountScreens, RegistrationSendsThePasswordAsTypedAndTheCodeLogsTheNewAccountIn) {
    ns::test::LogCapture log;
    auto settings = std::make_shared<ZVMoreViewController>();
    ui::Navigator::shared().rootViewController()->pushViewController(settings, false);
    auto enroll = open<ZVEnrollViewController>("Zuvo://enroll");
    ASSERT_TRUE(enroll);
    struct Case {
        const char* phone;
        const char* password;
        const char* toast;
    };
    const Case refused[] = {
        {"", "pass12", "还没输入手机号呦"},
        {"13955556666", "  ", "还没输入密码呦"},
        {"12955556666", "pass12", "请输入11位有效的手机号码哦"},
        {kPhone, "pass12", "这个号码已经注册过了，可以直接登录呦"},
        // The user centre judges the password.
        {"13955556666", "pas12", "密码只限于6-16位哦"},
        {"13955556666", "pass 12", "密码中不能包含特殊字符呦"},
        {"13955556666", "密码密码密码", "密码中不能包含特殊字符呦"},
    };
    for (const auto& c : refused) {
        ZVToastView::hideToast();
        enroll->phoneField().setText(c.phone);
        enroll->passwordField().setText(c.password);
        enroll->next();
        ASSERT_TRUE(waitFor([&] { return !toast().empty(); })) << c.phone;
        EXPECT_EQ(toast(), c.toast) << c.phone;
    }
    enroll->phoneField().setText(" 13955556666 ");
    enroll->passwordField().setText("pass12");
    enroll->next();
    ASSERT_TRUE(waitFor([&] { return dynamic_cast<ZVVerifyCodeInputViewController*>(top()); }));
    const auto sent = api_.seen("/usercenter/secure/reg_request").back();
    EXPECT_EQ(sent.param("mobile"), "13955556666");
    EXPECT_EQ(sent.param("passwd"), "pass12");
    EXPECT_EQ(ui::Navigator::shared().trace().back().queryKeys,
              std::vector<std::string>{"telephone"})
        << "the password stays out of the screen's URL";
    for (const auto& line : log.lines()) EXPECT_EQ(line.find("pass12"), std::string::npos);

    auto* code = dynamic_cast<ZVVerifyCodeInputViewController*>(top());
    int enrolled = 0;
    ns::NotificationCenter::defaultCenter().addObserver(kNotifyUserEnroll, nullptr,
                                                        [&](const auto&) { ++enrolled; });
    code->codeField().setText("000000");
    code->complete();
    ASSERT_TRUE(waitFor([&] { return toast() == "验证码不正确哦"; }));
    EXPECT_TRUE(code->codeField().text().empty());
    code->codeField().setText(" 246810 ");
    code->complete();
    ASSERT_TRUE(waitFor([&] { return enrolled == 1; }));
    EXPECT_TRUE(ZVAccountCenter::sharedInstance().isLogin());
    EXPECT_EQ(ZVAccountCenter::sharedInstance().account()->name, "13955556666");
    // The centre keeps the digest the login screen sends.
    EXPECT_EQ(centre_.passwordDigest("13955556666"), ns::digest::md5Hex("pass12"));
    EXPECT_EQ(api_.seen("/usercenter/secure/reg_request").size(), 5u)
        << "the refused passwords went to the centre as typed too";
    runFor(1);
    EXPECT_EQ(top(), settings.get()) << "back to the settings screen";
}

TEST_F(AccountScreens, TheCountdownIsOneValueForTheProcessAndFreesTheButtonAfterAMinute) {
    auto first = open<ZVVerifyCodeInputViewController>("Zuvo://verifyCodeInput",
                                                       {{"telephone", std::string(kPhone)}});
    ASSERT_TRUE(first);
    EXPECT_EQ(first->countdownLabel().text(), "59") << "a second after it opened";
    EXPECT_FALSE(first->againButton().isEnabled());
    runFor(20);
    EXPECT_EQ(first->countdownLabel().text(), "39");
    auto second = open<ZVVerifyCodeInputViewController>("Zuvo://verifyCodeInput",
                                                        {{"telephone", std::string(kPhone)}});
    // Restarted for every screen; both screens' timers now count the one value down.
    EXPECT_EQ(ZVVerifyCodeInputViewController::counter(), 58);
    runFor(60);
    EXPECT_TRUE(second->againButton().isEnabled());
    EXPECT_EQ(second->countdownLabel().text(), "");
    EXPECT_LE(ZVVerifyCodeInputViewController::counter(), 0);
    second->reget();
    EXPECT_FALSE(second->againButton().isEnabled());
    EXPECT_TRUE(second->sentLabel().isHidden());
    ASSERT_TRUE(waitFor([&] { return !second->sentLabel().isHidden(); }));
}

TEST_F(AccountScreens, PasswordResetOpensTheComposerOnlyWhereTextsCanBeSent) {
    auto reset = open<ZVPasswordResetViewController>("Zuvo://passwordReset");
    compose::test::setCanSend(false, false);
    reset->getVerifyCode();
    EXPECT_EQ(toast(), "sorry，该设备不能发送短信呦");
    EXPECT_FALSE(compose::test::visibleMessageComposer());
    compose::test::setCanSend(true, true);
    reset->getVerifyCode();
    auto composer = compose::test::visibleMessageComposer();
    ASSERT_TRUE(composer);
    EXPECT_EQ(composer->recipients(),
              std::vector<std::string>{ZVPasswordResetViewController::kResetNumber});
    EXPECT_TRUE(compose::test::finishMessage(compose::Result::kSent));
    EXPECT_NE(toast().find("重置密码成功"), std::string::npos);
}

// The first line says what the message brings, "新密码" in the sheet's darker green; the
// second line starts 16 points below it, however high the first came out.
TEST_F(AccountScreens, PasswordResetSaysWhatTheMessageBringsInTheSheetsGreens) {
    ui::StyleSheet::setGlobal(std::make_shared<ZVStyleSheet>());
    auto reset = open<ZVPasswordResetViewController>("Zuvo://passwordReset");
    ASSERT_TRUE(reset);
    const ui::StyledTextLabel* first = nullptr;
    const ui::Label* second = nullptr;
    for (const auto& v : reset->view()->subviews()) {
        if (auto* styled = dynamic_cast<const ui::StyledTextLabel*>(v.get())) first = styled;
        if (auto* plain = dynamic_cast<const ui::Label*>(v.get()); plain && !second) second = plain;
    }
    ASSERT_TRUE(first);
    EXPECT_EQ(first->text().plainText(), "发送新密码至指定号码");
    EXPECT_EQ(first->frame().x, 71);
    EXPECT_EQ(first->frame().y, 62);
    const auto sheet = ZVStyleSheet::globalSheet();
    std::string dark, light;
    for (const auto& piece : first->layoutFragments(first->frame().width)) {
        EXPECT_EQ(piece.font.pointSize(), 18) << piece.text;
        if (piece.color == sheet->darkGreenTextColor()) {
            dark += piece.text;
        } else {
            EXPECT_EQ(piece.color, sheet->greenTextColor()) << piece.text;
            light += piece.text;
        }
    }
    EXPECT_EQ(dark, "新密码");
    EXPECT_EQ(light, "发送至指定号码");
    ASSERT_TRUE(second);
    EXPECT_EQ(second->text(), "收到重置成功短信后即可使用新密码登录");
    EXPECT_EQ(second->frame().y, first->frame().maxY() + 16);
    EXPECT_EQ(second->font().pointSize(), 15);
}

TEST_F(AccountScreens, SocialLoginTakesTheAccountOnlyFromASuccessfulReturnPage) {
    const std::string page = ZVThirdPartyLoginViewController::loginPageURL("qq");
    EXPECT_NE(page.find("/openlogin/request.action?provider=qq&ru=http%3A%2F%2F"),
              std::string::npos);
    EXPECT_NE(page.find("%2Fusercenter%2Fsecure%2Foauth2&appid="), std::string::npos);
    const std::string back = ZVUserCenterBase() + "/usercenter/secure/oauth2?code=1";
    struct Case {
        const char* text;
        bool loggedIn;
    };
    const Case cases[] = {
        {R"({"msg":"ok","response":{"userId":"u9","token":"t9"}})", false},
        {R"({"ret":5,"response":{"userId":"u9","token":"t9"}})", false},
        {"<html>not json</html>", false},
        {R"({"ret":0,"response":{"userId":"u9","name":"小明","key":"k9","token":"t9"}})", true},
    };
    for (const auto& c : cases) {
        ZVAccountCenter::sharedInstance().logout();
        ui::web::test::setPage(page, {"", back, std::nullopt, false});
        ui::web::test::setPage(back, {c.text, "", std::nullopt, false});
        auto screen = open<ZVThirdPartyLoginViewController>("Zuvo://thirdPartyLogin",
                                                            {{"provider", std::string("qq")}});
        ASSERT_TRUE(screen);
        EXPECT_EQ(screen->caption(), "使用QQ账号登录");
        runFor(2);
        EXPECT_EQ(ZVAccountCenter::sharedInstance().isLogin(), c.loggedIn) << c.text;
        ui::Navigator::shared().rootViewController()->popToRootViewController(false);
    }
    EXPECT_EQ(ZVAccountCenter::sharedInstance().account()->type, "thirdplatform");
}

TEST_F(AccountScreens, ASocialLoginConnectionErrorPopsThePushedScreen) {
    const std::string page = ZVThirdPartyLoginViewController::loginPageURL("sina");
    ui::web::test::setPage(
        page, {ZVThirdPartyLoginViewController::kConnectionError, "", std::nullopt, false});
    auto screen = open<ZVThirdPartyLoginViewController>("Zuvo://thirdPartyLogin",
                                                        {{"provider", std::string("sina")}});
    ASSERT_TRUE(screen);
    runFor(2);
    EXPECT_EQ(ui::Navigator::shared().rootViewController()->viewControllers().size(), 1u)
        << "popped, not dismissed as a modal it never was";
}

}  // namespace
