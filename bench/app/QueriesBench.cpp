// Per reply: a place search page of 10 places (of 10 pages) and a FINAL route of 200 steps,
// read into their models, against jsoncpp's bare parse of the same bytes.
#include <benchmark/benchmark.h>
#include <json/reader.h>

#include <memory>
#include <string>

#include "Common/Query/CMEngineQuery.h"
#include "Common/Util/QMStringExtensions.h"
#include "app/Queries/DriveNavParser.h"
#include "app/Queries/PoiSearch.h"
#include "tools/fakeapi/QueryReplies.h"

namespace {

const std::string& placeReply() {
    static const std::string made = tools::replies::placeSearch(10, 1, 10);
    return made;
}

const std::string& routeReply() {
    static const std::string made = tools::replies::finalRoute(200);
    return made;
}

void bareParse(benchmark::State& state, const std::string& body) {
    Json::CharReaderBuilder builder;
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    size_t members = 0;
    for (auto _ : state) {
        Json::Value v;
        std::string errors;
        reader->parse(body.data(), body.data() + body.size(), &v, &errors);
        members += v.size();
    }
    benchmark::DoNotOptimize(members);
    state.SetBytesProcessed(int64_t(state.iterations() * body.size()));
}

void BM_PlaceSearchPage(benchmark::State& state) {
    auto search = std::make_shared<PoiSearch>(0);
    size_t places = 0;
    for (auto _ : state) {
        auto page = search->parseResultFromJson(JSONObject(placeReply()));
        places += page->features.size();
    }
    benchmark::DoNotOptimize(places);
    state.SetBytesProcessed(int64_t(state.iterations() * placeReply().size()));
}

void BM_PlaceSearchBareParse(benchmark::State& state) {
    bareParse(state, placeReply());
}

void BM_FinalRoute(benchmark::State& state) {
    size_t steps = 0;
    for (auto _ : state) {
        const auto body = QMGetJSONString(routeReply());
        auto result = parseDriveNavResult(*JSONObject(*body));
        steps += result->navInfo->steps.size();
    }
    benchmark::DoNotOptimize(steps);
    state.SetBytesProcessed(int64_t(state.iterations() * routeReply().size()));
}

void BM_FinalRouteBareParse(benchmark::State& state) {
    // jsoncpp cannot read the callback wrapper: it gets the object inside.
    static const std::string body = *QMGetJSONString(routeReply());
    bareParse(state, body);
}

}  // namespace

BENCHMARK(BM_PlaceSearchPage)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlaceSearchBareParse)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FinalRoute)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FinalRouteBareParse)->Unit(benchmark::kMicrosecond);
