#include "app/Kit/ZVInstructionManager.h"

ZVInstructionManager& ZVInstructionManager::sharedInstance() {
    static auto* manager = new ZVInstructionManager;  // never freed, as callers expect
    return *manager;
}
