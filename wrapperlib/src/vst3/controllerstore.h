#pragma once

// The edit controller's side of the sound store: the content service's product records, the
// pack record the store keeps of each, and the service's download states as the store's codes.

#include "jucevelmoralib/src/soundstore/storepackinfo.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace Velmora::WrapperLib {

// One product of the content service's list.
struct StoreProductRecord
{
    std::int32_t productId = 0;
    std::string name;
    std::vector<JuceVelmoraLib::StorePackParent> parents;
    std::string baseline;
    std::string description;
    std::string price;
    std::string basePrice;
    bool isFree = false;
    bool isCurrentlyFree = false;
    std::string type; // only "PresetPack" records are packs
    // Extra properties by "."-separated path ("preset_count", "title_color", "bg_color",
    // "previewable.<n>").
    std::map<std::string, std::string> properties;
    std::string iconsFolder;
    std::string offerLabel;
    std::string discount;
};

// What the content service tells of a download with its state.
struct StoreDownloadRecord
{
    bool flag = false;
    std::string first;
    std::string second;
};

JuceVelmoraLib::StorePackInfo MakeStorePackInfo(const StoreProductRecord& product);

// 0, 2, 3 and 4 stay; 7 gives 5, 8 gives 6; anything else 1.
int MapStoreDownloadState(int serviceState);

} // namespace Velmora::WrapperLib
