#include "tools/zuvo/ZuvoMicrophone.h"

#include <cstdint>
#include <utility>
#include <vector>

#include "app/Search/ZVVoiceRecognizer.h"
#include "platform/audio/MicrophoneQueue.h"
#include "platform/ns/Files.h"
#include "platform/ns/Log.h"
#include "speech/NVMSettingConfig.h"
#include "tools/citynet/CityPlaces.h"
#include "tools/fakerecognizer/FakeRecognizer.h"
#include "tools/speechwavs/SpeechWavs.h"

namespace tools {

namespace {

// What a driver can say to the city, and the place each names.
constexpr std::pair<const char*, const char*> kPhrases[] = {
    {"导航到人民公园", "人民公园"},
    {"去滨江站", "滨江站"},
};

}  // namespace

ZuvoMicrophone::ZuvoMicrophone() = default;

std::vector<std::string> ZuvoMicrophone::knownPhrases() {
    std::vector<std::string> words;
    for (const auto& [said, place] : kPhrases) words.emplace_back(said);
    return words;
}

ZuvoMicrophone::~ZuvoMicrophone() {
    if (!recognizer_) return;
    audio::test::setMicrophoneFile("");
    ZVVoiceRecognizer::setMicrophoneAvailable(false);
    recognizer_.reset();
}

ZuvoMicrophone::Phrase ZuvoMicrophone::phraseOf(const std::string& wavPath) {
    const std::vector<int16_t> heard = FakeRecognizer::capturedValues(wavPath);
    if (heard.empty()) return {};
    double best = FakeRecognizer::kMatchThreshold;
    Phrase found;
    for (const auto& [words, place] : kPhrases) {
        // Spoken as the microphone hands sound over: both channels alike.
        std::vector<int16_t> stereo;
        for (int16_t v : speechwavs::speak(words)) stereo.insert(stereo.end(), {v, v});
        const double match = FakeRecognizer::compareEnvelopes(stereo, heard);
        if (match < best) continue;
        best = match;
        found = {words, place};
    }
    return found;
}

bool ZuvoMicrophone::start(const std::string& wavPath, const CityPlaces& places, const CityNet& net,
                           std::string* error) {
    if (!ns::files::readAll(wavPath, audio::MicrophoneQueue::kSoundFileLimitBytes)) {
        if (error) *error = "cannot read the microphone's sound " + wavPath;
        return false;
    }
    recognizer_ = std::make_unique<FakeRecognizer>();
    std::string reply = kNotUnderstood;
    const Phrase said = phraseOf(wavPath);
    const auto named =
        said.place.empty() ? std::vector<const CityPlace*>{} : places.byName(said.place);
    if (!named.empty()) {
        // The service names the place as its search does: its id and its address come along.
        const CityPlace& place = *named.front();
        phrase_ = said.words;
        reply = FakeRecognizer::transcriptReply(said.words, said.place, place.at.first,
                                                place.at.second, CityPlaces::serviceId(place),
                                                places.addressOf(place, net));
    }
    if (phrase_.empty())
        ns::Log::warning("zuvo: " + wavPath + " says none of the phrases the recogniser knows");
    recognizer_->expect(wavPath, reply);
    NVMSettingConfig::setDefaultPostURL(recognizer_->postURL());
    audio::test::setMicrophoneFile(wavPath);
    ZVVoiceRecognizer::setMicrophoneAvailable(true);
    return true;
}

}  // namespace tools
