#include "app/Favourites/Screen/ZVFavoriteMapLooks.h"

#include "app/Favourites/ZVPoiParam.h"
#include "app/Search/ZVPoi.h"
#include "app/Shell/ZuvoAnnotationStyles.h"

void ZVSetFavoriteMapLooks(ZVFavoriteMapEnvironment& e) {
    e.favoriteStyle = [](QMAnnotationView& view, const ZVFavourite& f) {
        ZuvoFavoriteStyle(view, f);
    };
    e.normalStyle = [](QMAnnotationView& view, const ZVFavourite& f) {
        const ZVPoiParams p = PoiParam::of(f);
        auto place = std::make_shared<ZVPoi>();
        place->setDataID(p.dataId.value_or(f.dataId));
        place->setName(p.name.value_or(f.caption));
        place->setAddress(p.address.value_or(""));
        place->setCoordinate(p.coord);
        ZuvoNormalStyleForData(view, place);
    };
}
