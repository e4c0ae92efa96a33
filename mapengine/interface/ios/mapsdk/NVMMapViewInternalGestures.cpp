#include "mapengine/interface/ios/mapsdk/NVMMapViewInternal.h"
