#pragma once

namespace VodizIva {

// Told when a scan has replaced the catalogue of offline packages (DataManager).
class CatalogueObserver {
  public:
    // On the scanning thread, with the observers locked: note it and return.
    virtual void catalogueChanged() = 0;

  protected:
    ~CatalogueObserver() = default;
};

}  // namespace VodizIva
