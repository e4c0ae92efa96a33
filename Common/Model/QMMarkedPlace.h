#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include <json/value.h>

#include "Common/Model/Coord.h"
#include "Common/Model/ZVFavourite.h"
#include "platform/ns/KeyedArchive.h"
#include "platform/ns/Observable.h"

// A place the user marked on the map (a long press, a tapped point, the current position).
class QMMarkedPlace : public ns::Archivable, public ZVFavouriteConvertible {
  public:
    using Text = std::optional<std::string>;

    // A new place with a fresh 36-character data id.
    QMMarkedPlace();
    // From the JSON form; no data id is made when the dictionary has none.
    explicit QMMarkedPlace(const Json::Value& json);

    // Observers hear of a caption change; setting the caption it already has tells nobody.
    const Text& caption() const { return caption_.get(); }
    void setCaption(Text caption);
    ns::Observable<Text>& captionObservable() { return caption_; }

    CoordPtr coordinate;
    Text aroundBus;
    Text dataId;
    bool currentLocation = false;
    int32_t type = 0;
    Text address;

    // Coordinates travel as 32-bit floats here, as stored marks have them.
    Json::Value json() const;

    std::string archiveClassName() const override { return "QMMarkedPlace"; }
    void encode(ns::KeyedArchiver& coder) const override;
    bool init(ns::KeyedUnarchiver& decoder) override;

  private:
    ns::Observable<Text> caption_;
};
