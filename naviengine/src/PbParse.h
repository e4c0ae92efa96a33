#pragma once

#include <string>

namespace google::protobuf {
class MessageLite;
}

namespace norvi::map::naviengine {

// Nesting limit for replies of the route service: deeper replies are rejected, not recursed.
constexpr int kReplyRecursionLimit = 64;

// Parses one whole reply of the route service: true only when every byte was consumed, the
// nesting stayed within kReplyRecursionLimit and every required value is present.
bool ParseReply(google::protobuf::MessageLite& message, const void* data, size_t size);
bool ParseReply(google::protobuf::MessageLite& message, const std::string& bytes);

}  // namespace norvi::map::naviengine
