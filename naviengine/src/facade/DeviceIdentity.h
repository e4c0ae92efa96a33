#pragma once

// What the guidance facade needs of the device: the platform string it derives the phone model
// from, the install-stable device id kept in the keychain file, the application's visit id and
// the documents and caches folders of the sandbox. The engine sits below the platform layer, so
// its host installs these: the application writes its own identity here at launch, before it
// makes an engine. A host that installs nothing (a tool, a test) gets the defaults below, the
// platform's default device and the keychain file's id; tests overwrite any field.

#include <filesystem>
#include <string>

namespace norvi::map::naviengine {

struct DeviceIdentity {
    std::string platform = "iPhone4,1";
    std::string keychainUDID;
    std::string visitId;
    std::filesystem::path documentsFolder;
    std::filesystem::path cachesFolder;

    // Process-wide: ZUVO_HOME (default ~/.local/share/zuvo) gives the folders; the device id is
    // read from, or created once in, the keychain file; the visit id is new for each process.
    static DeviceIdentity& shared();
    // A canonical upper-case UUID, 8-4-4-4-12.
    static std::string GenerateUUID();
    // The device id kept in the keychain file `file`, made and stored there when it has none.
    static std::string keychainIdIn(const std::filesystem::path& file);
};

}  // namespace norvi::map::naviengine
