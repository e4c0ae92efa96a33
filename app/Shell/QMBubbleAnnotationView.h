#pragma once

// The bubble views live beside the route screen now; screens that still include them from here
// get them all.
#include "app/Route/QMBubbleAnnotationView.h"
#include "app/Route/ZVAnnotationView.h"
