#pragma once

#include <vector>

#include "mapengine/data/download/DownLoadTask.h"

namespace VodizIva {

class Feature;
class Stream;

// Live traffic of one vector-traffic tile: road geometry kept for good, flow codes revalidated
// after they expire; each road becomes a line named by its traffic state.
class DownLoadTranfficTask : public DownLoadImageTask {
  public:
    using DownLoadImageTask::DownLoadImageTask;
    int real_run() override;

    // Roads: int16 count, then per road int16 (ignored), int16 point count and the points
    // (int32 x, int32 y in tenths, uint8 angle index, uint8 offset percentage). 0 for a payload
    // that does not read whole or holds a negative count; `roads` then holds nothing.
    int getTranfficRoad(Stream& stream, std::vector<Feature*>& roads);
    // Flow: int16 count, then one code byte per road.
    static int getTranfficFlow(Stream& stream, std::vector<unsigned char>& flows);
    static void matchRoadFlow(std::vector<Feature*>& roads,
                              const std::vector<unsigned char>& flows);

    GeometryPackage* package2 = nullptr;
};

}  // namespace VodizIva
