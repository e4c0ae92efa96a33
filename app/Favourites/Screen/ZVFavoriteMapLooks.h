#pragma once

#include "app/Favourites/Map/ZVFavoriteMap.h"

// The application's callout looks for the favourites' pins: a saved place's, and a plain
// place's for the callout left open when its favourite is removed.
void ZVSetFavoriteMapLooks(ZVFavoriteMapEnvironment& environment);
