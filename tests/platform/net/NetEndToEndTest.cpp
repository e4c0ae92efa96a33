// The client against a loopback server, on the manual clock: what the server sees, where and
// in which order the answers arrive, time-outs, cancels and a resumed streaming download.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>

#include "platform/net/Connection.h"
#include "platform/net/Request.h"
#include "platform/ns/Clock.h"
#include "platform/ns/Digest.h"
#include "platform/ns/Files.h"
#include "platform/ns/RunLoop.h"
#include "platform/ns/Sandbox.h"
#include "platform/ns/Text.h"
#include "platform/ns/Thread.h"
#include "tests/platform/net/FakeHttpServer.h"

namespace {

namespace fs = std::filesystem;

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class PlatformEndToEnd : public ::testing::Test {
  public:
    void SetUp() override {
        ns::ManualClock::install();
        fake_.setOnChange(wakeMain);
    }
    // What other threads change is looked at again when main wakes.
    static void wakeMain() {
        ns::RunLoop::main().post([] {});
    }

  protected:
    bool runUntil(const std::function<bool()>& pred) {
        return ns::RunLoop::main().runUntil(pred, 20);
    }

    platform::test::Sandbox sandbox_;
    nettest::FakeHttpServer fake_;
};

TEST_F(PlatformEndToEnd, AsyncGetAndGbkFormPostReachTheServerAndAnswerOnMainInOrder) {
    fake_.server().Get("/poi", [](const httplib::Request&, httplib::Response& res) {
        res.set_content(ns::text::convert("天安门", net::kUtf8, net::kGbk).bytes,
                        "text/plain; charset=GBK");
    });
    fake_.server().Post("/log", [](const httplib::Request&, httplib::Response& res) {
        res.set_content("ok", "text/plain");
    });
    fake_.server().Get("/stall", [this](const httplib::Request&, httplib::Response& res) {
        fake_.holdUntilReleased();
        res.set_content("late", "text/plain");
    });
    fake_.start();

    std::vector<std::string> events;
    auto track = [&](const std::shared_ptr<net::Request>& r, std::string name) {
        r->setFinished([&events, name](net::Request& req) {
            events.push_back(name +
                             (ns::isMainThread() ? " finished on main" : " finished elsewhere"));
            (void)req;
        });
        r->setFailed([&events, name](net::Request& req) {
            events.push_back(name + " failed " + std::to_string(req.error()->code));
        });
    };

    auto get = net::Request::create(fake_.url("/poi?city=%E5%8C%97%E4%BA%AC"));
    track(get, "get");
    get->start();
    ASSERT_TRUE(runUntil([&] { return !events.empty(); }));

    auto post = net::Request::create(fake_.url("/log"));
    post->setFormCharset(net::kGbk);
    post->addPostValue("city", "北京");
    post->addPostValue("info", "a+b/c= d");
    track(post, "post");
    post->start();
    ASSERT_TRUE(runUntil([&] { return events.size() == 2; }));
    EXPECT_EQ(events, (std::vector<std::string>{"get finished on main", "post finished on main"}));
    EXPECT_EQ(get->status(), 200);
    EXPECT_EQ(get->responseString(), "天安门");

    auto seen = fake_.seen("/log");
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].method, "POST");
    EXPECT_EQ(seen[0].body, "city=%B1%B1%BE%A9&info=a%2Bb%2Fc%3D%20d");
    EXPECT_EQ(seen[0].header("Content-Type"), "application/x-www-form-urlencoded; charset=GBK");
    EXPECT_EQ(seen[0].header("User-Agent"), "NorviNavi for iPhone");
    EXPECT_EQ(fake_.seen("/poi").at(0).header("Accept-Encoding").empty(), false);

    // No progress for the time-out: -1001, after the one retry asked for.
    events.clear();
    auto slow = net::Request::create(fake_.url("/stall"));
    slow->setTimeout(1);
    slow->setRetriesOnTimeout(1);
    track(slow, "slow");
    slow->start();
    ASSERT_TRUE(runUntil([&] { return !events.empty(); }));
    EXPECT_EQ(events, std::vector<std::string>{"slow failed -1001"});
    EXPECT_EQ(slow->error()->domain, net::kErrorDomain);
    EXPECT_EQ(slow->retryCount(), 1);
    EXPECT_EQ(fake_.held(), 2);

    // A cancelled request calls nothing, even when its reply comes afterwards.
    events.clear();
    auto cancelled = net::Request::create(fake_.url("/stall"));
    track(cancelled, "cancelled");
    cancelled->start();
    ASSERT_TRUE(runUntil([&] { return fake_.held() == 3; }));
    cancelled->cancel();
    fake_.release();
    auto after = net::Request::create(fake_.url("/poi"));
    track(after, "after");
    after->start();
    ASSERT_TRUE(runUntil([&] { return !events.empty(); }));
    ns::RunLoop::main().runOnce();
    EXPECT_EQ(events, std::vector<std::string>{"after finished on main"});
    EXPECT_TRUE(cancelled->isCancelled());
    EXPECT_FALSE(cancelled->isFinished());
}

