#include "platform/ns/ExceptionHook.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <thread>

#include "platform/ns/Error.h"

namespace {

void installReportingHandler() {
    ns::setUncaughtExceptionHandler([](const std::string& name, const std::string& reason,
                                       const std::vector<std::string>& stack) {
        fprintf(stderr, "uncaught %s: %s (%s)\n", name.c_str(), reason.c_str(),
                stack.empty() ? "no stack" : "stack");
    });
}

TEST(ExceptionHookDeathTest, HandlerSeesNameReasonAndStackBeforeTheAbort) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            installReportingHandler();
            std::thread([] { throw ns::Exception("InvalidArgument", "缺少参数"); }).join();
        },
        "uncaught InvalidArgument: 缺少参数 \\(stack\\)");
    EXPECT_DEATH(
        {
            installReportingHandler();
            std::thread([] { throw std::runtime_error("disk full"); }).join();
        },
        "uncaught std::runtime_error: disk full");
}

}  // namespace
