// The voice dialog with the real speech client: a spoken destination, heard from a WAV
// through the microphone, recognised by the loopback recogniser and handed to the delegate.
#include <gtest/gtest.h>

#include "app/Search/ZVSearchScreens.h"
#include "platform/audio/MicrophoneQueue.h"
#include "platform/ns/Clock.h"
#include "platform/ns/RunLoop.h"
#include "platform/ns/Sandbox.h"
#include "platform/ui/View.h"
#include "speech/NVMSettingConfig.h"
#include "tests/fixtures/speech/SpeechWavs.h"
#include "tools/fakerecognizer/FakeRecognizer.h"

namespace {

struct Caller : ZVVoiceRecognizerDelegate {
    std::vector<std::string> heard;
    std::vector<std::shared_ptr<QueryRecommendDetail>> places;
    void voiceRecognizer(
        ZVVoiceRecognizer&, const std::string& intent, const std::vector<std::string>& fuzzy,
        const std::vector<std::shared_ptr<QueryRecommendDetail>>& details) override {
        heard.push_back("recognised " + intent + (fuzzy.empty() ? "" : " / " + fuzzy[0]));
        places = details;
    }
    void voiceRecognizerDidCancel(ZVVoiceRecognizer&) override { heard.push_back("cancel"); }
    void voiceRecognizerDidTapOnTypeButton(ZVVoiceRecognizer&) override {
        heard.push_back("keyboard");
    }
};

class VoiceDialogTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ns::ManualClock::install();
        NVMSettingConfig::setDefaultPostURL(recognizer_.postURL());
    }
    void TearDown() override {
        ZVVoiceRecognizer::setMicrophoneAvailable(false);
        audio::test::setMicrophoneFile("");
    }
    // Moves the clock a microphone buffer at a time until the dialog leaves recording and
    // recognising.
    void listen(ZVVoiceRecognizer& dialog) {
        for (int i = 0; i < 80 && (dialog.state() == 2 || dialog.state() == 3); ++i) {
            ns::ManualClock::advance(audio::MicrophoneQueue::kBufferSeconds);
            ns::RunLoop::main().runUntil([] { return false; }, 0.05);
        }
        ns::RunLoop::main().runUntil([&] { return dialog.state() != 2 && dialog.state() != 3; },
                                     20);
    }

    platform::test::Sandbox sandbox_;
    tools::FakeRecognizer recognizer_;
    ui::View host_;
};

TEST_F(VoiceDialogTest, ASpokenDestinationReachesTheDelegateAsAPlace) {
    const std::string wav =
        speechfixtures::writeUtterance(sandbox_.root(), "park", "导航到人民公园");
    ASSERT_FALSE(wav.empty()) << "the synthesiser did not speak";
    recognizer_.expect(
        wav, tools::FakeRecognizer::transcriptReply("导航到人民公园", "人民公园", 116.40, 39.91));
    audio::test::setMicrophoneFile(wav);
    ZVVoiceRecognizer::setMicrophoneAvailable(true);
    auto caller = std::make_shared<Caller>();
    ZVVoiceRecognizer dialog;
    dialog.setDelegate(caller);
    dialog.presentOnView(host_);
    EXPECT_EQ(dialog.state(), 2);
    listen(dialog);
    EXPECT_EQ(dialog.state(), 6);
    ASSERT_EQ(caller->heard, std::vector<std::string>{"recognised 人民公园 / 导航到人民公园"});
    ASSERT_EQ(caller->places.size(), 1u);
    EXPECT_EQ(caller->places[0]->name, "人民公园");
    ASSERT_TRUE(caller->places[0]->coord);
    EXPECT_NEAR(caller->places[0]->coord->x(), 116.40, 1e-9);
    EXPECT_FALSE(recognizer_.packages().empty());
    EXPECT_NE(recognizer_.packages()[0].query.find("sparam=%7B%22choicely%22"), std::string::npos)
        << recognizer_.packages()[0].query;
}

TEST_F(VoiceDialogTest, WithoutAMicrophoneOnlyTheKeyboardIsOffered) {
    auto caller = std::make_shared<Caller>();
    ZVVoiceRecognizer dialog;
    dialog.setDelegate(caller);
    dialog.presentOnView(host_);
    EXPECT_EQ(caller->heard, std::vector<std::string>{"keyboard"});
    EXPECT_TRUE(recognizer_.packages().empty());
}

TEST_F(VoiceDialogTest, SilenceAndRefusalsLeaveTheDialogInItsFailedStates) {
    ZVVoiceRecognizer::setMicrophoneAvailable(true);
    audio::test::setMicrophoneFile("");  // the microphone hears nothing
    auto caller = std::make_shared<Caller>();
    ZVVoiceRecognizer dialog;
    dialog.setDelegate(caller);
    dialog.presentOnView(host_);
    listen(dialog);
    EXPECT_EQ(dialog.state(), 4) << "no voice";
    EXPECT_TRUE(caller->heard.empty());

    EXPECT_EQ(ZVVoiceRecognizer::parseReply("{\"code\":56}").code, 56);
    EXPECT_EQ(ZVVoiceRecognizer::parseReply("not json").code, -1);
    const auto words =
        ZVVoiceRecognizer::parseReply(tools::FakeRecognizer::transcriptReply("医院", "", 0, 0));
    EXPECT_EQ(words.code, 0);
    EXPECT_EQ(words.texts, std::vector<std::string>{"医院"});
    EXPECT_TRUE(words.details.empty());
}

}  // namespace