// What the city pack download does: stream into a temporary file, resume from its size after
// a failure, move it into place when whole, and leave nothing behind on an error status.
class Download : public net::ConnectionDelegate, public std::enable_shared_from_this<Download> {
  public:
    Download(std::string url, std::string target, ns::Thread& thread)
        : url_(std::move(url)), target_(std::move(target)), thread_(thread) {}

    void start() {
        thread_.performOnThread([this] {
            net::URLRequest request;
            request.url = url_;
            const auto have = fs::exists(temp()) ? int64_t(fs::file_size(temp())) : int64_t(0);
            if (have > 0) request.rangeStart = have;
            ranges.push_back(request.rangeStart);
            connection_ = net::Connection::create(request, weak_from_this(), thread_.runLoop());
            connection_->start();
        });
    }

    void didReceiveResponse(net::Connection&, const net::URLResponse& r) override {
        if (!thread_.isCurrent()) onLoopThread = false;
        status = r.status;
        if (status >= 400) {
            connection_->cancel();
            fs::remove(temp());
            done = true;
            PlatformEndToEnd::wakeMain();
        }
    }
    void didReceiveData(net::Connection&, const net::Bytes& chunk) override {
        if (!thread_.isCurrent()) onLoopThread = false;
        std::ofstream(temp(), std::ios::binary | std::ios::app)
            .write(reinterpret_cast<const char*>(chunk.data()), std::streamsize(chunk.size()));
    }
    void didFinishLoading(net::Connection&) override {
        fs::rename(temp(), target_);
        done = true;
        PlatformEndToEnd::wakeMain();
    }
    void didFail(net::Connection&, const ns::Error& error) override {
        failures.push_back(error.code);
        start();
    }

    std::string temp() const { return target_ + ".part"; }
    std::vector<int64_t> ranges;
    std::vector<int64_t> failures;
    std::atomic<bool> done{false};
    std::atomic<int> status{0};
    std::atomic<bool> onLoopThread{true};

  private:
    std::string url_, target_;
    ns::Thread& thread_;
    std::shared_ptr<net::Connection> connection_;
};

TEST_F(PlatformEndToEnd, StreamingDownloadResumesAfterACutAndA404LeavesNoFile) {
    std::string source(256 * 1024, '\0');
    std::mt19937 random(7);
    for (auto& c : source) c = char(random());
    const size_t cut = source.size() * 4 / 10;
    std::atomic<int> fullRequests{0};
    fake_.server().Get("/pack.dat", [&](const httplib::Request& req, httplib::Response& res) {
        if (req.has_header("Range")) {
            res.set_content(source, "application/octet-stream");  // the server cuts the range
            return;
        }
        ++fullRequests;
        // The first answer promises everything and breaks off at 40 %.
        res.set_content_provider(source.size(), "application/octet-stream",
                                 [&, cut](size_t offset, size_t, httplib::DataSink& sink) {
                                     if (offset >= cut) return false;
                                     sink.write(source.data() + offset, cut - offset);
                                     return true;
                                 });
    });
    fake_.start();

    ns::Thread loader("test.downloads");
    const std::string target = sandbox_.root() + "/pack.dat";
    auto download = std::make_shared<Download>(fake_.url("/pack.dat"), target, loader);
    download->start();
    ASSERT_TRUE(runUntil([&] { return download->done.load(); }));
    loader.performOnThread([] {}, true);

    EXPECT_EQ(fullRequests, 1);
    loader.performOnThread(
        [&] {
            ASSERT_EQ(download->ranges.size(), 2u);
            EXPECT_EQ(download->ranges[0], -1);
            EXPECT_EQ(download->ranges[1], int64_t(cut));
            EXPECT_EQ(download->failures.size(), 1u);
        },
        true);
    EXPECT_EQ(download->status, 206);
    EXPECT_TRUE(download->onLoopThread);
    EXPECT_EQ(fake_.seen("/pack.dat").back().header("Range"), "bytes=" + std::to_string(cut) + "-");
    EXPECT_EQ(ns::digest::md5Hex(readFile(target)), ns::digest::md5Hex(source));
    EXPECT_FALSE(fs::exists(download->temp()));

    const std::string missing = sandbox_.root() + "/missing.dat";
    auto notFound = std::make_shared<Download>(fake_.url("/missing.dat"), missing, loader);
    notFound->start();
    ASSERT_TRUE(runUntil([&] { return notFound->done.load(); }));
    loader.performOnThread([] {}, true);
    EXPECT_EQ(notFound->status, 404);
    EXPECT_FALSE(fs::exists(missing));
    EXPECT_FALSE(fs::exists(notFound->temp()));
}

