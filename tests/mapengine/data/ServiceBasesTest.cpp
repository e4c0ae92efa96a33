#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "mapengine/data/download/UrlBuilder.h"
#include "mapengine/framework/env/Env.h"

namespace {

class NamedServices : public VodizIva::Env {
  public:
    std::string serviceAddress(const std::string& name) override {
        return "http://127.0.0.1:9/" + name;
    }
};

}  // namespace

TEST(ServiceBases, ComeFromTheEnvironmentAndDefaultToNone) {
    // With no environment the engine knows no service host, so nothing asks a name server.
    VodizIva::ServiceBases none;
    EXPECT_EQ(none.mapData, "");
    EXPECT_EQ(none.traffic, "");
    VodizIva::Env::install(std::make_shared<NamedServices>());
    VodizIva::ServiceBases named;
    EXPECT_EQ(named.mapData, "http://127.0.0.1:9/mapData");
    EXPECT_EQ(named.satellite, "http://127.0.0.1:9/satellite");
    VodizIva::Env::install(nullptr);
}
