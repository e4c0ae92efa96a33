#include "tools/zuvo/Script.h"

#include "platform/ns/Text.h"

#include <cmath>
#include <cstdlib>
#include <map>
#include <sstream>

namespace tools {

namespace {

constexpr double kMaxWaitSeconds = 3600;

struct Form {
    ScriptStep::Kind kind;
    int numbers;    // how many numbers follow the word
    bool restText;  // the rest of the line is the argument
};

const std::map<std::string, Form>& forms() {
    static const std::map<std::string, Form> table = {
        {"wait", {ScriptStep::kWait, 1, false}},
        {"tap", {ScriptStep::kTap, 2, false}},
        {"drag", {ScriptStep::kDrag, 4, false}},
        {"hold", {ScriptStep::kHold, 4, false}},
        {"lift", {ScriptStep::kLift, 0, false}},
        {"pinch", {ScriptStep::kPinch, 3, false}},
        {"type", {ScriptStep::kType, 0, true}},
        {"open", {ScriptStep::kOpen, 0, true}},
        {"snapshot", {ScriptStep::kSnapshot, 0, true}},
        {"background", {ScriptStep::kBackground, 0, false}},
        {"foreground", {ScriptStep::kForeground, 0, false}},
        {"guide", {ScriptStep::kGuide, 0, true}},
        {"drive", {ScriptStep::kDrive, 0, true}},
        {"share-place", {ScriptStep::kSharePlace, 0, true}},
        {"share-traffic", {ScriptStep::kShareTraffic, 0, true}},
        {"tilesoff", {ScriptStep::kTilesOff, 0, false}},
        {"packs", {ScriptStep::kPacks, 0, false}},
    };
    return table;
}

std::optional<double> number(const std::string& word) {
    if (word.empty()) return std::nullopt;
    char* end = nullptr;
    const double v = std::strtod(word.c_str(), &end);
    if (end != word.c_str() + word.size() || !std::isfinite(v)) return std::nullopt;
    return v;
}

bool validName(const std::string& name) {
    if (name.empty() || name == "." || name == "..") return false;
    for (char c : name)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_' || c == '.'))
            return false;
    return true;
}

// The reason a line is wrong, or nothing when `step` was filled.
std::optional<std::string> parseLine(const std::string& line, ScriptStep& step) {
    std::istringstream in(line);
    std::string word;
    in >> word;
    const auto form = forms().find(word);
    if (form == forms().end()) return "unknown step \"" + word + "\"";
    step.kind = form->second.kind;
    if (form->second.restText) {
        step.text = ns::text::trim(line.substr(word.size()), " \t\r");
        if (step.text.empty()) return "\"" + word + "\" needs an argument";
        // Names of files written into the output folder.
        const bool fileName = step.kind == ScriptStep::kSnapshot ||
                              step.kind == ScriptStep::kGuide || step.kind == ScriptStep::kDrive ||
                              step.kind == ScriptStep::kSharePlace ||
                              step.kind == ScriptStep::kShareTraffic;
        if (fileName && !validName(step.text))
            return word + " name \"" + step.text + "\" may hold only letters, digits, - _ and .";
        return std::nullopt;
    }
    std::vector<std::string> args;
    for (std::string a; in >> a;) args.push_back(a);
    if (static_cast<int>(args.size()) != form->second.numbers)
        return "\"" + word + "\" takes " + std::to_string(form->second.numbers) + " numbers, got " +
               std::to_string(args.size());
    for (const auto& a : args) {
        const auto v = number(a);
        if (!v) return "\"" + a + "\" is not a number";
        step.numbers.push_back(*v);
    }
    if (step.kind == ScriptStep::kWait &&
        (step.numbers[0] < 0 || step.numbers[0] > kMaxWaitSeconds))
        return "wait must be between 0 and 3600 seconds";
    if (step.kind == ScriptStep::kPinch && !(step.numbers[2] > 0))
        return "pinch scale must be greater than 0";
    return std::nullopt;
}

}  // namespace

std::string ScriptError::message() const {
    return "script:" + std::to_string(line) + ": " + reason;
}

ParsedScript parseScript(const std::string& text) {
    ParsedScript out;
    std::istringstream in(text);
    int lineNumber = 0;
    for (std::string raw; std::getline(in, raw);) {
        ++lineNumber;
        const std::string line = ns::text::trim(raw, " \t\r");
        if (line.empty() || line[0] == '#') continue;
        ScriptStep step;
        step.line = lineNumber;
        if (auto reason = parseLine(line, step)) {
            out.steps.clear();
            out.error = ScriptError{lineNumber, *reason};
            return out;
        }
        out.steps.push_back(std::move(step));
    }
    return out;
}

}  // namespace tools
