#include "tools/citynet/CityDrive.h"

#include <algorithm>
#include <cmath>

namespace tools {
namespace {

constexpr double kPi = 3.14159265358979323846;

// Appends the fixes along `pts` at `ms` metres a second; `carried` is how far into the next
// stretch the last fix's second reaches, `t` the running second.
void drivePolyline(const std::vector<NetPoint>& pts, double ms, double noiseMetres, double& carried,
                   double& t, std::vector<DriveFix>& out) {
    for (size_t i = 0; i + 1 < pts.size(); ++i) {
        const double dx = pts[i + 1].first - pts[i].first, dy = pts[i + 1].second - pts[i].second;
        const double len = std::hypot(dx, dy);
        if (len <= 0) continue;
        const double course = std::fmod(90 - std::atan2(dy, dx) * 180 / kPi + 360, 360);
        double at = carried;
        for (; at < len; at += ms, t += 1) {
            const double k = at / len;
            const double noise = noiseMetres * std::sin(t * 1.7);
            out.push_back({{pts[i].first + dx * k + noise * dy / len,
                            pts[i].second + dy * k - noise * dx / len},
                           course,
                           ms});
        }
        carried = at - len;
    }
}

double speedOn(const CityNet& net, int edge, double secondsOfDay) {
    return net.wayOf(edge).kmh / 3.6 * net.jam(edge, secondsOfDay).speedFactor;
}

}  // namespace

std::vector<DriveFix> DriveAlong(const CityNet& net, const NetRoute& route, double secondsOfDay,
                                 double noiseMetres, int standingSeconds) {
    std::vector<DriveFix> fixes;
    double t = 0, carried = 0;
    for (const RoutePiece& piece : route.pieces) {
        const auto pts =
            EdgeShapePart(net.edges()[size_t(piece.edge)], piece.fromOffset, piece.toOffset);
        drivePolyline(pts, speedOn(net, piece.edge, secondsOfDay), noiseMetres, carried, t, fixes);
    }
    if (!route.shape.empty())
        for (int i = 0; i < standingSeconds; ++i) fixes.push_back({route.shape.back(), -1, 0});
    return fixes;
}

std::optional<std::vector<DriveFix>> DriveWrongTurn(const CityNet& net, const NetRoute& route,
                                                    double share, double metres,
                                                    double secondsOfDay, double noiseMetres) {
    double driven = 0;
    for (size_t p = 0; p + 1 < route.pieces.size(); ++p) {
        driven += route.pieces[p].metres;
        if (driven < share * route.metres) continue;
        const NetEdge& in = net.edges()[size_t(route.pieces[p].edge)];
        const int taken = route.pieces[p + 1].edge;
        for (int e : net.outgoing(in.to)) {
            if (e == taken || e == in.reverse) continue;
            NetRoute head;
            head.pieces.assign(route.pieces.begin(), route.pieces.begin() + long(p) + 1);
            std::vector<DriveFix> fixes = DriveAlong(net, head, secondsOfDay, noiseMetres, 0);
            double t = double(fixes.size()), carried = 0, off = 0;
            // On down the wrong street, straight on at each crossing, until far enough.
            for (int edge = e; edge >= 0 && off < metres;) {
                const NetEdge& wrong = net.edges()[size_t(edge)];
                const double part = std::min(wrong.metres, metres - off);
                drivePolyline(EdgeShapePart(wrong, 0, part), speedOn(net, edge, secondsOfDay),
                              noiseMetres, carried, t, fixes);
                off += part;
                int next = -1;
                for (int o : net.outgoing(wrong.to))
                    if (o != wrong.reverse) next = o;
                edge = next;
            }
            return fixes;
        }
    }
    return std::nullopt;
}

}  // namespace tools
