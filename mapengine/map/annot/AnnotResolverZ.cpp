#include "mapengine/map/annot/AnnotResolverZ.h"

namespace mapengine {

// PLACEHOLDER until the label engine is linked in: places no label. Weak, so that the label
// engine's definition wins wherever both are linked; the interface in the header stays.
__attribute__((weak)) int AnnotResolverZ::resolve(const AnnotParam&, std::vector<AnnotInfo>&) { return 1; }

}  // namespace mapengine
