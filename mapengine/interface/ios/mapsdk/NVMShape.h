#pragma once

#include <memory>
#include <mutex>
#include <string>

#include "mapengine/interface/ios/mapsdk/NVMGeometry.h"

// The base of shape models: a position with a title and a subtitle. Built and changed on the
// main thread while views read them on the tile render thread, so the texts are guarded.
class NVMShape {
  public:
    virtual ~NVMShape() = default;

    std::string title() const;
    void setTitle(const std::string& title);
    std::string subtitle() const;
    void setSubtitle(const std::string& subtitle);
    virtual NVMCoordinate coordinate() const;
    virtual void setCoordinate(NVMCoordinate coordinate);

  private:
    mutable std::mutex mutex_;
    std::string title_;
    std::string subtitle_;
    NVMCoordinate coordinate_;
};

// A point model with nothing of its own.
class NVMPointAnnotation : public NVMShape {};
