// Spoken prompts: the engine hands a text over through the bridge, the text is synthesised into
// the one prompt WAV on the serial queue "Zuvo.nav.tts", and the WAV is played on the main
// thread. The busy flag the engine polls is cleared at every end of a prompt: played out,
// stopped, interrupted, dropped, or failed to synthesise or play.
//
// The main thread never waits for the speech queue. The queue is the process's one queue for
// the speech engine (which keeps process-wide state), so one session's end and the next one's
// start cannot overlap; the WAV is guarded by a lock that the main thread only tries.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>

#include "app/Guidance/ZVNavBridge.h"
#include "app/Guidance/ZVNavViewController.h"
#include "platform/dispatch/Queue.h"
#include "platform/ns/Bundle.h"
#include "platform/ns/Files.h"
#include "platform/ns/Log.h"
#include "tts/jTTS.h"

struct ZVNavViewController::SpeechSession {
    // Cleared by the teardown: syntheses still queued are dropped, finished ones not played.
    std::atomic<bool> alive{true};
    std::atomic<uint64_t> generation{0};
};

namespace {

dispatch::SerialQueue& ttsQueue() {
    return ZVNavViewController::speechQueue();
}

// Held while the prompt WAV is written, and while the main thread opens it for playing.
std::mutex& wavLock() {
    static auto* lock = new std::mutex;
    return *lock;
}

std::function<void(const std::string&, const std::string&)>& promptHook() {
    static auto* hook = new std::function<void(const std::string&, const std::string&)>;
    return *hook;
}

bool startsWith(const std::string& s, const std::string& prefix) {
    return s.compare(0, prefix.size(), prefix) == 0;
}

// The speech engine rewrites its one WAV from the start without shortening it: after a longer
// prompt, the tail of that one would follow this one's samples. The file is cut to the length
// its header states. False, with the error logged, when no regular file stands at the path.
bool cutToHeader(const std::string& path) {
    // Not blocking: a FIFO in the prompt's place would hold the speech queue, and every prompt
    // after this one, for good.
    const int fd = ::open(path.c_str(), O_RDWR | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        ns::Log::error("speech: the prompt file " + path +
                       " cannot be opened: " + std::strerror(errno));
        return false;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        ns::Log::error("speech: the prompt file " + path + " is not a file");
        return false;
    }
    unsigned char h[8] = {};
    if (::pread(fd, h, sizeof h, 0) == ssize_t(sizeof h) && std::memcmp(h, "RIFF", 4) == 0) {
        const uint64_t stated = 8 + (uint64_t(h[4]) | uint64_t(h[5]) << 8 | uint64_t(h[6]) << 16 |
                                     uint64_t(h[7]) << 24);
        if (uint64_t(st.st_size) > stated && ::ftruncate(fd, off_t(stated)) != 0)
            ns::Log::warning("speech: the prompt file " + path + " cannot be cut to its header");
    }
    ::close(fd);
    return true;
}

// The first `max` characters of UTF-8 text.
std::string cutCharacters(const std::string& s, size_t max) {
    size_t chars = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        if ((static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) continue;
        if (chars++ == max) return s.substr(0, i);
    }
    return s;
}

}  // namespace

dispatch::SerialQueue& ZVNavViewController::speechQueue() {
    static auto* queue = new dispatch::SerialQueue("Zuvo.nav.tts");
    return *queue;
}

void ZVNavViewController::setPromptHook(
    std::function<void(const std::string&, const std::string&)> hook) {
    promptHook() = std::move(hook);
}

void ZVNavViewController::beginSpeech() {
    speech_ = std::make_shared<SpeechSession>();
    const ZVNavEnvironment& env = ZVNavEnvironment::current();
    const std::string resources =
        env.speechResources ? env.speechResources() : ns::Bundle::main().root();
    const std::string caches = ns::paths::caches();
    ttsQueue().async([resources, caches] {
        std::lock_guard lock(wavLock());
        TTSAudioSetLocations(resources, caches);
        TTSPrepareAudioFile();
    });
}

void ZVNavViewController::endSpeech() {
    if (speech_) speech_->alive = false;
    speech_.reset();
    // A synthesis under way ends after its current buffer; the engine and the file are then
    // released on the queue, behind it.
    TTSAudioStopGetData();
    ttsQueue().async([] {
        std::lock_guard lock(wavLock());
        TTSAudioEnd();
        TTSCloseAudioFile();
    });
    setIsTTSPlaying(false);
    if (navAudioPlayer_) {
        navAudioPlayer_->setDelegate({});
        if (navAudioPlayer_->isPlaying()) navAudioPlayer_->stop();
    }
    setIsTTSPlaying(false);
}

