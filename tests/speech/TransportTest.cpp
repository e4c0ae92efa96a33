// Encoding, packaging and the upload of packages: what goes on the wire, retries, and what
// the caller hears for each kind of reply.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <regex>

#include "speech/NVMPreprocessTask.h"
#include "speech/NVMRequest.h"
#include "tests/speech/SpeechTestSupport.h"

namespace speechtest {
namespace {

TEST(EncodingTest, TenFramesOfSpeechTakeSixHundredBytes) {
    std::vector<uint8_t> block(6400);
    for (size_t i = 0; i < block.size(); i += 2) {
        const int16_t v = int16_t(3000 * std::sin(double(i) * 0.05));
        std::memcpy(&block[i], &v, 2);
    }
    EXPECT_EQ(NVMPreprocessTask::encode(block).size(), 600u);
    EXPECT_TRUE(NVMPreprocessTask::encode({}).empty());
}

struct EncodedSink : NVMPreprocessDelegate {
    std::vector<std::string> said;
    void printPreprocessResult(const std::vector<uint8_t>& encoded, bool last) override {
        said.push_back("result " + std::to_string(encoded.size()) + (last ? " last" : ""));
    }
    void stopPreprocessDelegate(const std::string& why) override { said.push_back(why); }
    void errorPreprocessDelegate() override { said.push_back("error"); }
};

TEST(EncodingTest, EveryTaskReportsItsResultAlsoEmptyOrCancelled) {
    auto sink = std::make_shared<EncodedSink>();
    NVMPreprocessTask empty({}, 1, true);
    empty.setDelegate(sink);
    empty.main();
    NVMPreprocessTask cancelled(std::vector<uint8_t>(6400, 1), 1, false);
    cancelled.setDelegate(sink);
    cancelled.cancel();
    cancelled.main();
    EXPECT_EQ(sink->said,
              (std::vector<std::string>{"result 0 last", "preprocessTask cancel", "result 0"}));
}

class TransportTest : public SpeechTest {
  protected:
    // A run whose encoder has just produced `bytes` of speech as its last block.
    std::shared_ptr<Heard> packageOnly(size_t bytes, int channelType,
                                       const std::string& sparam = "{}", int timeout = 15) {
        auto heard = std::make_shared<Heard>();
        NVMSettingConfig config;
        config.POST_URL = postURL_.empty() ? recognizer_.postURL() : postURL_;
        config.CONNECTION_TIME_OUT = timeout;
        run_ = NVMMainProcess::init("navpoi_search", sparam, channelType, config);
        control_ = std::make_shared<Relay>(heard);
        run_->setDelegate(control_);
        std::vector<uint8_t> speech(bytes);
        for (size_t i = 0; i < bytes; ++i) speech[i] = uint8_t(i * 37);
        run_->printPreprocessResult(speech, true);
        // A bound for hangs only: the 10 MB reply takes seconds under the sanitizers.
        ns::RunLoop::main().runUntil([&] { return heard->done(); }, 120);
        return heard;
    }

    // The run's messages, straight to the test's delegate on main.
    struct Relay : NVMMainProcessDelegate {
        explicit Relay(std::shared_ptr<Heard> h) : heard(std::move(h)) {}
        std::shared_ptr<Heard> heard;
        void onReadyForSpeech(const std::string& t) override { heard->onReadyForSpeech(t); }
        void onBeginningOfSpeech() override { heard->onBeginningOfSpeech(); }
        void onRmsChanged(float) override {}
        void onEndOfSpeech() override { heard->onEndOfSpeech(); }
        void onBufferReceived(const std::vector<uint8_t>& s) override {
            heard->onBufferReceived(s);
        }
        void onResult(const std::string& b, const std::string& t) override {
            heard->onResult(b, t);
        }
        void onError(int code) override { heard->onError(std::to_string(code)); }
        void stopPreProcessInfo(const std::string&) override {}
    };

