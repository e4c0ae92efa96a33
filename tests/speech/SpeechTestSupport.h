#pragma once

// What the speech tests share: a sandbox on the manual clock, a delegate that writes down what
// the caller hears, and a driver that feeds the microphone one buffer of clock time at a time.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/audio/MicrophoneQueue.h"
#include "platform/ns/Clock.h"
#include "platform/ns/RunLoop.h"
#include "platform/ns/Sandbox.h"
#include "speech/NVMSpeechControl.h"
#include "tools/fakerecognizer/FakeRecognizer.h"
#include "tools/speechwavs/SpeechWavs.h"

namespace speechtest {

struct Heard : NVMSpeechDelegate {
    std::vector<std::string> events;  // in order: ready, begin, end, result, error:<code>
    int buffers = 0;
    size_t speechBytes = 0;
    std::vector<std::string> results;
    std::vector<std::string> errors;
    std::string timing;
    double endOfSpeechAt = -1;  // clock seconds from the start of the run
    double start = ns::Clock::monotonic();

    void onReadyForSpeech(const std::string& text) override { events.push_back("ready:" + text); }
    void onBeginningOfSpeech() override { events.push_back("begin"); }
    void onRmsChanged(float) override {}
    void onBufferReceived(const std::vector<uint8_t>& speech) override {
        ++buffers;
        speechBytes += speech.size();
    }
    void onEndOfSpeech() override {
        events.push_back("end");
        if (endOfSpeechAt < 0) endOfSpeechAt = ns::Clock::monotonic() - start;
    }
    void onResult(const std::string& body, const std::string& t) override {
        events.push_back("result");
        results.push_back(body);
        timing = t;
    }
    void onError(const std::string& code) override {
        events.push_back("error:" + code);
        errors.push_back(code);
    }
    bool done() const { return !results.empty() || !errors.empty(); }
    int count(const std::string& event) const {
        return int(std::count(events.begin(), events.end(), event));
    }
};

class SpeechTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ns::ManualClock::install();
        dir_ = sandbox_.root();
    }
    void TearDown() override {
        audio::test::setMicrophoneFile("");
        ns::RunLoop::main().runFor(0);
    }

    // A spoken WAV; fails the test when the synthesiser cannot speak.
    std::string utterance(const std::string& name, const std::string& text,
                          const speechwavs::Utterance& u = {}) {
        const std::string path = speechwavs::writeUtterance(dir_, name, text, u);
        EXPECT_FALSE(path.empty()) << "the synthesiser did not speak " << text;
        return path;
    }
    std::string file(const std::string& name, const std::string& bytes) {
        const std::string path = dir_ + "/" + name;
        speechwavs::writeFile(path, bytes);
        return path;
    }

    // A control on the fake recogniser, as the voice dialog configures one.
    std::shared_ptr<NVMSpeechControl> control(const std::shared_ptr<Heard>& heard,
                                              int channelType = 1, int timeoutSeconds = 15) {
        NVMSettingConfig config;
        config.POST_URL = recognizer_.postURL();
        config.CONNECTION_TIME_OUT = timeoutSeconds;
        auto c = std::make_shared<NVMSpeechControl>();
        c->initializeObject(0, 5, 0, 1, 9, 0, 0, channelType, 1, "", "navpoi_search",
                            "{\"choicely\":\"1\"}", config);
        c->setM_NVMSpeechDelegate(heard);
        return c;
    }

    // Moves the clock one microphone buffer at a time until capture has ended and the caller
    // heard a result or an error (or `maxBuffers` passed); then lets the replies come in.
    void drive(NVMSpeechControl& c, Heard& heard, int maxBuffers = 80) {
        auto run = c.mainProcess();
        for (int i = 0; i < maxBuffers && run->hasCaptureQueue(); ++i) {
            const int before = heard.buffers;
            ns::ManualClock::advance(audio::MicrophoneQueue::kBufferSeconds);
            ns::RunLoop::main().runUntil(
                [&] { return heard.buffers > before || !run->hasCaptureQueue(); }, 10);
        }
        ns::RunLoop::main().runUntil([&] { return heard.done(); }, 20);
        // Whatever else is on its way (a late error, a second result) would arrive now.
        ns::RunLoop::main().runUntil([] { return false; }, 0.2);
    }

    platform::test::Sandbox sandbox_;
    tools::FakeRecognizer recognizer_;
    std::string dir_;
};

}  // namespace speechtest
