// The request's bodies, replies, failures, cache policies and queue, against a loopback server.
#include "platform/net/Request.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <atomic>
#include <chrono>
#include <optional>
#include <thread>

#include "platform/net/RequestQueue.h"
#include "platform/ns/Clock.h"
#include "platform/ns/Log.h"
#include "platform/ns/RunLoop.h"
#include "platform/ns/Sandbox.h"
#include "platform/ns/Text.h"
#include "tests/platform/net/FakeHttpServer.h"

namespace {

std::string gzip(const std::string& text) {
    z_stream z{};
    deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY);
    std::string out(text.size() + 64, '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
    z.avail_in = uInt(text.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = uInt(out.size());
    deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

class RequestTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ns::ManualClock::install();
        auto& s = fake_.server();
        s.Post("/echo", [](const httplib::Request& req, httplib::Response& res) {
            res.set_content(req.body, "application/octet-stream");
        });
        s.Get("/zipped", [](const httplib::Request&, httplib::Response& res) {
            res.set_header("Content-Encoding", "gzip");
            res.set_header("X-Trace-Id", "42");
            res.set_header("Set-Cookie", "session=1");
            res.set_content(gzip("压缩的回答"), "text/plain; charset=utf-8");
        });
        s.Get("/broken-zip", [](const httplib::Request&, httplib::Response& res) {
            res.set_header("Content-Encoding", "gzip");
            res.set_content("this is not gzip at all", "text/plain");
        });
        s.Get("/gb18030", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(ns::text::convert("路况", net::kUtf8, net::kGb18030).bytes,
                            "text/plain");
        });
        s.Get("/bad-gbk", [](const httplib::Request&, httplib::Response& res) {
            res.set_content("\x81\x20\xff", "text/plain; charset=GBK");
        });
        s.Get("/odd-charset", [](const httplib::Request&, httplib::Response& res) {
            res.set_content("abc", "text/plain; charset=x-no-such-charset");
        });
        s.Get("/digits", [](const httplib::Request&, httplib::Response& res) {
            res.set_content("0123456789", "text/plain");
        });
        // /range?v=TEXT answers TEXT as its Content-Range.
        s.Get("/range", [](const httplib::Request& req, httplib::Response& res) {
            res.status = 206;
            res.set_header("Content-Range", req.get_param_value("v"));
            res.set_content("0", "text/plain");
        });
        s.Get("/missing", [](const httplib::Request&, httplib::Response& res) {
            res.status = 404;
            res.set_content("no", "text/plain");
        });
        s.Get("/tag", [this](const httplib::Request& req, httplib::Response& res) {
            if (req.get_header_value("If-None-Match") == "\"v1\"") {
                res.status = 304;
                return;
            }
            res.set_header("ETag", "\"v1\"");
            res.set_header("Cache-Control", "max-age=60");
            res.set_content("tip " + std::to_string(++tagServed_), "text/plain");
        });
        s.Get("/bomb", [](const httplib::Request&, httplib::Response& res) {
            // 8 KB on the wire, twice the default bound once inflated.
            static const std::string bomb =
                gzip(std::string(2 * net::Request::kDefaultMaxResponseBytes, '\0'));
            res.set_header("Content-Encoding", "gzip");
            res.set_content(bomb, "application/json");
        });
        s.Get("/trickle", [](const httplib::Request&, httplib::Response& res) {
            // A few bytes now and then, never an end: steady enough to count as progress.
            res.set_chunked_content_provider("text/plain", [](size_t, httplib::DataSink& sink) {
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
                return sink.write("..", 2);
            });
        });
        s.Get("/stall", [this](const httplib::Request&, httplib::Response& res) {
            fake_.holdUntilReleased();
            res.set_content("late", "text/plain");
        });
        fake_.setOnChange([] { ns::RunLoop::main().post([] {}); });
        fake_.start();
    }

    // Starts `r` and runs main until it has answered; "finished", "failed" or "" (no answer).
    std::string run(const std::shared_ptr<net::Request>& r) {
        std::string outcome;
        r->setFinished([&](net::Request&) { outcome = "finished"; });
        r->setFailed([&](net::Request&) { outcome = "failed"; });
        r->start();
        ns::RunLoop::main().runUntil([&] { return !outcome.empty(); }, 20);
        return outcome;
    }

