// Every picture a screen asks for by name is in its bundle: the application's screens and the
// map SDK's views over them (the callouts, the user location), whose pictures are in the SDK's
// own bundle. The names are read from the sources (literals handed to the image look-ups and
// their helpers, the screens' own picture helpers among them, constants and tables of picture
// names, ".png" names anywhere) and from the tables the screens build names from. A screen that
// draws a stand-in when a picture is missing still asks for the picture.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "app/Home/ZVMoreViewController.h"
#include "mapsdk/QMMapSDKResources.h"
#include "platform/gfx/Image.h"
#include "tests/app/Kit/KitFixture.h"

namespace {

namespace fs = std::filesystem;

// Name → the first file that asks for it.
std::map<std::string, std::string> namesInSources() {
    // A call of an image look-up or of a helper that takes picture names: every name-like
    // literal among the arguments on that line.
    static const std::regex call(
        R"((?:Image::named|imageWithName|stretchableImageWithName|stretchableImageNamed|)"
        R"(ButtonWithImage|imageButton|stretched|background|\bimage|\bimages|bundleImage|)"
        R"(pathForImageWithName|buttonImage|\bpiece)\s*\(([^;]*))");
    static const std::regex literal(R"re("([A-Za-z0-9_@.\-]+)")re");
    static const std::regex png(R"re("([A-Za-z0-9_@\-]+\.png)")re");
    static const std::regex constant(R"re(\bk\w*Image\w*\s*=\s*"([A-Za-z0-9_@.\-]+)")re");
    std::map<std::string, std::string> names;
    const fs::path root = ZUVO_SOURCE_DIR;
    for (const char* folder : {"app", "Common", "mapsdk"}) {
        for (const auto& entry : fs::recursive_directory_iterator(root / folder)) {
            const auto ext = entry.path().extension();
            if (ext != ".cpp" && ext != ".h") continue;
            std::ifstream in(entry.path());
            const std::string file = fs::relative(entry.path(), root).string();
            for (std::string line; std::getline(in, line);) {
                // A suffix the look-up adds ("@2x.png") names no picture.
                auto add = [&](const std::string& name) {
                    if (std::isalnum(static_cast<unsigned char>(name[0])))
                        names.emplace(name, file);
                };
                for (std::sregex_iterator m(line.begin(), line.end(), call), end; m != end; ++m) {
                    const std::string args = (*m)[1];
                    for (std::sregex_iterator l(args.begin(), args.end(), literal); l != end; ++l)
                        add((*l)[1]);
                }
                for (const auto* re : {&png, &constant})
                    for (std::sregex_iterator m(line.begin(), line.end(), *re), end; m != end; ++m)
                        add((*m)[1]);
            }
        }
    }
    return names;
}

using BundlePictures = kit::testing::KitTest;

TEST_F(BundlePictures, EveryNameTheApplicationAsksForIsInTheBundle) {
    auto names = namesInSources();
    // The scan must see the look-ups at all: a broken pattern would pass with nothing found.
    for (const char* known :
         {"new_home", "curl_background", "horizonline", "refresh.png",
          "small_exclamation_point.png", "home_more", "navibar_green.png", "camera_touch.png",
          "pattern_bg.png", "movetouchview.png", "location_arrow_normal"})
        EXPECT_TRUE(names.count(known)) << known << " not found by the scan";
    for (const auto& entry : ZVMoreViewController::kEntries)
        names.emplace(entry.image, "app/Home/ZVMoreViewController.cpp");
    for (const auto& slide : ZVMoreViewController::guideSlideNames())
        names.emplace(slide, "app/Home/ZVMoreViewController.cpp");

    std::ostringstream missing;
    for (const auto& [name, file] : names)
        if (!gfx::Image::named(name) && !QMMapSDKResources::pathForImageWithName(name))
            missing << "\n  \"" << name << "\" (" << file << ")";
    EXPECT_TRUE(missing.str().empty()) << "not in the bundle:" << missing.str();
}

}  // namespace
