#include "platform/ns/Bundle.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/ns/Date.h"
#include "platform/ns/Device.h"
#include "platform/ns/Files.h"
#include "platform/ns/Sandbox.h"

namespace {

TEST(BundleTest, FindsResourcesAndInfoKeys) {
    const ns::Bundle main = ns::Bundle::main();
    EXPECT_EQ(main.root(), std::string(ZUVO_SOURCE_DIR) + "/resources");
    EXPECT_EQ(main.path("device", "json").value(), main.root() + "/device.json");
    EXPECT_EQ(main.path("device.json", "json").value(), main.root() + "/device.json");
    EXPECT_FALSE(main.path("no-such-file", "png"));
    EXPECT_FALSE(main.bundle("NoSuch.bundle"));
    EXPECT_FALSE(main.version().empty());
    EXPECT_FALSE(main.displayName().empty());
    EXPECT_GT(main.versionNumber(), 0);
}

TEST(PlistTest, ReadsXmlPropertyListsIntoJson) {
    const char* xml = R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//X//DTD PLIST 1.0//EN" "http://example.invalid/PropertyList-1.0.dtd">
<plist version="1.0">
<dict>
  <!-- servers -->
  <key>search</key><string>http://s.example.invalid/q?a=1&amp;b=&#21271;</string>
  <key>retries</key><integer>-3</integer>
  <key>ratio</key><real>0.25</real>
  <key>on</key><true/>
  <key>off</key><false/>
  <key>when</key><date>2013-06-01T00:00:00Z</date>
  <key>blob</key><data>
    AAEC
  </data>
  <key>tips</key><array><string>前方拥堵</string><dict/><array/></array>
  <key>empty</key><string/>
</dict>
</plist>)";
    Json::Value v = ns::plist::parse(xml);
    ASSERT_TRUE(v.isObject());
    EXPECT_EQ(v["search"].asString(), "http://s.example.invalid/q?a=1&b=北");
    EXPECT_EQ(v["retries"].asInt64(), -3);
    EXPECT_EQ(v["ratio"].asDouble(), 0.25);
    EXPECT_TRUE(v["on"].asBool());
    EXPECT_FALSE(v["off"].asBool());
    EXPECT_EQ(v["when"].asDouble(), 1370044800.0);
    EXPECT_EQ(v["blob"].asString(), "AAEC");
    EXPECT_EQ(v["tips"][0].asString(), "前方拥堵");
    EXPECT_TRUE(v["tips"][1].isObject());
    EXPECT_EQ(v["empty"].asString(), "");
}

TEST(PlistTest, AnythingElseReadsAsNull) {
    const char* bad[] = {
        "",
        "{\"search\": \"x\"}",                                 // JSON, not XML
        "bplist00\x01\x02",                                    // binary form
        "<plist><dict><key>a</key><string>x</string></dict>",  // not closed
        "<plist><dict><key>a</key></dict></plist>",            // key without value
        "<plist><integer>12x</integer></plist>",               // not a number
        "<plist><string>a &bogus; b</string></plist>",         // unknown entity
        "<plist><unknown/></plist>",
        "<plist><string>x</string></plist> trailing",
    };
    for (const char* xml : bad) EXPECT_TRUE(ns::plist::parse(xml).isNull()) << xml;
    std::string deep = "<plist>";
    for (int i = 0; i < 100000; ++i) deep += "<array>";
    EXPECT_TRUE(ns::plist::parse(deep).isNull());
    EXPECT_TRUE(ns::plist::readFile("/no/such/file.plist").isNull());
}

