#pragma once

// What the guidance facade needs of the device: the platform string it derives the phone model
// from, the install-stable device id kept in the keychain file, the application's visit id and
// the documents and caches folders of the sandbox. The engine sits below the platform layer, so
// its host installs these: the application writes its own identity here at launch, before it
// makes an engine, from the platform (its home, its keychain). The engine never looks for a home
// of its own: a host that installs nothing (a tool, a test) gets the platform's default device,
// a visit id, no device id and no folders; tests overwrite any field.

#include <filesystem>
#include <string>

namespace norvi::map::naviengine {

struct DeviceIdentity {
    std::string platform = "iPhone4,1";
    std::string keychainUDID;
    std::string visitId;
    std::filesystem::path documentsFolder;
    std::filesystem::path cachesFolder;

    // Process-wide, as its host installs it; the visit id is new for each process.
    static DeviceIdentity& shared();
    // A canonical upper-case UUID, 8-4-4-4-12.
    static std::string GenerateUUID();
};

}  // namespace norvi::map::naviengine
