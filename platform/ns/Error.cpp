#include "platform/ns/Error.h"

namespace ns {

std::string Error::localizedDescription() const {
    const Json::Value& text = userInfo["NSLocalizedDescription"];
    if (text.isString()) return text.asString();
    return domain + " error " + std::to_string(code);
}

}  // namespace ns
