#include <string>
#include <vector>

#include "mapengine/data/model/Pyramid.h"
#include "mapengine/data/traffic/DownLoadTranfficTask.h"
#include "mapengine/framework/geometry/Feature.h"
#include "mapengine/framework/io/Stream.h"

// The same bytes as a traffic road payload (at a level with point offsets) and a flow payload.
extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size) {
    static vodiziva::engine::model::Pyramid pyramid;
    VodizIva::VectorStream s;
    s.setData(std::string(reinterpret_cast<const char*>(data), size));
    VodizIva::DownLoadTranfficTask task(nullptr, nullptr);
    task.info = pyramid.getLayer(11)->getTile(vodiziva::engine::model::Point(402000, 302000, 0), 8);
    std::vector<VodizIva::Feature*> roads;
    task.getTranfficRoad(s, roads);
    std::vector<unsigned char> flows;
    VodizIva::DownLoadTranfficTask::getTranfficFlow(s, flows);
    VodizIva::DownLoadTranfficTask::matchRoadFlow(roads, flows);
    for (VodizIva::Feature* f : roads) delete f;
    return 0;
}
