#pragma once

// `zuvo --mic FILE`: the microphone hears a WAV file, and the voice recognition service is the
// loopback fake, which knows the few phrases the city's places can be asked for by. The phrase
// the file says is found by comparing its sound with each phrase as our synthesiser speaks it;
// the fake is told to expect the file and to answer with that phrase's words and place.
#include <memory>
#include <string>
#include <vector>

namespace tools {

class CityNet;
class CityPlaces;
class FakeRecognizer;

class ZuvoMicrophone {
  public:
    ZuvoMicrophone();
    // Silences the microphone again and stops the fake.
    ~ZuvoMicrophone();
    ZuvoMicrophone(const ZuvoMicrophone&) = delete;
    ZuvoMicrophone& operator=(const ZuvoMicrophone&) = delete;

    // Starts the fake and points the speech client and the microphone at it and the file; false
    // with the reason when the file cannot be read. A file that says none of the phrases is
    // heard all the same; the fake then answers that it did not understand.
    bool start(const std::string& wavPath, const CityPlaces& places, const CityNet& net,
               std::string* error);

    // The phrase the file was heard to say ("" for none).
    const std::string& phrase() const { return phrase_; }
    // Which of the phrases the recogniser knows a WAV file says, with the place it names; empty
    // when it says none of them (or cannot be read).
    struct Phrase {
        std::string words;
        std::string place;
    };
    static Phrase phraseOf(const std::string& wavPath);
    // The words of every phrase the recogniser knows.
    static std::vector<std::string> knownPhrases();
    FakeRecognizer& recognizer() { return *recognizer_; }

    // The reply to words the fake does not understand.
    static constexpr const char* kNotUnderstood = "{\"code\":5,\"reason\":\"not understood\"}";

  private:
    std::unique_ptr<FakeRecognizer> recognizer_;
    std::string phrase_;
};

}  // namespace tools
