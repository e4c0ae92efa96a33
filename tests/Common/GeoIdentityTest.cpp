// Degrees and map units, distances, and the device and installation identity.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <string>

#include "Common/Geo/CoordConvert.h"
#include "Common/Identity/DeviceIdentity.h"
#include "platform/ns/Clock.h"
#include "platform/ns/Error.h"
#include "platform/ns/Files.h"
#include "platform/ns/Sandbox.h"
#include "platform/ns/UserDefaults.h"

namespace {

double toY(double latitude) {
    double out[2];
    LL2Mer(0, latitude, out);
    return out[1];
}

// The fit of one band, straight from its coefficients, to tell which band a value used.
double band60Y(double latitude) {
    const double c[] = {647795574.6671607,  -4082003173.641316, 10774905663.51142,
                        -15171875531.51559, 12053065338.62167,  -5124939663.577472,
                        913311935.9512032};
    const double t = latitude / 67.5;
    double sum = 0, p = 1;
    for (double k : c) {
        sum += k * p;
        p *= t;
    }
    return sum;
}

}  // namespace

TEST(CoordConvertTest, BandsSignsAndRoundTrip) {
    EXPECT_EQ(toY(0), 0.00369383431289);
    EXPECT_EQ(toY(-30), -toY(30));
    double out[2];
    LL2Mer(0, 39.9, out);
    EXPECT_EQ(out[0], 0.00220636496208) << "longitude 0 is c0 of the band, not 0";
    EXPECT_NEAR(toY(75), band60Y(75), 1e-3) << "a value on a threshold uses the band below";
    EXPECT_NEAR(toY(45), 5591020.962241, 1e-3) << "the 30 band; the 45 band gives 5591021.374";
    EXPECT_GT(toY(80), toY(75)) << "no clamping above 75";

    const double lon = 116.397428, lat = 39.90923;
    double mer[2], back[2];
    LL2Mer(lon, lat, mer);
    ConvertCoord(mer[0], mer[1], 1, back);
    EXPECT_NEAR(back[0], lon, 1e-6);
    EXPECT_NEAR(back[1], lat, 1e-6);
    ConvertCoord(lon, lat, 7, back);
    EXPECT_EQ(back[0], mer[0]) << "any mode but 1 works as mode 0";
}

TEST(CoordConvertTest, DistancesStayNumbers) {
    EXPECT_EQ(DistanceMer(12958736.37, 4825923.81, 12958736.37, 4825923.81), 0);
    double p[2];
    LL2Mer(116.4, 40, p);
    EXPECT_NEAR(DistanceMer(p[0], p[1], p[0] + 1, p[1]), 0.76, 0.01);
    // Points a millimetre apart where the cosine term rounds above 1: acos alone gives NaN.
    const double x = 12950262.8, y = 4825111.6;
    const double d = DistanceMer(x, y, x + 0.001, y);
    EXPECT_FALSE(std::isnan(d));
    EXPECT_LT(d, 0.01);
}

TEST(DeviceIdentityTest, KeychainIdOutlivesRestartAndReinstall) {
    platform::test::Sandbox sandbox;
    const std::string id = UIDeviceExtension::keychainUDID();
    ASSERT_EQ(id.size(), 40u);
    EXPECT_EQ(id.find_first_not_of("0123456789abcdef"), std::string::npos);
    EXPECT_EQ(ns::Keychain::get("KeyChainUDID"), id);
    EXPECT_EQ(UIDeviceExtension::prefixedUDID(), "dv_" + id);

    ns::Keychain::remove("KeyChainUDID");
    EXPECT_EQ(UIDeviceExtension::keychainUDID(), id) << "cached for the process";
    ns::Keychain::set("KeyChainUDID", id);

    sandbox.restart();
    EXPECT_EQ(UIDeviceExtension::keychainUDID(), id);
    const std::string uvid = UIApplicationExtension::UVID();
    sandbox.reinstall();
    EXPECT_EQ(UIDeviceExtension::keychainUDID(), id);
    EXPECT_NE(UIApplicationExtension::UVID(), uvid) << "the visit id belongs to the installation";

    const std::string uuid = QMGenerateUUID();
    EXPECT_EQ(uuid.size(), 36u);
    EXPECT_EQ(uuid.find_first_not_of("0123456789ABCDEF-"), std::string::npos);
}

