#pragma once

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <memory>
#include <string>

#include "app/CityPack/NVMCityPackService.h"
#include "mapengine/data/manager/DataManager.h"
#include "mapsdk/engine/NQEDataManager.h"
#include "platform/ns/Files.h"
#include "platform/ns/RunLoop.h"
#include "platform/ns/UserDefaults.h"
#include "tests/app/Kit/KitFixture.h"
#include "tools/packserver/FakePackServer.h"
#include "tools/samplecity/CityOutline.h"

namespace citypack::testing {

inline std::string sha256(const std::string& bytes) {
    unsigned char md[EVP_MAX_MD_SIZE];
    unsigned len = 0;
    EVP_Digest(bytes.data(), bytes.size(), md, &len, EVP_sha256(), nullptr);
    return std::string(reinterpret_cast<char*>(md), len);
}

// The sample city's offline package as the build wrote it; the test fails without it.
inline std::string samplePackage() {
    const auto path = (tools::builtCityFolder() / "storage" / "samplecity.vec").string();
    auto bytes = ns::files::readAll(path);
    EXPECT_TRUE(bytes) << "missing " << path;
    return bytes.value_or("");
}

// The same package under another subversion: the last field of its meta record rewritten in
// place (to a text of the same length, so the container's offsets stand).
inline std::string withSubversion(std::string bytes, const std::string& from,
                                  const std::string& to) {
    EXPECT_EQ(from.size(), to.size());
    const std::string field = "," + from + "\n";
    const auto at = bytes.find(field);
    EXPECT_NE(at, std::string::npos);
    EXPECT_EQ(bytes.find(field, at + 1), std::string::npos) << "one meta record";
    if (at != std::string::npos && from.size() == to.size()) bytes.replace(at + 1, to.size(), to);
    return bytes;
}

// A sandboxed phone on Wi-Fi with the fake pack server serving the sample city, and a
// service over the sandbox's folders.
class CityPackTest : public kit::testing::KitTest {
  protected:
    void SetUp() override {
        ASSERT_TRUE(server_.start());
        NVMCityPackService::setCityListServerHost(server_.base());
        NVMCityPackService::setMapVersion(5);
        NVMCityPackQuery::setQueryPath(server_.base() + "/citypackserver");
        bytes_ = samplePackage();
        ASSERT_FALSE(bytes_.empty());
        NQEMapPackageInfo info;
        const auto path = (tools::builtCityFolder() / "storage" / "samplecity.vec").string();
        ASSERT_EQ(NQEDataManager::getMapPackageInfo(path, info), 0);
        // The map engine's city list, which names the sample city.
        ASSERT_EQ(VodizIva::DataManager::getInstance().setResourcePath(
                      (tools::builtCityFolder() / "storage").string()),
                  1);
        city_ = info.name;
        tools::FakePackServer::Pack pack;
        pack.name = city_;
        pack.version = info.subversion;
        pack.file = "samplecity.vec";
        pack.bytes = bytes_;
        pack.province = "江东省";
        pack.hot = true;
        pack.x = info.centerX;
        pack.y = info.centerY;
        server_.addPack(pack);
        sample_ = pack;
    }
    void TearDown() override {
        service_.reset();
        server_.stop();
        NVMCityPackService::setCityListServerHost({});
    }
    std::string documents() const { return ns::paths::documents(); }
    std::string metaDir() const { return ns::paths::library() + "/VectorMap/Meta"; }
    std::string cacheDir() const { return ns::paths::library() + "/VectorMap/Cities"; }
    // A new service, as at the start of a process.
    NVMCityPackService& launch() {
        service_.reset();
        service_ = std::make_unique<NVMCityPackService>(documents(), metaDir(), cacheDir(), 5);
        return *service_;
    }
    bool runUntil(const std::function<bool()>& pred, double bound = 20) {
        return ns::RunLoop::main().runUntil(pred, bound);
    }
    // Launches and waits for the catalogue.
    NVMCityPackService& launchWithCatalogue() {
        ns::test::NotificationRecorder refreshed(kNVMCityPackListRefreshedNotification);
        auto& s = launch();
        EXPECT_TRUE(runUntil([&] { return !refreshed.seen().empty(); }));
        return s;
    }
    NVMCityPackPtr samplePack() { return service_->cityPackWithName(city_); }
    bool waitForStatus(const NVMCityPackPtr& p, NVMCityPackStatus s) {
        return runUntil([&] { return p->status() == s; });
    }

    tools::FakePackServer server_;
    tools::FakePackServer::Pack sample_;
    std::string bytes_, city_;
    std::unique_ptr<NVMCityPackService> service_;
};

}  // namespace citypack::testing
