#pragma once

namespace VodizIva {

class Bound;

// Tile arithmetic of the data levels: a tile of level L is 125 * 2^(19 - L) map units wide.
class BoundUtil {
  public:
    static double tileSize(int level);
    static void bound2Point(const Bound& bound, int level, int& x, int& y);
    static void geo2Img(double x, double y, int level, double& outX, double& outY);
    static void calcBound(Bound& bound, int x, int y, int level);
    static void calcNetPoint(int x, int y, int level, int& outX, int& outY);
    // How many times a service tile of `level` is halved into tiles of that level: each holds
    // 2^shift by 2^shift of them.
    static int netShift(int level);
};

}  // namespace VodizIva
