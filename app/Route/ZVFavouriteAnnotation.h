#pragma once

#include <memory>

#include "Common/Model/ZVFavourite.h"
#include "mapsdk/NVMSimpleAnnotation.h"

// A favourite's pin on the map: its caption as title, its address as subtitle.
class ZVFavouriteAnnotation : public QMSimpleAnnotation {
  public:
    using QMSimpleAnnotation::QMSimpleAnnotation;

    std::shared_ptr<ZVFavourite> favourite;
};
