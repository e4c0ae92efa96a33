#pragma once

// The position callout lives beside the route screen now; screens that still include it from
// here get it.
#include "app/Route/QMPositionCalloutAnnotationView.h"
