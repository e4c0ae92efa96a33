#include <gtest/gtest.h>

#include <cmath>
#include <list>
#include <string>
#include <vector>

#include "naviengine/src/MD5.h"
#include "naviengine/src/NaviUtils.h"
#include "tools/routewriter/RouteFixtures.h"

namespace norvi::map::naviengine {
namespace {

std::string Md5Of(const std::string& s) {
    MD5 md5;
    md5.update(s.data(), s.size());
    return md5.toString();
}

TEST(MD5, MatchesReferenceDigests) {
    const struct {
        std::string input;
        std::string digest;
    } cases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
         "d174ab98d277d9f5a5611c2c9f419d9f"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
    };
    for (const auto& c : cases) EXPECT_EQ(Md5Of(c.input), c.digest) << '"' << c.input << '"';
}

TEST(MD5, PiecewiseUpdatesEqualOneUpdate) {
    std::string message(200, '\0');
    for (size_t i = 0; i < message.size(); ++i) message[i] = static_cast<char>(i * 7 + 3);
    const std::string whole = Md5Of(message);
    for (size_t cut : {1u, 55u, 56u, 63u, 64u, 65u, 128u, 199u}) {
        MD5 md5;
        md5.update(reinterpret_cast<const unsigned char*>(message.data()), cut);
        md5.update(message.data() + cut, message.size() - cut);
        EXPECT_EQ(md5.toString(), whole) << "cut at " << cut;
    }
    EXPECT_EQ(MD5::bytesToHexString(reinterpret_cast<const unsigned char*>("\x00\x7f\xff"), 3),
              "007fff");
}

TEST(ConvertToString, IntegersPlainDoublesWithSixDecimals) {
    EXPECT_EQ(ConvertToString<int>(100), "100");
    EXPECT_EQ(ConvertToString<int>(-42), "-42");
    EXPECT_EQ(ConvertToString<long>(1386000000L), "1386000000");
    EXPECT_EQ(ConvertToString<double>(M_PI), "3.141593");
    EXPECT_EQ(ConvertToString<double>(-1.0), "-1.000000");
    EXPECT_EQ(ConvertToString<double>(2.5), "2.500000");
}

TEST(ConvertDistance, SpokenDistanceTable) {
    const struct {
        int metres;
        const char* text;
    } cases[] = {
        {1499, "1公里"}, {1500, "1.5公里"}, {2999, "2.5公里"}, {1000, "1公里"},
        {999, "900米"},  {345, "300米"},    {200, "200米"},    {199, "150米"},
        {175, "150米"},  {100, "100米"},    {57, "50米"},      {20, "20米"},
        {19, "19米"},    {7, "7米"},        {0, "0米"},        {-5, "-5米"},
    };
    for (const auto& c : cases) EXPECT_EQ(ConvertDistance(c.metres), c.text) << c.metres;
}

TEST(TextReplace, FirstAndAllOccurrences) {
    const struct {
        bool all;
        std::string text, from, to, expected;
    } cases[] = {
        {false, "a*b*c", "*", "^", "a^b*c"},
        {true, "a*b*c", "*", "^", "a^b^c"},
        {true, "abc", "x", "y", "abc"},
        {false, "abc", "x", "y", "abc"},
        {true, "**", "*", "", ""},
        // The replacement holds the searched text: each original occurrence is replaced once.
        {true, "aXa", "a", "aa", "aaXaa"},
        {true, "*d*d", "*d", "[*d]", "[*d][*d]"},
        // An empty search text would match everywhere; nothing is replaced.
        {true, "abc", "", "z", "abc"},
        {false, "abc", "", "z", "abc"},
    };
    for (const auto& c : cases) {
        std::string text = c.text;
        if (c.all) {
            findAllReplace(text, c.from, c.to);
        } else {
            findReplace(text, c.from, c.to);
        }
        EXPECT_EQ(text, c.expected) << c.text << " " << c.from << "->" << c.to;
    }
}

TEST(Split, PiecesAtSeparator) {
    const struct {
        std::string text;
        std::vector<std::string> pieces;
    } cases[] = {
        {"a,b,,c", {"a", "b", "", "c"}},
        {"a,", {"a"}},
        {"", {}},
        {",", {""}},
        {",a", {"", "a"}},
        {"abc", {"abc"}},
    };
    for (const auto& c : cases) EXPECT_EQ(split(c.text, ','), c.pieces) << '"' << c.text << '"';

    std::vector<std::string> out{"kept"};
    EXPECT_EQ(&split("x,y", ',', out), &out);
    EXPECT_EQ(out, (std::vector<std::string>{"kept", "x", "y"}));
}

struct P {
    double x, y;
};

std::vector<P> Points(const std::vector<_Point_t>& in) {
    std::vector<P> out;
    for (const auto& p : in) out.push_back({p.x, p.y});
    return out;
}

bool operator==(const P& a, const P& b) {
    return a.x == b.x && a.y == b.y;
}
void PrintTo(const P& p, std::ostream* os) {
    *os << "(" << p.x << "," << p.y << ")";
}

TEST(CoordinateStrings, DecodeExamples) {
    const struct {
        std::string text;
        std::vector<P> route;    // QMDecodeCoordinates
        std::vector<P> roadnet;  // QMDecodeCoordinatesOfRoadNetwork
    } cases[] = {
        {"_p~iF~ps|U", {{3850000, -12020000}}, {{3850000, -12020000}}},
        {"??", {{0, 0}}, {{0, 0}}},
        {"", {}, {}},
        // A backslash is the group 29 (-15); the road-network text escapes the next character.
        {"\\A?", {{-15, 1}}, {{-15, 0}}},
        // Text ending inside an integer or after an x: no half point, no read past the end.
        {"_", {}, {}},
        {"??_", {{0, 0}}, {{0, 0}}},
        {"???", {{0, 0}}, {{0, 0}}},
        {"\\", {}, {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Points(QMDecodeCoordinates(c.text)), c.route) << c.text;
        EXPECT_EQ(Points(QMDecodeCoordinatesOfRoadNetwork(c.text)), c.roadnet) << c.text;
    }
}

TEST(CoordinateStrings, RoundTripOfServiceShapes) {
    using routefixtures::Coord;
    // Deltas that hit every group length, a backslash group (-15), and sums above 2^24.
    const std::vector<Coord> shape = {{12950000, 4830000},   {12950015, 4829985},
                                      {12949985, 4830000},   {16777217, 16777219},
                                      {-16777217, 33554433}, {-3, 2}};
    std::vector<P> expected;
    for (const auto& [x, y] : shape) expected.push_back({double(x), double(y)});
    EXPECT_EQ(Points(QMDecodeCoordinates(routefixtures::EncodeCoordinates(shape))), expected);
    EXPECT_EQ(
        Points(QMDecodeCoordinatesOfRoadNetwork(routefixtures::EncodeCoordinates(shape, true))),
        expected);
}

TEST(CoordinateStrings, RouteShapeKeepsUnitsAboveSinglePrecision) {
    // Sums past 2^24 lost their last units when they were kept in single precision.
    std::vector<routefixtures::Coord> shape;
    for (int i = 0; i < 50; ++i) shape.emplace_back(16777216 + 2 * i + 1, 20000001 + i);
    const auto decoded = QMDecodeCoordinates(routefixtures::EncodeCoordinates(shape));
    ASSERT_EQ(decoded.size(), shape.size());
    for (size_t i = 0; i < shape.size(); ++i) {
        EXPECT_EQ(decoded[i].x, shape[i].first);
        EXPECT_EQ(decoded[i].y, shape[i].second);
    }
}

TEST(MeanPoint, UsesFirstFivePositions) {
    std::vector<_Point_t> ten;
    for (int i = 0; i < 10; ++i) ten.push_back({100.0 + i, 200.0 - 2 * i});
    _Point_t out{};
    EXPECT_EQ(MeanPoint(ten, out), 0);
    EXPECT_DOUBLE_EQ(out.x, 102.0);
    EXPECT_DOUBLE_EQ(out.y, 196.0);

    std::list<_Point_t> one{{12950000.5, 4830000.25}};
    EXPECT_EQ(MeanPoint(one, out), 0);
    EXPECT_DOUBLE_EQ(out.x, 12950000.5);
    EXPECT_DOUBLE_EQ(out.y, 4830000.25);

    _Point_t untouched{1, 2};
    EXPECT_EQ(MeanPoint(std::vector<_Point_t>{}, untouched), 0);
    EXPECT_EQ(untouched.x, 1);
    EXPECT_EQ(untouched.y, 2);
}

}  // namespace
}  // namespace norvi::map::naviengine
