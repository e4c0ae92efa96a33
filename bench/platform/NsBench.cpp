// Keyed archives against hand-written jsoncpp, and the main loop's cost per perform.
#include <benchmark/benchmark.h>
#include <json/json.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/ns/KeyedArchive.h"
#include "platform/ns/RunLoop.h"

namespace {

struct PlaceRecord final : ns::Archivable {
    int64_t id = 0;
    int32_t kind = 0;
    double lat = 0, lon = 0;
    std::string name, address;

    std::string archiveClassName() const override { return "BenchPlace"; }
    void encode(ns::KeyedArchiver& c) const override {
        c.encodeInt64("id", id);
        c.encodeInt32("kind", kind);
        c.encodeDouble("lat", lat);
        c.encodeDouble("lon", lon);
        c.encodeString("name", name);
        c.encodeString("address", address);
    }
    bool init(ns::KeyedUnarchiver& d) override {
        id = d.decodeInt64("id");
        kind = d.decodeInt32("kind");
        lat = d.decodeDouble("lat");
        lon = d.decodeDouble("lon");
        name = d.decodeString("name");
        address = d.decodeString("address");
        return true;
    }
};

struct PlaceList final : ns::Archivable {
    std::vector<std::shared_ptr<PlaceRecord>> places;
    std::string archiveClassName() const override { return "BenchPlaceList"; }
    void encode(ns::KeyedArchiver& c) const override {
        Json::Value arr(Json::arrayValue);
        for (const auto& p : places) arr.append(ns::KeyedArchiver::value(*p));
        c.encodeArray("places", std::move(arr));
    }
    bool init(ns::KeyedUnarchiver& d) override {
        for (const auto& v : d.decodeArray("places")) {
            auto p = std::dynamic_pointer_cast<PlaceRecord>(ns::KeyedUnarchiver::object(v));
            if (!p) return false;
            places.push_back(std::move(p));
        }
        return true;
    }
};

PlaceList makePlaces() {
    ns::ArchiveClasses::add<PlaceRecord>("BenchPlace");
    ns::ArchiveClasses::add<PlaceList>("BenchPlaceList");
    PlaceList list;
    for (int i = 0; i < 1000; ++i) {
        auto p = std::make_shared<PlaceRecord>();
        p->id = 9007199254740993LL + i;
        p->kind = i % 7;
        p->lat = 39.9 + i * 1e-4;
        p->lon = 116.4 - i * 1e-4;
        p->name = "北京西站 南广场 " + std::to_string(i);
        p->address = "北京市丰台区莲花池东路118号";
        list.places.push_back(std::move(p));
    }
    return list;
}

// The same document written and read with jsoncpp by hand.
std::string handWrite(const PlaceList& list) {
    Json::Value root(Json::objectValue);
    root["$class"] = "BenchPlaceList";
    Json::Value arr(Json::arrayValue);
    for (const auto& p : list.places) {
        Json::Value v(Json::objectValue);
        v["$class"] = "BenchPlace";
        v["address"] = p->address;
        v["id"] = Json::Int64(p->id);
        v["kind"] = p->kind;
        v["lat"] = p->lat;
        v["lon"] = p->lon;
        v["name"] = p->name;
        arr.append(std::move(v));
    }
    root["places"] = std::move(arr);
    Json::StreamWriterBuilder b;
    b["indentation"] = "";
    b["emitUTF8"] = true;
    b["precision"] = 17;
    return Json::writeString(b, root);
}

size_t handRead(const std::string& data) {
    Json::CharReaderBuilder b;
    std::unique_ptr<Json::CharReader> r(b.newCharReader());
    Json::Value root;
    std::string errors;
    r->parse(data.data(), data.data() + data.size(), &root, &errors);
    std::vector<PlaceRecord> out;
    for (const auto& v : root["places"]) {
        PlaceRecord p;
        p.id = v["id"].asInt64();
        p.kind = v["kind"].asInt();
        p.lat = v["lat"].asDouble();
        p.lon = v["lon"].asDouble();
        p.name = v["name"].asString();
        p.address = v["address"].asString();
        out.push_back(std::move(p));
    }
    return out.size();
}

void BM_ArchiveEncode1000Places(benchmark::State& state) {
    const PlaceList list = makePlaces();
    for (auto _ : state) benchmark::DoNotOptimize(ns::KeyedArchiver::archivedData(list));
}
BENCHMARK(BM_ArchiveEncode1000Places)->Unit(benchmark::kMillisecond);

void BM_JsoncppWrite1000PlacesByHand(benchmark::State& state) {
    const PlaceList list = makePlaces();
    for (auto _ : state) benchmark::DoNotOptimize(handWrite(list));
}
BENCHMARK(BM_JsoncppWrite1000PlacesByHand)->Unit(benchmark::kMillisecond);

void BM_ArchiveDecode1000Places(benchmark::State& state) {
    const std::string data = ns::KeyedArchiver::archivedData(makePlaces());
    for (auto _ : state) {
        auto list = ns::KeyedUnarchiver::unarchive<PlaceList>(data);
        if (!list || list->places.size() != 1000) state.SkipWithError("decode failed");
    }
}
BENCHMARK(BM_ArchiveDecode1000Places)->Unit(benchmark::kMillisecond);

void BM_JsoncppRead1000PlacesByHand(benchmark::State& state) {
    const std::string data = handWrite(makePlaces());
    for (auto _ : state) benchmark::DoNotOptimize(handRead(data));
}
BENCHMARK(BM_JsoncppRead1000PlacesByHand)->Unit(benchmark::kMillisecond);

// 100,000 zero-delay performs drained by the main loop; items/s gives the cost per perform.
void BM_MainLoopDrains100000Performs(benchmark::State& state) {
    ns::RunLoop& loop = ns::RunLoop::main();
    int owner = 0;
    int64_t ran = 0;
    for (auto _ : state) {
        for (int i = 0; i < 100000; ++i) ns::performAfter(0, &owner, {}, [&ran] { ++ran; });
        while (loop.runOnce() > 0) {
        }
    }
    if (ran != int64_t(state.iterations()) * 100000) state.SkipWithError("performs lost");
    state.SetItemsProcessed(int64_t(state.iterations()) * 100000);
}
BENCHMARK(BM_MainLoopDrains100000Performs)->Unit(benchmark::kMillisecond);

}  // namespace