// The device id as the keychain file keeps it: an id in Base64, or one an earlier build wrote
// plainly; an item of another form is made anew and kept in Base64; a damaged file is set aside
// as it was and its last good copy read and put back.
TEST(DeviceIdentityTest, TheKeychainKeepsTheDeviceIdAndADamagedFileIsSetAside) {
    using namespace std::string_literals;
    // Two ids of the application's form, and their Base64 as the keychain keeps them.
    const std::string id = "0f1e2d3c4b5a69788796a5b4c3d2e1f00f1e2d3c",
                      kept = "MGYxZTJkM2M0YjVhNjk3ODg3OTZhNWI0YzNkMmUxZjAwZjFlMmQzYw==";
    const std::string previousId = "9a8b7c6d5e4f30211203f4e5d6c7b8a99a8b7c6d";
    const std::string previous =
        R"({"KeyChainUDID":"OWE4YjdjNmQ1ZTRmMzAyMTEyMDNmNGU1ZDZjN2I4YTk5YThiN2M2ZA=="})";
    struct Case {
        std::string text;
        std::string id;  // empty: none kept, a new one is made
        bool damaged;
    };
    const Case cases[] = {
        {R"({"KeyChainUDID":")" + kept + "\"}", id, false},
        {R"({"KeyChainUDID":"A1B2C3D4-E5F6-4A1B-8C2D-0123456789AB"})",
         "A1B2C3D4-E5F6-4A1B-8C2D-0123456789AB", false},
        // Forty digits an earlier engine build wrote plainly; they also read as Base64.
        {R"({"KeyChainUDID":"0123456789abcdef0123456789abcdef01234567"})",
         "0123456789abcdef0123456789abcdef01234567", false},
        {R"({"KeyChainUDID":"a&b=c"})", "", false},
        // Not of the ids' form, however it is kept: that item's damage, and a new id is made.
        {R"({"KeyChainUDID":"MGYxZTJkM2M="})", "", false},
        {R"({"KeyChainUDID":"0F1E2D3C4B5A69788796A5B4C3D2E1F00F1E2D3C"})", "", false},
        {R"({"KeyChainUDID":")" + std::string(60000, '7') + "\"}", "", false},
        {R"({"KeyChainUDID":""})", "", false},
        {R"({"other":"eA=="})", "", false},
        {"{\"KeyChainUDID\":\"MGYx\0ZTJkM2M0YjVh\"}"s, previousId, true},
        {"{\"KeyChainUDID\":\"" + kept + "\",\"x\":\"\xff\"}", previousId, true},
        {"{\"KeyChainUDID\":\"" + kept + "\",\"x\":\"\xed\xa0\x80\"}", previousId, true},
        {R"({"KeyChainUDID":"MGYx)", previousId, true},
        {"[\"" + kept + "\"]", previousId, true},
        {"", previousId, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.text));
        platform::test::Sandbox sandbox;
        const std::string file = ns::Keychain::filePath();
        ASSERT_TRUE(ns::files::writeAtomically(file + ".previous", previous, 0600));
        ASSERT_TRUE(ns::files::writeAtomically(file, c.text, 0600));
        const std::string made = UIDeviceExtension::keychainUDID();
        if (!c.id.empty()) {
            EXPECT_EQ(made, c.id);
        } else {
            ASSERT_EQ(made.size(), 40u);
            EXPECT_EQ(made.find_first_not_of("0123456789abcdef"), std::string::npos) << made;
            EXPECT_EQ(ns::files::readAll(file).value_or("").find(made), std::string::npos)
                << "kept in Base64";
            sandbox.restart();
            EXPECT_EQ(UIDeviceExtension::keychainUDID(), made);
        }
        EXPECT_EQ(ns::files::readAll(file + ".corrupt").value_or("none"),
                  c.damaged ? c.text : "none");
        if (c.damaged) {
            EXPECT_EQ(ns::files::readAll(file).value_or(""), previous);
        }
    }
}

