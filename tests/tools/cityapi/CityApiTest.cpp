// The API fake answering from the sample city, read back with the client's own reply parsers:
// places by name and kind, suggestions, reverse geocoding, weather, city info, and the refusal
// of a request whose signature covers other text.

#include "tools/fakeapi/CityApi.h"

#include <gtest/gtest.h>

#include <cmath>

#include "Common/Query/CMAPIService.h"
#include "Common/Query/CMEngineQuery.h"
#include "Common/Query/QMCityInfoQuery.h"
#include "Common/Query/QMGeoLocator.h"
#include "Common/Query/QMTipsQuery.h"
#include "Common/Util/QMStringExtensions.h"
#include "app/Queries/PoiFeature.h"
#include "app/Queries/PoiSearch.h"
#include "app/Queries/QMDriveNavigationQueryByName.h"
#include "app/Queries/ZVWeather.h"
#include "tools/citynet/CityPlaces.h"
#include "tools/samplecity/SampleCity.h"

namespace tools {
namespace {

constexpr const char* kKey = "city-test-key-0123456789";

struct City {
    SampleCity city;
    CityNet net{city};
    CityPlaces places{city, net};
    CityApi api{net, places, kKey};
};
const City& sample() {
    static const City c;
    return c;
}

std::string decode(const std::string& s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '%' && i + 2 < s.size()) {
            out += char(std::strtol(s.substr(i + 1, 2).c_str(), nullptr, 16));
            i += 2;
        } else {
            out += s[i] == '+' ? ' ' : s[i];
        }
    }
    return out;
}

// A request as the fake sees it, from a URL as the client sends it.
FakeApi::Seen request(const std::string& url) {
    FakeApi::Seen s;
    const size_t host = url.find("://");
    const size_t pathAt = url.find('/', host == std::string::npos ? 0 : host + 3);
    const size_t q = url.find('?', pathAt);
    s.method = "GET";
    s.path = url.substr(pathAt, q == std::string::npos ? q : q - pathAt);
    if (q == std::string::npos) return s;
    const std::string query = url.substr(q + 1);
    for (size_t start = 0; start < query.size();) {
        size_t end = query.find('&', start);
        if (end == std::string::npos) end = query.size();
        const std::string pair = query.substr(start, end - start);
        const size_t eq = pair.find('=');
        if (!pair.empty())
            s.params.emplace(decode(pair.substr(0, eq)),
                             eq == std::string::npos ? "" : decode(pair.substr(eq + 1)));
        start = end + 1;
    }
    return s;
}

std::string body(const std::string& url) {
    const auto reply = sample().api.answer(request(url));
    EXPECT_TRUE(reply.has_value()) << url;
    return reply ? reply->body : "";
}

std::shared_ptr<PoiQueryResult> search(const std::string& what, const std::string& range) {
    auto s = std::make_shared<PoiSearch>(0);
    return s->parseResultFromJson(
        JSONObject(body("http://127.0.0.1/engine/api/search/json?range=" + range +
                        "&what=keyword:" + what + "&pageinfo=1,10&submittime=0")));
}

TEST(CityApiTest, FindsPlacesByNameAndKindNearAPoint) {
    const auto park = search("人民公园", "city:滨江市");
    ASSERT_TRUE(park);
    ASSERT_FALSE(park->features.empty());
    EXPECT_EQ(park->features[0]->caption, "人民公园");
    const auto at = park->features[0]->coordinate();
    ASSERT_TRUE(at);
    EXPECT_NEAR(at->x(), sample().city.parkCentre().first, 1);
    EXPECT_NEAR(at->y(), sample().city.parkCentre().second, 1);

    // By part of a name: every street of "人民" and the places named after it.
    const auto partial = search("人民", "city:滨江市");
    ASSERT_TRUE(partial);
    EXPECT_GT(partial->features.size(), 1u);
    for (const auto& f : partial->features) EXPECT_NE(f->caption.find("人民"), std::string::npos);

    // Petrol stations near the centre, nearest first, all of them stations.
    const auto [cx, cy] = sample().city.centre();
    char centre[64];
    std::snprintf(centre, sizeof centre, "center:%f,%f:2000", cx, cy);
    const auto fuel = search("加油站", centre);
    ASSERT_TRUE(fuel);
    ASSERT_GE(fuel->features.size(), 2u);
    double last = 0;
    for (const auto& f : fuel->features) {
        EXPECT_NE(f->caption.find("加油站"), std::string::npos) << f->caption;
        const auto c = f->coordinate();
        const double d = std::hypot(c->x() - cx, c->y() - cy);
        EXPECT_GE(d, last);
        EXPECT_LE(d, 2000);
        last = d;
    }
    // None nearer than the first is left out.
    double nearest = 1e18;
    for (const CityPlace& p : sample().places.all())
        if (p.kind == "fuel")
            nearest = std::min(nearest, std::hypot(p.at.first - cx, p.at.second - cy));
    const auto first = fuel->features[0]->coordinate();
    EXPECT_NEAR(std::hypot(first->x() - cx, first->y() - cy), nearest, 1);

    // A brand narrows the stations; the other kinds of the layer panel answer too.
    const auto brand = search(CityPlaces::petrolBrands()[0], centre);
    for (const auto& f : brand->features)
        EXPECT_EQ(f->caption.rfind(CityPlaces::petrolBrands()[0], 0), 0u);
    for (const char* kind : {"停车场", "公厕", "ATM", "电子眼"})
        EXPECT_FALSE(search(kind, centre)->features.empty()) << kind;
}

