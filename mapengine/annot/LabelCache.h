#pragma once

#include <mutex>

#include "mapengine/annot/Annotation.h"
#include "mapengine/data/model/Pyramid.h"
#include "mapengine/utility/collection/Map.h"

namespace vodiziva::engine::annot {

// The process-wide label sets of the tiles labelled so far, still wanted by the view. Written
// by the label worker during a resolve; the lock keeps any other reader (tests, diagnostics)
// from seeing it half changed.
class LabelCache {
  public:
    using Sets = zedor::collection::Map<vodiziva::engine::model::Tile,
                                        zedor::core::AutoPtr<annotation::Annotations>>;

    static LabelCache& instance();
    std::mutex& mutex() { return mutex_; }
    Sets& sets() { return sets_; }

    // Locked conveniences for readers outside a resolve.
    zedor::core::AutoPtr<annotation::Annotations> get(const vodiziva::engine::model::Tile& tile);
    size_t size();
    void clear();

  private:
    std::mutex mutex_;
    Sets sets_;
};

}  // namespace vodiziva::engine::annot
