#pragma once

// Map core's view of the label engine. The label engine sits above map core: it implements
// these two interfaces and installs its provider once, before any map view starts, so that map
// core never includes or links it. Without a provider, maps are drawn without labels.

#include <memory>
#include <vector>

#include "mapengine/map/annot/AnnotTypes.h"

namespace mapengine {

// The label engine's entry for one label job; runs on the label worker only.
class AnnotResolver {
  public:
    virtual ~AnnotResolver() = default;

    // Places the labels of the given tiles into their results' atlases; returns 1.
    virtual int resolve(const AnnotParam& param, std::vector<AnnotInfo>& infos) = 0;
};

class AnnotProvider {
  public:
    // The resolver of one label job, pausing at `callback`'s checkpoints.
    virtual std::unique_ptr<AnnotResolver> makeResolver(AnnotControlCallback* callback) = 0;
    // The label zone (0 to 3) of a heading in degrees; a map view relabels when it changes.
    virtual int getZoneByAngle(int angle) = 0;
    // Empties the process-wide label cache. Its tiles point into the pyramid of the map view
    // that placed them, so a map view calls this when it goes, after its label worker stopped.
    virtual void forgetAll() = 0;

    // The provider of the process, or null when no label engine is installed.
    static AnnotProvider* installed();
    static void install(AnnotProvider* provider);

  protected:
    ~AnnotProvider() = default;
};

}  // namespace mapengine