// The suggestion query with its real signature; `tamper` signs other text than it sends.
struct SignedTips : CMTipsQuery {
    std::string signedUrl(const std::string& key) {
        this->key = key;
        prepareForQuery();
        return url();
    }
};

TEST(CityApiTest, SuggestsNamesByPrefixAndRefusesAForeignSignature) {
    CMAPIService::setAppID("nvnav_iphone", kKey);
    SignedTips tips;
    const std::string url = tips.signedUrl("人民");
    const auto parsed = CMTipsQuery::parseReply(body(url), {0, 1, 2});
    ASSERT_FALSE(parsed.error);
    ASSERT_TRUE(parsed.tips);
    ASSERT_GE(parsed.tips->size(), 2u);
    for (const CMTip& t : *parsed.tips) {
        EXPECT_EQ(t.caption.rfind("人民", 0), 0u) << t.caption;
        EXPECT_EQ(t.extensions.at(1), CityApi::kCityName);
    }

    // The same request with its keyword changed after signing, and one signed with another key.
    FakeApi::Seen other = request(url);
    other.params.find("key")->second = "人民公";
    const auto refused = sample().api.answer(other);
    ASSERT_TRUE(refused);
    EXPECT_TRUE(CMTipsQuery::parseReply(refused->body, {}).error);
    CMAPIService::setAppID("nvnav_iphone", "another-key");
    SignedTips foreign;
    EXPECT_TRUE(CMTipsQuery::parseReply(body(foreign.signedUrl("人民")), {}).error);
    CMAPIService::setAppID("", "");
}

// One place, one id, whichever way it was found: a search result's id as a favourite joins
// it with its content provider, a spoken or named destination's, a suggestion's, a keyword
// clue's, and the id the route service is asked by, so that a place saved one way is known saved
// the other ways.
TEST(CityApiTest, APlaceHasOneIdWhicheverWayItIsFound) {
    const CityPlace& park = *sample().places.byName("人民公园").at(0);
    const auto found = search("人民公园", "city:滨江市");
    ASSERT_TRUE(found && !found->features.empty());
    const PoiFeature& feature = *found->features[0];
    const std::string id = std::to_string(feature.cpid) + "_" + feature.dataId;
    EXPECT_EQ(feature.fullDataId(), id);

    DriveQueryNameParams named;
    named.endName = "人民公园";
    const auto byName = parseDriveNavNameResult(JSONObject(body(named.makeUrl())));
    ASSERT_TRUE(byName && byName->endResultArray && !byName->endResultArray->empty());
    EXPECT_EQ(byName->endResultArray->front()->uid, id);
    EXPECT_EQ(byName->endResultArray->front()->dataid, id);

    CMAPIService::setAppID("nvnav_iphone", kKey);
    SignedTips tips;
    const auto parsed =
        CMTipsQuery::parseReply(body(tips.signedUrl("人民公园")), {0, 1, 2, 3, 4, 5});
    CMAPIService::setAppID("", "");
    ASSERT_TRUE(parsed.tips && !parsed.tips->empty());
    const CMTip& tip = parsed.tips->front();
    EXPECT_EQ(tip.caption, "人民公园");
    EXPECT_EQ(tip.extensions.at(0), id);
    EXPECT_EQ(tip.extensions.at(5), id);
    const Tips clues = QMTipsQuery::parseTips(
        JSONObject(body("http://127.0.0.1/KeyWord/KeyWordClew?keyword=人民公园&city=滨江市")));
    ASSERT_FALSE(clues.keywords.empty());
    EXPECT_EQ(clues.keywords.front().name, "人民公园");
    EXPECT_EQ(clues.keywords.front().dataId, id) << "the keyword clue's";

    EXPECT_EQ(sample().places.byUid(id), &park) << "the services find it again by that id";
    EXPECT_EQ(sample().places.byUid(park.uid), &park);
}

