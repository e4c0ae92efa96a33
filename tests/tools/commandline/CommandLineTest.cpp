// Every program the build makes, given a word it does not know (beside --help too, and where a
// program takes names, in a name's place): one line naming the word, status 2, and nothing
// written, in its working folder or its home.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/tools/common/RunTool.h"

namespace {

// name=path, one a program, as the build made them.
std::map<std::string, std::string> programs() {
    std::map<std::string, std::string> all;
    std::stringstream list(ZUVO_PROGRAMS);
    for (std::string entry; std::getline(list, entry, '|');) {
        const size_t eq = entry.find('=');
        if (eq != std::string::npos) all[entry.substr(0, eq)] = entry.substr(eq + 1);
    }
    return all;
}

struct Case {
    std::string program;
    std::vector<std::string> args;
    std::string named;  // the word the one line names
};

// `script` is a script zuvo would run, so that a value it took for a folder would be written.
std::vector<Case> cases(const std::string& script) {
    std::vector<Case> all;
    const std::map<std::string, std::string> built = programs();
    for (const auto& [name, path] : built) {
        all.push_back({name, {"--bogus"}, "--bogus"});
        all.push_back({name, {"--help", "--bogus"}, "--bogus"});
    }
    // Names and values that took an option-like word as a file to write, or ignored it.
    const Case more[] = {
        {"samplecity_tool", {"storage", "--bogus"}, "--bogus"},
        {"zuvo-say", {"前方右转", "--bogus"}, "--bogus"},
        {"zuvo_demo", {"--window", "--bogus"}, "--bogus"},
        {"zuvo-pinimages", {"-x"}, "-x"},
        {"ttspack", {"--domain", "out.dat", "--bogus"}, "--bogus"},
        {"fuzz_seeds", {"--check", "--bogus"}, "--bogus"},
        {"tts_prompt_figures", {"7x"}, "7x"},
        {"tts_prompt_figures", {"3", "more"}, "more"},
        {"gl_floor", {"extra"}, "extra"},
        {"pan_frames", {"--seconds"}, "--seconds"},
        {"tts_english_fixture", {"-x"}, "-x"},
        // A value that reads as an option is an option, not a folder or a file.
        {"zuvo", {"--headless", "--script", script, "--out", "--out"}, "--out"},
        {"zuvo", {"--user-centre", "--bogus"}, "--bogus"},
        {"zuvo", {"--track", "--x"}, "--x"},
        {"journey_bench", {"--out", "--bogus"}, "--bogus"},
        {"pan_frames", {"--png", "-x"}, "-x"},
        {"launch_homes_bench", {"--zuvo", "--bogus"}, "--bogus"},
        {"favourites_scale_bench", {"--beside", "--bogus"}, "--bogus"},
    };
    for (const Case& c : more)
        if (built.count(c.program)) all.push_back(c);
    return all;
}

TEST(CommandLine, AWordAProgramDoesNotKnowIsOneLineAndStatusTwoAndNothingIsWritten) {
    const std::map<std::string, std::string> all = programs();
    // The build's programs wherever they are made, the test fixtures' writers among them.
    ASSERT_TRUE(all.count("zuvo") && all.count("zuvo-say") && all.count("samplecity_tool") &&
                all.count("tts_english_fixture"))
        << ZUVO_PROGRAMS;
    tool_test::Scratch scratch("command-line");
    const std::string script = (scratch.path() / "script.txt").string();
    std::ofstream(script) << "wait 1\n";
    const std::filesystem::path work = scratch.path() / "work", home = scratch.path() / "home";
    std::filesystem::create_directories(work);
    std::filesystem::create_directories(home);
    ::setenv("HOME", home.c_str(), 1);
    ::setenv("ZUVO_HOME", (home / "zuvo").c_str(), 1);
    for (const Case& c : cases(script)) {
        std::string given;
        for (const std::string& a : c.args) given += " " + a;
        SCOPED_TRACE(c.program + given);
        tool_test::Limits limits;
        limits.folder = work.string();
        const tool_test::Outcome o = tool_test::runTool(all.at(c.program), c.args, limits);
        EXPECT_EQ(o.exitCode, 2) << o.output;
        EXPECT_FALSE(o.output.empty());
        EXPECT_EQ(o.output.find('\n'), o.output.size() - 1) << o.output;
        EXPECT_NE(o.output.find(c.named), std::string::npos) << o.output;
        EXPECT_TRUE(tool_test::snapshot(work).empty());
        EXPECT_TRUE(tool_test::snapshot(home).empty());
        // What one program wrote is not laid at the next one's door.
        for (const auto& folder : {work, home}) {
            std::filesystem::remove_all(folder);
            std::filesystem::create_directories(folder);
        }
    }
}

}  // namespace
