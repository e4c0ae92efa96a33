#pragma once

#include <vector>

#include "mapengine/map/annot/AnnotResolver.h"

namespace mapengine {

// The label engine's entry for one label job; runs on the label worker only.
class AnnotResolverZ : public AnnotResolver {
  public:
    explicit AnnotResolverZ(AnnotControlCallback* callback) : callback_(callback) {}
    ~AnnotResolverZ() override {}
    AnnotResolverZ(const AnnotResolverZ&) = delete;
    AnnotResolverZ& operator=(const AnnotResolverZ&) = delete;

    // Places the labels of the given tiles into their results' atlases; returns 1.
    int resolve(const AnnotParam& param, std::vector<AnnotInfo>& infos) override;

    // Empties the process-wide label cache. Its tiles point into the pyramid of the map view
    // that placed them, so a map view calls this when it goes, after its label worker stopped.
    static void forgetAll();

    // Makes this label engine the one every map view of the process asks; call before the
    // first map view starts. Calling it again changes nothing.
    static void install();

  private:
    AnnotControlCallback* callback_;
};

}  // namespace mapengine