    platform::test::Sandbox sandbox_;
    nettest::FakeHttpServer fake_;
    std::atomic<int> tagServed_{0};  // counted on the server's threads
};

TEST_F(RequestTest, BodiesGoOnTheWireAsBuilt) {
    auto multipart = net::Request::create(fake_.url("/echo"));
    multipart->setBoundary("AaB03x");
    multipart->setMultipart(true);
    multipart->addPostValue("name", "张三");
    multipart->addData("photo", {'P', 'N', 0, 'G'}, "a.png", "image/png");
    multipart->addRequestHeader("X-Client", "1");
    multipart->addRequestHeader("x-client", "2");
    ASSERT_EQ(run(multipart), "finished");
    const std::string expected =
        "--AaB03x\r\nContent-Disposition: form-data; name=\"name\"\r\n\r\n张三\r\n"
        "--AaB03x\r\nContent-Disposition: form-data; name=\"photo\"; filename=\"a.png\"\r\n"
        "Content-Type: image/png\r\n\r\nPN" +
        std::string(1, '\0') + "G\r\n--AaB03x--\r\n";
    EXPECT_EQ(multipart->buildBody()->bytes, expected);
    auto seen = fake_.seen("/echo");
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].parts, "name=:张三\nphoto=a.png:PN" + std::string(1, '\0') + "G\n");
    EXPECT_EQ(seen[0].header("Content-Type"),
              "multipart/form-data; charset=UTF-8; boundary=AaB03x");
    EXPECT_EQ(seen[0].header("X-Client"), "2") << "a header set twice keeps the last value";

    // The account service sends a URL-encoded body under its own multipart header.
    auto mixed = net::Request::create(fake_.url("/echo"));
    mixed->addPostValue("user", "a@b.c");
    mixed->setContentType("multipart/form-data; boundary=----ours");
    ASSERT_EQ(run(mixed), "finished");
    EXPECT_EQ(mixed->buildBody()->bytes, "user=a%40b.c");
    EXPECT_EQ(fake_.seen("/echo").at(1).header("Content-Type"),
              "multipart/form-data; boundary=----ours");

    auto raw = net::Request::create(fake_.url("/echo"));
    raw->appendBody(std::string_view("pd=4&info=\x01\x00\xfe", 14));
    ASSERT_EQ(run(raw), "finished");
    EXPECT_EQ(raw->method(), "POST");
    EXPECT_EQ(fake_.seen("/echo").at(2).body, std::string("pd=4&info=\x01\x00\xfe", 14));
    EXPECT_FALSE(fake_.seen("/echo").at(2).headers.count("Content-Type"))
        << "a raw body sets no type";
    EXPECT_EQ(raw->responseData().size(), 14u);
}

TEST_F(RequestTest, RepliesAreDecodedAndHeadersMatchInAnyCase) {
    auto zipped = net::Request::create(fake_.url("/zipped"));
    ASSERT_EQ(run(zipped), "finished");
    EXPECT_EQ(zipped->responseString(), "压缩的回答");
    EXPECT_EQ(zipped->responseHeader("x-trace-ID"), "42");
    // No cookie jar: what one reply sets is not sent back.
    auto again = net::Request::create(fake_.url("/zipped"));
    ASSERT_EQ(run(again), "finished");
    EXPECT_EQ(fake_.seen("/zipped").at(1).header("Cookie"), "");

    auto fallback = net::Request::create(fake_.url("/gb18030"));
    fallback->setDefaultResponseCharset(net::kGb18030);
    ASSERT_EQ(run(fallback), "finished");
    EXPECT_EQ(fallback->responseString(), "路况");

    auto range = net::Request::create(fake_.url("/digits"));
    range->setRangeStart(4);
    ASSERT_EQ(run(range), "finished");
    EXPECT_EQ(fake_.seen("/digits").at(0).header("Range"), "bytes=4-");
    EXPECT_EQ(range->status(), 206);
    EXPECT_EQ(range->responseString(), "456789");
    ASSERT_TRUE(range->contentRange());
    EXPECT_EQ(range->contentRange()->first, 4);
    EXPECT_EQ(range->contentRange()->last, 9);
    EXPECT_EQ(range->contentRange()->total, 10);

    auto missing = net::Request::create(fake_.url("/missing"));
    ASSERT_EQ(run(missing), "finished") << "a status is an answer, not a failure";
    EXPECT_EQ(missing->status(), 404);
}

