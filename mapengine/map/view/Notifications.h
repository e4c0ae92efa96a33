#pragma once

#include "mapengine/data/download/DownLoadResult.h"

namespace mapengine {

// The wake-ups of the map view: each only sets a flag and wakes the refresh thread.
class RenderReceivedNotify {
  public:
    virtual int notifyRenderRecived() = 0;

  protected:
    ~RenderReceivedNotify() = default;
};

class ReleaseReceivedNotify {
  public:
    virtual int notifyReleaseRecived() = 0;

  protected:
    ~ReleaseReceivedNotify() = default;
};

class TimerEvent {
  public:
    virtual int doTimeEvent(void* data) = 0;

  protected:
    ~TimerEvent() = default;
};

// What tile caches ask of the map view.
class LayersDisplay {
  public:
    virtual bool isLayerVisable(int layerType) = 0;
    virtual int getDisplayLevel() = 0;

  protected:
    ~LayersDisplay() = default;
};

}  // namespace mapengine
