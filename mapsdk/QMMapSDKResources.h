#pragma once

#include <optional>
#include <string>

// The SDK's resource bundle and its images.
class QMMapSDKResources {
  public:
    // The bundle's folder, found once; empty when the application lacks it.
    static const std::optional<std::string>& vodizIvaViewBundle();
    // "<name>@2x.png" on a scale-2 screen when present, else "<name>.png"; empty when neither.
    static std::optional<std::string> pathForImageWithName(const std::string& name);
};
