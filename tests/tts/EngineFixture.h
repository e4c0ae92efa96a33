#pragma once

#include <gtest/gtest.h>

#include "tests/tts/TtsTestSupport.h"

namespace ttstest {

// A fixture holding an engine started on the built package; its tests skip where the package was
// not built. A fixture that sets more parameters does so in configure(), once the engine is up.
class EngineTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!havePackage()) GTEST_SKIP() << "speech package not built";
        ASSERT_EQ(e.init, 0);
        configure();
    }
    virtual void configure() {}
    Engine e;
};

}  // namespace ttstest
