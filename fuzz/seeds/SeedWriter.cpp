// Writes the checked-in seed corpus of every fuzz target from the format writers, so that each
// seed is a small, valid input whose content can be read here:
//   fuzz_seeds <fuzz folder>           (re)writes <fuzz folder>/<area>/corpus/<target>/<seed>
//   fuzz_seeds --check <fuzz folder>   exits 1 naming each seed that differs or is missing
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "mapengine/framework/io/Stream.h"
#include "naviengine/src/pb/common.pb.h"
#include "tools/CommandLine.h"
#include "tools/fakeapi/QueryReplies.h"
#include "tools/imagewriter/ImageWriters.h"
#include "tools/mapwriter/MapDataWriters.h"
#include "tools/mapwriter/OfflinePackageWriter.h"
#include "tools/mapwriter/StyleCompiler.h"
#include "tools/mapwriter/TrafficWriters.h"
#include "tools/routewriter/ModelFixtures.h"
#include "tools/routewriter/RouteFixtures.h"
#include "tools/routewriter/TripTracks.h"

namespace {

namespace fs = std::filesystem;
namespace pb = com::norvi::proto;
using fixtures::Bytes;
using fixtures::XY;

struct Seed {
    std::string area;    // folder below fuzz/
    std::string target;  // fuzz target
    std::string name;
    Bytes bytes;
};

Bytes bigEndian(uint32_t v) {
    return {char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
}

// ---- map data ----

fixtures::FeatureSpec road(const std::string& label) {
    fixtures::FeatureSpec f;
    f.uid = "r1";
    f.geometry = fixtures::lineGeometry({{10, 10}, {500, 10}, {500, 800}});
    f.name = "road";
    f.withText = true;
    f.label = label;
    return f;
}

fixtures::FeatureSpec park() {
    fixtures::FeatureSpec f;
    f.uid = "p1";
    f.geometry = fixtures::polygonGeometry({{100, 100}, {300, 100}, {300, 300}, {100, 100}},
                                           {{{150, 150}, {200, 150}, {200, 200}, {150, 150}}});
    f.name = "park";
    return f;
}

const char* kStyleJson = R"({"version": 1,
  "layers": [{"code": "road", "index": 7, "labelWeight": 1,
              "entries": [{"name": "road_line", "kind": "line", "minLevel": 8, "maxLevel": 19},
                          {"name": "road_label", "kind": "label", "minLevel": 14, "maxLevel": 19}]},
             {"code": "park", "index": 2,
              "entries": [{"name": "park_fill", "kind": "region", "minLevel": 10, "maxLevel": 19}]}],
  "styles": {"road_line": {"type": "line", "cascades": [{"color": "#FFB08000", "width": 8,
                            "join": "round", "cap": "round", "dashes": [4, 2]}]},
             "park_fill": {"type": "region", "fill": "#FFC8FACC"},
             "road_label": {"type": "label", "font": {"family": "sans", "style": "bold",
                            "size": 13, "color": "#FF333333", "halo": "#FFFFFFFF",
                            "haloRadius": 2}, "creator": {"kind": "rotate", "margin": 4,
                            "repeat": 300, "offset": 40, "layout": "normal", "fixedText": ""}}}})";

Bytes styleFile() {
    std::string sym, error;
    if (!fixtures::compileStyle(kStyleJson, sym, error)) {
        std::fprintf(stderr, "fuzz_seeds: the seed style does not compile: %s\n", error.c_str());
        std::exit(2);
    }
    return sym;
}

std::vector<fixtures::FieldSpec> fields() {
    auto f = fixtures::standardFields({"road", "park"});
    f[0].texts = {{1, "长安"}, {2, "街"}};
    return f;
}