TEST_F(RequestTest, BadInputFailsWithAnErrorInsteadOfCrashing) {
    struct Case {
        const char* name;
        std::string url;
        std::string formCharset;
        int code;
    };
    const Case cases[] = {
        {"empty URL", "", net::kUtf8, net::kBadURL},
        {"unknown scheme", "nope://127.0.0.1/x", net::kUtf8, net::kUnsupportedURL},
        {"broken host", "http://[::1/x", net::kUtf8, net::kBadURL},
        {"unknown form charset", fake_.url("/echo"), "X-NO-SUCH-CHARSET", net::kCannotEncode},
        {"text the charset cannot hold", fake_.url("/echo"), "ASCII", net::kCannotEncode},
        {"broken gzip", fake_.url("/broken-zip"), net::kUtf8, net::kCannotDecode},
        {"refused connection", "http://127.0.0.1:1/", net::kUtf8, net::kConnectionFailed},
    };
    for (const auto& c : cases) {
        auto r = net::Request::create(c.url);
        r->setFormCharset(c.formCharset);
        if (c.url.ends_with("/echo")) r->addPostValue("city", "北京");
        EXPECT_EQ(run(r), "failed") << c.name;
        ASSERT_TRUE(r->error()) << c.name;
        EXPECT_EQ(r->error()->domain, net::kErrorDomain) << c.name;
        EXPECT_EQ(r->error()->code, c.code) << c.name;
    }

    // A reply whose text does not decode is still an answer; its text is an error.
    for (const char* path : {"/bad-gbk", "/odd-charset"}) {
        ns::test::LogCapture log;
        auto r = net::Request::create(fake_.url(path));
        ASSERT_EQ(run(r), "finished") << path;
        EXPECT_FALSE(r->responseString()) << path;
        EXPECT_TRUE(log.contains(path)) << path;
    }
}

TEST_F(RequestTest, AContentRangeWithANumberOutOfRangeOrJunkIsNone) {
    struct Case {
        const char* header;  // URL-escaped
        std::optional<int64_t> total;
        bool valid;
    };
    const Case cases[] = {
        {"bytes%204-9%2F10", 10, true},
        {"bytes%204-9%2F*", -1, true},
        {"bytes%204-9%2F99999999999999999999", {}, false},  // beyond 64 bits
        {"bytes%2099999999999999999999-9%2F10", {}, false},
        {"bytes%20-4-9%2F10", {}, false},  // negative
        {"bytes%204-9%2F", {}, false},     // empty
        {"bytes%204-9%2F10x", {}, false},  // trailing junk
        {"bytes%204x-9%2F10", {}, false},
        {"bytes%209-4%2F10", {}, false},  // backwards
    };
    for (const Case& c : cases) {
        auto r = net::Request::create(fake_.url(std::string("/range?v=") + c.header));
        ASSERT_EQ(run(r), "finished") << c.header;
        const auto range = r->contentRange();
        EXPECT_EQ(range.has_value(), c.valid) << c.header;
        if (range && c.total) {
            EXPECT_EQ(range->total, *c.total) << c.header;
        }
    }
}

TEST_F(RequestTest, OversizedRepliesAndEndlessTricklesStopWithTheirErrors) {
    auto bomb = net::Request::create(fake_.url("/bomb"));
    EXPECT_EQ(run(bomb), "failed");
    ASSERT_TRUE(bomb->error());
    EXPECT_TRUE(bomb->error()->is(net::kErrorDomain, net::kDataLengthExceedsMaximum));
    EXPECT_TRUE(bomb->responseData().empty()) << "what was read so far is let go";

    // The bound counts bytes as decoded, and a reply of exactly the bound is whole.
    for (const auto& [bound, outcome] : {std::pair<size_t, const char*>{10, "finished"},
                                         std::pair<size_t, const char*>{9, "failed"}}) {
        auto digits = net::Request::create(fake_.url("/digits"));
        digits->setMaxResponseBytes(bound);
        EXPECT_EQ(run(digits), outcome) << bound;
    }
    auto zipped = net::Request::create(fake_.url("/zipped"));
    zipped->setMaxResponseBytes(std::string("压缩的回答").size() - 1);
    EXPECT_EQ(run(zipped), "failed") << "a compressed reply counts inflated";

    // Two bytes every tenth of a second never trip the no-progress time-out; the deadline
    // of the whole transfer ends it.
    auto trickle = net::Request::create(fake_.url("/trickle"));
    trickle->setTimeout(0.5);
    EXPECT_EQ(run(trickle), "failed");
    ASSERT_TRUE(trickle->error());
    EXPECT_TRUE(trickle->error()->is(net::kErrorDomain, net::kTimeout));
}

