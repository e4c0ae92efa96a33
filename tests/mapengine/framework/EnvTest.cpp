#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "mapengine/framework/env/Env.h"
#include "mapengine/framework/http/CHttpClient.h"
#include "tests/mapengine/framework/FakeTileServer.h"

using framework_test::FakeTileServer;
using VodizIva::CHttpClient;
using VodizIva::Env;
using VodizIva::FetchReply;
using VodizIva::FetchRequest;

namespace {

// Installs an environment for one test and puts the defaults back after it.
struct Installed {
    explicit Installed(std::shared_ptr<Env> env) { Env::install(std::move(env)); }
    ~Installed() { Env::install(nullptr); }
};

// A scripted network: answers from a table, refuses, or holds a transfer open until it is
// cancelled or cut.
class ScriptedEnv : public Env {
  public:
    enum class Mode { kAnswer, kRefuse, kStall };

    FetchReply fetch(const FetchRequest& request) override {
        std::unique_lock<std::mutex> lock(mutex);
        seen = request;
        if (mode == Mode::kRefuse) return {};
        if (mode == Mode::kStall) {
            stalled = true;
            cv.notify_all();
            // Polls the cancel mark as a transfer's progress callback would.
            while (!cut && !request.cancelled()) cv.wait_for(lock, std::chrono::milliseconds(1));
            return {};
        }
        return reply;
    }

    std::mutex mutex;
    std::condition_variable cv;
    Mode mode = Mode::kAnswer;
    FetchReply reply;
    FetchRequest seen;
    bool stalled = false;
    bool cut = false;
};

}  // namespace

TEST(Env, ClientFetchesThroughTheInstalledEnvironment) {
    auto env = std::make_shared<ScriptedEnv>();
    env->reply.status = 200;
    env->reply.body = "tile";
    env->reply.headers["ETag"] = "\"t\"";
    Installed installed(env);
    CHttpClient client;
    client.setRequestEtag("\"old\"");
    std::string body = "kept:";
    EXPECT_EQ(client.Post("http://127.0.0.1:9/echo", "a=1", body), 0);
    EXPECT_EQ(body, "kept:tile");  // appended, as the curl path does
    EXPECT_EQ(client.getResponseEtag(), "\"t\"");
    EXPECT_EQ(env->seen.url, "http://127.0.0.1:9/echo");
    EXPECT_TRUE(env->seen.post);
    EXPECT_EQ(env->seen.fields, "a=1");
    EXPECT_EQ(env->seen.headers["If-None-Match"], "\"old\"");

    // A status other than 200 and a refused connection both fail with the body emptied.
    for (long status : {404L, 0L}) {
        env->reply.status = status;
        env->mode = status == 0 ? ScriptedEnv::Mode::kRefuse : ScriptedEnv::Mode::kAnswer;
        body = "stale";
        EXPECT_EQ(client.Get("http://127.0.0.1:9/x", body), 52) << status;
        EXPECT_EQ(body, "") << status;
        EXPECT_EQ(client.statusCode, status);
    }
}

TEST(Env, CancelEndsAStalledFetchAndACutOneFails) {
    auto env = std::make_shared<ScriptedEnv>();
    env->mode = ScriptedEnv::Mode::kStall;
    Installed installed(env);
    for (bool cancel : {true, false}) {
        CHttpClient client;
        client.setRunningTaskId(7);
        std::string body;
        int result = -1;
        std::thread worker([&] { result = client.Get("http://127.0.0.1:9/stall", body); });
        {
            std::unique_lock<std::mutex> lock(env->mutex);
            env->cv.wait(lock, [&] { return env->stalled; });
            env->stalled = false;
            if (!cancel) env->cut = true;
        }
        if (cancel) client.cancel(7);
        worker.join();
        EXPECT_EQ(result, 52) << cancel;
        env->cut = false;
    }
}

TEST(Env, DefaultFetchIsCurlWithCancellation) {
    FakeTileServer server;
    Installed installed(std::make_shared<Env>());
    CHttpClient client;
    std::string body;
    EXPECT_EQ(client.Get(server.url("/tile/3"), body), 0);
    EXPECT_EQ(body, FakeTileServer::tileBody(3));
    EXPECT_EQ(client.getResponseEtag(), "\"tile-3\"");
    EXPECT_EQ(client.getResponseMaxAge(), 300);

    client.setRunningTaskId(9);
    int result = -1;
    std::thread worker([&] { result = client.Get(server.url("/stall"), body); });
    while (server.stalled == 0) std::this_thread::yield();
    client.cancel(9);
    worker.join();
    server.release();
    EXPECT_EQ(result, 52);
    EXPECT_EQ(body, "");
}
