#pragma once

#include <any>
#include <string>

#include "mapsdk/NVMGeometry.h"

// Writes a place's new name and position into what a pin carries: a marked point takes the
// text as its caption, a place, home or company as its address; each stores the map point in
// its longitude (x) and latitude (y). A favourite row takes the address, and its payload is
// updated the same way and archived into the row again. Anything else is left alone; answers
// whether something changed.
bool ZVUpdatePlacePayload(std::any& data, const std::string& text, NVMMapPoint point);
