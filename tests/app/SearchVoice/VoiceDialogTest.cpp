// The voice search dialog: its states with the real speech client against the loopback
// recogniser, the replies it reads (scripted straight into its speech callbacks), the word list
// and its search by name on the loopback API fake.
#include <gtest/gtest.h>

#include "Common/Log/WebLogger.h"
#include "Common/Util/QMStringExtensions.h"
#include "app/Kit/ZVLoadingBars.h"
#include "app/Kit/ZVToastView.h"
#include "app/Queries/QMDriveNavigationQueryByName.h"
#include "app/Search/ZVVoiceRecognizer.h"
#include "platform/audio/MicrophoneQueue.h"
#include "platform/audio/Player.h"
#include "platform/ns/Clock.h"
#include "platform/ns/Files.h"
#include "platform/ns/RunLoop.h"
#include "platform/ns/Sandbox.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/Layer.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TestActions.h"
#include "platform/ui/Window.h"
#include "speech/NVMSettingConfig.h"
#include "speech/NVMSpeechControl.h"
#include "tools/fakeapi/FakeApi.h"
#include "tools/fakerecognizer/FakeRecognizer.h"
#include "tools/speechwavs/SpeechWavs.h"

namespace {

using Places = std::vector<std::shared_ptr<QueryRecommendDetail>>;

// A screen that dismisses the dialog while it hears of places, as every caller does.
struct Caller : ZVVoiceRecognizerDelegate {
    std::vector<std::string> heard;
    Places places;
    std::vector<std::string> words;
    int stateDuringCall = -1;
    void voiceRecognizer(ZVVoiceRecognizer& dialog, const std::string& intent,
                         const std::vector<std::string>& fuzzy, const Places& details) override {
        heard.push_back("recognised " + intent);
        words = fuzzy;
        places = details;
        stateDuringCall = dialog.state();
        dialog.dismissWithAnimation(true, nullptr);
    }
    void voiceRecognizerDidCancel(ZVVoiceRecognizer& dialog) override {
        heard.push_back("cancel");
        dialog.dismissWithAnimation(false, nullptr);
    }
    void voiceRecognizerDidTapOnTypeButton(ZVVoiceRecognizer&) override {
        heard.push_back("keyboard");
    }
};

std::string reply(int code) {
    return "{\"code\":" + std::to_string(code) + "}";
}

class VoiceDialog : public ::testing::Test {
  protected:
    void SetUp() override {
        ns::ManualClock::install();
        NVMSettingConfig::setDefaultPostURL(recognizer_.postURL());
        ZVVoiceRecognizer::setMicrophoneAvailable(true);
        ASSERT_TRUE(api_.start());
        ASSERT_TRUE(api_.writeOverrideFile(ns::paths::documents()));
        window_->makeKeyAndVisible();
        WebLogger::sharedInstance().reset();
        caller_ = std::make_shared<Caller>();
        dialog_.setDelegate(caller_);
    }
    void TearDown() override {
        ZVVoiceRecognizer::setMicrophoneAvailable(false);
        audio::test::setMicrophoneFile("");
        ns::RunLoop::main().runFor(0);
    }

    // Presented and through the pop-up: listening, with a speech control of its own.
    void presentAndListen() {
        dialog_.presentOnView(*window_);
        ASSERT_EQ(dialog_.state(), ZVVoiceRecognizer::kReady);
        ns::RunLoop::main().runFor(1);
        ASSERT_EQ(dialog_.state(), ZVVoiceRecognizer::kListening);
        ASSERT_TRUE(dialog_.speechControl());
    }

    // A reply as the speech control gives it, once its listening is over: the microphone's
    // silence no longer reaches the dialog, which would otherwise end a word list on a loaded
    // machine while a name search waits for its answer.
    void replyAfterListening(const std::string& body) {
        dialog_.speechControl()->setM_NVMSpeechDelegate({});
        dialog_.speechControl()->cancelListenning();
        dialog_.onResult(body, "");
    }