    std::string postURL_;
    std::shared_ptr<NVMMainProcess> run_;
    std::shared_ptr<Relay> control_;
};

std::vector<std::pair<int, int>> sequencesAndLengths(const tools::FakeRecognizer& r) {
    std::vector<std::pair<int, int>> out;
    for (const auto& p : r.packages()) out.emplace_back(p.sequence, p.voiceLength);
    std::sort(out.begin(), out.end(), [](auto a, auto b) {
        auto key = [](int s) { return s < 0 ? 1000 - s : s; };
        return key(a.first) < key(b.first);
    });
    return out;
}

TEST_F(TransportTest, StreamingCutsThreeThousandBytePackagesAfterAnEmptyFirstOne) {
    auto heard = packageOnly(7000, 1);
    EXPECT_EQ(sequencesAndLengths(recognizer_),
              (std::vector<std::pair<int, int>>{{0, 0}, {1, 3000}, {2, 3000}, {-3, 1000}}));
    // No WAV was given, so nothing matches: the service's code 5 is error 2.
    EXPECT_EQ(heard->errors, std::vector<std::string>{"2"});
}

TEST_F(TransportTest, StreamingWithAtMostOnePackageOfSpeechIsNoSpeech) {
    for (size_t bytes : {size_t(0), size_t(3000)}) {
        auto heard = packageOnly(bytes, 1);
        EXPECT_EQ(heard->errors, std::vector<std::string>{"11"}) << bytes;
    }
    EXPECT_TRUE(recognizer_.packages().empty());
}

TEST_F(TransportTest, SinglePackageModeSendsEverythingAsTheFinalPackage) {
    packageOnly(0, 0, "a b/c:d");
    auto packages = recognizer_.packages();
    ASSERT_EQ(packages.size(), 1u);
    EXPECT_EQ(packages[0].sequence, -1);
    EXPECT_EQ(packages[0].bodyBytes, 14u) << "\"voice_content=\" and no speech";
    // The query, key by key in order; the start time is the run's local time as 17 digits.
    const std::regex query(
        "area=0&base_no=&cancel=0&type_no=21088&result_amount=5&sequence_no=-1"
        "&start_time=(\\d{17})&imei_no=([0-9A-F]{8})&voice_length=0&v=2000"
        "&scene=navpoi_search&sparam=a%20b%2Fc%3Ad");
    std::smatch m;
    ASSERT_TRUE(std::regex_match(packages[0].query, m, query)) << packages[0].query;
    EXPECT_EQ(m[1].str(), NVMRequest::wireStartTime(run_->start_time()));
    EXPECT_EQ(run_->start_time().size(), 23u);
    EXPECT_EQ(m[2].str(), NVMSettingConfig::macMD5());
    EXPECT_EQ(packages[0].contentType, "application/x-norvi-voice,applcation/json");
}

TEST(RequestTest, SceneParameterEscapesEveryReservedCharacter) {
    EXPECT_EQ(NVMRequest::escapeSceneParam("a b/c:d"), "a%20b%2Fc%3Ad");
    EXPECT_EQ(NVMRequest::escapeSceneParam("{\"x\":\"1,2\"}~`-._"),
              "%7B%22x%22%3A%221%2C2%22%7D%7E%60-._");
    EXPECT_EQ(NVMRequest::escapeSceneParam("公园"), "%E5%85%AC%E5%9B%AD");
    EXPECT_EQ(NVMRequest::wireStartTime("2013-06-01 08:00:00:123"), "20130601080000123");
}

TEST_F(TransportTest, ARetryKeepsTheVoiceContentType) {
    recognizer_.setMode(tools::FakeRecognizer::Mode::kStatus500Once);
    packageOnly(0, 0);
    auto packages = recognizer_.packages();
    ASSERT_EQ(packages.size(), 2u) << "the first attempt and one retry";
    for (const auto& p : packages) {
        EXPECT_EQ(p.contentType, "application/x-norvi-voice,applcation/json");
        EXPECT_EQ(p.bodyBytes, 14u);
        EXPECT_EQ(p.query, packages[0].query);
    }
}

TEST_F(TransportTest, FinalRepliesThatAreNoResultAreErrors) {
    using Mode = tools::FakeRecognizer::Mode;
    const struct {
        Mode mode;
        const char* error;
        size_t attempts;
    } cases[] = {
        {Mode::kStatus500, "2", 2},   // both attempts refused
        {Mode::kNotJson, "2", 1},     // a plain-text body is no result
        {Mode::kCodeAsText, "2", 1},  // a failure's code written as text is still a failure
        {Mode::kHuge, "2", 2},        // over the client's reply cap: a failed attempt, tried again
        {Mode::kAlwaysWorking, "1", 1},  // still working when speech is over: a time-out
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.error + std::string(" ") + std::to_string(int(k.mode)));
        recognizer_.setMode(k.mode);
        const size_t before = recognizer_.packages().size();
        auto heard = packageOnly(0, 0);
        EXPECT_EQ(heard->errors, std::vector<std::string>{k.error});
        EXPECT_TRUE(heard->results.empty());
        EXPECT_EQ(recognizer_.packages().size() - before, k.attempts);
    }
}

TEST_F(TransportTest, AServiceThatNeverAnswersTimesOutOnBothAttempts) {
    // A socket that listens and never accepts: the request is sent and nothing comes back.
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    ASSERT_EQ(::listen(fd, 8), 0);
    socklen_t len = sizeof addr;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    postURL_ =
        "http://127.0.0.1:" + std::to_string(ntohs(addr.sin_port)) + "/voiceproxy/recognize?";
    // The time-out of one unit counted in fifths of a second: each attempt's whole transfer
    // ends at three of them.
    speechtest::setTimeoutUnit(0.2);
    const auto start = std::chrono::steady_clock::now();
    auto heard = packageOnly(0, 0, "{}", 1);
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    speechtest::setTimeoutUnit(1);
    // Each attempt's connection waits in the queue of the socket that never accepts.
    ASSERT_EQ(::fcntl(fd, F_SETFL, O_NONBLOCK), 0);
    int attempts = 0;
    for (int c; (c = ::accept(fd, nullptr, nullptr)) >= 0; ++attempts) ::close(c);
    ::close(fd);
    EXPECT_EQ(heard->errors, std::vector<std::string>{"1"});
    EXPECT_EQ(attempts, 2);
    // Both at the time-out given, far inside the platform's default one.
    EXPECT_LT(took.count(), 5.0);
}

TEST(DeviceIdTest, LastFourDigestBytesOfTheAddressOrOfAStableId) {
    platform::test::Sandbox sandbox;
    EXPECT_EQ(NVMSettingConfig::getMD5("00:1A:2B:3C:4D:5E"), "B82A7677");
    setMacAddress("00:1A:2B:3C:4D:5E");
    EXPECT_EQ(NVMSettingConfig::macMD5(), "B82A7677");
    setMacAddress("");
    const std::string first = NVMSettingConfig::macMD5();
    EXPECT_TRUE(std::regex_match(first, std::regex("[0-9A-F]{8}")));
    EXPECT_EQ(NVMSettingConfig::macMD5(), first) << "the same installation, the same id";
    setMacAddress(std::nullopt);
    if (auto mac = NVMSettingConfig::macAddress()) {
        EXPECT_TRUE(std::regex_match(*mac, std::regex("([0-9A-F]{2}:){5}[0-9A-F]{2}"))) << *mac;
    }
}

}  // namespace
}  // namespace speechtest
