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
#include <vector>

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

// An option of a program that reads options alone: its name and, for one that takes a value, the
// value's name in the usage ("--out" and "DIR"); a switch has none.
struct Option {
    std::string_view name;
    std::string_view value = {};
};

// What a command line of options asked for: each option given, in its order, with its value
// (empty for a switch), and whether --help or -h was among them.
struct Options {
    struct Given {
        std::string name, value;
    };
    std::vector<Given> given;
    bool help = false;
};

// Reads a command line against the program's options. A word none of them names, an option
// without its value, or a value that reads as an option (an option whose value was left out, or
// a word the program would make a file of) is refused in one line with `hint`: none then, and
// the program ends with status 2. A file whose name starts with a dash is given as "./-x".
inline std::optional<Options> readOptions(int argc, char** argv, std::string_view program,
                                          std::string_view hint,
                                          std::initializer_list<Option> options) {
    Options read;
    for (int i = 1; i < argc; ++i) {
        const std::string_view word = argv[i];
        if (word == "--help" || word == "-h") {
            read.help = true;
            continue;
        }
        const Option* option = nullptr;
        for (const Option& o : options) option = o.name == word ? &o : option;
        const bool takesValue = option && !option->value.empty();
        std::string why;
        if (!option)
            why = (looksLikeOption(word) ? "unknown option " : "unknown word ") + std::string(word);
        else if (takesValue && (i + 1 == argc || looksLikeOption(argv[i + 1])))
            why = std::string(word) + " needs a " + std::string(option->value) +
                  (i + 1 == argc ? "" : ", not " + std::string(argv[i + 1]));
        if (!why.empty()) {
            refuseCommandLine(program, why, hint);
            return std::nullopt;
        }
        read.given.push_back({std::string(word), takesValue ? argv[++i] : ""});
    }
    return read;
}

}  // namespace tools
