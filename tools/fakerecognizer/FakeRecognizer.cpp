#include "tools/fakerecognizer/FakeRecognizer.h"

#include <httplib.h>
#include <json/json.h>
#include <speex/speex.h>

#include <chrono>
#include <cmath>
#include <cstring>

#include "platform/audio/MicrophoneQueue.h"
#include "platform/audio/Wav.h"
#include "platform/ns/Files.h"

namespace tools {
namespace {

constexpr const char* kPath = "/voiceproxy/recognize";
constexpr const char* kVoicePrefix = "voice_content=";
// Envelope windows: 20 ms of the captured stream (two channels at 16 kHz), stepped by 5 ms
// when aligning.
constexpr int kWindow = 640;
constexpr int kAlignStep = 160;

std::string queryValue(const std::string& query, const std::string& key) {
    size_t at = 0;
    while (at <= query.size()) {
        size_t end = query.find('&', at);
        if (end == std::string::npos) end = query.size();
        const std::string part = query.substr(at, end - at);
        if (part.rfind(key + "=", 0) == 0) return part.substr(key.size() + 1);
        at = end + 1;
    }
    return {};
}

// Decodes 60-byte wideband frames; false when one does not decode.
bool decodeFrames(const std::string& bytes, std::vector<int16_t>& out) {
    void* state = speex_decoder_init(&speex_wb_mode);
    if (state == nullptr) return false;
    int enhance = 1;
    speex_decoder_ctl(state, SPEEX_SET_ENH, &enhance);
    int frameSize = 0;
    speex_decoder_ctl(state, SPEEX_GET_FRAME_SIZE, &frameSize);
    SpeexBits bits;
    speex_bits_init(&bits);
    bool ok = true;
    std::vector<int16_t> frame(size_t(std::max(frameSize, 1)));
    std::vector<char> copy(static_cast<size_t>(FakeRecognizer::kFrameBytes));
    for (size_t at = 0; at + FakeRecognizer::kFrameBytes <= bytes.size();
         at += FakeRecognizer::kFrameBytes) {
        std::memcpy(copy.data(), bytes.data() + at, copy.size());
        speex_bits_read_from(&bits, copy.data(), int(copy.size()));
        if (speex_decode_int(state, &bits, frame.data()) != 0) {
            ok = false;
            break;
        }
        out.insert(out.end(), frame.begin(), frame.end());
    }
    speex_bits_destroy(&bits);
    speex_decoder_destroy(state);
    return ok;
}

std::vector<double> envelope(const std::vector<int16_t>& v, size_t from, size_t windows) {
    std::vector<double> e(windows);
    for (size_t w = 0; w < windows; ++w) {
        double sum = 0;
        for (size_t i = 0; i < size_t(kWindow); ++i) {
            const double s = v[from + w * kWindow + i];
            sum += s * s;
        }
        e[w] = 10 * std::log10(sum / kWindow + 1);
    }
    return e;
}

double correlation(const std::vector<double>& a, const std::vector<double>& b) {
    const size_t n = std::min(a.size(), b.size());
    if (n < 2) return -1;
    double ma = 0, mb = 0;
    for (size_t i = 0; i < n; ++i) ma += a[i], mb += b[i];
    ma /= double(n);
    mb /= double(n);
    double sab = 0, saa = 0, sbb = 0;
    for (size_t i = 0; i < n; ++i) {
        sab += (a[i] - ma) * (b[i] - mb);
        saa += (a[i] - ma) * (a[i] - ma);
        sbb += (b[i] - mb) * (b[i] - mb);
    }
    if (saa <= 0 || sbb <= 0) return -1;
    return sab / std::sqrt(saa * sbb);
}

}  // namespace

FakeRecognizer::FakeRecognizer() : server_(std::make_unique<httplib::Server>()) {
    server_->set_keep_alive_max_count(1);
    server_->set_payload_max_length(64 << 20);
    server_->Post(kPath, [this](const httplib::Request& req, httplib::Response& res) {
        std::string query;
        const auto q = req.target.find('?');
        if (q != std::string::npos) query = req.target.substr(q + 1);
        int status = 200;
        const std::string body =
            answer(query, req.body, req.get_header_value("Content-Type"), status);
        res.status = status;
        res.set_content(body, "application/json");
    });
    port_ = server_->bind_to_any_port("127.0.0.1");
    serving_.start(*server_);
}

FakeRecognizer::~FakeRecognizer() {
    {
        std::lock_guard lock(mutex_);
        mode_ = Mode::kAlwaysWorking;
        arrived_.notify_all();
    }
    serving_.stop();
}

std::string FakeRecognizer::postURL() const {
    return "http://127.0.0.1:" + std::to_string(port_) + kPath + "?";
}

void FakeRecognizer::expect(const std::string& wavPath, const std::string& reply) {
    std::lock_guard lock(mutex_);
    wavPath_ = wavPath;
    reply_ = reply;
}

void FakeRecognizer::setMode(Mode mode) {
    std::lock_guard lock(mutex_);
    mode_ = mode;
}

std::vector<FakeRecognizer::Package> FakeRecognizer::packages() const {
    std::lock_guard lock(mutex_);
    return packages_;
}

std::vector<int16_t> FakeRecognizer::decoded() const {
    std::lock_guard lock(mutex_);
    std::vector<int16_t> all;
    for (const auto& [n, sound] : sound_) all.insert(all.end(), sound.begin(), sound.end());
    return all;
}

double FakeRecognizer::lastMatch() const {
    std::lock_guard lock(mutex_);
    return lastMatch_;
}

std::string FakeRecognizer::answer(const std::string& query, const std::string& body,
                                   const std::string& contentType, int& status) {
    Package p;
    p.sequence = std::atoi(queryValue(query, "sequence_no").c_str());
    p.voiceLength = std::atoi(queryValue(query, "voice_length").c_str());
    p.query = query;
    p.contentType = contentType;
    p.bodyBytes = body.size();
    const size_t prefix = std::strlen(kVoicePrefix);
    p.hasVoicePrefix = body.compare(0, prefix, kVoicePrefix) == 0;
    std::vector<int16_t> sound;
    if (p.hasVoicePrefix) {
        const std::string frames = body.substr(prefix);
        p.frames = int(frames.size() / kFrameBytes);
        p.framesDecode = frames.size() % kFrameBytes == 0 && decodeFrames(frames, sound);
    }

    std::unique_lock lock(mutex_);
    packages_.push_back(p);
    const int attempt = ++attempts_[query];
    if (p.sequence != 0) sound_[std::abs(p.sequence)] = std::move(sound);
    arrived_.notify_all();
    if (mode_ == Mode::kStatus500 || (mode_ == Mode::kStatus500Once && attempt == 1)) {
        status = 500;
        return "{\"code\":500}";
    }
    if (mode_ == Mode::kAlwaysWorking || p.sequence >= 0) return "{\"code\":100}";
    if (mode_ == Mode::kNotJson) return "recognition service busy, try later";
    if (mode_ == Mode::kCodeAsText) return "{\"code\":\"5\"}";
    if (mode_ == Mode::kHuge) {
        std::string huge = "{\"code\":0,\"pad\":\"";
        huge.append(10 << 20, 'x');
        return huge + "\"}";
    }
    // The final package -N: up to ten go at once, so wait (bounded) for the N - 1 before it.
    const int count = -p.sequence;
    arrived_.wait_for(lock, std::chrono::seconds(10), [&] {
        for (int n = 1; n < count; ++n)
            if (!sound_.count(n)) return false;
        return true;
    });
    std::vector<int16_t> all;
    bool decodes = p.hasVoicePrefix && p.framesDecode;
    for (const auto& [n, s] : sound_) all.insert(all.end(), s.begin(), s.end());
    for (const auto& seen : packages_)
        if (seen.sequence != 0 && !seen.framesDecode) decodes = false;
    const std::string wav = wavPath_;
    const std::string reply = reply_;
    lock.unlock();
    const double match = decodes ? compareEnvelopes(all, capturedValues(wav)) : -1;
    lock.lock();
    lastMatch_ = match;
    if (match < kMatchThreshold) return "{\"code\":5,\"reason\":\"speech does not match\"}";
    return reply;
}

std::vector<int16_t> FakeRecognizer::capturedValues(const std::string& wavPath) {
    auto bytes = ns::files::readAll(wavPath, audio::MicrophoneQueue::kSoundFileLimitBytes);
    if (!bytes) return {};
    auto info = audio::parseWav(*bytes);
    if (!info || info->bitsPerSample != 16 || info->channels < 1 || info->channels > 2) return {};
    const size_t n = info->dataSize / 2;
    std::vector<int16_t> values(n);
    std::memcpy(values.data(), bytes->data() + info->dataOffset, n * 2);
    if (info->channels == 2) return values;
    std::vector<int16_t> stereo;
    stereo.reserve(n * 2);
    for (int16_t v : values) stereo.insert(stereo.end(), {v, v});
    return stereo;
}

double FakeRecognizer::compareEnvelopes(const std::vector<int16_t>& decoded,
                                        const std::vector<int16_t>& captured) {
    const size_t windows = decoded.size() / kWindow;
    if (windows < 10) return -1;
    // After the file the microphone hands over silence.
    std::vector<int16_t> padded = captured;
    padded.resize(captured.size() + decoded.size(), 0);
    const auto heard = envelope(decoded, 0, windows);
    double best = -1;
    for (size_t from = 0; from + windows * kWindow <= padded.size(); from += kAlignStep)
        best = std::max(best, correlation(heard, envelope(padded, from, windows)));
    return best;
}

std::string FakeRecognizer::transcriptReply(const std::string& words, const std::string& endName,
                                            double x, double y, const std::string& dataId,
                                            const std::string& address) {
    Json::Value reply(Json::objectValue);
    reply["code"] = 0;
    Json::Value& response = reply["response"];
    Json::Value text(Json::objectValue);
    text["text"] = words;
    response["voiceresult"]["content"].append(text);
    response["saction"]["param"]["endname"] = endName;
    Json::Value& items = response["saction"]["result"]["result"]["endPoiList"]["items"];
    items = Json::Value(Json::arrayValue);
    if (!endName.empty()) {
        Json::Value place(Json::objectValue);
        place["caption"] = endName;
        place["x"] = x;
        place["y"] = y;
        if (!dataId.empty()) place["dataid"] = place["uid"] = dataId;
        if (!address.empty()) place["address"] = address;
        items.append(place);
    }
    Json::StreamWriterBuilder w;
    w["indentation"] = "";
    return Json::writeString(w, reply);
}

}  // namespace tools
