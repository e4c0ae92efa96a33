#pragma once

#include <string>
#include <vector>

#include "platform/ns/KeyedArchive.h"

// The meta record of one offline package, archivable.
class NQEMapPackageInfo : public ns::Archivable {
  public:
    std::string uniqueName, province, provinceSpell, provinceShort, name, nameSpell, nameShort;
    double centerX = 0;
    double centerY = 0;
    int zoom = 0;
    int version = 0;
    // A hash of `name`, stable across runs.
    int cityId = 0;
    std::string subversion;

    static int cityIdOf(const std::string& name);

    std::string archiveClassName() const override { return "NQEMapPackageInfo"; }
    void encode(ns::KeyedArchiver& coder) const override;
    bool init(ns::KeyedUnarchiver& decoder) override;
};

// The map data store's offline packages, for the city pack service (any thread).
class NQEDataManager {
  public:
    // Rescans the folder; false for an empty path or an unreadable folder index.
    static bool refreshWithDataPath(const std::string& path);
    // Whether the data store has its resources (the city list) yet: the map reads them on a
    // thread of its own as it starts, and until then no rescan can be made. Its first scan,
    // once they come, lists every package then in its storage folder.
    static bool hasResources();
    // The package files accepted and rejected at the last scan, as one consistent listing even
    // while another thread rescans.
    static void getSupportedMapPackages(std::vector<std::string>& out);
    static void getUnSupportedMapPackages(std::vector<std::string>& out);
    // The data store's code: 0 success, 1 no file, 7 not a ".vec", 2 unreadable record, 6 name
    // differs from the record's, 5 newer and 3 older format. `info` is filled in every case.
    static int getMapPackageInfo(const std::string& path, NQEMapPackageInfo& info);
};

class NQEVersion {
  public:
    static std::string version();
};