fixtures::OfflinePackageSpec smallCity() {
    fixtures::OfflinePackageSpec spec;
    spec.uniqueName = "seedcity";
    spec.minx = 400000, spec.miny = 300000, spec.maxx = 404000, spec.maxy = 304000;
    spec.style = styleFile();
    spec.pageSize = 512;
    fixtures::OfflineFeature land;
    land.geometry = fixtures::dpPolygon({{{400000, 300000},
                                          {404000, 300000},
                                          {404000, 304000},
                                          {400000, 304000},
                                          {400000, 300000}}});
    land.minx = 400000, land.miny = 300000, land.maxx = 404000, land.maxy = 304000;
    land.name = "park";
    fixtures::OfflineFeature street;
    street.geometry = fixtures::dpLine({{400000, 301500}, {404000, 301500}});
    street.minx = 400000, street.maxx = 404000, street.miny = street.maxy = 301500;
    street.name = "road";
    street.label = "长安街";
    spec.layers = {{"area", {land}}, {"roads", {street}}};
    return spec;
}

void mapDataSeeds(std::vector<Seed>& out) {
    const std::string area = "mapengine/data";
    auto add = [&](const std::string& target, const std::string& name, const Bytes& bytes) {
        out.push_back({area, "fuzz_mapdata_" + target, name, bytes});
    };
    const std::vector<fixtures::LayerSpec> layers = {{"road", {road("长安街")}},
                                                     {"park", {park()}}};
    add("tile_payload", "zlib-roads-and-park",
        fixtures::payload({fixtures::geometrySegment(layers, 1)}));
    add("tile_payload", "lz4-roads-and-park",
        fixtures::payload({fixtures::geometrySegment(layers, 3)}));
    add("tile_payload", "empty", fixtures::emptyTile());

    const Bytes bnd = fixtures::boundaryRecord({10, 19}, 400000, 300000, 404000, 304000);
    const Bytes meta = fixtures::metaRecord("seedcity", 3);
    add("container", "boundary-meta-style",
        fixtures::container(
            {{"city.bnd", bnd}, {"city.meta", meta}, {"style_h.sym", styleFile()}}));
    add("text_marks", "two-sections",
        fixtures::textMarkFile({{"default", {{1, 10, 12, {{1, 2}, {3, 4}}}, {7, 4, 18, {{5, 6}}}}},
                                {"roads", {{12345, 14, 16, {{7, 8}}}}}}));
    add("style_package", "road-and-park", styleFile());
    add("spatial_index", "three-items",
        fixtures::storedTree(
            {{0, 10, 0, 10, 12, 14, 1}, {5, 50, 5, 50, 10, 19, 2}, {-20, 0, -20, 0, 0, 19, 3}}));
    add("city_boundary", "boundary", bnd);
    add("city_boundary", "city-list", fixtures::cityList({{"beijing", 0, 1000, 0, 1000, 3, 12}}));
    add("city_boundary", "meta", meta);
    const Bytes flat = fixtures::offlinePackageParts(smallCity()).data;
    // First byte: method in the low two bits, page budget in KiB above them.
    for (int method : {1, 2, 3}) {
        const char* names[] = {"", "zlib", "lzma", "lz4"};
        add("paged_store", names[method],
            Bytes(1, char(method | (4 << 2))) + fixtures::pagedStore(flat, 512, method));
    }
    std::vector<Bytes> attributes = {
        fixtures::attributeRecord(1 | 2, fixtures::valueStrDict({1, 1}) + fixtures::valueDict(1))};
    add("layer_header", "road-with-a-record",
        fixtures::layerHeader("road", fixtures::compressInfo(fields()),
                              fixtures::storedTree({{0, 100, 0, 100, 12, 19, 0}})) +
            fixtures::featureRecordDP(0, fixtures::dpMultiLine({{{10, 10}, {90, 90}}}, 10),
                                      attributes));
    add("data_package", "small-city", fixtures::offlinePackage(smallCity()));
    add("traffic_payload", "two-roads-and-flow",
        fixtures::trafficRoads({fixtures::trafficRoad({{402000, 302000}, {402100, 302000}}),
                                fixtures::trafficRoad({{402000, 302000}, {402000, 302200}})}) +
            fixtures::trafficFlow({1, 3}));

    // The style service's reply: int32 count, then int32 length and bytes per entry.
    Bytes reply = bigEndian(2);
    for (const Bytes& e : {fixtures::trafficStyleEntry("t_red"),
                           fixtures::lineStyleEntry("road", 7, 0xFFB08000, 6)}) {
        reply += bigEndian(uint32_t(e.size())) + e;
    }
    out.push_back({"mapengine/map", "fuzz_mapcore_style_reply", "traffic-and-road", reply});
}

