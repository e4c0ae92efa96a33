#pragma once

// The environment the map SDK gives the engine: its transfers go through the platform's
// network thread (so they share its connections, limits and test fakes), its time is the
// platform's clock (so an application on a manual clock moves the map with it), and its service
// addresses are the ones the host names, and the folders it keeps files in are judged and held
// as the platform's stores' are. Installed by the first map view unless the host
// installed an environment of its own.

#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "mapengine/framework/env/Env.h"

class NQEEnvironment : public VodizIva::Env {
  public:
    VodizIva::FetchReply fetch(const VodizIva::FetchRequest& request) override;
    long long currentTimeMillis() override;
    bool clockIsManual() override;
    std::string serviceAddress(const std::string& name) override;
    // Judged and held as the platform holds every folder a library opens files in by name.
    std::unique_ptr<VodizIva::OwnFolder> ownFolder(const std::string& folder,
                                                   std::string* why) override;

    // Names the base address of a service (VodizIva::kServiceMapData and friends); an empty
    // address forgets it. Takes effect for the next request built.
    void setServiceAddress(const std::string& name, std::string address);

    // The SDK's environment, installing it when no environment is installed yet; null when
    // the host installed another kind.
    static std::shared_ptr<NQEEnvironment> installIfAbsent();

  private:
    std::mutex mutex_;
    std::map<std::string, std::string> addresses_;
};
