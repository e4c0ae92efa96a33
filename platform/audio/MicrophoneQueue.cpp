#include "platform/audio/MicrophoneQueue.h"

#include <cstring>
#include <mutex>
#include <optional>

#include "platform/audio/Player.h"
#include "platform/audio/Wav.h"
#include "platform/ns/Clock.h"
#include "platform/ns/Files.h"
#include "platform/ns/Thread.h"

namespace audio {
namespace {

std::mutex gSourceMutex;
std::string gSourceFile;

ns::Error micError(const std::string& why) {
    ns::Dictionary info(Json::objectValue);
    info["NSLocalizedDescription"] = why;
    return ns::Error(kErrorDomain, 3, info);
}

// The file's samples as interleaved stereo s16, or nullopt with `why`.
std::optional<std::string> loadStereo(const std::string& path, std::string& why) {
    const auto read = ns::files::readAll(path, MicrophoneQueue::kSoundFileLimitBytes);
    if (!read) {
        why = "cannot open " + path;
        return std::nullopt;
    }
    const std::string& bytes = *read;
    auto info = parseWav(bytes, &why);
    if (!info) return std::nullopt;
    if (info->format != 1 || info->bitsPerSample != 16 ||
        info->sampleRate != MicrophoneQueue::kSampleRate || info->channels > 2) {
        why = path + " is not 16 kHz 16-bit PCM in one or two channels";
        return std::nullopt;
    }
    std::string data = bytes.substr(info->dataOffset, info->dataSize);
    if (info->channels == 2) return data;
    std::string stereo;
    stereo.reserve(data.size() * 2);
    for (size_t i = 0; i + 1 < data.size(); i += 2) {
        stereo.append(data, i, 2);
        stereo.append(data, i, 2);
    }
    return stereo;
}

}  // namespace

struct MicrophoneQueue::Impl : std::enable_shared_from_this<Impl> {
    Callback callback;
    mutable std::mutex mutex;
    std::unique_ptr<ns::Thread> thread;
    bool running = false;
    bool stopping = false;
    bool disposed = false;
    int delivered = 0;
    std::string samples;
    size_t readPos = 0;
    double startMonotonic = 0;
    uint64_t pending = 0;

    void scheduleNext() {
        const double due = startMonotonic + (delivered + 1) * kBufferSeconds;
        std::weak_ptr<Impl> weak = weak_from_this();
        pending = thread->runLoop().scheduleAt(due, [weak] {
            if (auto self = weak.lock()) self->tick();
        });
    }

    void tick() {
        std::vector<uint8_t> buffer(kBufferBytes, 0);
        int index;
        {
            std::lock_guard lock(mutex);
            if (!running || disposed) return;
            pending = 0;
            const size_t n = std::min<size_t>(kBufferBytes, samples.size() - readPos);
            std::memcpy(buffer.data(), samples.data() + readPos, n);
            readPos += n;
            index = delivered % kBufferCount;
            ++delivered;
            if (stopping) {
                running = false;
            } else {
                scheduleNext();
            }
        }
        callback(index, buffer);
    }
};

MicrophoneQueue::MicrophoneQueue(Callback callback) : impl_(std::make_shared<Impl>()) {
    impl_->callback = std::move(callback);
}

MicrophoneQueue::~MicrophoneQueue() {
    dispose();
}

bool MicrophoneQueue::start(ns::Error* error) {
    std::string path;
    {
        std::lock_guard lock(gSourceMutex);
        path = gSourceFile;
    }
    std::string samples;
    if (!path.empty()) {
        std::string why;
        auto loaded = loadStereo(path, why);
        if (!loaded) {
            if (error != nullptr) *error = micError(why);
            return false;
        }
        samples = std::move(*loaded);
    }
    std::lock_guard lock(impl_->mutex);
    if (impl_->disposed) return false;
    if (impl_->running) return true;
    if (!impl_->thread) impl_->thread = std::make_unique<ns::Thread>("audio.microphone");
    impl_->samples = std::move(samples);
    impl_->readPos = 0;
    impl_->delivered = 0;
    impl_->running = true;
    impl_->stopping = false;
    impl_->startMonotonic = ns::Clock::monotonic();
    impl_->scheduleNext();
    return true;
}

void MicrophoneQueue::stop() {
    std::lock_guard lock(impl_->mutex);
    if (impl_->running) impl_->stopping = true;
}

void MicrophoneQueue::dispose() {
    std::unique_ptr<ns::Thread> thread;
    {
        std::lock_guard lock(impl_->mutex);
        impl_->disposed = true;
        impl_->running = false;
        if (impl_->thread && impl_->pending != 0) impl_->thread->runLoop().cancel(impl_->pending);
        impl_->pending = 0;
        // Called from the callback itself the thread cannot join itself; it just goes quiet.
        if (impl_->thread && !impl_->thread->isCurrent()) thread = std::move(impl_->thread);
    }
    thread.reset();
}

bool MicrophoneQueue::isRunning() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->running;
}

int MicrophoneQueue::buffersDelivered() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->delivered;
}

namespace test {

void setMicrophoneFile(const std::string& path) {
    std::lock_guard lock(gSourceMutex);
    gSourceFile = path;
}

}  // namespace test
}  // namespace audio