// ---- streams, texts, labels ----

void textSeeds(std::vector<Seed>& out) {
    // The first byte picks the stream decoder.
    const std::string fw = "framework_stream_fuzz";
    out.push_back({"mapengine/framework", fw, "line-geometry",
                   Bytes(1, '\0') + fixtures::lineGeometry({{0, 0}, {100, 50}, {200, 0}})});
    out.push_back(
        {"mapengine/framework", fw, "polygon-geometry",
         Bytes(1, '\0') + fixtures::polygonGeometry({{0, 0}, {100, 0}, {100, 100}, {0, 0}})});
    out.push_back({"mapengine/framework", fw, "compact-line",
                   Bytes(1, '\2') + fixtures::dpLevelledBlock({{10, 10}, {20, 30}, {40, 40}}, 12)});
    out.push_back({"mapengine/framework", fw, "texts",
                   Bytes(1, '\4') + fixtures::text16("长安街") + fixtures::shortText16("路")});

    const std::string zedor = "zedor_text_fuzz";
    out.push_back({"mapengine/utility", zedor, "http-date", "Sun, 06 Nov 1994 08:49:37 GMT"});
    out.push_back({"mapengine/utility", zedor, "header-line",
                   "Content-Type: application/octet-stream; charset=utf-8"});
    out.push_back({"mapengine/utility", zedor, "fields", " a,b;c , d;e "});

    // The first byte sets the units per line of the label's creator.
    const std::string annot = "fuzz_annot_label_text";
    out.push_back({"mapengine/annot", annot, "chinese", Bytes(1, '\4') + "长安街"});
    out.push_back({"mapengine/annot", annot, "mixed", Bytes(1, '\0') + "G6 京藏高速 Exit 12"});

    // Code page index, tag mode, then the text.
    const std::string tts = "tts_text_fuzz";
    out.push_back({"tts", tts, "utf8", Bytes{char(4), char(0)} + "前方路口右转，进入长安街。"});
    out.push_back({"tts", tts, "utf8-tags", Bytes{char(4), char(1)} + "[n1]110[d]，限速60公里"});
    out.push_back({"tts", tts, "utf16le-bom",
                   Bytes{char(2), char(0)} + Bytes("\xff\xfe\x4d\x52\xb9\x65", 6)});
    out.push_back({"tts", tts, "gbk", Bytes{char(0), char(0)} + "\xc7\xb0\xb7\xbd"});
}

// ---- route service ----

void routeSeeds(std::vector<Seed>& out) {
    // The first byte picks the reply: 0 route, 1 traffic, 2 matched links, 3 status, 4 log,
    // 5 taxi prices.
    const std::string reply = "naviengine_reply_fuzz";
    routefixtures::PathOptions small;
    small.pathCount = 1;
    small.lengthMetres = 600;
    out.push_back({"naviengine", reply, "route",
                   Bytes(1, '\0') + routefixtures::Bytes(routefixtures::MakePathResult(small))});
    out.push_back({"naviengine", reply, "traffic",
                   Bytes(1, '\1') + routefixtures::Bytes(routefixtures::MakeTrafficResult(true))});
    out.push_back({"naviengine", reply, "matched-links",
                   Bytes(1, '\2') + routefixtures::Bytes(routefixtures::MakeMatchedLinks())});
    // The route reply alone, turned into the application's route model.
    out.push_back({"app", "app_route_reply_fuzz", "route",
                   routefixtures::Bytes(routefixtures::MakePathResult(small))});
    pb::StatusResponse status;
    status.set_status(1);
    out.push_back({"naviengine", reply, "status", Bytes(1, '\3') + routefixtures::Bytes(status)});

    routefixtures::TrackOptions slow;
    slow.metresPerSecond = 50;
    out.push_back({"platform/loc", "platform_loc_track_fuzz", "fix-lines",
                   routefixtures::TrackFileText(routefixtures::TrackAlong(
                       {{routefixtures::kOriginX, routefixtures::kOriginY},
                        {routefixtures::kOriginX + 200, routefixtures::kOriginY}},
                       slow))});

    const std::string coords = "naviengine_coords_fuzz";
    const auto shape = routefixtures::PathShape(0, 300);
    out.push_back({"naviengine", coords, "route-shape", routefixtures::EncodeCoordinates(shape)});
    out.push_back({"naviengine", coords, "road-network-shape",
                   routefixtures::EncodeCoordinates(shape, true)});

    // The first byte picks the index file to overwrite (4: all of them) with the rest.
    const Bytes page(64, '\0');
    out.push_back(
        {"naviengine/roadnet", "rstree_fuzz", "zero-parameter-page", Bytes(1, '\0') + page});
    out.push_back({"naviengine/roadnet", "rstree_fuzz", "short-data", Bytes(1, '\1') + "RST"});
}

