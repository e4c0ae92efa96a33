// Keyword suggestions, per query: signing and building 10,000 request addresses, and reading
// 10,000 replies into suggestions, against jsoncpp's bare parse of the same replies.
#include <benchmark/benchmark.h>
#include <json/reader.h>

#include <memory>
#include <string>
#include <vector>

#include "Common/Query/CMAPIService.h"

namespace {

constexpr int kQueries = 10000;

// Fills its parameters as a run would, without sending anything.
class PreparedTips : public CMTipsQuery {
  public:
    void prepare() { prepareForQuery(); }
};

const std::vector<std::string>& replies() {
    static const std::vector<std::string> made = [] {
        std::vector<std::string> out;
        out.reserve(kQueries);
        for (int i = 0; i < kQueries; ++i) {
            const std::string n = std::to_string(i);
            out.push_back(R"({"code":0,"response":{"results":["t,天安门)" + n + R"(","x,北京站)" +
                          n + R"(,d)" + n +
                          R"(,北京,东城,12958736,4825923",)"
                          R"("c,北京南站","x,北京西站,d7,北京,丰台,12948736,4824923","b,北京大学)" +
                          n + R"(","x,北京饭店,d9,北京,东城,12958000,4825000"]}})");
        }
        return out;
    }();
    return made;
}

void setUpService() {
    CMAPIService::setAppID("nvnav_iphone", "zuvo-bench-key-0123456789");
    Json::Value common;
    common["devid"] = "dv_0123456789abcdef0123456789abcdef01234567";
    common["prd"] = "4";
    common["pvr"] = "5.3.0";
    common["bsns"] = "1001";
    CMAPIService::setAPIServiceCommonParams(common);
}

void BM_SignAndBuildTipsUrls(benchmark::State& state) {
    setUpService();
    PreparedTips q;
    q.bound = std::make_shared<Bound>(12948736.5, 4815923.25, 12968736.5, 4835923.25);
    q.extensions = {1, 2, 3, 4};
    size_t bytes = 0;
    for (auto _ : state) {
        for (int i = 0; i < kQueries; ++i) {
            q.key = "北京" + std::to_string(i);
            q.prepare();
            bytes += q.url().size();
        }
    }
    benchmark::DoNotOptimize(bytes);
    state.SetItemsProcessed(state.iterations() * kQueries);
}

void BM_ParseTipsReplies(benchmark::State& state) {
    const auto& bodies = replies();
    const std::vector<int> extensions = {1, 2, 3, 4};
    size_t tips = 0;
    for (auto _ : state) {
        for (const auto& body : bodies) {
            auto parsed = CMTipsQuery::parseReply(body, extensions);
            tips += parsed.tips ? parsed.tips->size() : 0;
        }
    }
    benchmark::DoNotOptimize(tips);
    state.SetItemsProcessed(state.iterations() * kQueries);
}

void BM_JsoncppBareParse(benchmark::State& state) {
    const auto& bodies = replies();
    Json::CharReaderBuilder builder;
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    size_t members = 0;
    for (auto _ : state) {
        for (const auto& body : bodies) {
            Json::Value v;
            std::string errors;
            reader->parse(body.data(), body.data() + body.size(), &v, &errors);
            members += v.size();
        }
    }
    benchmark::DoNotOptimize(members);
    state.SetItemsProcessed(state.iterations() * kQueries);
}

}  // namespace

BENCHMARK(BM_SignAndBuildTipsUrls)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParseTipsReplies)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JsoncppBareParse)->Unit(benchmark::kMillisecond);
