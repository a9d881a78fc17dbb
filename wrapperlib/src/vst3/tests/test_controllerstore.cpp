/*
 * Checks how a store product record is turned into a pack record, and how download state numbers
 * are mapped to the store's own numbers.
 */
#include "wrapperlib/src/vst3/controllerstore.h"

#include <gtest/gtest.h>

using namespace Velmora::WrapperLib;

TEST(ControllerStore, ProductRecordsBecomePackRecords)
{
    StoreProductRecord product;
    product.productId = 2001;
    product.name = "Night Pads";
    product.parents = {{7, "Halx V3"}};
    product.price = "9";
    product.basePrice = "15";
    product.discount = "-40%";
    product.isCurrentlyFree = true;
    product.type = "PresetPack";
    // The count arrives as text and must come out as the number 12; the numbered preview entries
    // must keep their order.
    product.properties = {{"preset_count", "12"}, {"title_color", "#FFFFFFFF"}, {"previewable.0", "Dusk"},
                          {"previewable.1", "Owl"}, {"other", "x"}};
    const auto pack = MakeStorePackInfo(product);
    EXPECT_EQ(pack.productId, 2001);
    EXPECT_EQ(pack.presetCount, 12);
    EXPECT_EQ(pack.titleColour, "#FFFFFFFF");
    EXPECT_EQ(pack.backgroundColour, "");
    EXPECT_EQ(pack.previewNames, (std::vector<std::string>{"Dusk", "Owl"}));
    EXPECT_TRUE(pack.isCurrentlyFree);
    EXPECT_EQ(pack.parents, product.parents);
    // Without a count property the result is 0, not an error.
    EXPECT_EQ(MakeStorePackInfo(StoreProductRecord{}).presetCount, 0);

    // 0 to 4 keep their number, 7 becomes 5, 8 becomes 6; 5, 6, 9 and -1 all give 1.
    const std::vector<std::pair<int, int>> states = {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 1},
                                                     {6, 1}, {7, 5}, {8, 6}, {9, 1}, {-1, 1}};
    for (const auto& [service, store] : states)
        EXPECT_EQ(MapStoreDownloadState(service), store) << service;
}
