#include "tools/zuvo-say/Say.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>

#include "tools/CommandLine.h"
#include "tts/jTTS.h"

namespace fs = std::filesystem;

namespace tools {

namespace {

const std::string kUsage =
    "usage: zuvo-say <text> <out.wav>\n"
    "       zuvo-say --dump|--plan [text...]   analysis records | planned durations, pitch and "
    "units (texts from standard input when none given)\n"
    "  the text is UTF-8 (or UTF-16 after its byte-order mark), at most " +
    std::to_string(kMaxSayTextBytes) +
    " bytes\n"
    "  the speech package is looked up in $ZUVO_RESOURCES, else in the build tree\n";

volatile std::sig_atomic_t g_signal = 0;

void onSignal(int sig) {
    g_signal = sig;
    // the synthesis loop stops after its current chunk; the run then cleans up
    TTSAudioStopGetData();
}

// While alive, SIGINT and SIGTERM stop the synthesis instead of the process.
class SignalsStopSynthesis {
  public:
    SignalsStopSynthesis() {
        struct sigaction sa {};
        sa.sa_handler = onSignal;
        sigemptyset(&sa.sa_mask);
        sigaction(SIGINT, &sa, &oldInt_);
        sigaction(SIGTERM, &sa, &oldTerm_);
    }
    ~SignalsStopSynthesis() {
        sigaction(SIGINT, &oldInt_, nullptr);
        sigaction(SIGTERM, &oldTerm_, nullptr);
    }
    SignalsStopSynthesis(const SignalsStopSynthesis&) = delete;
    SignalsStopSynthesis& operator=(const SignalsStopSynthesis&) = delete;

