#include "platform/ns/KeyedArchive.h"

#include <gtest/gtest.h>

#include <cmath>

#include "platform/ns/Files.h"
#include "platform/ns/Json.h"
#include "platform/ns/Sandbox.h"

namespace {

using ns::KeyedArchiver;
using ns::KeyedUnarchiver;

struct Point final : ns::Archivable {
    double lat = 0, lon = 0;
    std::string archiveClassName() const override { return "TestPoint"; }
    void encode(KeyedArchiver& c) const override {
        c.encodeDouble("lat", lat);
        c.encodeDouble("lon", lon);
    }
    bool init(KeyedUnarchiver& d) override {
        lat = d.decodeDouble("lat");
        lon = d.decodeDouble("lon");
        return true;
    }
};

struct Place final : ns::Archivable {
    int64_t id = 0;
    int32_t kind = 0;
    float rating = 0;
    bool favourite = false;
    std::string name, bytes;
    double saved = 0;
    std::shared_ptr<Point> point;
    std::vector<std::shared_ptr<Point>> route;
    Json::Value tags{Json::objectValue};

    std::string archiveClassName() const override { return "TestPlace"; }
    void encode(KeyedArchiver& c) const override {
        c.encodeInt64("Favor.id", id);
        c.encodeInt32("kind", kind);
        c.encodeFloat("rating", rating);
        c.encodeBool("favourite", favourite);
        c.encodeString("feature.caption", name);
        c.encodeBytes("raw bytes", bytes);
        c.encodeDate("saved at", saved);
        c.encodeObject("point", point.get());
        Json::Value arr(Json::arrayValue);
        for (const auto& p : route) arr.append(KeyedArchiver::value(*p));
        c.encodeArray("route", arr);
        c.encodeDictionary("tags", tags);
    }
    bool init(KeyedUnarchiver& d) override {
        id = d.decodeInt64("Favor.id");
        kind = d.decodeInt32("kind");
        rating = d.decodeFloat("rating");
        favourite = d.decodeBool("favourite");
        name = d.decodeString("feature.caption");
        bytes = d.decodeBytes("raw bytes");
        saved = d.decodeDate("saved at").value_or(0);
        point = d.decodeObject<Point>("point");
        for (const auto& v : d.decodeArray("route")) {
            auto p = std::dynamic_pointer_cast<Point>(KeyedUnarchiver::object(v));
            if (!p) return false;
            route.push_back(p);
        }
        tags = d.decodeDictionary("tags");
        return true;
    }
};

void registerClasses() {
    ns::ArchiveClasses::add<Point>("TestPoint");
    ns::ArchiveClasses::add<Place>("TestPlace");
}

Place sample() {
    Place p;
    p.id = (int64_t(1) << 53) + 3;  // not exact as a double
    p.kind = -7;
    p.rating = 4.5f;
    p.favourite = true;
    p.name = "天安门 广场";
    p.bytes = std::string("\x00\x01\xFE", 3);
    p.saved = 1370044800.25;
    p.point = std::make_shared<Point>();
    p.point->lat = 39.9087;
    p.point->lon = 116.3975;
    for (int i = 0; i < 2; ++i) {
        auto q = std::make_shared<Point>();
        q->lat = i;
        p.route.push_back(q);
    }
    p.tags["key with blanks"] = "值";
    p.tags["nested"]["n"] = Json::Int64(-(int64_t(1) << 60));
    return p;
}

class KeyedArchiveTest : public ::testing::Test {
  protected:
    KeyedArchiveTest() { registerClasses(); }
    platform::test::Sandbox sandbox_;
};

// The issue's fifth end-to-end step.
TEST(PlatformEndToEnd, KeyedArchiveRoundTrip) {
    platform::test::Sandbox sandbox;
    registerClasses();
    const Place in = sample();
    const std::string path = ns::paths::documents() + "/place.archive";
    ASSERT_TRUE(KeyedArchiver::archiveToFile(in, path));
    auto out = KeyedUnarchiver::unarchiveFile<Place>(path);
    ASSERT_TRUE(out);
    EXPECT_EQ(out->id, in.id);
    EXPECT_EQ(out->kind, -7);
    EXPECT_EQ(out->rating, 4.5f);
    EXPECT_TRUE(out->favourite);
    EXPECT_EQ(out->name, in.name);
    EXPECT_EQ(out->bytes, in.bytes);
    EXPECT_EQ(out->saved, in.saved);
    ASSERT_TRUE(out->point);
    EXPECT_EQ(out->point->lat, 39.9087);
    EXPECT_EQ(out->point->lon, 116.3975);
    ASSERT_EQ(out->route.size(), 2u);
    EXPECT_EQ(out->route[1]->lat, 1);
    EXPECT_EQ(out->tags, in.tags);
    // Encoding what was read gives the same bytes.
    EXPECT_EQ(KeyedArchiver::archivedData(*out), *ns::files::readAll(path));
}

TEST_F(KeyedArchiveTest, GoldenJsonKeepsKeysAsSpelled) {
    Point p;
    p.lat = 1.5;
    p.lon = -2;
    EXPECT_EQ(KeyedArchiver::archivedData(p), R"({"$class":"TestPoint","lat":1.5,"lon":-2.0})");
    Place place;
    place.name = "西站";
    const std::string data = KeyedArchiver::archivedData(place);
    EXPECT_NE(data.find(R"("Favor.id":0)"), std::string::npos);
    EXPECT_NE(data.find(R"("feature.caption":"西站")"), std::string::npos);
    EXPECT_NE(data.find(R"("point":null)"), std::string::npos);
}

TEST_F(KeyedArchiveTest, BrokenArchivesReadAsNullWithoutThrowing) {
    const std::string good = KeyedArchiver::archivedData(sample());
    std::string flipped = good;
    flipped[good.size() / 2] = '\x01';
    const std::string deep = std::string(5000, '[') + std::string(5000, ']');
    const std::vector<std::string> bad = {
        "",
        good.substr(0, good.size() - 1),                            // truncated
        good.substr(0, good.size() / 2),                            // truncated in the middle
        flipped,                                                    // a control byte inside
        good + "x",                                                 // trailing bytes
        R"({"$class":"NoSuchClass"})",                              // unknown class
        R"({"lat":1})",                                             // no class at all
        R"(["TestPoint"])",                                         // not an object
        R"({"$class":"TestPlace","route":[{"$class":"NoSuch"}]})",  // init refuses
        deep,
    };
    for (const auto& data : bad) {
        EXPECT_NO_THROW(EXPECT_FALSE(KeyedUnarchiver::unarchive(data)) << data.substr(0, 40));
    }
    EXPECT_FALSE(KeyedUnarchiver::unarchiveFile(ns::paths::documents() + "/missing"));

    // A corrupt file reads as null and the next save replaces it whole.
    const std::string path = ns::paths::documents() + "/history.archive";
    ASSERT_TRUE(ns::files::writeAtomically(path, good.substr(0, 20)));
    EXPECT_FALSE(KeyedUnarchiver::unarchiveFile(path));
    ASSERT_TRUE(KeyedArchiver::archiveToFile(sample(), path));
    EXPECT_EQ(ns::files::readAll(path).value(), good);
    EXPECT_EQ(ns::files::list(ns::paths::documents()), std::vector<std::string>{"history.archive"});
    // A wrong type for the root class gives null, not a cast to the wrong class.
    EXPECT_FALSE(KeyedUnarchiver::unarchive<Place>(KeyedArchiver::archivedData(Point())));
}

TEST_F(KeyedArchiveTest, MissingOrMistypedKeysReadAsZeroFalseOrEmpty) {
    auto p = KeyedUnarchiver::unarchive<Place>(
        R"({"$class":"TestPlace","Favor.id":"12","favourite":1,"feature.caption":7})");
    ASSERT_TRUE(p);
    EXPECT_EQ(p->id, 0);
    EXPECT_FALSE(p->favourite);
    EXPECT_EQ(p->name, "");
    EXPECT_FALSE(p->point);
    EXPECT_TRUE(p->route.empty());
}

// Numbers the JSON reader takes that no field of ours can be: a float beyond a float's range
// (its conversion is undefined), NaN and Infinity (a NaN time is of no age, a NaN place nowhere).
TEST_F(KeyedArchiveTest, NumbersBeyondTheirFieldReadAsZeroAndDatesAsNone) {
    const struct {
        const char* rating;
        const char* lat;
        const char* saved;
    } cases[] = {
        {"1e300", "NaN", "NaN"},
        {"-1e39", "Infinity", "-Infinity"},
        {"NaN", "-Infinity", "Infinity"},
    };
    for (const auto& c : cases) {
        const std::string text = std::string(R"({"$class":"TestPlace","rating":)") + c.rating +
                                 R"(,"saved at":{"$date":)" + c.saved +
                                 R"(},"point":{"$class":"TestPoint","lat":)" + c.lat + "}}";
        auto p = KeyedUnarchiver::unarchive<Place>(text);
        ASSERT_TRUE(p) << text;
        EXPECT_EQ(p->rating, 0.0f) << text;
        EXPECT_EQ(p->saved, 0.0) << text;
        ASSERT_TRUE(p->point) << text;
        EXPECT_EQ(p->point->lat, 0.0) << text;
        Json::Value dated(Json::objectValue);
        dated["$date"] = (*ns::json::parse(std::string("[") + c.saved + "]"))[0];
        EXPECT_FALSE(KeyedUnarchiver::date(dated)) << text;
    }
    auto big = KeyedUnarchiver::unarchive<Place>(R"({"$class":"TestPlace","rating":3.4e38})");
    ASSERT_TRUE(big);
    EXPECT_GT(big->rating, 3e38f);  // a float's own range still reads
}

// What a later build added to an object's archive is left out of what its class read, and an
// object that keeps it writes it back without taking the place of its own keys.
TEST_F(KeyedArchiveTest, MembersNoDecodeAskedForCanBeWrittenBack) {
    const auto later = ns::json::parse(
        R"({"$class":"TestPoint","lat":1.5,"lon":"east","altitude":{"m":[40,"高"],"v":Infinity}})");
    ASSERT_TRUE(later);
    KeyedUnarchiver d(*later);
    EXPECT_EQ(d.decodeDouble("lat"), 1.5);
    EXPECT_EQ(d.decodeDouble("lon"), 0.0);  // asked for: ours, though it did not read
    const Json::Value unread = d.unreadMembers();
    EXPECT_EQ(unread.getMemberNames(), std::vector<std::string>{"altitude"});

    KeyedArchiver c("TestPoint");
    c.encodeDouble("lat", 2);
    Json::Value clash = unread;
    clash["lat"] = "not this";
    c.encodeKept(clash);
    EXPECT_EQ(c.json()["lat"].asDouble(), 2.0);
    EXPECT_EQ(c.json()["altitude"]["m"][1].asString(), "高");
    EXPECT_EQ(c.json()["$class"].asString(), "TestPoint");
    // What was kept is written as it reads back, Infinity included.
    const auto back = ns::json::parse(ns::json::stored(c.json()));
    ASSERT_TRUE(back);
    EXPECT_TRUE(std::isinf((*back)["altitude"]["v"].asDouble()));
}

TEST(OrderedArchiveTest, ValuesComeBackInOrder) {
    ns::OrderedArchiver out;
    out.encodeInt64(int64_t(1) << 62);
    out.encode("5.3.0");
    auto in = ns::OrderedUnarchiver::open(out.data());
    ASSERT_TRUE(in);
    EXPECT_EQ(in->nextInt64(), int64_t(1) << 62);
    EXPECT_EQ(in->nextString(), "5.3.0");
    EXPECT_TRUE(in->atEnd());
    EXPECT_TRUE(in->next().isNull());
    EXPECT_FALSE(ns::OrderedUnarchiver::open("{}"));
    EXPECT_FALSE(ns::OrderedUnarchiver::open("[1,"));
}

}  // namespace
