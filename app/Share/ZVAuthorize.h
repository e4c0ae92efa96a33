#pragma once

#include <optional>
#include <string>

#include "platform/ns/KeyedArchive.h"

// What is kept of one log-in on a social network, so that it survives restarts: archived into
// the user defaults under "authorize.<network>". A log-out keeps the key with every field empty.
class ZVAuthorize : public ns::Archivable {
  public:
    std::optional<std::string> accessToken;
    std::optional<std::string> userID;
    std::optional<double> expirationDate;  // wall seconds since 1970
    std::optional<std::string> name;
    std::optional<std::string> refreshToken;
    std::optional<std::string> openID;

    static constexpr const char* kClassName = "ZVAuthorize";
    std::string archiveClassName() const override { return kClassName; }
    void encode(ns::KeyedArchiver& coder) const override;
    bool init(ns::KeyedUnarchiver& decoder) override;

    // "authorize.%@" of the network word.
    static std::string defaultsKey(const std::string& network);
    // The record under the key, or nothing when none is stored or it does not read back.
    static std::optional<ZVAuthorize> load(const std::string& key);
    // Writes the record and synchronises at once.
    void store(const std::string& key) const;
};
