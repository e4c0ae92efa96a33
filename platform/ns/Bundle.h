#pragma once

#include <optional>
#include <string>

#include "platform/ns/Error.h"

namespace ns {

// Read-only application resources: the repository's resources/ folder (or $ZUVO_RESOURCES),
// with sub-bundles such as "VodizIva.bundle" and "CityPack.bundle" as folders inside it.
class Bundle {
  public:
    static Bundle main();
    // A sub-bundle of this one; nothing when the folder is missing.
    std::optional<Bundle> bundle(const std::string& name) const;

    const std::string& root() const { return root_; }
    // The file "<subdir>/<name>.<type>" (type may be empty or already in the name).
    std::optional<std::string> path(const std::string& name, const std::string& type = {},
                                    const std::string& subdir = {}) const;

    // Keys of Info.json; null when missing.
    Json::Value info(const std::string& key) const;
    std::string version() const;      // "CFBundleVersion"
    std::string displayName() const;  // "CFBundleDisplayName"
    int64_t versionNumber() const;    // "QMVodizIvaVersionNumber"

    explicit Bundle(std::string root) : root_(std::move(root)) {}

  private:
    std::string root_;
};

namespace plist {
// Reads an XML property list (dict, array, string, integer, real, true, false, date, data)
// into JSON: dates become seconds since 1970, data becomes Base64 text. Anything that is not
// a well-formed property list reads as null.
Json::Value parse(std::string_view xml);
Json::Value readFile(const std::string& path);
}  // namespace plist

}  // namespace ns