// ---- images ----

void imageSeeds(std::vector<Seed>& out) {
    constexpr int kW = 12, kH = 8;
    const auto alpha = fixtures::ramp(kW, kH, true), opaque = fixtures::ramp(kW, kH, false);
    auto bytes = [](const fixtures::Pixels& p) { return Bytes(p.begin(), p.end()); };
    out.push_back({"platform", "platform_gfx_png_fuzz", "ramp-alpha",
                   bytes(fixtures::encodePngOf(alpha, kW, kH))});
    out.push_back({"platform", "platform_gfx_jpeg_fuzz", "ramp-colour",
                   bytes(fixtures::encodeJpeg(opaque, kW, kH, 80, false))});
    out.push_back({"platform", "platform_gfx_jpeg_fuzz", "ramp-grey",
                   bytes(fixtures::encodeJpeg(opaque, kW, kH, 80, true))});
    out.push_back({"platform", "platform_gfx_webp_fuzz", "ramp-lossless",
                   bytes(fixtures::encodeWebp(alpha, kW, kH, true))});
    out.push_back({"platform", "platform_gfx_webp_fuzz", "ramp-lossy",
                   bytes(fixtures::encodeWebp(opaque, kW, kH, false))});
}

// ---- platform services ----

Bytes littleEndian(uint32_t v, int bytes) {
    Bytes out;
    for (int i = 0; i < bytes; ++i) out.push_back(char(v >> (8 * i)));
    return out;
}

// A mono 16-bit PCM WAV of `frames` samples of a slow ramp.
Bytes wavFile(uint32_t rate, uint32_t frames) {
    Bytes data;
    for (uint32_t i = 0; i < frames; ++i) data += littleEndian(i * 97u, 2);
    Bytes fmt = littleEndian(1, 2) + littleEndian(1, 2) + littleEndian(rate, 4) +
                littleEndian(rate * 2, 4) + littleEndian(2, 2) + littleEndian(16, 2);
    Bytes body = "WAVE" + Bytes("fmt ") + littleEndian(uint32_t(fmt.size()), 4) + fmt + "data" +
                 littleEndian(uint32_t(data.size()), 4) + data;
    return "RIFF" + littleEndian(uint32_t(body.size()), 4) + body;
}

void platformSeeds(std::vector<Seed>& out) {
    out.push_back({"platform/audio", "platform_audio_wav_fuzz", "mono-16k", wavFile(16000, 64)});
    out.push_back({"platform/loc", "platform_loc_track_fuzz", "gpx",
                   "<?xml version=\"1.0\"?><gpx><trk><trkseg>"
                   "<trkpt lat=\"39.9\" lon=\"116.3\"><time>2026-01-01T08:00:00Z</time></trkpt>"
                   "<trkpt lat=\"39.9001\" lon=\"116.3001\"><time>2026-01-01T08:00:01Z</time>"
                   "</trkpt></trkseg></trk></gpx>\n"});
    out.push_back({"platform/loc", "platform_loc_track_fuzz", "csv",
                   "0,39.9,116.3,5,10,90\n1,39.9001,116.3001,5,10,90\n"});
    out.push_back({"platform/ns", "platform_ns_plist_fuzz", "dictionary",
                   "<?xml version=\"1.0\" encoding=\"UTF-8\"?><plist version=\"1.0\"><dict>"
                   "<key>host</key><string>http://127.0.0.1/</string><key>n</key><integer>3"
                   "</integer><key>on</key><true/><key>list</key><array><real>1.5</real></array>"
                   "</dict></plist>\n"});
    out.push_back({"platform/ns", "platform_ns_archive_fuzz", "nested",
                   R"({"$class":"Node","name":"a","child":{"$class":"Node","name":"b"}})"});
}