// A FIFO in the file's place is damage, set aside unopened; a file that cannot be read for now
// (the descriptor table full) is not: it is left as it is, nothing is set aside or written, and
// the id made lasts this run only.
TEST(DeviceIdentityTest, AKeychainThatCannotBeReadNowIsLeftAsItIs) {
    platform::test::Sandbox sandbox;
    const std::string file = ns::Keychain::filePath();
    const std::string
        id = "0f1e2d3c4b5a69788796a5b4c3d2e1f00f1e2d3c",
        kept = R"({"KeyChainUDID":"MGYxZTJkM2M0YjVhNjk3ODg3OTZhNWI0YzNkMmUxZjAwZjFlMmQzYw=="})";
    ASSERT_TRUE(ns::files::writeAtomically(file + ".previous", kept, 0600));
    ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);
    EXPECT_EQ(UIDeviceExtension::keychainUDID(), id);
    EXPECT_TRUE(std::filesystem::is_fifo(file + ".corrupt"));
    EXPECT_EQ(ns::files::readAll(file).value_or(""), kept);

    std::filesystem::remove(file + ".previous");
    sandbox.restart();
    struct rlimit saved;
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &saved), 0);
    const int lowestFree = ::dup(0);
    ASSERT_GE(lowestFree, 0);
    ::close(lowestFree);
    struct rlimit full = saved;
    full.rlim_cur = rlim_t(lowestFree);
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &full), 0);
    const std::string passing = UIDeviceExtension::keychainUDID();
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &saved), 0);
    EXPECT_NE(passing, id);
    EXPECT_EQ(ns::files::readAll(file).value_or(""), kept);
    EXPECT_FALSE(std::filesystem::exists(file + ".corrupt.1"));
    EXPECT_FALSE(std::filesystem::exists(file + ".previous"));
    sandbox.restart();
    EXPECT_EQ(UIDeviceExtension::keychainUDID(), id);
}

TEST(DeviceIdentityTest, VisitIdEnvironmentsAndChannelFile) {
    platform::test::Sandbox sandbox;
    ns::ManualClock::install(1370044800.5);
    const std::string uvid = UIApplicationExtension::UVID();
    ASSERT_EQ(uvid.rfind("1370044800500", 0), 0u) << uvid;
    const int tail = std::stoi(uvid.substr(13));
    EXPECT_GE(tail, 100);
    EXPECT_LE(tail, 1098);
    EXPECT_EQ(ns::UserDefaults::standard().string("user.uvid"), uvid);
    ns::ManualClock::advance(10);
    EXPECT_EQ(UIApplicationExtension::UVID(), uvid);
    EXPECT_EQ(UIApplicationExtension::versionCode(), 530u);

    UIApplicationExtension::environments()["_product.id"] = "4";
    EXPECT_EQ(UIApplicationExtension::environments()["_product.id"].asString(), "4");
    try {
        UIApplicationExtension::setEnvironments(Json::Value("not a dictionary"));
        FAIL() << "no assertion";
    } catch (const ns::Exception& e) {
        EXPECT_STREQ(e.what(), "'environments' should be NSMutableDictionary");
    }

    const std::string path = ns::paths::documents() + "/channel.txt";
    ns::files::writeAtomically(path, "# channel\n\tbsns : 1001 \r\nurl:http://x\nnothing here\n");
    auto dict = NSBundleExtension::_parseChannelDictionary(path);
    ASSERT_TRUE(dict);
    EXPECT_EQ(dict->size(), 1u) << "the two-colon line is skipped";
    EXPECT_EQ((*dict)["bsns"].asString(), "1001");
    EXPECT_FALSE(NSBundleExtension::_parseChannelDictionary(path + ".missing"));
    ASSERT_TRUE(NSBundleExtension::channelDictionary());
    EXPECT_EQ((*NSBundleExtension::channelDictionary())["bsns"].asString(), "1001");
}
