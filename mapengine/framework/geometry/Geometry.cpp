#include "mapengine/framework/geometry/Geometry.h"

#include <cstdio>

#include "mapengine/framework/base/Check.h"
#include "mapengine/framework/geometry/Clip.h"
#include "mapengine/framework/geometry/PointSequence.h"

namespace VodizIva {
namespace {

constexpr const char* kSource = "framework/include/geometry/Geometry";
// Collections nest; a corrupt record must not nest us out of stack.
constexpr int kMaxNesting = 32;
thread_local int t_nesting = 0;

PointSequence* readSequence(Stream& s) {
    PointSequence* seq = PointSequence::createDefaultSeq();
    if (!seq->read(s)) {
        delete seq;
        return nullptr;
    }
    return seq;
}

Bound sequenceBound(const PointSequence& seq) {
    Bound b;
    const auto& v = seq.getArrayDouble();
    for (size_t i = 0; i + 1 < v.size(); i += 2) b.merge(float(v[i]), float(v[i + 1]));
    return b;
}

}  // namespace

// ---- Geometry ----

int Geometry::clip(const Bound& clipBound) {
    int result = _clip(clipBound);
    return result == 1 ? (computeBound() ? 1 : 0) : result;
}

bool Geometry::Intersect(const Bound&) const {
    return false;
}
bool Geometry::intersets(const GeoPoint&) const {
    return false;
}
bool Geometry::filterBySize(double) const {
    return false;
}
int Geometry::_clip(const Bound&) {
    return 0;
}

// Lines and polygons clip and hit-test through the clipper, so Geometry::clip works on any
// geometry without the caller knowing its type.
int GeoLine::_clip(const Bound& clipBound) {
    return PolygonClip::clipLine(*this, clipBound);
}
int GeoPolygon::_clip(const Bound& clipBound) {
    return PolygonClip::clipPolygon(*this, clipBound);
}
bool GeoPolygon::Intersect(const Bound& other) const {
    // The test may compute the bound it caches; the shape itself is left as it was.
    return PolygonClip::polygonIntersect(const_cast<GeoPolygon&>(*this), other);
}
bool GeoPolygon::intersets(const GeoPoint& point) const {
    return PolygonClip::polygonContains(*this, point);
}

int Geometry::setBound(Bound& b) {
    if (!b.isValid()) return 0;
    bound = b;
    boundComputed = true;
    return 1;
}

int Geometry::write(Stream& stream) {
    return stream.writeByte(static_cast<unsigned char>(getType())) & _write(stream);
}

const Bound& Geometry::getBound() {
    if (!boundComputed) boundComputed = computeBound();
    return bound;
}

void Geometry::copyState(const Geometry& other) {
    boundComputed = other.boundComputed;
    bound = other.bound;
    partIndex = other.partIndex;
    beginIdx = other.beginIdx;
    endIdx = other.endIdx;
}

// ---- GeoLine ----

GeoLine::GeoLine() : sequence_(PointSequence::createDefaultSeq()) {}

GeoLine::GeoLine(PointSequence* sequence) : sequence_(nullptr) {
    if (!FW_CHECK(sequence != nullptr, "(sequence)!=NULL", kSource))
        sequence = PointSequence::createDefaultSeq();
    sequence_ = sequence;
    beginIdx = 0;
    endIdx = int(sequence->size()) - 1;
}

GeoLine::~GeoLine() {
    delete sequence_;
}

void GeoLine::assign(PointSequence* sequence) {
    if (!FW_CHECK(sequence != nullptr, "(sequence)!=NULL", kSource)) return;
    if (sequence != sequence_) delete sequence_;
    sequence_ = sequence;
    beginIdx = 0;
    endIdx = int(sequence->size()) - 1;
}

bool GeoLine::isEmpty() const {
    return sequence_ == nullptr || sequence_->size() < 2;
}
int GeoLine::getPointNum() const {
    return sequence_ ? int(sequence_->size()) : 0;
}

Geometry* GeoLine::clone() const {
    auto* seq = PointSequence::createDefaultSeq();
    if (sequence_) seq->cloneFromSeq(sequence_);
    auto* line = new GeoLine(seq);
    line->copyState(*this);
    line->further1 = further1;
    line->further2 = further2;
    return line;
}

bool GeoLine::filterBySize(double size) const {
    return bound.getHeight() <= size && bound.getWidth() <= size;
}

bool GeoLine::computeBound() {
    if (isEmpty()) return false;
    bound = sequenceBound(*sequence_);
    return true;
}

int GeoLine::read(Stream& s) {
    int begin = 0, end = 0, f1 = 0, f2 = 0;
    s.readVarInt(begin);
    s.readVarInt(end);
    s.readVarInt(f1);
    s.readVarInt(f2);
    if (s.hasError()) return 0;
    beginIdx = begin;
    endIdx = end;
    further1 = f1;
    further2 = f2;
    if (sequence_ == nullptr) sequence_ = PointSequence::createDefaultSeq();
    boundComputed = false;
    return sequence_->read(s);
}

int GeoLine::_write(Stream& s) {
    int ok = s.writeVarInt(beginIdx) & s.writeVarInt(endIdx) & s.writeVarInt(further1) &
             s.writeVarInt(further2);
    if (sequence_ == nullptr) {
        PointArraySequence empty;
        return ok & empty.write(s);
    }
    return ok & sequence_->write(s);
}

// ---- GeoPolygon ----

GeoPolygon::GeoPolygon() : shell_(PointSequence::createDefaultSeq()) {}

GeoPolygon::GeoPolygon(PointSequence* sequence) : shell_(nullptr) {
    if (!FW_CHECK(sequence != nullptr, "(sequence)!=NULL", kSource))
        sequence = PointSequence::createDefaultSeq();
    shell_ = sequence;
    beginIdx = 0;
    endIdx = int(sequence->size()) - 1;
}

GeoPolygon::~GeoPolygon() {
    delete shell_;
    deleteHoles();
}

void GeoPolygon::deleteHoles() {
    for (auto* hole : holes_) delete hole;
    holes_.clear();
}

void GeoPolygon::addHole(PointSequence* hole) {
    if (!FW_CHECK(hole != nullptr, "(sequence)!=NULL", kSource)) return;
    holes_.push_back(hole);
}

PointSequence* GeoPolygon::getHolePointSequence(unsigned index) const {
    if (!FW_CHECK(index < holes_.size(), "index<holes.size()", kSource)) return nullptr;
    FW_CHECK(holes_[index] != nullptr, "(holes[index])!=NULL", kSource);
    return holes_[index];
}

bool GeoPolygon::isEmpty() const {
    return shell_ == nullptr || shell_->size() == 0;
}

int GeoPolygon::getPointNum() const {
    int n = shell_ ? int(shell_->size()) : 0;
    for (auto* hole : holes_) n += int(hole->size());
    return n;
}

Geometry* GeoPolygon::clone() const {
    auto* shell = PointSequence::createDefaultSeq();
    if (shell_) shell->cloneFromSeq(shell_);
    auto* polygon = new GeoPolygon(shell);
    for (auto* hole : holes_) {
        auto* copy = PointSequence::createDefaultSeq();
        copy->cloneFromSeq(hole);
        polygon->addHole(copy);
    }
    polygon->copyState(*this);
    return polygon;
}

bool GeoPolygon::filterBySize(double size) const {
    return bound.getHeight() <= size && bound.getWidth() <= size;
}

std::string GeoPolygon::debug() const {
    std::string text = "(";
    if (shell_) {
        for (unsigned i = 0; i < shell_->size(); ++i) {
            char point[80];
            std::snprintf(point, sizeof point, "%f %f", shell_->getPointX(i), shell_->getPointY(i));
            if (i > 0) text += ",";
            text += point;
        }
    }
    return text + ")";
}

bool GeoPolygon::computeBound() {
    if (isEmpty()) return false;
    bound = sequenceBound(*shell_);
    return true;
}

int GeoPolygon::read(Stream& s) {
    deleteHoles();
    boundComputed = false;
    if (shell_ == nullptr) shell_ = PointSequence::createDefaultSeq();
    if (!shell_->read(s)) return 0;
    int holeCount = 0;
    s.readVarInt(holeCount);
    if (s.hasError() || holeCount < 0 || unsigned(holeCount) > s.remaining()) {
        s.markError();
        return 0;
    }
    for (int i = 0; i < holeCount; ++i) {
        PointSequence* hole = readSequence(s);
        if (hole == nullptr) return 0;
        holes_.push_back(hole);
    }
    return 1;
}

int GeoPolygon::_write(Stream& s) {
    PointArraySequence empty;
    int ok = shell_ ? shell_->write(s) : empty.write(s);
    ok &= s.writeVarInt(int(holes_.size()));
    for (auto* hole : holes_) ok &= hole->write(s);
    return ok;
}

// ---- MultiGeometry ----

MultiGeometry::~MultiGeometry() {
    deleteAll();
}

void MultiGeometry::deleteAll() {
    for (auto* g : geos_) delete g;
    geos_.clear();
}

int MultiGeometry::addGeometry(Geometry* g) {
    if (g == nullptr || g->isEmpty()) return 0;
    geos_.push_back(g);
    return 1;
}

Geometry* MultiGeometry::getSubGeometry(unsigned idx) const {
    if (!FW_CHECK(idx < geos_.size(), "idx<geos.size()", kSource)) return nullptr;
    return geos_[idx];
}

bool MultiGeometry::isEmpty() const {
    for (auto* g : geos_)
        if (!g->isEmpty()) return false;
    return true;
}

int MultiGeometry::getPointNum() const {
    int n = 0;
    for (auto* g : geos_) n += g->getPointNum();
    return n;
}

Geometry* MultiGeometry::clone() const {
    Geometry* copy = GeoFactory::createGeometry(getType());
    auto* multi = static_cast<MultiGeometry*>(copy);
    for (auto* g : geos_) {
        Geometry* part = g->clone();
        if (!multi->addGeometry(part)) delete part;
    }
    return copy;
}

bool MultiGeometry::Intersect(const Bound& other) const {
    for (auto* g : geos_)
        if (g->Intersect(other)) return true;
    return false;
}

bool MultiGeometry::intersets(const GeoPoint& point) const {
    for (auto* g : geos_)
        if (g->intersets(point)) return true;
    return false;
}

bool MultiGeometry::computeBound() {
    if (isEmpty()) return false;
    Bound b;
    for (auto* g : geos_) {
        const Bound& part = g->getBound();
        if (g->boundComputed && part.isValid()) b.merge(part);
    }
    bound = b;
    return true;
}

int MultiGeometry::_clip(const Bound& clipBound) {
    if (isEmpty()) return 0;
    for (auto* g : geos_) g->clip(clipBound);
    return 1;
}

int MultiGeometry::read(Stream& s) {
    deleteAll();
    boundComputed = false;
    int count = 0;
    s.readInt(count);
    // Each part takes at least its type byte.
    if (s.hasError() || count < 0 || unsigned(count) > s.remaining()) {
        s.markError();
        return 0;
    }
    for (int i = 0; i < count; ++i) {
        Geometry* g = GeoFactory::readGeometry(s);
        if (g == nullptr) {
            s.markError();
            return 0;
        }
        if (!addGeometry(g)) delete g;
    }
    return 1;
}

int MultiGeometry::_write(Stream& s) {
    int ok = s.writeInt(int(geos_.size()));
    for (auto* g : geos_) ok &= g->write(s);
    return ok;
}

int MultiPoint::addGeometry(Geometry* g) {
    if (g == nullptr || g->getType() != 1) return 0;
    geos_.push_back(g);
    return 1;
}

int MultiLine::addGeometry(Geometry* g) {
    if (g == nullptr || g->getType() != 2) return 0;
    geos_.push_back(g);
    return 1;
}

int MultiPolygon::addGeometry(Geometry* g) {
    if (g == nullptr || g->getType() != 3) return 0;
    geos_.push_back(g);
    return 1;
}

// ---- GeoFactory ----

Geometry* GeoFactory::createGeometry(int type) {
    switch (type) {
        case 1:
            return new GeoPoint(0, 0);
        case 2:
            return new GeoLine();
        case 3:
            return new GeoPolygon();
        case 4:
            return new MultiPoint();
        case 5:
            return new MultiLine();
        case 6:
            return new MultiPolygon();
        case 7:
            return new MultiGeometry();
        default:
            return nullptr;
    }
}

Geometry* GeoFactory::readGeometry(Stream& stream) {
    unsigned char type = 0;
    if (!stream.readByte(type)) return nullptr;
    if (t_nesting >= kMaxNesting) {
        stream.markError();
        return nullptr;
    }
    Geometry* g = createGeometry(type);
    if (g == nullptr) return nullptr;
    ++t_nesting;
    int ok = g->read(stream);
    --t_nesting;
    if (!ok || stream.hasError()) {
        delete g;
        return nullptr;
    }
    return g;
}

}  // namespace VodizIva
