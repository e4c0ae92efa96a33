#pragma once

#include <gtest/gtest.h>

#include "tests/tts/TtsTestSupport.h"

namespace ttstest {

// A fixture holding an engine started on the built package; its tests fail where the package was
// not built. A fixture that sets more parameters does so in configure(), once the engine is up.
class EngineTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(havePackage()) << "speech package not built: " << packagePath();
        ASSERT_EQ(e.init, 0);
        configure();
    }
    virtual void configure() {}
    Engine e;
};

}  // namespace ttstest
