#pragma once

#include <optional>
#include <string>

#include "platform/ns/Bundle.h"

// The SDK's resource bundle ("VodizIva" of type "bundle" in the application) and its images.
class QMMapSDKBundle {
  public:
    // Looked up once per process and kept; nothing when the application lacks it.
    static const std::optional<ns::Bundle>& vodizIvaViewBundle();
    // The "@2x" PNG on a screen of scale exactly 2 when the bundle has it, else the plain PNG;
    // nothing when neither exists.
    static std::optional<std::string> pathForImageWithName(const ns::Bundle& bundle,
                                                           const std::string& name);
};
