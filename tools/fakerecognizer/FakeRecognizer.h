#pragma once

// The voice recognition service on 127.0.0.1 (any free port). It takes the packages of a
// recognition as the client sends them, decodes their speex frames back to sound, checks that
// the sound follows the WAV it was told the client hears (energy envelopes, aligned), and
// answers the final package from its transcript: the reply set for that WAV, or code 5 when
// the sound does not match. Packages before the final one are answered with code 100.
#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>
#include "tools/fakes/LoopbackServing.h"

namespace httplib {
class Server;
}

namespace tools {

class FakeRecognizer {
  public:
    // How the final package is answered.
    enum class Mode {
        kTranscript,     // the transcript's reply, or code 5 on a mismatch
        kAlwaysWorking,  // {"code":100} to everything
        kNotJson,        // a plain-text body with status 200
        kCodeAsText,     // {"code":"5"}: a failure whose code is written as text
        kHuge,           // a 10 MB JSON reply
        kStatus500,      // status 500 to every package
        kStatus500Once,  // status 500 to the first attempt of each package, then as kTranscript
    };

    struct Package {
        int sequence = 0;
        int voiceLength = 0;
        std::string query;        // as sent, after "?"
        std::string contentType;  // "" when none was sent
        size_t bodyBytes = 0;
        bool hasVoicePrefix = false;
        int frames = 0;            // whole 60-byte speex frames in the body
        bool framesDecode = true;  // every frame decoded
    };

    FakeRecognizer();
    ~FakeRecognizer();
    FakeRecognizer(const FakeRecognizer&) = delete;
    FakeRecognizer& operator=(const FakeRecognizer&) = delete;

    // "http://127.0.0.1:<port>/voiceproxy/recognize?"
    std::string postURL() const;

    // The WAV the client is fed, and the reply for it.
    void expect(const std::string& wavPath, const std::string& reply);
    void setMode(Mode mode);

    std::vector<Package> packages() const;
    // The sound of every package so far, decoded, in sequence order.
    std::vector<int16_t> decoded() const;
    // The last comparison: the envelopes' correlation at the best alignment (-1 when none ran).
    double lastMatch() const;

    // A reply as the voice dialog reads it: the spoken words, the destination name and one
    // place at (x, y) when a name is given, with its data id and address when they are known.
    static std::string transcriptReply(const std::string& words, const std::string& endName,
                                       double x, double y, const std::string& dataId = "",
                                       const std::string& address = "");

    // Envelopes correlating at least this well count as the same speech.
    static constexpr double kMatchThreshold = 0.9;
    static constexpr int kFrameBytes = 60;

    // Compares sound decoded from the packages with the WAV's (as the microphone hands it
    // over: two interleaved channels); the best correlation of their energy envelopes.
    static double compareEnvelopes(const std::vector<int16_t>& decoded,
                                   const std::vector<int16_t>& captured);
    // The WAV's values as capture delivers them, or nothing when it cannot be read.
    static std::vector<int16_t> capturedValues(const std::string& wavPath);

  private:
    struct Seen;
    std::string answer(const std::string& query, const std::string& body,
                       const std::string& contentType, int& status);

    std::unique_ptr<httplib::Server> server_;
    fixtures::LoopbackServing serving_;
    int port_ = 0;
    mutable std::mutex mutex_;
    std::condition_variable arrived_;
    Mode mode_ = Mode::kTranscript;
    std::string wavPath_;
    std::string reply_;
    std::vector<Package> packages_;
    std::map<int, std::vector<int16_t>> sound_;  // by package number
    std::map<std::string, int> attempts_;        // by query
    double lastMatch_ = -1;
};

}  // namespace tools
