// What leaves the app is only recorded, and answered the way tests script it.
#include <gtest/gtest.h>

#include <thread>

#include "platform/ns/Record.h"
#include "platform/ns/RunLoop.h"
#include "platform/ns/Sandbox.h"
#include "platform/phone/Composers.h"
#include "platform/phone/RatingPrompt.h"
#include "platform/phone/Social.h"
#include "platform/phone/Telephony.h"

namespace {

class FakesTest : public ::testing::Test {
  protected:
    void TearDown() override {
        platform::telephony::test::reset();
        platform::compose::test::reset();
        platform::social::test::reset();
        platform::rating::test::reset();
    }
    platform::test::Sandbox sandbox_;
};

TEST_F(FakesTest, CallEventsReachTheHandlerOnMainAndAreRecorded) {
    using namespace platform::telephony;
    EXPECT_FALSE(subscriberCarrier()) << "no SIM by default";
    test::setCarrier(Carrier{"中国移动", "460", "00", "cn"});
    EXPECT_EQ(subscriberCarrier()->mobileNetworkCode, "00");

    std::vector<std::string> heard;
    CallCenter::sharedInstance().setCallEventHandler([&](const Call& call) {
        heard.push_back(call.id + " " + callStateName(call.state) +
                        (ns::isMainThread() ? "" : " off main"));
    });
    std::thread([] { test::callEvent("c1", CallState::kIncoming); }).join();
    ns::RunLoop::main().runOnce();
    test::callEvent("c1", CallState::kConnected);
    EXPECT_EQ(CallCenter::sharedInstance().currentCalls().size(), 1u);
    test::callEvent("c1", CallState::kDisconnected);
    EXPECT_TRUE(CallCenter::sharedInstance().currentCalls().empty());
    EXPECT_EQ(heard, (std::vector<std::string>{"c1 incoming", "c1 connected", "c1 disconnected"}));
    EXPECT_EQ(platform::Record::entries("telephony.call").size(), 3u);
}

struct ComposeRecorder : platform::compose::MessageComposerDelegate,
                         platform::compose::MailComposerDelegate {
    std::vector<std::string> results;
    void didFinish(platform::compose::MessageComposer&, platform::compose::Result r) override {
        results.push_back(std::string("sms ") + platform::compose::resultName(r));
    }
    void didFinish(platform::compose::MailComposer&, platform::compose::Result r) override {
        results.push_back(std::string("mail ") + platform::compose::resultName(r));
    }
};

TEST_F(FakesTest, ComposersStayUpUntilTheTestFinishesThem) {
    using namespace platform::compose;
    auto recorder = std::make_shared<ComposeRecorder>();
    ASSERT_TRUE(MessageComposer::canSendText());
    auto sms = std::make_shared<MessageComposer>();
    sms->setRecipients({"10086"});
    sms->setBody("验证码");
    sms->setDelegate(recorder);
    sms->present();
    auto mail = std::make_shared<MailComposer>();
    mail->setSubject("分享");
    mail->setMessageBody("<b>路线</b>", true);
    mail->setDelegate(recorder);
    mail->present();
    EXPECT_EQ(test::visibleMessageComposer(), sms);

    EXPECT_TRUE(test::finishMessage(Result::kSent));
    EXPECT_FALSE(test::finishMessage(Result::kSent)) << "nothing is on screen any more";
    EXPECT_TRUE(test::finishMail(Result::kCancelled));
    EXPECT_EQ(recorder->results, (std::vector<std::string>{"sms sent", "mail cancelled"}));
    auto shown = platform::Record::entries("compose.sms");
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].data["recipients"][0].asString(), "10086");
    EXPECT_EQ(shown[0].data["body"].asString(), "验证码");
    EXPECT_TRUE(platform::Record::entries("compose.mail")[0].data["html"].asBool());

    test::setCanSend(false, false);
    EXPECT_FALSE(MessageComposer::canSendText());
    EXPECT_FALSE(MailComposer::canSendMail());
}

TEST_F(FakesTest, SocialCallsAreRecordedAndAnsweredFromTheScript) {
    using namespace platform::social;
    Sdk& weibo = Sdk::of(Service::kSinaWeibo);
    Json::Value expired(Json::objectValue);
    expired["error"] = 21327;
    test::script(Service::kSinaWeibo, "postText", expired);
    test::script(Service::kWeChat, "isAppInstalled", false);

    std::vector<int> answers;
    weibo.logIn([&](const Json::Value& r) { answers.push_back(r["error"].asInt()); });
    weibo.postText("#路况# 东三环拥堵",
                   [&](const Json::Value& r) { answers.push_back(r["error"].asInt()); });
    EXPECT_TRUE(answers.empty()) << "answers come on a later turn of main";
    ns::RunLoop::main().runOnce();
    EXPECT_EQ(answers, (std::vector<int>{0, 21327}));
    EXPECT_TRUE(weibo.isSessionValid());
    weibo.logOut();
    EXPECT_FALSE(weibo.isSessionValid());
    EXPECT_FALSE(Sdk::of(Service::kWeChat).isAppInstalled());
    EXPECT_TRUE(Sdk::of(Service::kQQConnect).isAppInstalled());

    auto calls = platform::Record::entries("social");
    ASSERT_GE(calls.size(), 2u);
    EXPECT_EQ(calls[1].data["service"].asString(), "sinaweibo");
    EXPECT_EQ(calls[1].data["call"].asString(), "postText");
    EXPECT_EQ(calls[1].data["args"]["text"].asString(), "#路况# 东三环拥堵");
}

struct RatingRecorder : platform::rating::PromptDelegate {
    std::vector<platform::rating::Answer> answers;
    void didAnswer(platform::rating::Prompt&, platform::rating::Answer a) override {
        answers.push_back(a);
    }
};

TEST_F(FakesTest, RatingPromptShowsItsTextsAndTakesOneAnswer) {
    using namespace platform::rating;
    auto recorder = std::make_shared<RatingRecorder>();
    Prompt& prompt = Prompt::sharedInstance();
    prompt.setDelegate(recorder);
    prompt.setAppId("123");
    prompt.setTitle("给个好评");
    prompt.setRateLabel("去评分");
    EXPECT_FALSE(test::answer(Answer::kRate)) << "not shown yet";
    prompt.show();
    EXPECT_TRUE(prompt.isVisible());
    EXPECT_TRUE(test::answer(Answer::kRemindLater));
    EXPECT_FALSE(prompt.isVisible());
    EXPECT_EQ(recorder->answers, std::vector<Answer>{Answer::kRemindLater});
    EXPECT_EQ(platform::Record::entries("rating.prompt")[0].data["title"].asString(), "给个好评");
    EXPECT_EQ(platform::Record::entries("rating.answer")[0].data["answer"].asString(), "remind");
}

}  // namespace
