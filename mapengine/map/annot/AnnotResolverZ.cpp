#include "mapengine/map/annot/AnnotResolverZ.h"

namespace mapengine {

// PLACEHOLDER until the label engine lands: places no label. The label engine replaces this
// body; the interface above stays as it is.
int AnnotResolverZ::resolve(const AnnotParam&, std::vector<AnnotInfo>&) {
    return 1;
}

}  // namespace mapengine
