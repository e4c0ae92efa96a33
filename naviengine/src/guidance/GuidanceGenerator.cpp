#include "naviengine/src/guidance/GuidanceGenerator.h"

#include <cctype>

#include "naviengine/src/NaviUtils.h"

namespace norvi::map::naviengine {
namespace {

const std::string kTwoKm = "2公里";
const std::string kSpokenTwoKm = "两公里";
const std::string kKm = "公里";
const std::string kMetre = "米";
const std::string kAfter = "后";

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// "2公里" for the whole number two reads better as "两公里"; 12公里 and 2.5公里 stay.
void speakTwoKilometres(std::string& s) {
    const std::size_t at = s.find(kTwoKm);
    if (at == std::string::npos) return;
    if (at > 0 && (isDigit(s[at - 1]) || s[at - 1] == '.')) return;
    s.replace(at, kTwoKm.size(), kSpokenTwoKm);
}

// Removes the number that ends right before `unitPos` together with the unit; when the unit is
// followed by "后" (before the comma) the pair becomes ",然" so the text reads on with "然后".
void stripNumberAndUnit(std::string& s, std::size_t unitPos, std::size_t unitLen, std::size_t comma,
                        bool allowDot) {
    std::size_t begin = unitPos;
    while (begin > 0 && (isDigit(s[begin - 1]) || (allowDot && s[begin - 1] == '.'))) --begin;
    if (begin == unitPos) return;  // no number written before the unit
    const std::size_t after = unitPos + unitLen;
    bool followedByAfter = false;
    if (after + kAfter.size() <= comma) {
        std::size_t len = 0;
        while (len < 3 && after + len < comma &&
               (static_cast<unsigned char>(s[after + len]) & 0x80) != 0) {
            ++len;
        }
        followedByAfter = s.compare(after, len, kAfter) == 0 && len == kAfter.size();
    }
    s.replace(begin, after - begin, followedByAfter ? ",然" : "");
}

// No limit to speak: the clause that would name it goes, with the comma that leads into it,
// so that nothing is left dangling ("…摄像头，限速"). A marker outside a clause of its own
// goes alone.
void dropLimitClause(std::string& s) {
    const std::size_t npos = std::string::npos;
    const std::size_t mark = s.find("*s");
    if (mark == npos) return;
    const std::string commas[] = {"，", ","};
    std::size_t begin = npos;
    std::size_t end = s.size();
    for (const std::string& c : commas) {
        const std::size_t before = s.rfind(c, mark);
        if (before != npos && (begin == npos || before > begin)) begin = before;
        const std::size_t after = s.find(c, mark);
        if (after != npos && after < end) end = after;
    }
    if (begin == npos) {
        s.erase(mark, 2);
        return;
    }
    s.erase(begin, end - begin);
}

}  // namespace

int GuidanceGenerator::GenerateEx(int dist, std::string& out) const {
    out = text;
    findReplace(out, "*d", ConvertDistance(dist));
    speakTwoKilometres(out);
    return 0;
}

int GuidanceGenerator::GenerateEx(int dist, std::string& out, std::string& outNoDist) const {
    GenerateEx(dist, out);
    if (outNoDist.empty()) return 0;
    outNoDist = text;
    const std::size_t marker = outNoDist.find("*d");
    if (marker != std::string::npos) {
        outNoDist.erase(marker, 2);
    } else {
        DistStripper(outNoDist);
    }
    return 0;
}

int GuidanceGenerator::DistStripper(std::string& s) {
    const std::size_t npos = std::string::npos;
    const std::size_t km = s.find(kKm);
    const std::size_t m = s.find(kMetre);
    std::size_t c = s.find(',');
    if (c == npos) c = s.size();
    const std::size_t t = s.find(kSpokenTwoKm);
    // The first "公里" inside "两公里" sits three bytes after its start.
    if (t != npos && t < c && (km == t + 3 || (m != npos && m > t))) {
        s.erase(t, kSpokenTwoKm.size());
        return 0;
    }
    if (km != npos && km < c && (m == npos || m > km)) {
        stripNumberAndUnit(s, km, kKm.size(), c, true);
        return 0;
    }
    if (m != npos && m < c) stripNumberAndUnit(s, m, kMetre.size(), c, false);
    return 0;
}

int GuidanceGenerator::GenerateCam(int dist, int camKind, int speedLimit, std::string& out) const {
    out = text;
    findReplace(out, "*d", ConvertDistance(dist));
    if (speedLimit <= 0) {
        findReplace(out, "*c", "摄像头");
        dropLimitClause(out);
        return 0;
    }
    findReplace(out, "*c", "限速摄像头");
    findReplace(out, "*s", std::to_string(speedLimit));
    return 0;
}

int GuidanceGenerator::GenerateSpeedLimit(int speed, std::string& out) const {
    out = text;
    findReplace(out, "*s", std::to_string(speed) + "公里");
    return 0;
}

}  // namespace norvi::map::naviengine
