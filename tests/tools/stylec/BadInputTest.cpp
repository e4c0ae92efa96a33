// zuvo-stylec answers every bad style with one line naming the file, key and value, exit 1,
// and the previous package untouched with no temporary file beside it.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include "tests/tools/common/RunTool.h"

namespace {

using tool_test::Limits;
using tool_test::Outcome;
using tool_test::readAll;
using tool_test::runTool;
using tool_test::Scratch;
using tool_test::snapshot;

constexpr const char* kPrevious = "previous package";

// A style that compiles, with `layers` and `styles` put in as given.
std::string style(const std::string& layers, const std::string& styles) {
    return R"({"version": 1, "layers": )" + layers + R"(, "styles": )" + styles + "}";
}
const std::string kLayers = R"([{"code": "road", "entries": [{"name": "road_line"}]}])";
const std::string kStyles =
    R"({"road_line": {"type": "line", "cascades": [{"color": "#FF000000", "width": 2}]}})";

struct Compiled {
    Outcome outcome;
    std::vector<std::pair<std::string, std::string>> before, after;
};

Compiled compile(const Scratch& dir, const std::string& json, const Limits& limits = {}) {
    std::ofstream(dir.path() / "style.json") << json;
    std::ofstream(dir.path() / "out.sym") << kPrevious;
    Compiled r;
    r.before = snapshot(dir.path());
    r.outcome =
        runTool(ZUVO_STYLEC,
                {(dir.path() / "style.json").string(), (dir.path() / "out.sym").string()}, limits);
    r.after = snapshot(dir.path());
    return r;
}

TEST(StylecBadInput, OneLineNamingKeyAndValueAndTheTargetUntouched) {
    struct Case {
        std::string json;
        std::string message;  // after "zuvo-stylec: <file>: "
    } cases[] = {
        {"{", "not JSON"},
        {"", "not JSON"},
        {"[1, 2]", "(root): not an object ([1,2])"},
        {"42", "(root): not an object (42)"},
        {style(kLayers, "{}"), "layers[0].entries[0].name: names a missing style (\"road_line\")"},
        {style(R"([{"code": "road"}])", "{}"), "styles: a style needs at least one style ({})"},
        {style(kLayers, "[]"), "styles: not an object ([])"},
        {style("[]", kStyles), "layers: a style needs at least one layer ([])"},
        {R"({"styles": )" + kStyles + "}", "layers: missing"},
        {style("[3]", kStyles), "layers[0]: not an object (3)"},
        {style(R"([{"code": 7}])", kStyles), "layers[0].code: not a text (7)"},
        {style(kLayers, R"({"road_line": 5})"), "styles.road_line: not an object (5)"},
        {style(kLayers, R"({"road_line": {"type": "line", "cascades": [{"color": [255, 0, 0]}]}})"),
         "styles.road_line.cascades[0].color: not a colour #AARRGGBB ([255,0,0])"},
        {style(kLayers, R"({"road_line": {"type": "line", "cascades": [{"color": "#FF00GG00"}]}})"),
         "styles.road_line.cascades[0].color: not a colour #AARRGGBB (\"#FF00GG00\")"},
        {style(kLayers, R"({"road_line": {"type": "region", "fill": "red"}})"),
         "styles.road_line.fill: not a colour #AARRGGBB (\"red\")"},
        {style(
             kLayers,
             R"({"road_line": {"type": "line", "cascades": [{"color": "#FF000000", "width": -2}]}})"),
         "styles.road_line.cascades[0].width: negative (-2)"},
        {style(
             kLayers,
             R"({"road_line": {"type": "line", "cascades": [{"color": "#FF000000", "width": 1e300}]}})"),
         "styles.road_line.cascades[0].width: out of range (1e+300)"},
        {R"({"version": "1", "layers": )" + kLayers + R"(, "styles": )" + kStyles + "}",
         "version: not a number (\"1\")"},
        {R"({"version": 1e10, "layers": )" + kLayers + R"(, "styles": )" + kStyles + "}",
         "version: out of range 0 to 2147483647 (10000000000.0)"},
        {R"({"version": 1.5, "layers": )" + kLayers + R"(, "styles": )" + kStyles + "}",
         "version: not a whole number (1.5)"},
        {style(R"([{"code": "road", "entries": [{"name": "road_line", "minLevel": 300}]}])",
               kStyles),
         "layers[0].entries[0].minLevel: out of range 0 to 255 (300)"},
        {style(R"([{"code": "road", "entries": [{"name": "road_line", "maxLevel": 1e300}]}])",
               kStyles),
         "layers[0].entries[0].maxLevel: out of range 0 to 255 (1e+300)"},
        {style(
             R"([{"code": "road", "entries": [{"name": "road_line", "minLevel": 18, "maxLevel": 12}]}])",
             kStyles),
         "layers[0].entries[0].minLevel: above maxLevel 12 (18)"},
        {style(R"([{"code": "road", "index": 1e12}])", kStyles),
         "layers[0].index: out of range -2147483648 to 2147483647 (1000000000000.0)"},
        {style(kLayers, R"({"road_line": {"type": "blob"}})"),
         "styles.road_line.type: unknown type (region, line, label, point) (\"blob\")"},
    };
    for (const Case& c : cases) {
        Scratch dir("stylec-bad");
        const Compiled r = compile(dir, c.json);
        const std::string prefix = "zuvo-stylec: " + (dir.path() / "style.json").string() + ": ";
        EXPECT_EQ(r.outcome.exitCode, 1) << c.json;
        EXPECT_EQ(r.outcome.output.rfind(prefix, 0), 0u) << r.outcome.output;
        EXPECT_NE(r.outcome.output.find(c.message), std::string::npos)
            << c.json << "\n  said: " << r.outcome.output;
        EXPECT_EQ(std::count(r.outcome.output.begin(), r.outcome.output.end(), '\n'), 1)
            << r.outcome.output;
        EXPECT_EQ(r.after, r.before) << c.json;
    }
}

TEST(StylecBadInput, FilesItCannotReadOrWrite) {
    Scratch dir("stylec-files");
    std::ofstream(dir.path() / "style.json") << style(kLayers, kStyles);
    std::filesystem::create_directory(dir.path() / "folder");
    struct Case {
        std::vector<std::string> args;
        int exitCode;
        std::string message;
    } cases[] = {
        {{(dir.path() / "none.json").string(), (dir.path() / "o.sym").string()},
         1,
         "none.json: No such file or directory"},
        {{(dir.path() / "folder").string(), (dir.path() / "o.sym").string()},
         1,
         "folder: not a readable file"},
        {{(dir.path() / "style.json").string(), (dir.path() / "no/such/o.sym").string()},
         1,
         "cannot write " + (dir.path() / "no/such/o.sym").string() + ": No such file or directory"},
        {{(dir.path() / "style.json").string()}, 2, "usage: zuvo-stylec"},
    };
    for (const Case& c : cases) {
        const auto before = snapshot(dir.path());
        const Outcome o = runTool(ZUVO_STYLEC, c.args);
        EXPECT_EQ(o.exitCode, c.exitCode) << o.output;
        EXPECT_NE(o.output.find(c.message), std::string::npos) << o.output;
        EXPECT_EQ(snapshot(dir.path()), before);
    }
}

TEST(StylecBadInput, FullDiskOrInterruptLeavesThePreviousPackage) {
    {
        Scratch dir("stylec-full");
        Limits full;
        full.maxFileBytes = 64;  // the package is larger: its write fails part way
        const Compiled r = compile(dir, style(kLayers, kStyles), full);
        EXPECT_EQ(r.outcome.exitCode, 1) << r.outcome.output;
        EXPECT_NE(r.outcome.output.find("cannot write " + (dir.path() / "out.sym").string() + ": "),
                  std::string::npos)
            << r.outcome.output;
        EXPECT_EQ(r.after, r.before);
    }
    {
        Scratch dir("stylec-interrupted");
        Limits interrupted;
        interrupted.interrupted = true;
        const Compiled r = compile(dir, style(kLayers, kStyles), interrupted);
        EXPECT_EQ(r.outcome.signal, SIGINT) << r.outcome.output;
        EXPECT_EQ(r.after, r.before);
    }
}

TEST(StylecBadInput, AGoodStyleReplacesThePackageWhole) {
    Scratch dir("stylec-good");
    const Compiled r = compile(dir, style(kLayers, kStyles));
    EXPECT_EQ(r.outcome.exitCode, 0) << r.outcome.output;
    const std::string sym = readAll(dir.path() / "out.sym");
    EXPECT_NE(sym, kPrevious);
    EXPECT_GT(sym.size(), 64u);
    EXPECT_EQ(snapshot(dir.path()).size(), 2u);  // style.json and out.sym, nothing else
}

}  // namespace
