#include "mapengine/annot/AnnotHandler.h"

#include <algorithm>
#include <map>

#include "mapengine/annot/LayoutHandler.h"
#include "mapengine/annot/font/FontHandler.h"
#include "mapengine/data/layer/GeometryLayer.h"
#include "mapengine/data/style/LabelSymbolizer.h"
#include "mapengine/framework/geometry/Feature.h"
#include "mapengine/map/annot/AnnotTypes.h"
#include "mapengine/map/annot/PackedTexture.h"
#include "mapengine/utility/collection/Array.h"
#include "mapengine/utility/utils/Logger.h"
#include "platform/gfx/Canvas.h"

namespace vodiziva::engine::annot {

using annotation::Annotations;
using annotation::TextAnnotation2D;
using zedor::core::AutoPtr;

AnnotHandler::AnnotHandler(std::vector<mapengine::AnnotInfo>& infos, float heading,
                           VodizIva::ZONE zone, mapengine::AnnotControlCallback* callback)
    : infos(infos),
      fontHandler(FontHandlerFreeType::getInstance()),
      zone(zone),
      heading(heading),
      callback(callback) {}

AnnotHandler::~AnnotHandler() {
    for (auto& entry : roadNames) delete entry.second;
}

void AnnotHandler::pauseCheck() {
    if (callback != nullptr) callback->isAnnotPause();
}

void AnnotHandler::registerRoadName(const TextAnnotation2D& label) {
    const VodizIva::Feature* f = label.feature;
    if (f == nullptr || f->geometry == nullptr || f->geometry->getType() != 2 ||
        f->attribute == nullptr)
        return;
    const std::string& name = f->attribute->labelText;
    std::vector<VodizIva::Bound>* boxes = roadNames.get(name);
    if (boxes == nullptr) {
        boxes = new std::vector<VodizIva::Bound>();
        roadNames.put(name, boxes);
    }
    boxes->push_back(label.box);
}

void AnnotHandler::occupy(const AutoPtr<Annotations>& set) {
    if (set.isNull() || set->zone != zone) return;
    for (const AutoPtr<TextAnnotation2D>& label : set->labels) {
        tree.insert(label->box, nullptr);
        registerRoadName(*label);
    }
}

void AnnotHandler::initAnnots() {
    for (size_t i = 0; i < infos.size(); ++i)
        results.push_back(AutoPtr<Annotations>(new Annotations()));
}

bool AnnotHandler::isAnnotFeature(const VodizIva::Feature* feature, int level) {
    if (feature == nullptr || feature->geometry == nullptr) return false;
    int type = feature->geometry->getType();
    if (type != 1 && type != 2) return false;
    return LayoutHandler::levelInRange(feature->attribute, level);
}

void AnnotHandler::classifyData() {
    for (size_t i = 0; i < infos.size(); ++i) {
        const mapengine::AnnotInfo& info = infos[i];
        results[i]->zone = zone;
        if (info.layers == nullptr || info.tile.getLayer() == nullptr) continue;
        const int level = info.tile.getLayer()->getLayerIndex() + 1;
        const VodizIva::Bound tileBound = info.tile.getGeoBound();
        const int index = int(i);
        for (VodizIva::GeometryLayer* layer : *info.layers) {
            pauseCheck();
            if (layer == nullptr) continue;
            for (VodizIva::Feature* feature : layer->features) {
                if (!isAnnotFeature(feature, level)) continue;
                if (feature->geometry->getType() == 1) {
                    double x = 0, y = 0;
                    if (!LayoutHandler::pointOf(feature, x, y) ||
                        !tileBound.pntInBound(float(x), float(y)))
                        continue;
                    int anchor = feature->getAnchor(level, zone);
                    const std::string kind =
                        feature->attribute != nullptr ? feature->attribute->name : "";
                    if (kind == "BUS") {
                        mustShow.emplace_back(level, anchor == -1 ? 5 : anchor, feature, index,
                                              false, true, zone);
                    } else if (anchor == -1) {
                        continue;
                    } else if (kind == "CMK" || kind == "EMK" || kind == "EMC" || kind == "806" ||
                               kind == "35") {
                        alwaysOnTop.emplace_back(level, anchor, feature, index, false, false, zone);
                    } else {
                        canBeCovered.emplace_back(level, anchor, feature, index, true, false, zone);
                    }
                } else if (LayoutHandler::labelStyle(feature) != nullptr) {
                    lines.emplace_back(level, feature, index, heading, info.tile);
                }
            }
        }
    }
}

void AnnotHandler::layoutOldLines() {
    std::map<std::string, std::vector<AutoPtr<TextAnnotation2D>>> groups;
    for (const AutoPtr<TextAnnotation2D>& label : oldLines) groups[label->key].push_back(label);
    for (auto& [key, group] : groups) {
        bool hit =
            std::any_of(group.begin(), group.end(), [&](auto& l) { return tree.search(l->box); });
        if (hit) continue;
        for (auto& label : group) {
            results[size_t(label->tileIndex)]->addAnnot2D(label);
            tree.insert(label->box, nullptr);
        }
    }
}

AutoPtr<TextAnnotation2D> AnnotHandler::placePoint(const LayoutPoint& candidate, ZRtree* top) {
    LayoutPoint point = candidate;
    AutoPtr<TextAnnotation2D> label = point.layout(fontHandler, &tree, top);
    if (label.isNull())
        results[size_t(point.tileIndex)]->unplaced.insert(point.feature->getUID());
    else
        label->tileIndex = point.tileIndex;
    pauseCheck();
    return label;
}

void AnnotHandler::layoutPointsAlwaysOnTop() {
    for (const LayoutPoint& candidate : alwaysOnTop) {
        AutoPtr<TextAnnotation2D> label = placePoint(candidate, &topTree);
        if (label.isNull()) continue;
        label->canBeCovered = 0;
        onTop.push_back(label);
    }
}

void AnnotHandler::layoutPointsCanBeCovered() {
    std::stable_sort(canBeCovered.begin(), canBeCovered.end(), LayoutPoint::PointComparator);
    for (const LayoutPoint& candidate : canBeCovered) {
        AutoPtr<TextAnnotation2D> label = placePoint(candidate, nullptr);
        if (label.isNull()) continue;
        label->canBeCovered = 1;
        results[size_t(label->tileIndex)]->addAnnot2D(label);
    }
}

void AnnotHandler::layoutPointsMustShow() {
    for (const LayoutPoint& candidate : mustShow) {
        AutoPtr<TextAnnotation2D> label = placePoint(candidate, &topTree);
        if (label.isNull()) continue;
        label->mustShow = 1;
        label->canBeCovered = 0;
        results[size_t(label->tileIndex)]->addAnnot2D(label);
    }
}

void AnnotHandler::layoutNewLines() {
    std::stable_sort(lines.begin(), lines.end(), LayoutLine::LineComparator);
    for (const LayoutLine& candidate : lines) {
        LayoutLine line = candidate;
        std::vector<AutoPtr<TextAnnotation2D>> out;
        line.layout2D(fontHandler, &tree, &roadNames, out);
        for (auto& label : out) {
            label->tileIndex = line.tileIndex;
            results[size_t(line.tileIndex)]->addAnnot2D(label);
        }
        pauseCheck();
    }
}

void AnnotHandler::writeTmpToAnnots() {
    for (auto& label : onTop) results[size_t(label->tileIndex)]->addAnnot2D(label);
}

void AnnotHandler::writeAnnotsToTiles() {
    for (size_t i = 0; i < infos.size(); ++i) {
        mapengine::AnnotInfo& info = infos[i];
        // The label job marks the result done and calls the tile's notifier itself once this
        // returns, so the notifier is left alone here.
        if (info.result == nullptr) continue;
        info.result->zone = zone;
        adapterResult(info.result, results[i], &info.tile);
    }
}

void AnnotHandler::adapterResult(mapengine::AnnotResult* result, const AutoPtr<Annotations>& set,
                                 const vodiziva::engine::model::Tile* fallback) {
    if (result == nullptr || set.isNull()) return;
    const vodiziva::engine::model::Tile& tile =
        result->tile.getLayer() == nullptr && fallback != nullptr ? *fallback : result->tile;
    if (tile.getLayer() == nullptr) return;
    const std::vector<AutoPtr<TextAnnotation2D>> labels = set->labels;
    mapengine::PackedTexture* current = nullptr;
    mapengine::TextureRenderInfo info;
    for (const AutoPtr<TextAnnotation2D>& label : labels) {
        if (label->feature != nullptr) {
            delete info.feature;
            info.feature = label->feature->clone();
        }
        const std::pair<const framework::Point2D<double>*,
                        const AutoPtr<annotation::TextureBitmap>*>
            images[2] = {{&label->firstOffset, &label->firstImage},
                         {&label->secondOffset, &label->secondImage}};
        for (const auto& [offset, image] : images) {
            if (image->isNull()) continue;
            info.position =
                framework::Point3D<double>(label->anchorPosition.x, label->anchorPosition.y, 0);
            info.offset = framework::Point3D<double>(-offset->x, -offset->y, 0);
            info.rotation = float(label->rotation);
            info.further1 = (*image)->usedWidth();
            info.further2 = (*image)->usedHeight();
            addBmp2Texture(*image, info, tile, result->nodes, current);
        }
        pauseCheck();
    }
}

void AnnotHandler::allocResultTexture(const vodiziva::engine::model::Tile& tile,
                                      std::vector<mapengine::RenderNode*>& nodes,
                                      mapengine::PackedTexture*& current) {
    auto* atlas = new mapengine::PackedTexture(tile.getLevel());
    atlas->setLayerType(tile.getType());
    atlas->Init(3, atlasSize, atlasSize);
    atlas->origin = tile.getGeoCenter();
    nodes.push_back(atlas);
    current = atlas;
}

void AnnotHandler::addBmp2Texture(const AutoPtr<annotation::TextureBitmap>& image,
                                  mapengine::TextureRenderInfo& info,
                                  const vodiziva::engine::model::Tile& tile,
                                  std::vector<mapengine::RenderNode*>& nodes,
                                  mapengine::PackedTexture*& current) {
    if (image.isNull() || image->image.isNull()) return;
    const int w = image->usedWidth(), h = image->usedHeight();
    if (w <= 0) return;
    if (h <= 0 || h > atlasSize) {
        // Cut into columns an image still fits any atlas; a taller one fits none.
        zedor::utils::logger::warn("AnnotHandler", "label image of height " + std::to_string(h) +
                                                       " px does not fit a label atlas; left out");
        return;
    }
    const double x0 = info.offset.x;
    for (int start = 0; start < w;) {
        const int pw = std::min(w - start, atlasSize);
        VodizIva::Bound rect;
        if (current == nullptr) {
            allocResultTexture(tile, nodes, current);
            if (!current->Insert(rect, pw, h)) return;
        } else if (!current->Insert(rect, pw, h)) {
            allocResultTexture(tile, nodes, current);
            if (!current->Insert(rect, pw, h)) return;
        }
        gfx::Bitmap target;
        if (current->getGLBitmap()->wrapInto(target)) {
            gfx::Canvas canvas(target);
            if (saturation != 1.0f) canvas.setDrawFilter(gfx::ColorMatrix::saturation(saturation));
            gfx::Rect src{float(start), 0, float(start + pw), float(h)};
            gfx::Rect dst{float(int(rect.minx)), float(int(rect.miny)), float(int(rect.maxx)),
                          float(int(rect.maxy))};
            canvas.drawBitmapRect(*image->image, &src, dst);
            canvas.flush();
        }
        info.offset.x = x0 - start;
        current->setSubTextureRenderInfo(rect, info);
        start += pw;
    }
}

}  // namespace vodiziva::engine::annot
