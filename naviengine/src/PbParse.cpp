#include "naviengine/src/PbParse.h"

#include <google/protobuf/io/coded_stream.h>
#include <google/protobuf/message_lite.h>

#include <limits>

namespace norvi::map::naviengine {

bool ParseReply(google::protobuf::MessageLite& message, const void* data, size_t size) {
    if (size > static_cast<size_t>(std::numeric_limits<int>::max())) return false;
    google::protobuf::io::CodedInputStream input(static_cast<const uint8_t*>(data),
                                                 static_cast<int>(size));
    input.SetRecursionLimit(kReplyRecursionLimit);
    // Required values are checked here, quietly: a reply lacking them is an ordinary bad reply.
    return message.ParsePartialFromCodedStream(&input) && input.ConsumedEntireMessage() &&
           message.IsInitialized();
}

bool ParseReply(google::protobuf::MessageLite& message, const std::string& bytes) {
    return ParseReply(message, bytes.data(), bytes.size());
}

}  // namespace norvi::map::naviengine
