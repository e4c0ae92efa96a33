#pragma once

#include <memory>
#include <string>

#include "Common/Model/Bound.h"
#include "Common/Query/CMEngineQuery.h"

class QMTrafficStatusQuery;

class QMTrafficStatusQueryDelegate {
  public:
    virtual ~QMTrafficStatusQueryDelegate() = default;
    virtual void trafficStatusQueryTrafficStatusAvailable(QMTrafficStatusQuery&, bool) {}
    virtual void trafficStatusQueryFailedWithError(QMTrafficStatusQuery&, const ns::Error&) {}
};

// Whether live traffic is available inside a map rectangle.
class QMTrafficStatusQuery : public CMEngineJsonQuery {
  public:
    BoundPtr bound;
    std::weak_ptr<QMTrafficStatusQueryDelegate> trafficStatusDelegate;

    std::string url() const override;

  protected:
    void engineJsonQueryResponseWithJson(CMEngineJsonQuery&,
                                         const std::optional<Json::Value>& json) override;
    void engineJsonQueryResponseWithError(CMEngineJsonQuery&, const ns::Error& error) override;
};
