#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "mapengine/data/model/Pyramid.h"

namespace VodizIva {
class GeometryLayer;
class Stream;
}  // namespace VodizIva

namespace mapengine {

class Camera;
class OverlayLayerRenderCallback;

// Data tasks tell the map view that a tile's data arrived; the call only sets a flag and
// wakes the refresh thread.
class DataReceivedNotify {
  public:
    virtual int notifyDataRecived() = 0;

  protected:
    ~DataReceivedNotify() = default;
};

enum TileResultKind { RESULT_DATA = 1, RESULT_RENDER = 2, RESULT_ANNOT = 3 };

// One result for one data tile. A worker writes the payload first and the state last; the
// refresh thread reads the state and touches the payload only once it is STATE_DONE.
class TileResult {
  public:
    enum State {
        STATE_NONE = 0,       // created, nothing queued
        STATE_QUEUED = 1,     // a task is queued or running
        STATE_DONE = 2,       // filled
        STATE_CANCELLED = 3,  // cancelled or failed; queued again by a later pass
    };

    explicit TileResult(int initialState = STATE_NONE) : state(initialState) {}
    TileResult(const TileResult&) = delete;
    TileResult& operator=(const TileResult&) = delete;
    virtual ~TileResult() { delete next; }
    virtual bool needUpdate(Camera&) const { return updateFlag; }

    std::atomic<int> state;
    bool updateFlag = false;
    TileResult* next = nullptr;
    vodiziva::engine::model::Tile tile;
    bool changed = false;
    std::atomic<int64_t> expireTime{0};
};

}  // namespace mapengine

namespace VodizIva {

class DownLoadResult : public mapengine::TileResult {
  public:
    using TileResult::TileResult;
    virtual std::string getResultInfo() const = 0;
    virtual bool isAnnotEnable() const { return getType() == 1; }
    virtual bool isEmpty() const = 0;
    virtual int getType() const = 0;
};

// Vector data: geometry layers, or the picture a vector tile may carry instead.
class GeoDownLoadResult : public DownLoadResult {
  public:
    ~GeoDownLoadResult() override;
    std::string getResultInfo() const override;
    bool isEmpty() const override { return imageBytes.empty() && layers.empty(); }
    int getType() const override { return 1; }

    std::string imageBytes;
    std::vector<GeometryLayer*> layers;
};

class ImageDownLoadResult : public DownLoadResult {
  public:
    std::string getResultInfo() const override;
    bool isEmpty() const override { return imageBytes.empty(); }
    int getType() const override { return 2; }

    std::string imageBytes;
};

// Overlay tiles need no loading: they are drawn through the callback at render time.
class OverlayResult : public DownLoadResult {
  public:
    explicit OverlayResult(mapengine::OverlayLayerRenderCallback* cb)
        : DownLoadResult(STATE_DONE), callback(cb) {}
    std::string getResultInfo() const override;
    bool isEmpty() const override { return false; }
    int getType() const override { return 3; }

    mapengine::OverlayLayerRenderCallback* callback;
};

class DownLoadResultFactory {
  public:
    static DownLoadResult* getDownLoadResult(const vodiziva::engine::model::Tile& tile,
                                             mapengine::OverlayLayerRenderCallback* callback);
};

// Hooks around one tile load; each default goes on (1) and does nothing else.
class DownLoadCallBack {
  public:
    virtual ~DownLoadCallBack() = default;
    virtual int before_load_cache(const std::string&) { return 1; }
    virtual int after_load_cache(const std::string&, Stream&) { return 1; }
    virtual int before_save_cache(const std::string&) { return 1; }
    virtual int after_save_cache(const std::string&, Stream&) { return 1; }
    virtual int before_download(const std::string&) { return 1; }
    virtual int after_download(const std::string&, Stream&) { return 1; }
    virtual int receive_cancel(const vodiziva::engine::model::Tile&) { return 1; }
    virtual int do_receive(DownLoadResult*) { return 1; }
};

}  // namespace VodizIva
