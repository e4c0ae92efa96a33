#include "Common/Query/QMTrafficStatusQuery.h"

#include <cstdio>

#include "Common/Query/ServerHosts.h"
#include "Common/Util/JsonAccess.h"

std::string QMTrafficStatusQuery::url() const {
    char buf[160];
    std::snprintf(buf, sizeof buf, "/engine/api/rcstatus/json?range=bounds:%f,%f,%f,%f",
                  bound ? bound->minX() : 0.0, bound ? bound->minY() : 0.0,
                  bound ? bound->maxX() : 0.0, bound ? bound->maxY() : 0.0);
    return ServerHosts::apiEngineHost() + buf;
}

void QMTrafficStatusQuery::engineJsonQueryResponseWithJson(CMEngineJsonQuery&,
                                                           const std::optional<Json::Value>& json) {
    if (!json) return;
    const Json::Value& exist = QMJsonMember(QMJsonMember(*json, "response"), "exist");
    if (exist.isNull()) return;
    if (auto d = trafficStatusDelegate.lock())
        d->trafficStatusQueryTrafficStatusAvailable(*this, QMJsonInt(exist) == 1);
}

void QMTrafficStatusQuery::engineJsonQueryResponseWithError(CMEngineJsonQuery&,
                                                            const ns::Error& error) {
    if (auto d = trafficStatusDelegate.lock()) d->trafficStatusQueryFailedWithError(*this, error);
}
