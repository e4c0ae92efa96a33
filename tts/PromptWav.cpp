#include "tts/jTTS.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "platform/ns/Log.h"
#include "tts/Engine.h"

using namespace tts;

namespace {

void* g_pGlobalData = nullptr;
JTTS_HANDLE g_dwHandle = nullptr;
std::atomic<uint8_t> isGetData{1};
FILE* _g_audio_file = nullptr;
std::string _g_audio_file_path;
std::string g_resourceFolder, g_cacheFolder;
bool g_toldNoCacheFolder = false;

std::string resourceFolder() {
    if (!g_resourceFolder.empty()) return g_resourceFolder;
    const char* env = std::getenv("ZUVO_RESOURCES");
    return env ? env : "resources";
}

std::string newUUID() {
    static std::mt19937_64 rng{std::random_device{}()};
    uint64_t a = rng(), b = rng();
    a = (a & 0xFFFFFFFFFFFF0FFFull) | 0x4000;                 // version 4
    b = (b & 0x3FFFFFFFFFFFFFFFull) | 0x8000000000000000ull;  // variant
    char s[37];
    std::snprintf(s, sizeof s, "%08X-%04X-%04X-%04X-%012llX", static_cast<unsigned>(a >> 32),
                  static_cast<unsigned>((a >> 16) & 0xFFFF), static_cast<unsigned>(a & 0xFFFF),
                  static_cast<unsigned>(b >> 48),
                  static_cast<unsigned long long>(b & 0xFFFFFFFFFFFFull));
    return s;
}

FileWriter g_write = std::fwrite;

bool put(FILE* f, const void* bytes, size_t n) {
    return g_write(bytes, 1, n, f) == n;
}
bool put32(FILE* f, uint32_t v) {
    uint8_t b[4] = {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8),
                    static_cast<uint8_t>(v >> 16), static_cast<uint8_t>(v >> 24)};
    return put(f, b, 4);
}
bool put16(FILE* f, uint16_t v) {
    uint8_t b[2] = {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8)};
    return put(f, b, 2);
}

bool writeHeader(FILE* f) {
    return put(f, "RIFF", 4) && put32(f, 36) && put(f, "WAVE", 4) && put(f, "fmt ", 4) &&
           put32(f, 16) && put16(f, 1) && put16(f, 1) && put32(f, kPromptWavRate) &&
           put32(f, 2 * kPromptWavRate) && put16(f, 2) && put16(f, 16) && put(f, "data", 4) &&
           put32(f, 913000);
}

bool editHeader(FILE* f) {
    long length = std::ftell(f);
    return length >= 44 && std::fseek(f, 4, SEEK_SET) == 0 &&
           put32(f, static_cast<uint32_t>(length - 8)) && std::fseek(f, 40, SEEK_SET) == 0 &&
           put32(f, static_cast<uint32_t>(length - 44));
}

}  // namespace

void TTSAudioSetLocations(const std::string& resources, const std::string& caches) {
    g_resourceFolder = resources;
    g_cacheFolder = caches;
}

namespace {

std::string voicePackagePath(const std::string& folder) {
    return (std::filesystem::path(folder) / "CNPackage.dat").string();
}

// Why a start of the engine failed, naming the package: only the voice package can fail it (a
// domain package that does not load leaves the domain prompts out).
std::string voicePackageFailure(const std::string& path, int code) {
    return "the voice package " + path + " does not load (" + std::to_string(code) +
           "): prompts are not spoken";
}

// Every prompt tries the start again, and a damaged package fails each: said once, until a
// start succeeds or the engine is ended.
bool g_toldStartFailure = false;

}  // namespace

int tts::StartPromptEngine(const std::string& resources, JTTS_HANDLE* handle, void* block) {
    const std::string cn = voicePackagePath(resources);
    const std::string dm = (std::filesystem::path(resources) / "DMPackage.dat").string();
    int r = jTTSInit(cn.c_str(), nullptr, dm.c_str(), handle, block);
    if (r == 0) r = jTTSSetParam(*handle, PARAM_VOLUME, 800);
    if (r == 0) r = jTTSSetParam(*handle, PARAM_SPEED, 500);
    if (r == 0) r = jTTSSetParam(*handle, PARAM_WAVEFORMAT, 14);
    if (r == 0) r = jTTSSetParam(*handle, PARAM_CODEPAGE, 65001);
    if (r != 0 && *handle) {
        jTTSEnd(*handle);
        *handle = nullptr;
    }
    return r;
}

int TTSAudioInit() {
    // A start while an engine runs starts it anew: the one running is ended, never lost.
    if (g_dwHandle) jTTSEnd(g_dwHandle);
    std::free(g_pGlobalData);
    g_dwHandle = nullptr;
    g_pGlobalData = std::malloc(static_cast<size_t>(jTTSGetExtBufSize()));
    if (!g_pGlobalData) return 0;
    const int r = tts::StartPromptEngine(resourceFolder(), &g_dwHandle, g_pGlobalData);
    if (r != 0) {
        if (!g_toldStartFailure) {
            ns::Log::error("speech: " + voicePackageFailure(voicePackagePath(resourceFolder()), r));
            g_toldStartFailure = true;
        }
        std::free(g_pGlobalData);
        g_pGlobalData = nullptr;
        return 0;
    }
    g_toldStartFailure = false;
    isGetData = 1;
    return 1;
}