TEST_F(RequestTest, MultipartPartsCannotForgeFieldsOrHeaders) {
    // A crash report's text that holds the boundary line and a field of its own.
    const std::string forged =
        "boom\r\n--AaB03x\r\nContent-Disposition: form-data; name=\"admin\"\r\n\r\n1";
    auto r = net::Request::create(fake_.url("/echo"));
    r->setBoundary("AaB03x");
    r->addPostValue("exception", forged);
    r->addData("log", {'A', 'a', 'B', '0', '3', 'x', '-', '1'}, "crash.log", "text/plain");
    ASSERT_EQ(run(r), "finished");
    auto seen = fake_.seen("/echo");
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].parts, "exception=:" + forged + "\nlog=crash.log:AaB03x-1\n");
    EXPECT_EQ(seen[0].header("Content-Type").find("boundary=AaB03x-1"), std::string::npos)
        << "a boundary made to avoid one part must avoid them all";

    struct Case {
        const char* name;
        std::string key, fileName, contentType;
    };
    const Case refused[] = {
        {"key", "name\r\nX-Admin: 1", "a.txt", "text/plain"},
        {"file name", "log", "a.txt\nContent-Type: text/html", "text/plain"},
        {"content type", "log", "a.txt", "text/plain\r\nX-Admin: 1"},
    };
    for (const auto& c : refused) {
        auto bad = net::Request::create(fake_.url("/echo"));
        bad->addData(c.key, {'x'}, c.fileName, c.contentType);
        EXPECT_EQ(run(bad), "failed") << c.name;
        ASSERT_TRUE(bad->error()) << c.name;
        EXPECT_EQ(bad->error()->code, net::kCannotEncode) << c.name;
    }
    EXPECT_EQ(fake_.seen("/echo").size(), 1u) << "nothing refused reaches the server";
}

TEST_F(RequestTest, StartSynchronousAnswersWithoutCallbacksFromAnyThread) {
    auto onMain = net::Request::create(fake_.url("/digits"));
    bool called = false;
    onMain->setFinished([&](net::Request&) { called = true; });
    EXPECT_TRUE(onMain->startSynchronous());
    EXPECT_EQ(onMain->responseString(), "0123456789");

    bool ok = false;
    std::string text;
    std::thread worker([&] {
        auto r = net::Request::create(fake_.url("/gb18030"));
        r->setDefaultResponseCharset(net::kGb18030);
        ok = r->startSynchronous();
        text = r->responseString().value_or("");
    });
    worker.join();
    EXPECT_TRUE(ok);
    EXPECT_EQ(text, "路况");
    ns::RunLoop::main().runOnce();
    EXPECT_FALSE(called);

    auto refused = net::Request::create("http://127.0.0.1:1/");
    EXPECT_FALSE(refused->startSynchronous());
    EXPECT_EQ(refused->error()->code, net::kConnectionFailed);
}

