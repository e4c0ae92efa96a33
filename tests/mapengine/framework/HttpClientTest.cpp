#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "mapengine/framework/env/Env.h"
#include "mapengine/framework/http/CHttpClient.h"
#include "tests/mapengine/framework/FakeTileServer.h"

using framework_test::FakeTileServer;
using VodizIva::CHttpClient;

TEST(HttpClient, GetStoresBodyAndCacheHeaders) {
    FakeTileServer server;
    CHttpClient client;
    std::string body;
    EXPECT_EQ(client.Get(server.url("/tile/3"), body), 0);
    EXPECT_EQ(body, FakeTileServer::tileBody(3));
    EXPECT_EQ(client.statusCode, 200);
    // The server spells "ETag"; the engine asks for "Etag".
    EXPECT_EQ(client.getResponseEtag(), "\"tile-3\"");
    EXPECT_EQ(client.getResponseLastModified(), FakeTileServer::kLastModified);
    EXPECT_EQ(client.getResponseMaxAge(), 300);
    EXPECT_EQ(client.getResponseExpires(), "");
    EXPECT_EQ(client.getResponseHeader("HTTP/1.1 200 OK"), "");  // status line: name only
}

TEST(HttpClient, NotModifiedAndMissingReturn52WithEmptyBody) {
    FakeTileServer server;
    CHttpClient client;
    std::string body = "stale";
    client.setRequestEtag("\"tile-4\"");
    EXPECT_EQ(client.Get(server.url("/tile/4"), body), 52);
    EXPECT_EQ(client.statusCode, 304);
    EXPECT_EQ(body, "");
    body = "stale";
    EXPECT_EQ(client.Get(server.url("/missing"), body), 52);
    EXPECT_EQ(client.statusCode, 404);
    EXPECT_EQ(body, "");
}

TEST(HttpClient, HeaderLinesAreTrimmedAndMaxAgeIsStrict) {
    FakeTileServer server;
    CHttpClient client;
    std::string body;
    EXPECT_EQ(client.Get(server.url("/headers"), body), 0);
    EXPECT_EQ(client.getResponseHeader("etag"), "abc");
    EXPECT_EQ(client.getResponseMaxAge(), 0);  // "public, max-age=300" is not a bare max-age
    EXPECT_EQ(client.Get(server.url("/missing"), body), 52);
    EXPECT_EQ(client.getResponseMaxAge(), 0);  // no Cache-Control
}

TEST(HttpClient, AMaxAgeThatIsNoNumberInRangeIsNoMaxAge) {
    FakeTileServer server;
    CHttpClient client;
    std::string body;
    struct Case {
        const char* control;  // URL-escaped
        long long maxAge;
    };
    const Case cases[] = {
        {"max-age%3D120", 120},
        {"max-age%3D99999999999999999999", 0},  // beyond 64 bits
        {"max-age%3D9223372036854775", 0},      // its milliseconds would overflow
        {"max-age%3D-5", 0},                    // negative
        {"max-age%3D", 0},                      // empty
        {"max-age%3D60x", 0},                   // trailing junk
    };
    for (const Case& c : cases) {
        ASSERT_EQ(client.Get(server.url(std::string("/control?v=") + c.control), body), 0);
        EXPECT_EQ(client.getResponseMaxAge(), c.maxAge) << c.control;
    }
}

TEST(HttpClient, RequestHeaderIsReplacedAndPostSendsFields) {
    FakeTileServer server;
    CHttpClient client;
    std::string body;
    client.setRequestLastModified("Mon, 01 Jan 2001 00:00:00 GMT");
    client.setRequestLastModified("Tue, 02 Jan 2001 00:00:00 GMT");
    EXPECT_EQ(client.Get(server.url("/echo"), body), 0);
    EXPECT_EQ(body, "GET||Tue, 02 Jan 2001 00:00:00 GMT");
    std::string posted, again;
    EXPECT_EQ(client.Post(server.url("/echo"), "layercode=7", posted), 0);
    EXPECT_EQ(posted, "POST|layercode=7|Tue, 02 Jan 2001 00:00:00 GMT");
    EXPECT_EQ(client.Get(server.url("/echo"), again), 0);  // back to GET on the same handle
    EXPECT_EQ(again.substr(0, 4), "GET|");
}

TEST(HttpClient, ConnectionFailureIs52WithStatusZero) {
    int port = 0;
    {
        FakeTileServer closed;  // take a free port, then let it go
        port = std::stoi(closed.url("").substr(17));
    }
    CHttpClient client;
    std::string body = "x";
    EXPECT_EQ(client.Get("http://127.0.0.1:" + std::to_string(port) + "/", body), 52);
    EXPECT_EQ(client.statusCode, 0);
    EXPECT_EQ(body, "");
}

TEST(HttpClient, StalledReplyIsAbandonedByLowSpeedLimit) {
    FakeTileServer server;
    CHttpClient client;
    std::string body;
    VodizIva::test::setFetchStallSeconds(1);
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(client.Get(server.url("/stall"), body), 52);
    double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    VodizIva::test::setFetchStallSeconds(VodizIva::kFetchStallSeconds);
    EXPECT_GE(seconds, 0.8);
    EXPECT_LT(seconds, 10);
    EXPECT_EQ(body, "");
}

TEST(HttpClient, CancelAbortsARunningTransfer) {
    FakeTileServer server;
    CHttpClient client;
    std::string body;
    int result = -1;
    client.setRunningTaskId(7);
    std::thread worker([&] { result = client.Get(server.url("/stall"), body); });
    // Wait until the transfer is under way, then cancel it from this thread.
    while (server.stalled == 0) std::this_thread::yield();
    auto start = std::chrono::steady_clock::now();
    client.cancel(7);
    worker.join();
    double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_EQ(result, 52);
    EXPECT_LT(seconds, 2.0);  // well before the low-speed limit
    // The cancelled task's next request (a task makes several) fails too.
    EXPECT_EQ(client.Get(server.url("/tile/1"), body), 52);

    // Another task's id does not cancel.
    client.setRunningTaskId(8);
    EXPECT_EQ(client.Get(server.url("/tile/1"), body), 0);
    EXPECT_EQ(client.Get(server.url("/tile/1"), body), 0);
}