void ZVNavViewController::releaseSpeechAfterFailedStart() {
    endSpeech();
    navAudioPlayer_.reset();
}

void ZVNavViewController::playText(const std::optional<std::string>& text) {
    ttsText_ = text.value_or("");
    if (ttsText_.empty() || !needPlayTTS_ || !speech_ || !navAudioPlayer_ ||
        (ttsText_ == kContinueText && mapNavType() == 0)) {
        setIsTTSPlaying(false);
        return;
    }
    if (startsWith(ttsText_, kChimePrefix)) {
        playFile(kChimeSound);
        return;
    }
    speakLater(ttsText_);
}

void ZVNavViewController::speakLater(const std::string& text) {
    if (!speech_) {
        setIsTTSPlaying(false);
        return;
    }
    auto speech = speech_;
    const uint64_t generation = ++speech->generation;
    std::weak_ptr<ZVNavViewController> weak =
        std::dynamic_pointer_cast<ZVNavViewController>(shared_from_this());
    const std::string spoken = cutCharacters(text, kMaxPromptCharacters);
    ttsQueue().async([weak, speech, spoken, generation] {
        if (!speech->alive || speech->generation != generation) return;
        std::string path;
        {
            std::lock_guard lock(wavLock());
            path = TTSAudioFileForText(spoken);
            if (!path.empty() && !cutToHeader(path)) {
                // This prompt is lost; the next ones go to a new file, what stood in this
                // one's place kept for a look.
                if (ns::files::exists(path)) {
                    const auto aside = ns::files::setAside(path, ".unreadable");
                    if (aside) ns::Log::error("speech: set aside as " + *aside);
                }
                TTSPrepareAudioFile();
                path.clear();
            }
        }
        dispatch::mainQueue().async([weak, speech, path, spoken, generation] {
            auto self = weak.lock();
            if (!self || !speech->alive) return;
            self->playSynthesised(path, spoken, generation);
        });
    });
}

void ZVNavViewController::playSynthesised(const std::string& path, const std::string& text,
                                          uint64_t generation) {
    // A newer prompt is being synthesised into the same file: it plays instead.
    if (!speech_ || speech_->generation != generation) return;
    std::unique_lock lock(wavLock(), std::try_to_lock);
    if (!lock.owns_lock()) return;
    if (promptHook() && !path.empty()) promptHook()(path, text);
    if (path.empty() || !navAudioPlayer_ || !navAudioPlayer_->play(path)) setIsTTSPlaying(false);
}

void ZVNavViewController::playFile(const std::string& name) {
    const auto path = ns::Bundle::main().path(name, "wav");
    if (!path || !navAudioPlayer_ || !navAudioPlayer_->play(*path)) {
        // Without the chime the rest is still spoken.
        audioPlayerDidFinishPlaying();
    }
}

void ZVNavViewController::stopPlayText() {
    if (navAudioPlayer_) navAudioPlayer_->stop();
    setIsTTSPlaying(false);
}

void ZVNavViewController::audioPlayerDidFinishPlaying() {
    setIsTTSPlaying(false);
    if (!startsWith(ttsText_, kChimePrefix)) return;
    ttsText_ = ttsText_.substr(std::string(kChimePrefix).size());
    if (ttsText_.empty()) return;
    // The remainder is this prompt's: busy again until it has been spoken.
    setIsTTSPlaying(true);
    speakLater(ttsText_);
}

void ZVNavViewController::audioPlayerStopPlay() {
    setIsTTSPlaying(false);
}

void ZVNavViewController::beginInterruption() {
    setIsTTSPlaying(false);
}

void ZVNavViewController::endInterruption() {
    needPlayTTS_ = true;
}

void ZVNavViewController::callEventCenterDidReceivedCallStateDialingEvent() {
    needPlayTTS_ = false;
}
void ZVNavViewController::callEventCenterDidReceivedCallStateIncomingEvent() {
    needPlayTTS_ = false;
}
void ZVNavViewController::callEventCenterDidReceivedCallStateConnectedEvent() {
    needPlayTTS_ = false;
}
void ZVNavViewController::callEventCenterDidReceivedCallStateDisconnectedEvent() {
    needPlayTTS_ = true;
}
