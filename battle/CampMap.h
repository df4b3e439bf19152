#pragma once
// The map of one camp, built from its terrain camp data.
#include "battle/MapData.h"

namespace Quor {

class CampMap {
public:
    explicit CampMap(const CampData& campData) : data(campData) {}
    CampMap(const CampMap&) = delete;
    CampMap& operator=(const CampMap&) = delete;

    // The terrain camp data the camp map was built from.
    const CampData& Data() const { return data; }
    void Dispose();
    bool IsDispose() const { return isDispose; }

private:
    CampData data;
    bool isDispose = false;
};

}  // namespace Quor