    // The (state, action) of every voice event so far; action -1 when there is none.
    std::vector<std::pair<int, int>> voiceEvents() const {
        std::vector<std::pair<int, int>> out;
        for (const auto& e : WebLogger::sharedInstance().logsWithEvent(601)) {
            const auto& f = e.fields;
            if (!f.isMember("state")) continue;
            out.emplace_back(std::stoi(f["state"].asString()),
                             f.isMember("action") ? std::stoi(f["action"].asString()) : -1);
        }
        return out;
    }

    std::string toast() const {
        for (const auto& v : window_->subviews())
            if (auto* t = dynamic_cast<ZVToastView*>(v.get())) return t->label().text();
        return {};
    }

    bool shown(ui::View* v) const { return v && v->superview() == dialog_.container().get(); }

    platform::test::Sandbox sandbox_;
    tools::FakeRecognizer recognizer_;
    tools::FakeApi api_;
    std::shared_ptr<ui::Window> window_ = std::make_shared<ui::Window>(ui::Rect{0, 0, 320, 480});
    std::shared_ptr<Caller> caller_;
    ZVVoiceRecognizer dialog_;
};

TEST_F(VoiceDialog, ASpokenDestinationGoesThroughEveryStateToTheDelegate) {
    const std::string wav = speechwavs::writeUtterance(sandbox_.root(), "park", "导航到人民公园");
    ASSERT_FALSE(wav.empty()) << "the synthesiser did not speak";
    recognizer_.expect(
        wav, tools::FakeRecognizer::transcriptReply("导航到人民公园", "人民公园", 116.40, 39.91));
    audio::test::setMicrophoneFile(wav);

    presentAndListen();
    EXPECT_EQ(dialog_.titleLabel()->text(), "你要去什么地方？");
    EXPECT_TRUE(shown(dialog_.speakingImage()));
    EXPECT_EQ(dialog_.speechControl()->m_Scene(), "navpoi_search");
    EXPECT_EQ(dialog_.speechControl()->m_SceneParam(),
              "{\"startname\":\"我的位置\",\"choicely\":\"1\",\"bound\":\"0.0,0.0,0.0,0.0\","
              "\"colation\":\"1\",\"moblog\":\"1\"}");

    // A buffer of clock time at a time, until the reply is in.
    std::vector<int> seen{dialog_.state()};
    for (int i = 0; i < 80 && caller_->heard.empty(); ++i) {
        ns::ManualClock::advance(audio::MicrophoneQueue::kBufferSeconds);
        ns::RunLoop::main().runUntil([&] { return !caller_->heard.empty(); }, 0.05);
        if (dialog_.state() != seen.back()) seen.push_back(dialog_.state());
        if (dialog_.state() == ZVVoiceRecognizer::kRecognising) {
            EXPECT_TRUE(shown(dialog_.loadingBar()));
        }
    }
    EXPECT_EQ(seen, (std::vector<int>{2, 3, 0}));
    ASSERT_EQ(caller_->heard, std::vector<std::string>{"recognised 人民公园"});
    EXPECT_EQ(caller_->stateDuringCall, ZVVoiceRecognizer::kRecognised);
    EXPECT_EQ(caller_->words, std::vector<std::string>{"导航到人民公园"});
    ASSERT_EQ(caller_->places.size(), 1u);
    EXPECT_EQ(caller_->places[0]->name, "人民公园");
    EXPECT_NEAR(caller_->places[0]->coord->x(), 116.40, 1e-9);
    // Dismissed during the call: hidden, and presentable again.
    EXPECT_EQ(dialog_.state(), ZVVoiceRecognizer::kHidden);
    EXPECT_FALSE(dialog_.isPresenting());
    ns::RunLoop::main().runFor(1);
    EXPECT_EQ(dialog_.overlay()->superview(), nullptr);
    // Ready, listening, recognising, recognised and hidden, as usage events see them.
    EXPECT_EQ(voiceEvents(),
              (std::vector<std::pair<int, int>>{{0, -1}, {1, -1}, {2, -1}, {5, -1}, {0, -1}}));
    EXPECT_EQ(WebLogger::sharedInstance().logsWithEvent(801).size(), 1u);
    EXPECT_NE(recognizer_.packages().at(0).query.find("navpoi_search"), std::string::npos);
}

TEST_F(VoiceDialog, TheReplyDecidesTheState) {
    const std::string places = tools::FakeRecognizer::transcriptReply("去滨江站", "滨江站", 1, 2);
    const std::string words = tools::FakeRecognizer::transcriptReply("医院", "", 0, 0);
    // Places without recognised texts: the delegate still hears, with no candidate words.
    const std::string placesOnly =
        "{\"code\":0,\"response\":{\"saction\":{\"param\":{\"endname\":\"西站\"},\"result\":"
        "{\"result\":{\"endPoiList\":{\"items\":[{\"caption\":\"西站\",\"uid\":\"u1\",\"x\":3,"
        "\"y\":4}]}}}}}}";
    // A code beyond an int is a malformed reply, never the 0 of success it would wrap to.
    std::string wrapped = words;
    const auto code = wrapped.find("\"code\":0");
    ASSERT_NE(code, std::string::npos);
    wrapped.replace(code, 8, "\"code\":\"4294967296\"");
    const struct {
        std::string body;
        int state;
        const char* title;
    } cases[] = {
        {reply(56), ZVVoiceRecognizer::kNoVoice, "Sorry，没有听到声音…"},
        {reply(5), ZVVoiceRecognizer::kFailed, "Sorry，没有听懂哦…"},
        {"{\"response\":{}}", ZVVoiceRecognizer::kFailed, "Sorry，没有听懂哦…"},
        {"not json", ZVVoiceRecognizer::kFailed, "Sorry，没有听懂哦…"},
        {"{\"code\":\"56\"}", ZVVoiceRecognizer::kNoVoice, "Sorry，没有听到声音…"},
        {words, ZVVoiceRecognizer::kWordList, "你是不是要找…"},
        {wrapped, ZVVoiceRecognizer::kFailed, "Sorry，没有听懂哦…"},
        {"{\"code\":\"4294967352\"}", ZVVoiceRecognizer::kFailed, "Sorry，没有听懂哦…"},
        // Nested past the reader's limit, which it answers by throwing.
        {std::string(1100, '['), ZVVoiceRecognizer::kFailed, "Sorry，没有听懂哦…"},
        {places, ZVVoiceRecognizer::kHidden, nullptr},
        {placesOnly, ZVVoiceRecognizer::kHidden, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        caller_->heard.clear();
        presentAndListen();
        dialog_.onEndOfSpeech();
        EXPECT_EQ(dialog_.state(), ZVVoiceRecognizer::kRecognising);
        dialog_.onResult(c.body, "time is 0.1 \r\n");
        EXPECT_EQ(dialog_.state(), c.state);
        if (c.title) {
            EXPECT_EQ(dialog_.titleLabel()->text(), c.title);
            EXPECT_TRUE(shown(dialog_.tryAgainButton()));
            EXPECT_FALSE(shown(dialog_.loadingBar()));
            EXPECT_TRUE(caller_->heard.empty());
        } else {
            EXPECT_EQ(caller_->heard.size(), 1u);
        }
        dialog_.dismissWithAnimation(false, nullptr);
    }
    EXPECT_EQ(caller_->words, std::vector<std::string>{});
    ASSERT_EQ(caller_->places.size(), 1u);
    EXPECT_EQ(caller_->places[0]->uid, "u1");

    // A lone surrogate escape does not lose the reply.
    presentAndListen();
    dialog_.onResult(
        "{\"code\":0,\"response\":{\"voiceresult\":{\"content\":[{\"text\":"
        "\"a\\ud800b\"}]}}}",
        "");
    EXPECT_EQ(dialog_.state(), ZVVoiceRecognizer::kWordList);
    EXPECT_EQ(dialog_.results(), std::vector<std::string>{"a\xEF\xBF\xBD"
                                                          "b"});
}

TEST_F(VoiceDialog, CancelledOrFailedListeningIgnoresWhatTheClientSaysLater) {
    presentAndListen();
    dialog_.onError("2");
    EXPECT_EQ(dialog_.state(), ZVVoiceRecognizer::kNoVoice);
    EXPECT_EQ(toast(), "网络不给力哦");
    dialog_.onEndOfSpeech();
    EXPECT_EQ(dialog_.state(), ZVVoiceRecognizer::kNoVoice) << "no recognising after an error";

    // Try again starts over on the next turn of the run loop, with a new speech control.
    const auto first = dialog_.speechControl();
    ASSERT_TRUE(ui::test::tap(*dialog_.tryAgainButton()));
    EXPECT_EQ(dialog_.state(), ZVVoiceRecognizer::kReady);
    EXPECT_FALSE(shown(dialog_.tryAgainButton()));
    // The ready sound plays first; listening starts when it has ended.
    ns::RunLoop::main().runFor(0.1);
    EXPECT_EQ(dialog_.state(), ZVVoiceRecognizer::kReady);
    ns::RunLoop::main().runFor(0.5);
    EXPECT_EQ(dialog_.state(), ZVVoiceRecognizer::kListening);
    std::vector<std::string> played;
    for (const auto& p : audio::test::playLog())
        played.push_back(p.file.substr(p.file.rfind('/') + 1) + " " + p.ended);
    // Ready at the first listening, failed (cut short by trying again), ready again.
    EXPECT_EQ(played, (std::vector<std::string>{"recorder_ready.wav finished",
                                                "recorder_failed.wav stopped",
                                                "recorder_ready.wav finished"}));
    EXPECT_NE(dialog_.speechControl(), first);

    ASSERT_TRUE(ui::test::tap(*dialog_.cancelButton()));
    EXPECT_EQ(caller_->heard, std::vector<std::string>{"cancel"});
    dialog_.onEndOfSpeech();
    dialog_.onResult(tools::FakeRecognizer::transcriptReply("天坛", "天坛", 1, 1), "");
    EXPECT_EQ(dialog_.state(), ZVVoiceRecognizer::kHidden);
    EXPECT_EQ(caller_->heard, std::vector<std::string>{"cancel"});
    const auto events = voiceEvents();
    EXPECT_NE(std::find(events.begin(), events.end(), std::make_pair(3, 2)), events.end())
        << "try again from no voice";
    EXPECT_NE(std::find(events.begin(), events.end(), std::make_pair(1, 0)), events.end())
        << "cancel while listening";

    // Presenting over a dialog still up starts again from ready, with the pop-up.
    presentAndListen();
    dialog_.presentOnView(*window_);
    EXPECT_EQ(dialog_.state(), ZVVoiceRecognizer::kReady);
    EXPECT_NE(dialog_.container()->layer().animation("popup"), nullptr);
    ASSERT_TRUE(ui::test::tap(*dialog_.keyboardButton()));
    EXPECT_EQ(caller_->heard.back(), "keyboard");
}

TEST_F(VoiceDialog, APickedWordIsSearchedByName) {
    const std::string words =
        "{\"code\":0,\"response\":{\"voiceresult\":{\"content\":["
        "{\"text\":\"人民医院\"},{\"text\":\"人民公园\"}]}}}";
    presentAndListen();
    replyAfterListening(words);
    ASSERT_EQ(dialog_.state(), ZVVoiceRecognizer::kWordList);
    ASSERT_EQ(dialog_.resultsTable()->numberOfRows(0), 2);
    EXPECT_TRUE(shown(dialog_.resultsTable()));

    // Nothing found while the list shows: a toast, and the list stays.
    api_.script("/engine/api/navpoisearch/json",
                {.body = "{\"status\":\"OK\",\"result\":{\"endPoiList\":{\"items\":[]}}}"});
    dialog_.selectWord(1);
    ASSERT_TRUE(dialog_.nameQuery());
    EXPECT_EQ(dialog_.nameQuery()->params->endName, std::optional<std::string>("人民公园"));
    ASSERT_TRUE(ns::RunLoop::main().runUntil([&] { return !toast().empty(); }, 20))
        << dialog_.state() << " " << api_.seen().size();
    EXPECT_EQ(toast(), "Sorry，没有找到你想要的目的地，请尝试更换查询词");
    EXPECT_EQ(dialog_.state(), ZVVoiceRecognizer::kWordList);
    const auto index = WebLogger::sharedInstance().logsWithEvent(601).back().fields;
    EXPECT_EQ(index["index"].asString(), "1");

    // Found: the picked word is the destination and the only candidate.
    api_.clearScripts();
    api_.script("/engine/api/navpoisearch/json",
                {.body = "{\"status\":\"OK\",\"result\":{\"endPoiList\":{\"items\":["
                         "{\"caption\":\"人民医院\",\"x\":5,\"y\":6},{\"caption\":\"二院\"}]}}}"});
    dialog_.selectWord(0);
    ASSERT_TRUE(ns::RunLoop::main().runUntil([&] { return !caller_->heard.empty(); }, 20));
    EXPECT_EQ(caller_->heard, std::vector<std::string>{"recognised 人民医院"});
    EXPECT_EQ(caller_->words, std::vector<std::string>{"人民医院"});
    EXPECT_EQ(caller_->places.size(), 2u);

    // A failed search is "not understood".
    presentAndListen();
    replyAfterListening(words);
    api_.clearScripts();
    api_.script("/engine/api/navpoisearch/json", {.status = 500, .body = "down"});
    dialog_.selectWord(0);
    ASSERT_TRUE(ns::RunLoop::main().runUntil(
        [&] { return dialog_.state() == ZVVoiceRecognizer::kFailed; }, 20));
    EXPECT_EQ(api_.seen("/engine/api/navpoisearch/json").back().param("endname"),
              escape("人民医院"));
}

// The close button is 70 points square at the box's top right: its 40-point cross shows whole
// in the middle, and a tap near a corner of the part inside the box still closes it.
TEST_F(VoiceDialog, TheCloseCrossShowsWholeAndTakesTapsAcrossItsButton) {
    presentAndListen();
    ui::Button& close = *dialog_.cancelButton();
    window_->layoutTree();
    EXPECT_EQ(close.bounds().size(), (ui::Size{70, 70}));
    EXPECT_EQ(close.imageView().frame(), (ui::Rect{15, 15, 40, 40}));

    // Its top 14 points stand above the box; just below them, at the left, is still the button.
    const ui::Point corner = close.convertPointTo({3, 16}, window_.get());
    window_->touch(ui::TouchPhase::kBegan, {corner}, ns::Clock::monotonic());
    window_->touch(ui::TouchPhase::kEnded, {corner}, ns::Clock::monotonic());
    EXPECT_EQ(caller_->heard, std::vector<std::string>{"cancel"});
    EXPECT_EQ(dialog_.state(), ZVVoiceRecognizer::kHidden);
}

TEST_F(VoiceDialog, WithoutAMicrophoneOnlyTheKeyboardIsOffered) {
    ZVVoiceRecognizer::setMicrophoneAvailable(false);
    dialog_.presentOnView(*window_);
    EXPECT_EQ(caller_->heard, std::vector<std::string>{"keyboard"});
    EXPECT_FALSE(dialog_.isPresenting());
    EXPECT_TRUE(recognizer_.packages().empty());
}

}  // namespace
