#pragma once

// The fixture of the journey tests: zuvo prepared and launched in a home of its own, one of
// the scripts of tools/zuvo/journeys/ run into the sandbox, and what the process keeps between
// launches forgotten afterwards.

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <string>

#include "platform/ns/Files.h"
#include "platform/ns/RunLoop.h"
#include "platform/ns/Sandbox.h"
#include "tools/fakeapi/FakeApi.h"
#include "tools/zuvo/Script.h"
#include "tools/zuvo/ZuvoApp.h"

namespace tools::test {

class Journey : public ::testing::Test {
  protected:
    ~Journey() override {
        app.reset();
        forgetProcess();
    }

    // Prepared and launched at `position`, the microphone hearing `mic` when one is given.
    bool launch(ZuvoPosition::Kind position, std::string* error, const std::string& mic = "") {
        app = std::make_unique<ZuvoApp>();
        app->setPosition({position, ""});
        if (!mic.empty()) app->setMicrophone(mic);
        if (!app->prepare(true, error)) return false;
        app->api().setOnChange([] { ns::RunLoop::main().wake(); });
        app->launch();
        return true;
    }

    static ParsedScript script(const std::string& name) {
        const auto text = ns::files::readAll(std::string(ZUVO_SOURCE_DIR) +
                                             "/tools/zuvo/journeys/" + name + ".txt");
        if (!text) return {{}, ScriptError{0, "no journey " + name}};
        return parseScript(*text);
    }

    bool run(const std::string& name, std::string* error) {
        return app->run(script(name), out(), error);
    }

    std::string out() const { return sandbox.root() + "/out"; }

    // Every prompt of the drive kept as a WAV, from the start to the arrival.
    void expectPromptsToArrival(const std::string& folder) const {
        const std::string dir = out() + "/" + folder;
        const auto prompts = ns::files::readAll(dir + "/prompts.txt").value_or("");
        EXPECT_EQ(prompts.rfind("01.wav  出发", 0), 0u) << prompts;
        EXPECT_NE(prompts.find("到达目的地"), std::string::npos) << prompts;
        const auto wav = ns::files::readAll(dir + "/01.wav").value_or("");
        EXPECT_EQ(wav.compare(0, 4, "RIFF"), 0);
        EXPECT_GT(wav.size(), 16000u) << "half a second of 16-bit speech at least";
    }

    void expectShots(std::initializer_list<const char*> names) const {
        for (const char* name : names)
            EXPECT_TRUE(ns::files::exists(out() + "/" + name + ".png")) << name;
    }

    platform::test::Sandbox sandbox;
    std::unique_ptr<ZuvoApp> app;
};

}  // namespace tools::test
