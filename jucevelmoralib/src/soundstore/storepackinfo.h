#pragma once

// The sound store's record of one preset pack (a row of the pack catalogue), the text form of
// the products a pack is made for, and the check that a pack name can name its folders.

#include <cstdint>
#include <string>
#include <vector>

namespace Velmora::JuceVelmoraLib {

struct StorePackParent
{
    std::int32_t productId = 0;
    std::string name;
    bool operator==(const StorePackParent&) const = default;
};

struct StorePackInfo
{
    // First part: what the pack list shows.
    std::int32_t productId = 0;
    std::string name;
    std::string price;
    std::string basePrice;
    bool isFree = false;
    bool isCurrentlyFree = false;
    std::string discount;
    std::int32_t presetCount = 0;
    std::string iconsFolder;
    std::string baseline;
    std::string offerLabel;
    // Second part.
    std::vector<StorePackParent> parents;
    std::string description;
    std::string titleColour;
    std::string backgroundColour;
    std::vector<std::string> previewNames;

    // The record without its second part.
    StorePackInfo FirstPart() const;
    // The offer label when it names an existing file or folder, else the icons folder's
    // product-id picture, else its "default.png".
    std::string GetImagePath() const;
};

// "id,name" pieces joined with ";". A "\", "," or ";" inside a name is written after a "\".
std::string WriteParentsText(const std::vector<StorePackParent>& parents);
// Reads that text back, sorted by name; empty pieces are skipped, a piece of one part gives an
// empty name.
std::vector<StorePackParent> ReadParentsText(const std::string& text);

// The leading decimal number of a text (0 without one); a flag is true only for "1".
std::int32_t LeadingInteger(const std::string& text);

// True when a pack name from the catalogue can be one plain element of a path: not empty, not
// "." or "..", not hidden, no separator or control character, no more than 255 bytes.
bool IsPlainPackName(const std::string& name);

} // namespace Velmora::JuceVelmoraLib
