#pragma once

// Favourites files as other builds of the application leave them, each holding one saved place,
// written where the store will open them.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/Favourites/ZVFavouritePayloads.h"
#include "platform/ns/Files.h"
#include "platform/sqlite/Database.h"

namespace favourites_files {

enum class OtherBuild {
    // A FAVOURITE of three columns.
    kEarlier,
    // The same, its ids no key: three rows, one without an id and one with the first's.
    kEarlierWithoutKey,
    // The store's columns in another order, two of its own besides, and user_version 99.
    kLater,
    // A view named FAVOURITE over a table of its own.
    kEarlierView,
    // A FAVOURITE keyed by a number: no text id can be written into it.
    kNumberKey,
    // A later FAVOURITE that holds no row without a cloud id, as every new favourite is.
    kCloudIdRequired,
};

// The place the file holds, as a saved place's payload.
inline std::string payloadOf(const std::string& caption) {
    ZVFavouritePoi poi;
    poi.dataId = "old-place";
    poi.caption = caption;
    poi.address = caption + "路3号";
    poi.longitude = 12946000;
    poi.latitude = 4838000;
    return poi.favourite()->data;
}

inline void writeOtherBuild(const std::string& path, OtherBuild build, const std::string& caption) {
    ns::files::removeAll(path);
    sqlite::Database db(path);
    ASSERT_TRUE(db.open());
    const std::string data = payloadOf(caption);
    const sqlite::Value payload = sqlite::Bytes(data.begin(), data.end());
    const auto run = [&](const std::string& sql, const std::vector<sqlite::Value>& args = {}) {
        ASSERT_TRUE(db.executeUpdate(sql, args)) << sql << ": " << db.lastErrorMessage();
    };
    const std::string three = "INSERT INTO FAVOURITE (DATAID, CAPTION, DATA) VALUES (?, ?, ?);";
    switch (build) {
        case OtherBuild::kEarlier:
            run("CREATE TABLE FAVOURITE (DATAID TEXT PRIMARY KEY, CAPTION TEXT, DATA BLOB);");
            run(three, {std::string("old-place"), caption, payload});
            break;
        case OtherBuild::kEarlierWithoutKey:
            run("CREATE TABLE FAVOURITE (DATAID TEXT, CAPTION TEXT, DATA BLOB);");
            run(three, {std::string("old-place"), caption, payload});
            run(three, {std::monostate{}, caption + "2", payload});
            run(three, {std::string("old-place"), caption + "3", payload});
            break;
        case OtherBuild::kLater:
            run("PRAGMA user_version = 99;");
            run("CREATE TABLE FAVOURITE (FLAG INTEGER, TYPE INTEGER, CREATETIME TEXT, "
                "CAPTION TEXT, DATAID TEXT PRIMARY KEY, NOTE TEXT DEFAULT '', DATA BLOB, "
                "CLOUDID TEXT, RID TEXT, VERSION TEXT, COLOUR INTEGER);");
            run("INSERT INTO FAVOURITE (FLAG, TYPE, CREATETIME, CAPTION, DATAID, NOTE, DATA, "
                "COLOUR) VALUES (0, 0, '1000', ?, 'old-place', 'by the lake', ?, 3);",
                {caption, payload});
            break;
        case OtherBuild::kEarlierView:
            run("CREATE TABLE PLACES (DATAID TEXT PRIMARY KEY, CAPTION TEXT, DATA BLOB);");
            run("CREATE VIEW FAVOURITE AS SELECT DATAID, CAPTION, DATA FROM PLACES;");
            run("INSERT INTO PLACES (DATAID, CAPTION, DATA) VALUES (?, ?, ?);",
                {std::string("old-place"), caption, payload});
            break;
        case OtherBuild::kNumberKey:
            run("CREATE TABLE FAVOURITE (DATAID INTEGER PRIMARY KEY, CAPTION TEXT, DATA BLOB);");
            run(three, {int64_t(1), caption, payload});
            break;
        case OtherBuild::kCloudIdRequired:
            run("CREATE TABLE FAVOURITE (DATAID TEXT PRIMARY KEY, CAPTION TEXT, DATA BLOB, "
                "CLOUDID TEXT NOT NULL, RID TEXT, VERSION TEXT, CREATETIME TEXT, TYPE INTEGER, "
                "FLAG INTEGER);");
            run("INSERT INTO FAVOURITE (DATAID, CAPTION, DATA, CLOUDID) VALUES (?, ?, ?, 'c1');",
                {std::string("old-place"), caption, payload});
            break;
    }
}

}  // namespace favourites_files
