#include "Common/Model/QMMarkedPlace.h"

#include "Common/Identity/DeviceIdentity.h"
#include "Common/Util/JsonAccess.h"

namespace {

[[maybe_unused]] const bool kRegistered =
    (ns::ArchiveClasses::add("QMMarkedPlace",
                             [] {
                                 // An archive brings its own id; do not spend a fresh one.
                                 return std::make_shared<QMMarkedPlace>(Json::Value());
                             }),
     true);

QMMarkedPlace::Text optionalText(const Json::Value& dict, const char* key) {
    return QMJsonText(QMJsonMember(dict, key));
}

}  // namespace

QMMarkedPlace::QMMarkedPlace() : QMMarkedPlace(Json::Value()) {
    dataId = QMGenerateUUID();
}

QMMarkedPlace::QMMarkedPlace(const Json::Value& json) {
    currentLocation = QMJsonBool(QMJsonMember(json, "currentLocation"));
    dataId = optionalText(json, "dataId");
    caption_.set(optionalText(json, "caption"));
    aroundBus = optionalText(json, "aroundBus");
    coordinate = std::make_shared<Coord>(QMJsonDouble(QMJsonMember(json, "coordinate.x")),
                                         QMJsonDouble(QMJsonMember(json, "coordinate.y")));
    address = optionalText(json, "address");
}

void QMMarkedPlace::setCaption(Text caption) {
    if (caption == caption_.get()) return;
    caption_.set(std::move(caption));
}

Json::Value QMMarkedPlace::json() const {
    Json::Value out(Json::objectValue);
    out["currentLocation"] = currentLocation;
    if (dataId) out["dataId"] = *dataId;
    if (caption()) out["caption"] = *caption();
    if (aroundBus) out["aroundBus"] = *aroundBus;
    out["coordinate.x"] = double(float(coordinate ? coordinate->x() : 0));
    out["coordinate.y"] = double(float(coordinate ? coordinate->y() : 0));
    if (address) out["address"] = *address;
    return out;
}

void QMMarkedPlace::encode(ns::KeyedArchiver& coder) const {
    if (caption()) coder.encodeString("caption", *caption());
    coder.encodeObject("coordinate", coordinate.get());
    if (aroundBus) coder.encodeString("aroundBus", *aroundBus);
    if (dataId) coder.encodeString("dataId", *dataId);
    coder.encodeBool("currentLocation", currentLocation);
    coder.encodeInt32("type", type);
    if (address) coder.encodeString("address", *address);
}

bool QMMarkedPlace::init(ns::KeyedUnarchiver& decoder) {
    auto text = [&](const char* key) -> Text {
        if (!decoder.contains(key)) return std::nullopt;
        return decoder.decodeString(key);
    };
    caption_.set(text("caption"));
    coordinate = decoder.decodeObject<Coord>("coordinate");
    aroundBus = text("aroundBus");
    dataId = text("dataId");
    currentLocation = decoder.decodeBool("currentLocation");
    type = decoder.decodeInt32("type");
    address = text("address");
    return true;
}
