#include "mapengine/interface/ios/mapsdk/QMTile.h"

#include <typeinfo>

QMTile::QMTile(std::shared_ptr<const QMTileMetaData> metaData, int32_t type)
    : type_(type), metaData_(std::move(metaData)) {}

std::shared_ptr<QMTile> QMTile::copy() const {
    auto tile = std::make_shared<QMTile>();
    copyInto(*tile);
    return tile;
}

void QMTile::copyInto(QMTile& other) const {
    other.type_ = type_;
    other.setMetaData(metaData());
    other.setTileData(tileData());
}

std::shared_ptr<const QMTileMetaData> QMTile::metaData() const {
    std::lock_guard lock(mutex_);
    return metaData_;
}

void QMTile::setMetaData(std::shared_ptr<const QMTileMetaData> metaData) {
    std::lock_guard lock(mutex_);
    metaData_ = std::move(metaData);
}

std::vector<uint8_t> QMTile::tileData() const {
    std::lock_guard lock(mutex_);
    return tileData_;
}

void QMTile::setTileData(std::vector<uint8_t> data) {
    std::lock_guard lock(mutex_);
    tileData_ = std::move(data);
}

std::string QMTile::tileURL() const {
    std::lock_guard lock(mutex_);
    return tileURL_;
}

void QMTile::setTileURL(const std::string& url) {
    std::lock_guard lock(mutex_);
    tileURL_ = url;
}

uint32_t QMTile::hash() const {
    const auto meta = metaData();
    uint32_t h = 7;
    h = 31u * h + static_cast<uint32_t>(type_);
    h = 31u * h + (meta ? meta->hash() : 0u);
    return h;
}

bool QMTile::isEqual(const QMTile* other) const {
    return other && typeid(*other) == typeid(*this) && isEqualToTile(other);
}

bool QMTile::isEqualToTile(const QMTile* other) const {
    if (!other) return false;
    const auto mine = metaData();
    const auto theirs = other->metaData();
    // A tile without a descriptor equals no tile, as a message to nothing answers no.
    const bool sameTile = mine && mine->isEqualToTileMetaData(theirs.get());
    return sameTile && type_ == other->type_;
}

bool QMTile::setTileDataIfValid(std::vector<uint8_t> data) {
    setTileData(std::move(data));
    if (isValid()) return true;
    setTileData({});
    return false;
}
