#pragma once

// What a vector tile task does against a hostile tile server, whichever way its transfers go
// (the engine's own or the application's network).
#include <gtest/gtest.h>

#include <functional>

#include "mapengine/data/download/DownLoadResult.h"
#include "mapengine/data/download/NetLayerInfoEx.h"
#include "mapengine/data/download/UrlBuilder.h"
#include "mapengine/framework/cache/DBCache.h"
#include "mapengine/framework/env/Env.h"
#include "tools/fakes/FakeTileService.h"
#include "tools/fakes/HostileReplies.h"
#include "tools/fakes/ProcessMemory.h"

namespace download_test {

// Whatever the server sends, `runTask` (a vector task for `tile`, run to its end) fails as for a
// cut transfer: no layers, nothing cached, the process's memory grown by no more than about a
// reply's bound; and the same tile comes whole once the server answers honestly.
inline void expectHostileTileRepliesFail(
    tools::FakeTileService& service, const vodiziva::engine::model::Tile& tile,
    const std::function<int(VodizIva::GeoDownLoadResult&)>& runTask) {
    using Hostile = tools::FakeTileService::Hostile;
    const std::string key =
        VodizIva::UrlConvertor::getInstance().getGeoSaveKey(VodizIva::NetLayerInfoEx(tile), 0);
    const struct {
        const char* name;
        Hostile how;
    } cases[] = {{"endless", Hostile::kEndless},
                 {"inflating", Hostile::kInflating},
                 {"shorter than declared", Hostile::kShorter},
                 // Last, so that the honest reply comes on the connection it went on past.
                 {"longer than declared", Hostile::kLonger}};
    for (const auto& c : cases) {
        service.setHostile(c.how);
        service.geometryBytesSent = 0;
        const double before = fixtures::residentBytes();
        fixtures::restartPeak();
        VodizIva::GeoDownLoadResult result;
        EXPECT_EQ(runTask(result), mapengine::TileResult::STATE_CANCELLED) << c.name;
        EXPECT_TRUE(result.layers.empty()) << c.name;
        EXPECT_FALSE(VodizIva::DBCache::getInstance()->exists(key)) << c.name;
        // The reply, a copy of it and the inflater's window; never the 48 MB sent.
        EXPECT_LT(fixtures::peakBytes() - before,
                  3.0 * VodizIva::kMaxFetchReplyBytes * fixtures::kResidentSlack)
            << c.name;
        // The client left at the bound; the rest is what the loopback's buffers took.
        EXPECT_LT(service.geometryBytesSent.load(), fixtures::kHostileLimitBytes / 2) << c.name;
    }
    service.setHostile(Hostile::kNone);
    VodizIva::GeoDownLoadResult whole;
    EXPECT_EQ(runTask(whole), mapengine::TileResult::STATE_DONE);
    EXPECT_FALSE(whole.layers.empty());
    EXPECT_TRUE(VodizIva::DBCache::getInstance()->exists(key));
}

}  // namespace download_test
