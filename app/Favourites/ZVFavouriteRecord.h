#pragma once

// What a favourite record answers from its payload, decoded from its data on first use.
#include <memory>
#include <string>
#include <string_view>

#include "Common/Model/Coord.h"
#include "Common/Model/ZVFavourite.h"

namespace ns {
class Archivable;
}

namespace favourite {

// The payload; none when the record has no data or the data does not decode.
std::shared_ptr<ns::Archivable> origin(const ZVFavourite& f);
// A home or company payload with place type 0 / other than 0.
bool isHome(const ZVFavourite& f);
bool isCompany(const ZVFavourite& f);
// A place's or home's address, a marked point's caption; empty for other payloads.
std::string address(const ZVFavourite& f);
std::string telephone(const ZVFavourite& f);
std::string city(const ZVFavourite& f);
// Writes what address() reads, into the kept payload only (the record's data is not archived
// again); nothing for other payloads.
void setAddress(const ZVFavourite& f, const std::string& address);
// The map position of a place, marked point or home; none for other payloads.
CoordPtr coordinate(const ZVFavourite& f);
// Writes what coordinate() reads, into the kept payload only; nothing for other payloads or
// without a coordinate.
void setCoordinate(const ZVFavourite& f, const Coord* coordinate);
// A home or company payload's place type; the record's own field for any other payload.
int placeType(const ZVFavourite& f);
// The status number of a synchronisation reply word.
int status(const std::string& word);

// A record archived whole under its "Favor." keys; the payload is decoded anew from the copy's
// data. None when the bytes are not such an archive.
std::string archive(const ZVFavourite& f);
std::shared_ptr<ZVFavourite> unarchive(std::string_view data);

}  // namespace favourite
