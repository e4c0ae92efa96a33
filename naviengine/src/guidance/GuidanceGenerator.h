#pragma once

// One spoken instruction in waiting: a text with markers, the distance window in which it is
// due, and the values its placeholders stand for. Markers filled here: "*d" spoken distance,
// "*c" camera word, "*s" speed. Copies are deep.

#include <climits>
#include <string>
#include <vector>

namespace norvi::map::naviengine {

class GuidanceGenerator {
  public:
    // Kinds of locally built instructions.
    enum Kind {
        kKindNone = 0,
        kKindStart = 1,
        kKindDestination = 3,
        kKindStraight = 4,
        kKindTurn = 5
    };

    bool played = false;
    int trigerDist = 0;
    // The window's far edge; the largest int: none.
    int maxDist = INT_MAX;
    // The server's near bound: due only farther away than this; the largest int: always due.
    int minDist = INT_MAX;
    std::string distTexts[3];
    std::string turnTexts[3];
    std::string roadNames[3];
    std::string directions[3];
    std::string placeName;
    std::string spareText1;
    int spareNum1 = 0;
    int spareNum2 = 0;
    std::string spareText2;
    std::string exitText;
    std::string text;
    std::vector<int> elementIds;
    int kind = kKindNone;

    GuidanceGenerator() = default;
    explicit GuidanceGenerator(std::string t) : text(std::move(t)) {}

    int GenerateEx(int dist, std::string& out) const;
    // Also writes the text without its distance into outNoDist, but only when outNoDist is not
    // empty on entry.
    int GenerateEx(int dist, std::string& out, std::string& outNoDist) const;
    static int DistStripper(std::string& s);
    int GenerateCam(int dist, int camKind, int speedLimit, std::string& out) const;
    int GenerateSpeedLimit(int speed, std::string& out) const;
};

}  // namespace norvi::map::naviengine