// Records what a streaming connection hears, on its loop's thread.
class Listener : public net::ConnectionDelegate {
  public:
    void didReceiveData(net::Connection&, const net::Bytes& chunk) override {
        bytes += chunk.size();
    }
    void didFinishLoading(net::Connection&) override { end(0); }
    void didFail(net::Connection&, const ns::Error& error) override { end(error.code); }
    std::atomic<size_t> bytes{0};
    std::atomic<int> code{1};  // 1 while running, 0 finished, else the error's code
    std::atomic<bool> done{false};

  private:
    void end(int c) {
        code = c;
        done = true;
        PlatformEndToEnd::wakeMain();
    }
};

// Addresses come from servers: neither kind of request reads a local file or speaks another
// protocol, whether the address names it or a redirect leads there.
TEST_F(PlatformEndToEnd, OnlyHttpAndHttpsAreOpenedFirstHandAndAfterARedirect) {
    const std::string secret = sandbox_.root() + "/secret.txt";
    ASSERT_TRUE(ns::files::writeAtomically(secret, "not for servers"));
    fake_.server().Get("/to-file", [&](const httplib::Request&, httplib::Response& res) {
        res.set_redirect("file://" + secret);
    });
    fake_.server().Get("/to-http", [&](const httplib::Request&, httplib::Response& res) {
        res.set_redirect(fake_.url("/plain"));
    });
    fake_.server().Get("/plain", [](const httplib::Request&, httplib::Response& res) {
        res.set_content("web", "text/plain");
    });
    fake_.start();
    // The fake server's own port: an FTP client would reach it and talk.
    const std::string ftp = "ftp" + fake_.url("/secret.txt").substr(4);
    const std::string refused[] = {"file://" + secret, ftp, fake_.url("/to-file")};

    ns::Thread loader("test.downloads");
    for (const auto& url : refused) {
        auto request = net::Request::create(url);
        std::atomic<bool> answered{false};
        request->setFinished([&](net::Request&) { answered = true; });
        request->setFailed([&](net::Request&) { answered = true; });
        request->start();
        ASSERT_TRUE(runUntil([&] { return answered.load(); })) << url;
        ASSERT_TRUE(request->error()) << url;
        EXPECT_TRUE(request->error()->is(net::kErrorDomain, net::kUnsupportedURL)) << url;
        EXPECT_NE(request->error()->localizedDescription().find("only http and https"),
                  std::string::npos)
            << url;
        EXPECT_TRUE(request->responseData().empty()) << url;

        auto listener = std::make_shared<Listener>();
        net::URLRequest streamed;
        streamed.url = url;
        auto connection = net::Connection::create(streamed, listener, loader.runLoop());
        loader.performOnThread([&] { connection->start(); }, true);
        ASSERT_TRUE(runUntil([&] { return listener->done.load(); })) << url;
        EXPECT_EQ(listener->code, net::kUnsupportedURL) << url;
        EXPECT_EQ(listener->bytes, 0u) << url;
    }
    // A redirect within the web is still followed.
    auto request = net::Request::create(fake_.url("/to-http"));
    std::atomic<bool> answered{false};
    request->setFinished([&](net::Request&) { answered = true; });
    request->setFailed([&](net::Request&) { answered = true; });
    request->start();
    ASSERT_TRUE(runUntil([&] { return answered.load(); }));
    EXPECT_FALSE(request->error());
    EXPECT_EQ(request->responseString().value_or(""), "web");
}

}  // namespace
