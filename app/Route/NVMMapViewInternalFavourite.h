#pragma once

#include <memory>
#include <vector>

class NVMMapViewInternal;
class ZVFavouriteAnnotation;
struct ZVFavourite;

// The favourites shown as pins on a map view. The list belongs to the map view and goes with
// it; every change replaces it whole. Main thread only.
namespace NVMMapViewInternalFavourite {

std::vector<std::shared_ptr<ZVFavouriteAnnotation>> favorAnnotations(const NVMMapViewInternal& map);
// Replaces the pin of a favourite with the same data id. A favourite without a position (a
// saved route) gets no pin.
void addFavourite(NVMMapViewInternal& map, const std::shared_ptr<ZVFavourite>& favourite);
// Removes the first pin of a favourite with the same data id, if there is one.
void cancelFavourite(NVMMapViewInternal& map, const std::shared_ptr<ZVFavourite>& favourite);
// Reads the store off the main thread (the user's address favourites when logged in, else
// those waiting to be synchronised) and then pins every one; the new list replaces the old
// one, whose pins stay on the map.
void loadFavourites(NVMMapViewInternal& map);
void clearFavourites(NVMMapViewInternal& map);

}  // namespace NVMMapViewInternalFavourite