bool tts::VoicePackageLoads(const std::string& folder, std::string* why) {
    std::vector<unsigned char> block(static_cast<size_t>(jTTSGetExtBufSize()));
    const std::string cn = voicePackagePath(folder);
    JTTS_HANDLE handle = nullptr;
    const int r = jTTSInit(cn.c_str(), nullptr, nullptr, &handle, block.data());
    if (handle) jTTSEnd(handle);
    if (r != 0 && why) *why = voicePackageFailure(cn, r);
    return r == 0;
}

void TTSAudioStopGetData() {
    isGetData = 0;
}

void TTSAudioEnd() {
    g_toldStartFailure = false;
    if (g_dwHandle) jTTSEnd(g_dwHandle);
    std::free(g_pGlobalData);
    g_pGlobalData = nullptr;
    g_dwHandle = nullptr;
}

void WWHWriteHeader(FILE* f) {
    writeHeader(f);
}

void WWHEditHeader(FILE* f) {
    editHeader(f);
}

void tts::SetPromptWavWriter(FileWriter write) {
    g_write = write ? write : std::fwrite;
}

int TTSPrepareAudioFile() {
    if (_g_audio_file) TTSCloseAudioFile();
    // The folder is the host's, from the application's home: the library never guesses one (the
    // working folder or a home of its own would take prompts where the application keeps none).
    const std::string cacheFolder = g_cacheFolder;
    if (cacheFolder.empty()) {
        if (!g_toldNoCacheFolder) ns::Log::error("speech: no caches folder is set for the prompts");
        g_toldNoCacheFolder = true;
        return 0;
    }
    std::error_code ec;
    std::filesystem::create_directories(cacheFolder, ec);
    // The prompt goes to a file made new under a fresh name: whatever already stands at a name
    // (a FIFO would hold the open forever) is left alone, and the next name is tried.
    int fd = -1;
    for (int tries = 0; fd < 0 && tries < 4; ++tries) {
        _g_audio_file_path = (std::filesystem::path(cacheFolder) / newUUID()).string();
        fd = ::open(_g_audio_file_path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                    0644);
        if (fd < 0 && errno != EEXIST) break;
    }
    _g_audio_file = fd < 0 ? nullptr : ::fdopen(fd, "w+b");
    if (!_g_audio_file) {
        if (fd >= 0) {
            ::close(fd);
            std::remove(_g_audio_file_path.c_str());
        }
        _g_audio_file_path.clear();
        return 0;
    }
    // a prompt is some hundreds of kilobytes: written in large pieces, not in the stream's
    // default few kilobytes (one file is open at a time, so one buffer serves them all)
    static char buffer[1 << 16];
    std::setvbuf(_g_audio_file, buffer, _IOFBF, sizeof buffer);
    return 1;
}

void TTSCloseAudioFile() {
    if (!_g_audio_file_path.empty()) {
        std::remove(_g_audio_file_path.c_str());
        _g_audio_file_path.clear();
    }
    if (_g_audio_file) {
        std::fclose(_g_audio_file);
        _g_audio_file = nullptr;
    }
}

std::string TTSAudioFileForText(const std::string& text) {
    if (!_g_audio_file && !TTSPrepareAudioFile()) return {};
    if ((!g_dwHandle || !g_pGlobalData) && !TTSAudioInit()) return {};
    jTTSSessionStart(g_dwHandle, text.c_str());
    // A file that could not be written whole (a full disk) is no prompt: no path is returned, and
    // errno tells why.
    bool written = std::fseek(_g_audio_file, 0, SEEK_SET) == 0 && writeHeader(_g_audio_file);
    int writeError = written ? 0 : errno;
    uint8_t buffer[4096];
    // An engine error is no prompt either: what was written before it is a cut sentence, which
    // must not be played as if it were the whole one.
    int engineError = 0;
    while (written && isGetData) {
        uint32_t length = sizeof buffer;
        int r = jTTSSessionGetData(g_dwHandle, buffer, &length, 0);
        if (r == 0) break;
        if (r != ERR_MORETEXT) {
            engineError = r;
            ns::Log::error("speech: jTTSSessionGetData nErr = " + std::to_string(r));
            break;
        }
        if (length > sizeof buffer)
            ns::Log::warning("speech: jTTSSessionGetData[ERR_MORETEXT] nErr = " +
                             std::to_string(r));
        if (!put(_g_audio_file, buffer, std::min<size_t>(length, sizeof buffer))) {
            written = false;
            writeError = errno;
            break;
        }
        uint32_t read = 0;
        int rr = jTTSSessionGetReadBytes(g_dwHandle, &read);
        if (rr != 0)
            ns::Log::warning("speech: jTTSSessionGetReadBytes nErr = " + std::to_string(rr));
    }
    jTTSSessionStop(g_dwHandle);
    if (engineError) {
        errno = engineError == ERR_MEMORY ? ENOMEM : EIO;
        return {};
    }
    if (written) {
        written = editHeader(_g_audio_file) && std::fflush(_g_audio_file) == 0;
        if (!written) writeError = errno;
    }
    if (!written) {
        std::clearerr(_g_audio_file);
        errno = writeError;
        return {};
    }
    return _g_audio_file_path;
}