TEST_F(RequestTest, CachePoliciesServeStoredRepliesOrRevalidate) {
    auto cache = std::make_shared<net::DownloadCache>();
    auto fetch = [&](net::CachePolicy policy) {
        auto r = net::Request::create(fake_.url("/tag"));
        r->setDownloadCache(cache, policy);
        EXPECT_EQ(run(r), "finished");
        return std::pair{r->responseString().value_or(""), r->didUseCachedResponse()};
    };
    EXPECT_EQ(fetch(net::CachePolicy::kDoNotRead), std::pair(std::string("tip 1"), false));
    EXPECT_EQ(fetch(net::CachePolicy::kDoNotRead), std::pair(std::string("tip 2"), false));
    EXPECT_EQ(fetch(net::CachePolicy::kUseAnyCached), std::pair(std::string("tip 2"), true));
    EXPECT_EQ(fetch(net::CachePolicy::kFreshElseRevalidate), std::pair(std::string("tip 2"), true));
    EXPECT_EQ(fake_.seen("/tag").size(), 2u) << "fresh replies are served without asking";

    ns::ManualClock::advance(61);
    EXPECT_EQ(fetch(net::CachePolicy::kFreshElseRevalidate), std::pair(std::string("tip 2"), true));
    auto seen = fake_.seen("/tag");
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[2].header("If-None-Match"), "\"v1\"");

    // A stored reply is handed out, not copied.
    auto r = net::Request::create(fake_.url("/tag"));
    r->setDownloadCache(cache, net::CachePolicy::kUseAnyCached);
    ASSERT_EQ(run(r), "finished");
    EXPECT_EQ(r->responseData().data(), cache->find(fake_.url("/tag"))->data.data());
}

TEST(DownloadCacheTest, KeepsTheRecentlyUsedWithinItsBytes) {
    net::DownloadCache cache(100);
    auto entry = [](size_t bytes) {
        net::DownloadCache::Entry e;
        e.data.assign(bytes, 'x');
        return e;
    };
    auto a = cache.store("a", entry(40));
    cache.store("b", entry(40));
    EXPECT_EQ(cache.find("a"), a) << "the same entry, not a copy";
    cache.store("c", entry(40));
    EXPECT_FALSE(cache.find("b")) << "the least recently used goes first";
    EXPECT_TRUE(cache.find("a"));
    EXPECT_TRUE(cache.find("c"));
    EXPECT_EQ(cache.sizeBytes(), 82u) << "bodies and URLs count";

    cache.store("a", entry(10));
    EXPECT_EQ(cache.sizeBytes(), 52u) << "a replaced entry gives its bytes back";
    EXPECT_EQ(a->data.size(), 40u) << "a reader keeps what it was handed";

    auto huge = cache.store("huge", entry(200));
    EXPECT_EQ(huge->data.size(), 200u);
    EXPECT_FALSE(cache.find("huge")) << "larger than the whole cache: handed back, not kept";
    EXPECT_TRUE(cache.find("c"));

    net::DownloadCache many(1000);
    for (int i = 0; i < 200; ++i) many.store("u" + std::to_string(i), entry(50));
    EXPECT_LE(many.sizeBytes(), 1000u);
    EXPECT_TRUE(many.find("u199"));
    EXPECT_FALSE(many.find("u0"));
}

TEST_F(RequestTest, QueueRunsAtItsWidthAndAFailureCancelsNothingElse) {
    net::RequestQueue queue(2);
    std::vector<std::string> log;
    queue.setStarted(
        [&](net::Request& r) { log.push_back("started " + r.url().substr(r.url().rfind('/'))); });
    queue.setFinished(
        [&](net::Request& r) { log.push_back("finished " + r.url().substr(r.url().rfind('/'))); });
    queue.setFailed(
        [&](net::Request& r) { log.push_back("failed " + r.url().substr(r.url().rfind('/'))); });
    int empties = 0;
    queue.setEmpty([&] { ++empties; });

    queue.add(net::Request::create("http://127.0.0.1:1/refused"));
    queue.add(net::Request::create(fake_.url("/digits")));
    queue.add(net::Request::create(fake_.url("/missing")));
    EXPECT_TRUE(log.empty()) << "nothing runs before go";
    queue.go();
    EXPECT_EQ(log.size(), 2u) << "two at a time";
    ASSERT_TRUE(ns::RunLoop::main().runUntil([&] { return empties == 1; }, 20));
    EXPECT_EQ(std::count(log.begin(), log.end(), "failed /refused"), 1);
    EXPECT_EQ(std::count(log.begin(), log.end(), "finished /digits"), 1);
    EXPECT_EQ(std::count(log.begin(), log.end(), "finished /missing"), 1);
    EXPECT_EQ(queue.count(), 0);

    // After a reset the queue is suspended and tells nobody anything.
    log.clear();
    queue.reset();
    auto late = net::Request::create(fake_.url("/digits"));
    queue.add(late);
    EXPECT_TRUE(queue.isSuspended());
    queue.go();
    ASSERT_TRUE(ns::RunLoop::main().runUntil([&] { return late->isFinished(); }, 20));
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(empties, 1);
}

