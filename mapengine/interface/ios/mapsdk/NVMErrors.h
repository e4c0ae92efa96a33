#pragma once

#include <string>

#include "platform/ns/Error.h"

// How the SDK reports misuse: a failed assertion raises what the platform's assertion handler
// raises, a bad argument an invalid-argument exception, and a message a class does not support
// the unrecognised-selector exception.
[[noreturn]] inline void NVMAssertionFailure(const std::string& description) {
    throw ns::Exception("NSInternalInconsistencyException", description);
}

[[noreturn]] inline void NVMInvalidArgument(const std::string& reason) {
    throw ns::Exception("NSInvalidArgumentException", reason);
}

[[noreturn]] inline void NVMUnrecognizedSelector(const std::string& className,
                                                 const std::string& selector) {
    throw ns::Exception(
        "NSInvalidArgumentException",
        "-[" + className + " " + selector + "]: unrecognized selector sent to instance");
}