  private:
    struct sigaction oldInt_ {};
    struct sigaction oldTerm_ {};
};

fs::path resourceFolder() {
    const char* env = std::getenv("ZUVO_RESOURCES");
    return env ? env : ZUVO_TTS_RESOURCES;
}

// The byte offset of the first byte that breaks UTF-8 (overlong forms, surrogates and code
// points above U+10FFFF included), or -1 when the whole text is UTF-8.
long firstNonUtf8(const std::string& text) {
    const auto* s = reinterpret_cast<const unsigned char*>(text.data());
    size_t n = text.size();
    for (size_t i = 0; i < n;) {
        unsigned char b = s[i];
        size_t len;
        unsigned lo = 0x80, hi = 0xBF;  // range of the second byte
        if (b < 0x80) {
            ++i;
            continue;
        } else if (b >= 0xC2 && b <= 0xDF) {
            len = 2;
        } else if (b >= 0xE0 && b <= 0xEF) {
            len = 3;
            if (b == 0xE0) lo = 0xA0;
            if (b == 0xED) hi = 0x9F;
        } else if (b >= 0xF0 && b <= 0xF4) {
            len = 4;
            if (b == 0xF0) lo = 0x90;
            if (b == 0xF4) hi = 0x8F;
        } else {
            return static_cast<long>(i);
        }
        for (size_t k = 1; k < len; ++k) {
            if (i + k >= n) return static_cast<long>(i + k);
            unsigned c = s[i + k];
            if (c < (k == 1 ? lo : 0x80) || c > (k == 1 ? hi : 0xBF))
                return static_cast<long>(i + k);
        }
        i += len;
    }
    return -1;
}

std::string hexByte(unsigned char b) {
    char s[8];
    std::snprintf(s, sizeof s, "0x%02X", b);
    return s;
}

int dump(const std::vector<std::string>& texts, std::ostream& out, std::ostream& err,
         bool plan = false) {
    auto print = [&](JTTS_HANDLE h, const std::string& t) {
        return plan ? tts::jtDumpPlan(h, t) : tts::jtDumpAnalysis(h, t);
    };
    // an empty text has an empty analysis: only what cannot be read is refused here
    for (const std::string& t : texts)
        if (std::string why = t.empty() ? "" : checkSayText(t); !why.empty()) {
            err << "zuvo-say: " << why << "\n";
            return 1;
        }
    fs::path res = resourceFolder();
    std::vector<uint8_t> block(static_cast<size_t>(jTTSGetExtBufSize()));
    JTTS_HANDLE h = nullptr;
    std::string dm = (res / "DMPackage.dat").string();
    int r = jTTSInit((res / "CNPackage.dat").string().c_str(), nullptr,
                     fs::exists(dm) ? dm.c_str() : nullptr, &h, block.data());
    if (r == 0) r = jTTSSetParam(h, PARAM_CODEPAGE, 65001);
    if (r != 0) {
        err << "zuvo-say: cannot load the speech package from " << res << " (" << r << ")\n";
        return 1;
    }
    int rc = 0;
    for (const std::string& t : texts) out << print(h, t);
    if (texts.empty()) {
        std::string line;
        for (int n = 1; std::getline(std::cin, line); ++n) {
            if (std::string why = line.empty() ? "" : checkSayText(line); !why.empty()) {
                err << "zuvo-say: line " << n << ": " << why << "\n";
                rc = 1;
                break;
            }
            out << print(h, line);
        }
    }
    jTTSEnd(h);
    return rc;
}

}  // namespace

std::string checkSayText(const std::string& text) {
    if (text.empty()) return "the text is empty";
    if (text.size() > kMaxSayTextBytes)
        return "the text is " + std::to_string(text.size()) + " bytes long; at most " +
               std::to_string(kMaxSayTextBytes) + " are spoken";
    auto b = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
    if (text.size() >= 2 && ((b(0) == 0xFF && b(1) == 0xFE) || (b(0) == 0xFE && b(1) == 0xFF))) {
        if (text.size() % 2)
            return "the text starts with a UTF-16 byte-order mark but has an odd number of bytes "
                   "(" +
                   std::to_string(text.size()) + ")";
        return "";
    }
    if (long at = firstNonUtf8(text); at >= 0)
        return "the text is not UTF-8 (byte " + std::to_string(at + 1) + " is " +
               (static_cast<size_t>(at) < text.size() ? hexByte(b(static_cast<size_t>(at)))
                                                      : std::string("missing")) +
               ")";
    return "";
}

int sayStoppedBy() {
    return g_signal;
}

std::vector<int16_t> saySamples(const std::string& text, std::string* why) {
    std::vector<unsigned char> block(static_cast<size_t>(jTTSGetExtBufSize()));
    JTTS_HANDLE handle = nullptr;
    const fs::path resources = resourceFolder();
    if (const int r = tts::StartPromptEngine(resources.string(), &handle, block.data()); r != 0) {
        if (why)
            *why = "cannot load the speech package from " + resources.string() + " (" +
                   std::to_string(r) + ")";
        return {};
    }
    std::vector<int16_t> samples = tts::jtSpeakSamples(handle, text);
    jTTSEnd(handle);
    return samples;
}

int zuvoSay(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    g_signal = 0;
    // Options come first; any other word that reads as one would become a text or a file name.
    for (size_t i = 0; i < args.size(); ++i) {
        const bool known = i == 0 && (args[i] == "--dump" || args[i] == "--plan" ||
                                      args[i] == "--help" || args[i] == "-h");
        if (looksLikeOption(args[i]) && !known) {
            err << "zuvo-say: unknown option " << args[i] << " (zuvo-say --help lists the usage)\n";
            return 2;
        }
    }
    if (!args.empty() && (args[0] == "--help" || args[0] == "-h")) {
        out << kUsage;
        return 0;
    }
    if (!args.empty() && args[0] == "--dump")
        return dump(std::vector<std::string>(args.begin() + 1, args.end()), out, err);
    if (!args.empty() && args[0] == "--plan")
        return dump(std::vector<std::string>(args.begin() + 1, args.end()), out, err, true);
    if (args.size() != 2) {
        err << kUsage;
        return 2;
    }
    const std::string& text = args[0];
    const fs::path target = args[1];
    if (std::string why = checkSayText(text); !why.empty()) {
        err << "zuvo-say: " << why << "\n";
        return 1;
    }
    const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
    std::error_code ec;
    if (!fs::is_directory(folder, ec)) {
        err << "zuvo-say: there is no folder " << folder << " to write " << target << " in\n";
        return 1;
    }
    if (fs::is_directory(target, ec)) {
        err << "zuvo-say: " << target << " is a folder\n";
        return 1;
    }
    const fs::path resources = resourceFolder();
    // the prompt layer's temporary file lies beside the target, so that completing the WAV is a
    // rename
    TTSAudioSetLocations(resources.string(), folder.string());
    if (!TTSAudioInit()) {
        err << "zuvo-say: cannot load the speech package from " << resources << "\n";
        return 1;
    }
    int rc = 0;
    {
        SignalsStopSynthesis signalsStop;
        if (!TTSPrepareAudioFile()) {
            err << "zuvo-say: cannot create a file in " << folder << ": " << std::strerror(errno)
                << "\n";
            rc = 1;
        } else {
            std::string temp = TTSAudioFileForText(text);
            int writeError = errno;
            if (g_signal) {
                err << "zuvo-say: stopped by " << (g_signal == SIGINT ? "SIGINT" : "SIGTERM")
                    << "; " << target << " is left as it was\n";
                rc = 128 + g_signal;
            } else if (temp.empty()) {
                err << "zuvo-say: cannot write " << target << ": " << std::strerror(writeError)
                    << "\n";
                rc = 1;
            } else if (fs::file_size(temp, ec) <= 44) {
                err << "zuvo-say: nothing in the text can be spoken\n";
                rc = 1;
            } else if (std::rename(temp.c_str(), target.c_str()) != 0) {
                err << "zuvo-say: cannot write " << target << ": " << std::strerror(errno) << "\n";
                rc = 1;
            }
        }
        TTSAudioEnd();
        // removes the temporary file unless it became the target
        TTSCloseAudioFile();
    }
    return rc;
}

}  // namespace tools
