// Arbitrary bytes as the city pack catalogue: served by the loopback pack server to the
// service, which splits it into its cache files, then read back from those files; and the
// same bytes as a cache file of its own.
#include <cstddef>
#include <cstdint>
#include <string>

#include "app/CityPack/NVMCityPackService.h"
#include "fuzz/JsonShapeMutator.h"
#include "fuzz/app/FuzzSandbox.h"
#include "platform/ns/Files.h"
#include "platform/ns/Json.h"
#include "platform/ns/RunLoop.h"
#include "tools/packserver/FakePackServer.h"

namespace {

struct Catalogue {
    tools::FakePackServer server;
    std::unique_ptr<NVMCityPackService> service;
    std::string cache;
    Catalogue() {
        const std::string home = fuzz::sandboxHome();
        server.start();
        NVMCityPackService::setCityListServerHost(server.base());
        cache = home + "/cities";
        ns::files::makeDirectories(cache);
        service = std::make_unique<NVMCityPackService>(home, home + "/meta", cache, 5);
    }
};

void readBack(NVMCityPackService& s) {
    for (const auto& p : s.hotCities()) p->intVersion();
    for (const auto& province : s.provinces())
        for (const auto& p : s.citiesInProvince(province->name)) s.cityPackWithName(p->name());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Catalogue c;
    const std::string text(reinterpret_cast<const char*>(data), size);
    c.server.replaceNextCatalogue(text);
    c.service->loadAndSaveLatestCityPackContent();
    while (ns::RunLoop::main().runOnce() > 0) {
    }
    readBack(*c.service);
    if (const auto json = ns::json::parse(text)) {
        for (const auto& p : c.service->parseCityPacksList(*json)) p->intVersion();
        c.service->parseProvincePacks(*json);
        // The service hands these only objects, as the catalogue's readers check.
        if (json->isObject()) {
            c.service->cityPackForJSON(NVMCityPackService::JSONForCity(*json));
            c.service->cityPackForJSON(*json);
        }
    }
    return 0;
}
