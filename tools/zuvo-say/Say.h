#pragma once

// The work of zuvo-say, kept apart from main() so that tests can run it in their own process.
#include <cstddef>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace tools {

// The longest text spoken, in bytes. A guidance prompt is a few dozen bytes; 4096 bytes of
// Chinese are about seven minutes of speech, a second of work and a 45 MB WAV.
constexpr size_t kMaxSayTextBytes = 4096;

// Why a text cannot be spoken, or "" when it can: it is empty, longer than kMaxSayTextBytes, or
// in no encoding the tool reads (UTF-8, or UTF-16 after its byte-order mark).
std::string checkSayText(const std::string& text);

// zuvo-say with its arguments (the program name left out): "<text> <out.wav>" speaks into the
// WAV, "--dump [text...]" prints the front end's analysis. Returns the exit code; messages go to
// `err`, the analysis to `out`. The WAV is written under a temporary name beside the target and
// renamed over it once complete; a failed run leaves the target as it was. SIGINT and SIGTERM
// during synthesis stop the run the same way (see sayStoppedBy()).
int zuvoSay(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

// The signal that stopped the last run, or 0.
int sayStoppedBy();

// The samples zuvo-say writes for `text` (mono, at tts::kPromptWavRate), from an engine of
// their own: the prompt layer that zuvoSay uses is the process's, which an application in the
// same process speaks its guidance through meanwhile. Empty, with `why`, when the speech
// package does not load.
std::vector<int16_t> saySamples(const std::string& text, std::string* why);

}  // namespace tools
