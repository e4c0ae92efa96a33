// The codecs, the configuration's ranges and the record the web logger builds.

#include <thread>

#include "Common/Identity/DeviceIdentity.h"
#include "Common/Log/LogCodec.h"
#include "Common/Util/QMDataExtensions.h"
#include "LogFixture.h"
#include "platform/ns/Device.h"

namespace logtest {
namespace {

TEST(LogCodec, RotationBase64AndLinesMatchTheDocumentedExamples) {
    EXPECT_EQ(hexString(encodeData("\x41\xFF\x80\x7B")), "0AFF04DB");
    EXPECT_EQ(decodeData(encodeData("\x41\xFF\x80\x7B")), "\x41\xFF\x80\x7B");
    EXPECT_EQ(hexString(encodeData("{}")), "DBEB");
    EXPECT_EQ(logcodec::encryDataWithBase64AndMoveBits("abc"), "CxMb");
    EXPECT_EQ(logcodec::decryDataWithBase64AndMoveBits("CxMb"), "abc");
    // A line whose bytes are not UTF-8 reads as nothing.
    EXPECT_FALSE(
        logcodec::ringShiftRightToDecrypt(logcodec::encryDataWithBase64AndMoveBits("\xC3")));
    const std::string json = R"({"l":[{"i":1}],"kd":"x"})";
    EXPECT_EQ(logcodec::unpackPayload(logcodec::packedPayload(json)), json);
    EXPECT_FALSE(logcodec::unpackPayload("not a payload"));
    const std::string truncated = logcodec::gzip(std::string(4000, 'a')).substr(0, 12);
    EXPECT_FALSE(logcodec::gunzip(truncated));
}

TEST(LogCodec, PolylineColumnsEncodeAsTheDocumentedExamples) {
    struct Case {
        std::vector<double> values;
        int precision;
        std::string text;
    };
    const Case cases[] = {
        {{1, 2, 4}, 0, "AAC"},
        {{-1}, 0, "@"},
        {{38.5}, 5, "_p~iF"},
        {{}, 0, ""},
        {{12.34}, 1, logcodec::encodePointsWithPrecision({123}, 0)},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(logcodec::encodePointsWithPrecision(c.values, c.precision), c.text);
        if (c.values.empty()) continue;
        const auto back = logcodec::decodePointsWithPrecision(c.text, c.precision);
        ASSERT_EQ(back.size(), c.values.size());
        EXPECT_NEAR(back.back(), c.values.back(), 1.0 / (c.precision ? 10 : 1));
    }
    // Two fixes of the same second: the second delta is 0, the character "?".
    const std::string times = logcodec::encodeLongPointsWithPrecision({1370000000, 1370000000}, 0);
    EXPECT_EQ(times.back(), '?');
    EXPECT_EQ(logcodec::decodeLongPointsWithPrecision(times, 0),
              (std::vector<int64_t>{1370000000, 1370000000}));
    // A text cut inside a value decodes what is whole and stops.
    EXPECT_EQ(logcodec::decodePointsWithPrecision("A_", 0).size(), 1u);
}

TEST(WebLoggerConfigRanges, ServerValuesAreTakenInsideSaneRanges) {
    platform::test::Sandbox sandbox;
    auto& c = WebLoggerConfig::sharedInstance();
    Json::Value userLog(Json::objectValue);
    userLog["maxCacheLimit"] = 1000;
    c.applyUserLogConfiguration(userLog);
    EXPECT_EQ(c.localCacheSize(), 1000);
    EXPECT_EQ(c.alertSize(), 2000);
    EXPECT_EQ(c.minPostCount(), 50);

    Json::Value bad(Json::objectValue);
    bad["minWifiUploadCount"] = 0;       // would send on every record
    bad["maxWifiUploadCount"] = -5;      // would never send
    bad["overflowUploadCount"] = "abc";  // reads as 0
    bad["cacheLimit"] = 99999999;        // cut to the store bound
    bad["uploadRetryCount"] = "7";
    c.applyUserLogConfiguration(bad);
    EXPECT_EQ(c.normalPostCount(), 100);
    EXPECT_EQ(c.maxPostCount(), 500);
    EXPECT_EQ(c.minPostCount(), 50);
    EXPECT_EQ(c.alertSize(), 100000);
    EXPECT_EQ(c.retryCount(), 7u);
    c.setRetryCount(-1);
    EXPECT_EQ(c.retryCount(), 7u);
    EXPECT_TRUE(c.localEncryOn());
    EXPECT_EQ(c.appID(), "2");
}

class WebLoggerRecords : public LogFixture {};

TEST_F(WebLoggerRecords, RecordCarriesIndexPageFieldsPositionAndAccount) {
    auto& logger = WebLogger::ZuvoLogger();
    logger.setPage("7");
    logger.setCoordinate(Coord(1.5, 2.25));
    logger.setUserid("u1");
    Json::Value params(Json::objectValue);
    params["event"] = "301";
    params["page"] = "11";
    params["loc"] = "mine";
    logger.sendLogWithParams(params);
    logger.sendInstantLogWithParams(Json::Value());
    ns::NotificationCenter::defaultCenter().post("notify.enroll");
    logger.sendMapLogWithEvent(301, 14);

    const auto& sent = logger.sent();
    ASSERT_EQ(sent.size(), 3u);
    const auto& r = sent[0].fields;
    EXPECT_EQ(r["i"].asInt(), 1);
    EXPECT_EQ(r["e"].asString(), "301");
    EXPECT_FALSE(r.isMember("event"));
    EXPECT_EQ(r["p"].asString(), "11");
    EXPECT_EQ(r["loc"].asString(), "1.500000,2.250000");
    EXPECT_EQ(r["userid"].asString(), "u1");
    EXPECT_FALSE(r.isMember("at"));
    EXPECT_FALSE(sent[0].instant);
    EXPECT_EQ(sent[1].fields["i"].asInt(), 2);
    EXPECT_EQ(sent[1].fields["p"].asString(), "7");
    EXPECT_TRUE(sent[1].instant);
    EXPECT_EQ(sent[2].fields["at"].asString(), "0");
    EXPECT_EQ(sent[2].fields["action"].asString(), "14");
    EXPECT_GT(sent[2].fields["t"].asUInt64(), 1000000000000u);
}

TEST_F(WebLoggerRecords, PlainEventTakesAndEmptiesThePendingFields) {
    auto& logger = WebLogger::ZuvoLogger();
    logger.addParam("0", "action");
    logger.sendMapLogWithEvent(1, 2);  // a field method leaves them pending
    logger.sendEvenLogWithParam(501);
    logger.sendEvenLogWithParam(502);
    ASSERT_EQ(logger.sent().size(), 3u);
    EXPECT_EQ(logger.sent()[0].fields["action"].asString(), "2");
    EXPECT_EQ(logger.sent()[1].fields["action"].asString(), "0");
    EXPECT_EQ(logger.sent()[1].fields["e"].asString(), "501");
    EXPECT_FALSE(logger.sent()[2].fields.isMember("action"));
    logger.sendSearchLogWithEvent(801, 1, 2, 3, std::optional<std::string>("天安门"));
    EXPECT_EQ(logger.sent()[3].fields["keyword"].asString(), "天安门");
}

TEST_F(WebLoggerRecords, LaunchLogCarriesTheInstallationAndGoesInstant) {
    UIApplicationExtension::environments()["_product.id"] = "4";
    auto& logger = WebLogger::ZuvoLogger();
    logger.setBsns("12abc");
    logger.setUvid("uv");
    logger.setLaunchTimes(3);
    Json::Value ext(Json::objectValue);
    ext["mcc"] = "460";
    logger.sendLaunchLogWithExtParams(ext);
    Json::Value b(Json::objectValue);
    b["b"] = 99;
    logger.sendRegisterPushLogWithExtParams(b);
    const auto& launch = logger.sent()[0];
    EXPECT_TRUE(launch.instant);
    EXPECT_EQ(launch.kind, WebLogger::Entry::kLaunch);
    EXPECT_EQ(launch.fields["launchTimes"].asString(), "3");
    EXPECT_EQ(launch.fields["pd"].asInt(), 4);
    EXPECT_EQ(launch.fields["b"].asInt(), 12);
    EXPECT_EQ(launch.fields["u"].asString(), "uv");
    EXPECT_EQ(launch.fields["mcc"].asString(), "460");
    EXPECT_EQ(launch.fields.isMember("vd"), UIDeviceExtension::venderID().has_value());
    EXPECT_EQ(launch.fields["pf"].asString(), ns::Device::current().machine);
    EXPECT_EQ(logger.sent()[1].fields["b"].asInt(), 99);
    EXPECT_FALSE(logger.sent()[1].fields.isMember("launchTimes"));
}

TEST_F(WebLoggerRecords, CallsFromAnotherThreadKeepTheirFieldsAndOrder) {
    auto& logger = WebLogger::ZuvoLogger();
    std::thread worker([&] {
        logger.addParam("9", "action");
        logger.sendLogWithEvent(1401);
        logger.sendMapLogWithEvent(301, 5);
    });
    worker.join();
    EXPECT_TRUE(logger.sent().empty());  // nothing is built off main
    ASSERT_TRUE(waitFor([&] { return logger.sent().size() == 2; }));
    EXPECT_EQ(logger.sent()[0].fields["e"].asString(), "1401");
    EXPECT_EQ(logger.sent()[0].fields["action"].asString(), "9");
    EXPECT_EQ(logger.sent()[0].fields["i"].asInt(), 1);
    EXPECT_EQ(logger.sent()[1].fields["action"].asString(), "5");
}

TEST_F(WebLoggerRecords, ConfigurationRequestEscapesItsValues) {
    ns::Device device = ns::Device::current();
    device.machine = "Phone&X 5?,1";
    ns::test::setDevice(device);
    net::test::set(net::kReachableViaWWAN);
    settle();
    auto& configurator = QMLoggerConfigurator::sharedInstance();
    configurator.reset();
    const std::string url = configurator.remoteURL();
    EXPECT_EQ(url.substr(url.find('?')), "?device=Phone%26X%205%3F&net=offline&sdkver=00_00_00");
}

}  // namespace
}  // namespace logtest