// ---- server replies of the common layer ----

void commonSeeds(std::vector<Seed>& out) {
    const std::string target = "common_reply_fuzz";
    out.push_back({"Common", target, "tips",
                   R"({"code":0,"response":{"results":["t,天安门","x,北京站,d1,北京,东城"]}})"});
    out.push_back({"Common", target, "weather",
                   R"(_({"info":{"type":"weather","city":"北京","weather":"snow","temp":"-3"}}))"});
    out.push_back({"Common", target, "escaped", "%u4e2d%2520a"});
    out.push_back({"Common", target, "compact-points", "CBCDEFGH"});
}

// ---- place search and route replies ----

void querySeeds(std::vector<Seed>& out) {
    const std::string target = "app_queries_reply_fuzz";
    out.push_back({"app", target, "place-search", tools::replies::placeSearch(3, 1, 2)});
    out.push_back({"app", target, "place-as-object", tools::replies::placeSearch(1, 5, 3, true)});
    out.push_back({"app", target, "final-route", tools::replies::finalRoute(3)});
}

// ---- user centre, sync, city packs, recognition, logging, image store, tips ----

void serviceSeeds(std::vector<Seed>& out) {
    const std::string centre = "app_usercentre_reply_fuzz";
    out.push_back({"app", centre, "login",
                   R"({"ret":0,"msg":"ok","response":{"userId":"u1","name":"n","token":"t1",)"
                   R"("key":"k1","accountType":"mobile"}})"});
    out.push_back(
        {"app", centre, "download",
         R"({"ret":"0","response":{"from":1700000000000,"pois":[{"status":)"
         R"("detailUpdated","id":"c1","version":3,"createTime":1700000000000,)"
         R"("data":{"dataid":"d1","caption":"故宫","x":"12950000.5","y":4830000}}],)"
         R"("navs":[{"status":"detailUpdated","id":"c2","name":"路","data":{"detail":)"
         R"({"routeId":"R1","paths":[{"time":25,"time_ms":1500000,"distance":12000}]}}}],)"
         R"("delBookmarks":["c9"]}})"});
    out.push_back({"app", centre, "check-update", R"({"ret":0,"response":true})"});
    out.push_back({"app", "app_sync_answer_fuzz", "answers",
                   R"({"ret":0,"response":{"from":42,"pois":[{"status":"versionUpdated","id":)"
                   R"("c-p1","version":2},{"status":"removed","id":"c-p2"}],"markers":[{"status":)"
                   R"("detailUpdated","id":"c-m1","version":1,"data":{"caption":"标"}}],)"
                   R"("myPlaces":[{"status":"summaryUpdated","id":"c-home","name":"家"}]}})"});
    out.push_back({"app", "app_favourite_payload_fuzz", "poi",
                   R"({"$class":"ZVFavouritePoi","FavorPoi.dataId":"d1","FavorPoi.caption":"故宫",)"
                   R"("FavorPoi.address":"景山前街4号","FavorPoi.longitude":12950000.5,)"
                   R"("FavorPoi.latitude":4830000.25})"});
    out.push_back({"app", "app_favourite_payload_fuzz", "navi", R"({"$class":"ZVFavouriteNavi"})"});
    out.push_back(
        {"app", "app_citypack_catalogue_fuzz", "catalogue",
         R"({"response":{"error":0,"dversion":"20131201","all":{"name":"全国概要",)"
         R"("oi":"q","version":"1","url":"http://127.0.0.1:9/overview.vec","size":1000,)"
         R"("x":12950000.0,"y":4850000.0,"level":11,"e":1,"bus":1,"hot":0},)"
         R"("province":[{"name":"江东省","oi":"j","level":7,"x":12900000.0,)"
         R"("y":4800000.0,"citys":[{"name":"滨江市","oi":"b","version":"2",)"
         R"("url":"http://127.0.0.1:9/b.vec","size":2000,"level":12,"bus":0,"hot":1}]}],)"
         R"("city":[{"name":"海港市","oi":"h","version":"1","url":)"
         R"("http://127.0.0.1:9/h.vec","size":3000,"hot":1}],"hot":["滨江市","海港市"]}})"});
    out.push_back(
        {"app", "app_citypack_catalogue_fuzz", "cache-list",
         R"([{"Name":"海港市","Size":3000,"Version":"V2","Url":"http://127.0.0.1:9/h.vec",)"
         R"("X":12950000.0,"Y":4850000.0,"Level":12,"Bus":1,"FirstLetter":"H"}])"});
    out.push_back({"app", "app_citypack_record_fuzz", "record",
                   R"({"$class":"NVMCityPack","#0":"","#1":"H","#2":"海港市","#3":"V2",)"
                   R"("#4":"http://127.0.0.1:9/h.vec","cityID":7,"chname":"海港市",)"
                   R"("centerX":12950000.0,"centerY":4850000.0,"level":12,"status":2,)"
                   R"("pausedReason":0,"failedReason":0,"size":3000,"progress":1500,"total":3000,)"
                   R"("downloadStartTime":100.5,"downloadCompelteTime":0,)"
                   R"("downloadLastUpdateTime":101.5,"downloadingTempFileName":"h.vec.tmp",)"
                   R"("fileName":"h.vec"})"});
    out.push_back({"app", "app_voice_reply_fuzz", "words",
                   R"({"code":0,"response":{"voiceresult":{"content":[{"text":"医院"},)"
                   R"({"text":"滨江站"}]}}})"});
    out.push_back({"app", "app_voice_reply_fuzz", "places",
                   R"({"code":"0","response":{"saction":{"param":{"endname":"西站"},"result":)"
                   R"({"result":{"endPoiList":{"items":[{"caption":"西站","uid":"u1","x":3,)"
                   R"("y":4}]}}}}}})"});
    out.push_back({"app", "app_image_store_reply_fuzz", "stored",
                   R"([{"status":0,"url":"http://img.example/p/1.png","info":{"width":300,)"
                   R"("height":200}}])"});
    out.push_back({"app", "app_image_store_reply_fuzz", "refused", R"([{"status":1}])"});
    out.push_back({"app", "app_traffic_tips_fuzz", "reply",
                   R"({"ret":0,"response":{"v":"3","data":[{"level":1,"mark":"m","tips":["A1",)"
                   R"("B1"]},{"level":5,"mark":"m","tips":"only"}]}})"});
    out.push_back({"app", "app_traffic_tips_fuzz", "library",
                   R"({"$class":"ZVTrafficTipLibrary","library.version":"3","library.tips":[)"
                   R"({"$class":"ZVTrafficTip","tip.level":2,"tip.mark":"m","tip.tips":["A"]}]})"});
    out.push_back({"Common", "common_log_envelope_fuzz", "row",
                   R"({"e":"2005","t":1700000000,"u":"u1","d":"dev-1","s":"1"})"});
    out.push_back(
        {"Common", "common_log_envelope_fuzz", "config",
         R"({"cacheLimit":400,"maxCacheLimit":"1000","uploadRetryCount":3,)"
         R"("minWifiUploadCount":50,"maxWifiUploadCount":500,"overflowUploadCount":1e3})"});
}

// ---- the application's checks, the loggers' configuration, the route service's JSON ----

// The replies as the fake services give them, and the shapes that once ended the application:
// a "response" that is a text, a list or a number.
void shapeSeeds(std::vector<Seed>& out) {
    const char* const shapes[][2] = {{"text", R"("x")"}, {"list", "[1]"}, {"number", "5"}};
    const std::string shell = "app_shell_reply_fuzz";
    out.push_back({"app", shell, "rate",
                   R"({"response":{"notifies":[{"shouldRate":true,"rateIntervals":5,)"
                   R"("firstRateIntervals":3,"message":"喜欢吗","messageTitle":"评分",)"
                   R"("cancel":"不","remind":"稍后","rate":"好"}]}})"});
    out.push_back({"app", shell, "navsync",
                   R"({"ret":0,"response":{"totalDistance":128000,"totalSavedTime":5400,)"
                   R"("totalDistanceRank":0.62}})"});
    const std::string config = "common_logger_config_fuzz";
    out.push_back(
        {"Common", config, "canned", R"({"response":{"updateInterval":86400,"dataCollect":{}}})"});
    out.push_back(
        {"Common", config, "groups",
         R"({"response":{"updateInterval":"86400","dataCollect":{"userLog":{"cacheLimit":400,)"
         R"("maxCacheLimit":"1000","uploadRetryCount":3,"minWifiUploadCount":50,)"
         R"("maxWifiUploadCount":500,"overflowUploadCount":1e3},"trafficCollect":)"
         R"({"maxUploadCount":30,"maxUploadTime":60,"uploadRetryCount":3,)"
         R"("uploadRetryDuration":300},"naviCollect":{"maxCount":10,"uploadRetryCount":5}},)"
         R"("iosLoc":{"allow":true,"km":"80","tm":20,"disFilter":"none",)"
         R"("kmd":"kCLLocationAccuracyHundredMeters","tmd":"kCLLocationAccuracyBest"}}})"});
    const std::string route = "naviengine_json_reply_fuzz";
    out.push_back({"naviengine", route, "route", routefixtures::MakeJsonRouteReply(2, 600)});
    out.push_back({"naviengine", route, "links",
                   R"({"response":{"links":[{"dir":3,"line":"CBCDEFGH","sid":5,"eid":6}]}})"});
    out.push_back({"naviengine", route, "match",
                   R"({"response":{"links":[],"rootLink":{"line":"CBCDEFGH"},)"
                   R"("matchedPoint":"12950000,4830000"}})"});
    for (const auto& [name, shape] : shapes) {
        const std::string reply = std::string(R"({"ret":0,"response":)") + shape + "}";
        out.push_back({"app", shell, std::string("response-") + name, reply});
        out.push_back({"Common", config, std::string("response-") + name, reply});
        out.push_back({"naviengine", route, std::string("response-") + name, reply});
    }
}

Bytes readFile(const fs::path& path, bool& found) {
    std::ifstream in(path, std::ios::binary);
    found = bool(in);
    return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

}  // namespace

int main(int argc, char** argv) {
    constexpr const char* kUsage = "usage: fuzz_seeds [--check] <fuzz folder>";
    if (const auto done = tools::checkWords(argc, argv, "fuzz_seeds", kUsage, {"--check"}))
        return *done;
    const bool check = argc == 3 && std::strcmp(argv[1], "--check") == 0;
    if (argc != 2 && !check) {
        std::fprintf(stderr, "%s\n", kUsage);
        return 2;
    }
    const fs::path root = argv[argc - 1];
    std::vector<Seed> seeds;
    mapDataSeeds(seeds);
    textSeeds(seeds);
    routeSeeds(seeds);
    imageSeeds(seeds);
    platformSeeds(seeds);
    commonSeeds(seeds);
    querySeeds(seeds);
    serviceSeeds(seeds);
    shapeSeeds(seeds);
    int differing = 0;
    for (const Seed& seed : seeds) {
        const fs::path path = root / seed.area / "corpus" / seed.target / seed.name;
        if (check) {
            bool found = false;
            if (readFile(path, found) != seed.bytes || !found) {
                std::fprintf(stderr, "%s: %s\n", path.c_str(), found ? "differs" : "missing");
                ++differing;
            }
            continue;
        }
        std::error_code error;
        fs::create_directories(path.parent_path(), error);
        std::ofstream file(path, std::ios::binary | std::ios::trunc);
        file.write(seed.bytes.data(), std::streamsize(seed.bytes.size()));
        if (error || !file.flush()) {
            std::fprintf(stderr, "%s: cannot write\n", path.c_str());
            return 1;
        }
    }
    if (differing > 0) {
        std::fprintf(stderr, "%d seeds differ from their writers: run fuzz_seeds %s\n", differing,
                     root.c_str());
        return 1;
    }
    std::printf("%zu seeds %s\n", seeds.size(), check ? "match their writers" : "written");
    return 0;
}
