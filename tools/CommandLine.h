#pragma once

// The habit every program of the build keeps with its command line: a word it does not know is
// named on one line, with where to look, and the program ends with status 2 before it writes
// anything. Without it a tool that takes names took "--bogus" for a folder and wrote there.

#include <cctype>
#include <cstdio>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

namespace tools {

// A word that reads as an option: a dash, then a letter or a second dash. "-" alone (standard
// input, by habit) and "-5" (a number) are names and values.
inline bool looksLikeOption(std::string_view word) {
    return word.size() > 1 && word[0] == '-' &&
           (word[1] == '-' || std::isalpha(static_cast<unsigned char>(word[1])));
}

// Whether one of the words asks for the usage (every other word being understood).
inline bool asksForHelp(int argc, char** argv) {
    for (int i = 1; i < argc; ++i)
        if (std::string_view(argv[i]) == "--help" || std::string_view(argv[i]) == "-h") return true;
    return false;
}

// "PROGRAM: WHY (HINT)" on standard error; the status a bad command line ends with.
inline int refuseCommandLine(std::string_view program, std::string_view why,
                             std::string_view hint) {
    std::fprintf(stderr, "%.*s: %.*s (%.*s)\n", int(program.size()), program.data(),
                 int(why.size()), why.data(), int(hint.size()), hint.data());
    return 2;
}

inline int refuseWord(std::string_view program, std::string_view word, std::string_view hint) {
    return refuseCommandLine(program, "unknown option " + std::string(word), hint);
}

// For a program whose words are names and values besides the options in `known`: a word that
// reads as another option is refused (2), with `usage` when it is one line and a pointer to
// --help otherwise; --help prints `usage` (0). None to go on.
inline std::optional<int> checkWords(int argc, char** argv, std::string_view program,
                                     std::string_view usage,
                                     std::initializer_list<std::string_view> known = {}) {
    for (int i = 1; i < argc; ++i) {
        const std::string_view word = argv[i];
        bool isKnown = word == "--help" || word == "-h";
        for (std::string_view k : known) isKnown = isKnown || word == k;
        if (!looksLikeOption(word) || isKnown) continue;
        if (usage.find('\n') == std::string_view::npos) return refuseWord(program, word, usage);
        return refuseWord(program, word, std::string(program) + " --help lists the usage");
    }
    if (!asksForHelp(argc, argv)) return std::nullopt;
    std::printf("%.*s\n", int(usage.size()), usage.data());
    return 0;
}

}  // namespace tools
