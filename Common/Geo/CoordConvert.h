#pragma once

// Degrees to map units and back by the six-band polynomial fit, and metres between two points
// given in map units.

// Mode 0: a is longitude and b latitude in degrees, out receives map x and y. Mode 1: a and b
// are map x and y, out receives longitude and latitude. Any other mode works as mode 0.
void ConvertCoord(double a, double b, int mode, double out[2]);
// Longitude first, as the location fix gives it.
void LL2Mer(double longitude, double latitude, double out[2]);
// Great-circle metres between two points in map units; exactly 0 for the same point.
double DistanceMer(double x1, double y1, double x2, double y2);
