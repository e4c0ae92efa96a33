#include "naviengine/src/guidance/NaviPointProcessor.h"
#include "naviengine/src/NaviResult.h"

#include "naviengine/src/NaviUtils.h"
#include "naviengine/src/guidance/GuidancePhrases.h"
#include "naviengine/src/guidance/NaviControl.h"
#include "naviengine/src/model/Model.h"

namespace norvi::map::naviengine {
namespace {

constexpr int kCloseFollowMetres = 300;
constexpr int kTooCloseMetres = 20;

bool longRange(const NaviPoint& p) {
    return p.roadLevel == 1 || p.roadLevel == 4;
}

// Phrase text of an id; ids outside the table (server template ids) contribute nothing.
std::string phrase(int id) {
    if (id < 0 || id >= kGuidancePhraseCount) return {};
    return GuidancePhrases[id];
}

void directionOrRoad(const NaviPoint& p, GuidanceGenerator& g) {
    if (!p.direction.empty()) {
        g.elementIds.push_back(kPhraseTowardsDirection);
        g.directions[0] = p.direction;
    } else if (!p.gotoRoad.empty()) {
        g.elementIds.push_back(kPhraseEnterRoad);
        g.roadNames[0] = p.gotoRoad;
    }
}

void enterRoad(const NaviPoint& p, GuidanceGenerator& g) {
    if (p.gotoRoad.empty()) return;
    g.elementIds.push_back(kPhraseEnterRoad);
    g.roadNames[0] = p.gotoRoad;
}

void junction(const NaviPoint& p, GuidanceGenerator& g) {
    std::string& turn = g.turnTexts[0];
    switch (p.turnTo) {
        case kTurnStraight:
            turn = "路口直行";
            g.kind = GuidanceGenerator::kKindStraight;
            return;
        case kTurnSlightLeft:
            turn = p.gotoRoadType == 1 ? "过路口时，靠左" : "稍向左转";
            break;
        case kTurnLeft:
        case kTurnSharpLeft:
            turn = "左转";
            break;
        case kTurnSlightRight:
            turn = p.gotoRoadType == 1 ? "过路口时，靠右" : "稍向右转";
            break;
        case kTurnRight:
        case kTurnSharpRight:
            turn = "右转";
            break;
        default:
            return;
    }
    enterRoad(p, g);
}

void fork(const NaviPoint& p, GuidanceGenerator& g) {
    const int c = p.forkCount;
    const int k = p.forkIndex;
    std::string& turn = g.turnTexts[0];
    if (c == 2) {
        if (k == 1) turn = "靠左";
        if (k == 2) turn = "靠右";
    } else if (k == 1) {
        turn = "走最左侧道路";
    } else if (k == c) {
        turn = "走最右侧道路";
    } else if (c == 3) {
        turn = "走中间道路";
    } else {
        // Kept as the service's clients know it: the number written is the branch count.
        turn = "右起第" + std::to_string(c) + "条道路";
    }
    directionOrRoad(p, g);
}

void roundabout(const NaviPoint& p, int dist, GuidanceGenerator& g) {
    if (!g.elementIds.empty()) g.elementIds.pop_back();
    g.elementIds.push_back(dist < 300 ? kPhraseAheadName : kPhraseAheadDistName);
    if (!p.name.empty()) g.placeName = p.name;
    g.elementIds.push_back(kPhraseExitRoundabout);
    g.exitText = "第" + std::to_string(p.forkIndex) + "个";
    directionOrRoad(p, g);
}

}  // namespace

NaviPointProcessor::NaviPointProcessor(std::vector<NaviPoint>& points, std::vector<_Point_t>& shape)
    : naviPoints(points), shapePoints(shape) {}

int NaviPointProcessor::ProcessNaviPoints() {
    const int n = static_cast<int>(naviPoints.size());
    if (n == 0) return kNaviNoNaviPoints;
    for (int i = 0; i < n; ++i) SimpleParse(i);
    for (int i = 0; i < n; ++i) Merge(i);
    return 0;
}

int NaviPointProcessor::SimpleParse(int i) {
    const int n = static_cast<int>(naviPoints.size());
    if (i < 0 || i >= n) return 0;
    // A single point is the start only: there is no leg to a destination.
    if (i == 0) {
        BuildGeneratorEx(0, 20);
        return 0;
    }
    NaviPoint& prev = naviPoints[i - 1];
    NaviPoint& p = naviPoints[i];
    const int leg = prev.distanceToNext;
    if (i == n - 1) {
        prev.closeFollow = leg < kCloseFollowMetres;
        BuildGeneratorEx(i, 30);
        if (leg >= 201) BuildGeneratorEx(i, 200);
        return 0;
    }
    if (longRange(p)) {
        prev.closeFollow = leg < kCloseFollowMetres;
        if (p.turnTo == 0) {
            BuildGeneratorEx(i, 200);
            return 0;
        }
        BuildGeneratorEx(i, 80);
        if (leg >= 501) BuildGeneratorEx(i, 500);
        if (leg >= 2001) BuildGeneratorEx(i, 2000);
        if (leg >= 3001) BuildGeneratorEx(i, leg);
        return 0;
    }
    p.closeFollow = p.distanceToNext < kCloseFollowMetres;
    if (prev.turnTo == 0) {
        BuildGeneratorEx(i, 200);
        return 0;
    }
    BuildGeneratorEx(i, 80);
    if (leg >= 301) BuildGeneratorEx(i, 300);
    if (leg >= 501) BuildGeneratorEx(i, leg);
    return 0;
}

int NaviPointProcessor::BuildGeneratorEx(int index, int dist) {
    const int n = static_cast<int>(naviPoints.size());
    if (index < 0 || index >= n) return 0;
    GuidanceGenerator g;
    if (index == 0) {
        g.elementIds = {kPhraseStart};
        g.kind = GuidanceGenerator::kKindStart;
        naviPoints[0].generators.push_back(std::move(g));
        return 0;
    }
    if (index == n - 1) {
        if (dist < 31) {
            g.elementIds = {kPhraseArrive, kPhraseNaviEnd};
        } else if (dist < 201) {
            g.elementIds = {kPhraseAheadDistArrive};
        } else {
            g.elementIds = {kPhraseGoOnDist, kPhraseArrive};
        }
        g.kind = GuidanceGenerator::kKindDestination;
        naviPoints[index].generators.push_back(std::move(g));
        return 0;
    }
    const NaviPoint& p = naviPoints[index];
    const int farLimit = longRange(p) ? 3000 : 500;
    if (dist < 80) {
        g.elementIds = {kPhraseAheadTurn};
    } else if (dist <= farLimit) {
        g.elementIds = {kPhraseAheadDistTurn};
    } else {
        g.elementIds = {kPhraseGoOnDist, kPhraseThenTurn};
    }
    g.kind = GuidanceGenerator::kKindTurn;
    if (p.turnTo == kTurnUTurn) {
        g.turnTexts[0] = "掉头";
    } else {
        switch (p.type) {
            case kPointJunction:
                junction(p, g);
                break;
            case kPointFork:
                fork(p, g);
                break;
            case kPointRoundabout:
                roundabout(p, dist, g);
                break;
            case kPointManoeuvre3:
                g.turnTexts[0] = ParseTurn(p.turnTo);
                if (longRange(p)) {
                    if (!p.direction.empty()) {
                        g.elementIds.push_back(kPhraseExitByDirection);
                        g.directions[0] = p.direction;
                    } else {
                        g.elementIds.push_back(kPhraseTakeExit);
                    }
                }
                enterRoad(p, g);
                break;
            case kPointManoeuvre4:
                g.turnTexts[0] = ParseTurn(p.turnTo);
                enterRoad(p, g);
                break;
            default:
                break;
        }
    }
    g.trigerDist = dist;
    naviPoints[index].generators.push_back(std::move(g));
    return 0;
}

int NaviPointProcessor::Merge(int a) {
    const int n = static_cast<int>(naviPoints.size());
    if (a < 0 || a >= n) return 0;
    NaviPoint& p = naviPoints[a];
    if (a == 0) {
        if (!p.generators.empty() && !p.generators[0].elementIds.empty()) {
            p.generators[0].text = phrase(p.generators[0].elementIds[0]);
        }
        return 0;
    }
    const bool hasNext = a + 1 < n && !naviPoints[a + 1].generators.empty();
    if (hasNext) {
        GuidanceGenerator& nextFirst = naviPoints[a + 1].generators[0];
        const bool plainCrossing = p.turnTo == 0 && p.forkCount <= 2 && p.type == kPointJunction;
        if (a < n - 2 && (p.distanceToNext < kTooCloseMetres || plainCrossing)) {
            nextFirst.played = true;
            return 0;
        }
        nextFirst.played = false;
    }
    const bool appendNext = p.closeFollow && a < n - 2 && hasNext;
    GuidanceGenerator follow;
    if (appendNext) {
        follow = naviPoints[a + 1].generators[0];
        if (!follow.elementIds.empty() && follow.elementIds[0] == kPhraseAheadTurn) {
            follow.elementIds[0] = kPhraseDistThenTurn;
        }
    }
    for (GuidanceGenerator& g : p.generators) {
        g.text.clear();
        for (std::size_t k = 0; k < g.elementIds.size(); ++k) {
            if (k > 0) g.text += "，";
            g.text += phrase(g.elementIds[k]);
        }
        if (!appendNext) continue;
        for (int id : follow.elementIds) {
            std::string part = phrase(id);
            for (char& ch : part) {
                if (ch == '*') ch = '^';
            }
            g.text += "，" + part;
        }
        g.turnTexts[1] = follow.turnTexts[0];
        g.roadNames[1] = follow.roadNames[0];
        g.directions[1] = follow.directions[0];
        g.placeName = follow.placeName;
        g.distTexts[1] = ConvertDistance(p.distanceToNext);
    }
    return 0;
}

std::string NaviPointProcessor::ParseTurn(int turnTo) {
    switch (turnTo) {
        case 0:
            return "直行";
        case 1:
            return "靠左";
        case 2:
        case 3:
            return "左转";
        case 4:
            return "掉头";
        case -1:
            return "靠右";
        case -2:
        case -3:
            return "右转";
        default:
            return {};
    }
}

}  // namespace norvi::map::naviengine
