// Arbitrary bytes as a keyed archive of nested objects; nothing may throw or crash.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "fuzz/JsonShapeMutator.h"
#include "platform/ns/KeyedArchive.h"

namespace {

struct Node final : ns::Archivable {
    std::string name;
    std::shared_ptr<Node> child;
    std::string archiveClassName() const override { return "Node"; }
    void encode(ns::KeyedArchiver& c) const override {
        c.encodeString("name", name);
        c.encodeObject("child", child.get());
    }
    bool init(ns::KeyedUnarchiver& d) override {
        name = d.decodeString("name");
        d.decodeInt64("n");
        d.decodeBytes("b");
        d.decodeDate("d");
        for (const auto& v : d.decodeArray("list")) ns::KeyedUnarchiver::object(v);
        child = d.decodeObject<Node>("child");
        return true;
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool registered = [] {
        ns::ArchiveClasses::add<Node>("Node");
        return true;
    }();
    (void)registered;
    auto node = ns::KeyedUnarchiver::unarchive<Node>(
        std::string_view(reinterpret_cast<const char*>(data), size));
    if (node) ns::KeyedArchiver::archivedData(*node);
    return 0;
}