TEST(DeviceTest, ComesFromTheResourceFileOrTheOverride) {
    platform::test::Sandbox sandbox;
    ns::Device d = ns::Device::current();
    EXPECT_EQ(d.machine, "iPhone4,1");
    EXPECT_EQ(d.screen.width, 320);
    EXPECT_EQ(d.screen.height, 480);
    EXPECT_EQ(d.scale, 2);
    EXPECT_FALSE(d.macAddress());
    EXPECT_EQ(d.applicationFrame().y, 20);
    EXPECT_EQ(d.applicationFrame().height, 460);

    const std::string path = sandbox.root() + "/tall.json";
    ASSERT_TRUE(ns::files::writeAtomically(path, R"({"model":"iPod touch","screen":[320,568]})"));
    ::setenv("ZUVO_DEVICE", path.c_str(), 1);
    ns::Device::reload();
    ::unsetenv("ZUVO_DEVICE");
    d = ns::Device::current();
    EXPECT_EQ(d.model, "iPod touch");
    EXPECT_TRUE(d.isTallScreen());
    EXPECT_EQ(d.machine, "iPhone4,1");  // keys not given keep the fixed defaults

    sandbox.restart();
    EXPECT_FALSE(ns::Device::current().isTallScreen());
    EXPECT_FALSE(ns::unameText().empty());
}

class DateTest : public ::testing::Test {
  protected:
    void SetUp() override {
        const char* tz = std::getenv("TZ");
        saved_ = tz != nullptr ? std::optional<std::string>(tz) : std::nullopt;
        ::setenv("TZ", "Asia/Shanghai", 1);
        ::tzset();
    }
    void TearDown() override {
        if (saved_) {
            ::setenv("TZ", saved_->c_str(), 1);
        } else {
            ::unsetenv("TZ");
        }
        ::tzset();
    }
    std::optional<std::string> saved_;
};

TEST_F(DateTest, FormatsAndParsesTheListedPatterns) {
    const double t = 1370077230.125;  // 2013-06-01 17:00:30.125 in Beijing
    struct Case {
        const char* pattern;
        const char* text;
        double parsed;
    } cases[] = {
        {"yyyy-MM-dd", "2013-06-01", 1370016000},
        {"HH:mm", "17:00", 32400},  // 1970-01-01 17:00 Beijing
        {"yyyy-MM-dd HH:mm:ss", "2013-06-01 17:00:30", 1370077230},
        {"yyyy-MM-dd HH:mm:ss:SSS", "2013-06-01 17:00:30:125", t},
        {"yyyyy-MM-dd'T'HH:mm:ss'Z'", "02013-06-01T17:00:30Z", 1370077230},
        {"yyyyMMddHHmmss", "20130601170030", 1370077230},
        {"yy-M-d ah:mm", "13-6-1 下午5:00", 1370077200},
    };
    for (const auto& c : cases) {
        ns::DateFormatter f(c.pattern);
        EXPECT_EQ(f.format(t), c.text) << c.pattern;
        EXPECT_EQ(f.parse(c.text).value_or(-1), c.parsed) << c.pattern;
    }
    EXPECT_EQ(ns::DateFormatter::shortTime().format(1370044800), "上午8:00");
    EXPECT_EQ(ns::DateFormatter::shortDate().format(1370044800), "13-6-1");
    ns::DateFormatter day("yyyy-MM-dd");
    for (const char* bad : {"2013-6-01x", "2013-02-30", "2013-13-01", "", "2013/06/01"}) {
        EXPECT_FALSE(day.parse(bad)) << bad;
    }
}

TEST_F(DateTest, CalendarComponentsAndDays) {
    auto c = ns::Calendar::components(1370044800);  // Saturday 2013-06-01 08:00 Beijing
    EXPECT_EQ(c.year, 2013);
    EXPECT_EQ(c.month, 6);
    EXPECT_EQ(c.day, 1);
    EXPECT_EQ(c.hour, 8);
    EXPECT_EQ(c.weekday, 7);
    EXPECT_EQ(ns::Calendar::components(1370044800 + 86400).weekday, 1);
    // 23:30 to 00:30 the next day is one calendar day, though only an hour.
    const double lateEvening = 1370100600;  // 2013-06-01 23:30
    EXPECT_EQ(ns::Calendar::daysBetween(lateEvening, lateEvening + 3600), 1);
    EXPECT_EQ(ns::Calendar::daysBetween(lateEvening, lateEvening + 3600 + 86400), 2);
    EXPECT_EQ(ns::Calendar::addingDays(lateEvening, 30), lateEvening + 30 * 86400);
}

}  // namespace
