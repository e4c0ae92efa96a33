// The usage logger's cost on the calling (main) thread, and the encoding of one batch.

#include <benchmark/benchmark.h>

#include "Common/Log/WebLogger.h"
#include "platform/dispatch/Queue.h"
#include "platform/net/Reachability.h"
#include "platform/ns/RunLoop.h"
#include "platform/ns/Sandbox.h"

namespace {

// Building a record and handing it to the cached pipeline; the storing runs on the
// controller's queue and is not part of the figure.
void BM_SendLogWithEventOnMain(benchmark::State& state) {
    platform::test::Sandbox sandbox;
    net::test::set(net::kNotReachable);
    WebLoggerConfig::sharedInstance().setLocalCacheSize(100000);
    auto& logger = WebLogger::ZuvoLogger();
    logger.addParam("1", "action");
    int n = 0;
    for (auto _ : state) {
        logger.sendLogWithEvent(1601);
        if (++n % 256 == 0) {
            state.PauseTiming();
            dispatch::test::waitIdle(30);
            ns::RunLoop::main().runOnce();
            state.ResumeTiming();
        }
    }
    dispatch::test::waitIdle(30);
    while (ns::RunLoop::main().runOnce() > 0) {
    }
}
BENCHMARK(BM_SendLogWithEventOnMain)
    ->Iterations(4000)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

// One batch of 100 stored records to its form fields: JSON, gzip, rotation, Base64.
void BM_EncodeBatchOf100(benchmark::State& state) {
    platform::test::Sandbox sandbox;
    std::vector<std::string> rows;
    for (int i = 1; i <= 100; ++i)
        rows.push_back(
            R"({"t":1370000000123,"i":)" + std::to_string(i) +
            R"(,"e":"1601","p":"7","action":"3","loc":"12958512.345678,4852034.123456","a":"u1","at":"0"})");
    WebLogFormatter formatter;
    for (auto _ : state)
        benchmark::DoNotOptimize(formatter.packedHttpParamsFromDatas(rows, 400, true));
}
BENCHMARK(BM_EncodeBatchOf100)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

}  // namespace