TEST(CityApiTest, ReverseGeocodesACrossingToItsTwoStreets) {
    // A crossing of two named streets.
    const CityNet& net = sample().net;
    int node = -1;
    std::vector<std::string> names;
    for (size_t n = 0; n < net.nodes().size() && node < 0; ++n) {
        names = net.namesAt(int(n));
        if (names.size() == 2 && net.outgoing(int(n)).size() == 4) node = int(n);
    }
    ASSERT_GE(node, 0);
    const NetPoint p = net.nodes()[size_t(node)];
    char url[160];
    std::snprintf(url, sizeof url,
                  "http://127.0.0.1/engine/api/regeocoder/json?points=%f,%f&type=0&clientid=x",
                  p.first + 5, p.second - 5);
    const auto place = QMGeoLocator::parseReply(body(url));
    ASSERT_TRUE(place);
    const std::string address = place->address;
    EXPECT_TRUE(address == names[0] + "与" + names[1] + "交叉口" ||
                address == names[1] + "与" + names[0] + "交叉口")
        << address;
    EXPECT_EQ(place->city, CityApi::kCityName);
    EXPECT_FALSE(place->district.empty());
    // Far outside the city: no address.
    EXPECT_FALSE(QMGeoLocator::parseReply(
        body("http://127.0.0.1/engine/api/regeocoder/json?points=100,100&type=0&clientid=x")));
}

TEST(CityApiTest, WeatherStaysForTheDayAndCityInfoNamesTheCity) {
    const auto [cx, cy] = sample().city.centre();
    char url[128];
    std::snprintf(url, sizeof url, "http://127.0.0.1/enginev2/weather?format=json&x=%f&y=%f", cx,
                  cy);
    const auto read = [&] {
        return ZVWeatherQuery::parseReply(JSONObject(*QMGetJSONString(body(url))));
    };
    const auto a = read(), b = read();
    ASSERT_FALSE(a.error);
    ASSERT_TRUE(a.weather);
    EXPECT_EQ(a.weather->city, CityApi::kCityName);
    EXPECT_FALSE(a.weather->weatherDescription.empty());
    EXPECT_EQ(a.weather->weatherDescription, b.weather->weatherDescription);

    std::snprintf(url, sizeof url, "http://127.0.0.1/EngineV5/CityInfo?bounds=%f,%f,%f,%f&cb=_",
                  cx - 100, cy - 100, cx + 100, cy + 100);
    const auto info = QMCityInfoQuery::cityInfoFromReply(JSONObject(*QMGetJSONString(body(url))));
    ASSERT_TRUE(info);
    EXPECT_EQ(info->city.value_or(""), CityApi::kCityName);
}

TEST(CityApiTest, MalformedQueriesGetTheServiceErrorNotACrash) {
    const char* urls[] = {
        "http://127.0.0.1/engine/api/search/json",
        "http://127.0.0.1/engine/api/search/json?what=keyword:&range=center:nan,1:200",
        "http://127.0.0.1/engine/api/search/json?what=x&range=center:1",
        "http://127.0.0.1/engine/api/search/json?what=keyword:a&pageinfo=-5,-9",
        "http://127.0.0.1/engine/api/regeocoder/json?points=abc",
        "http://127.0.0.1/enginev2/weather?x=inf&y=1",
        "http://127.0.0.1/EngineV5/CityInfo?bounds=1,2",
        "http://127.0.0.1/tips/tip",
    };
    for (const char* url : urls) {
        const std::string text = body(url);
        EXPECT_TRUE(JSONObject(*QMGetJSONString(text))) << url << " gave " << text;
    }
    EXPECT_FALSE(sample().api.answer(request("http://127.0.0.1/no/such/path")));
}

}  // namespace
}  // namespace tools