TEST_F(RequestTest, ASandboxResetSilencesWhatIsStillInFlight) {
    auto async = net::Request::create(fake_.url("/stall"));
    bool called = false;
    async->setFinished([&](net::Request&) { called = true; });
    async->setFailed([&](net::Request&) { called = true; });
    async->start();
    bool syncOk = true;
    std::optional<ns::Error> syncError;
    std::thread waiter([&] {
        auto sync = net::Request::create(fake_.url("/stall"));
        syncOk = sync->startSynchronous();
        syncError = sync->error();
    });
    ASSERT_TRUE(ns::RunLoop::main().runUntil([&] { return fake_.held() == 2; }, 20));

    // What a test leaves running must not call into the next one.
    platform::test::Sandbox::resetAll();
    waiter.join();
    EXPECT_FALSE(syncOk);
    ASSERT_TRUE(syncError);
    EXPECT_EQ(syncError->code, net::kCancelled);
    fake_.release();
    auto next = net::Request::create(fake_.url("/digits"));
    EXPECT_EQ(run(next), "finished");
    ns::RunLoop::main().runOnce();
    EXPECT_FALSE(called);
}

TEST_F(RequestTest, ASynchronousCallerThatStopsWaitingOwnsTheReplyAgain) {
    // Callers give up at moments all around the end of a short transfer, so that the reply
    // sometimes comes in just as the caller stops waiting. Either way the answer is whole or a
    // cancel, and once the caller is back nothing more is written into the request it reads
    // (the thread sanitiser build reports the race this guards against).
    for (int i = 0; i < 200; ++i) {
        // A refused connection fails at once, a short reply finishes soon after.
        const bool refused = i % 2 == 0;
        auto digits = net::Request::create(refused ? "http://127.0.0.1:1/" : fake_.url("/digits"));
        const auto giveUpAt =
            std::chrono::steady_clock::now() + std::chrono::microseconds(10 * (i % 200));
        const bool ok = digits->startSynchronous([&] {
            while (std::chrono::steady_clock::now() < giveUpAt) {
            }
            return true;
        });
        if (ok) {
            EXPECT_FALSE(refused);
            EXPECT_FALSE(digits->error());
            EXPECT_EQ(digits->responseString(), "0123456789");
            continue;
        }
        ASSERT_TRUE(digits->error());
        // A refusal the caller saw before it gave up is the refusal.
        if (digits->error()->code != net::kCancelled) {
            EXPECT_TRUE(refused) << i;
            continue;
        }
        const auto bytes = digits->responseData().size();
        // Until the network thread has let the transfer go: every byte it would still write
        // into the reply has been written by then.
        const auto bound = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (net::transfersInFlight() != 0 && std::chrono::steady_clock::now() < bound)
            std::this_thread::yield();
        ASSERT_EQ(net::transfersInFlight(), 0u) << i;
        EXPECT_EQ(digits->responseData().size(), bytes) << i;
        EXPECT_EQ(digits->error()->code, net::kCancelled) << i;
    }
}

TEST_F(RequestTest, TransfersInFlightCountUntilTheyAnswerOrAreCancelled) {
    // The count changes on the network thread, which wakes nobody: looked at now and then.
    const auto settled = [](size_t n) {
        for (int i = 0; i < 2000 && net::transfersInFlight() != n; ++i) {
            ns::RunLoop::main().runOnce();
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return net::transfersInFlight() == n;
    };
    ASSERT_TRUE(settled(0));
    auto held = net::Request::create(fake_.url("/stall"));
    held->start();
    auto quick = net::Request::create(fake_.url("/digits"));
    EXPECT_EQ(run(quick), "finished");
    ASSERT_TRUE(ns::RunLoop::main().runUntil([&] { return fake_.held() == 1; }, 20));
    EXPECT_TRUE(settled(1)) << "the answered one is over, the held one is out";
    held->cancel();
    EXPECT_TRUE(settled(0));
    fake_.release();
}

}  // namespace
