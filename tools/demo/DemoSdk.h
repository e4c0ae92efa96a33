#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <ostream>

#include "mapsdk/engine/NQEListeners.h"
#include "platform/gfx/Color.h"

namespace gfx {
class Image;
}

// The application's map view over the sample city, drawn through the map SDK in a 320x568
// window at scale 2, with a route-like line and a few engine-drawn markers: written to
// sdk-map.png under `outDir` on the manual clock.
void demoSdkMap(const std::filesystem::path& outDir, std::ostream& log);

// The same view in a desktop window on the real clock until it is closed; false (with the
// reason logged) when no window can be opened.
bool demoSdkWindow(const std::filesystem::path& outDir, std::ostream& log);

namespace demo {

// A round marker of `colour` with a white rim, `side` points across, at scale 2.
std::shared_ptr<gfx::Image> markerImage(gfx::Color colour, double side);

// Counts the engine's "tiles of the screen rendered" notices on the way to the map view.
struct RenderCounter : NQEMapViewListener {
    explicit RenderCounter(std::weak_ptr<NQEMapViewListener> to) : next(std::move(to)) {}
    void tileInScreenDidRendered(int64_t v) override {
        ++count;
        if (auto n = next.lock()) n->tileInScreenDidRendered(v);
    }
    std::weak_ptr<NQEMapViewListener> next;
    int count = 0;
};

}  // namespace demo
