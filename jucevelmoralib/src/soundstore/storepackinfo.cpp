/*
 * Holds the logic behind the store's pack record: cutting it down to its list part, choosing its
 * picture, and turning its parent products into one text and back. The writer and the reader of
 * that text share one escaping rule and must change together. The name check guards the places
 * where a pack name becomes part of a path, as in the store's folder code.
 */
#include "jucevelmoralib/src/soundstore/storepackinfo.h"

#include "jucevelmoralib/src/preset/presetdataid.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>

namespace Velmora::JuceVelmoraLib {

namespace fs = std::filesystem;

StorePackInfo StorePackInfo::FirstPart() const
{
    StorePackInfo first;
    first.productId = productId;
    first.name = name;
    first.price = price;
    first.basePrice = basePrice;
    first.isFree = isFree;
    first.isCurrentlyFree = isCurrentlyFree;
    first.discount = discount;
    first.presetCount = presetCount;
    first.iconsFolder = iconsFolder;
    first.baseline = baseline;
    first.offerLabel = offerLabel;
    return first;
}

std::string StorePackInfo::GetImagePath() const
{
    // One error code serves both tests; a path that cannot be examined counts as missing and the
    // next choice is tried.
    std::error_code error;
    if (!offerLabel.empty() && fs::exists(offerLabel, error))
        return offerLabel;
    // Without an icons folder no "/" is added, so the result is the relative "2001.png" and not a
    // path at the file system's root.
    const std::string base = iconsFolder.empty() ? std::string() : iconsFolder + "/";
    const std::string own = base + std::to_string(productId) + ".png";
    if (fs::exists(own, error))
        return own;
    return base + "default.png";
}

std::int32_t LeadingInteger(const std::string& text)
{
    // Reading stops at the first character that is no digit: "12abc" gives 12, "abc" gives 0.
    return static_cast<std::int32_t>(std::strtol(text.c_str(), nullptr, 10));
}

std::string WriteParentsText(const std::vector<StorePackParent>& parents)
{
    std::string text;
    for (size_t i = 0; i < parents.size(); ++i)
    {
        if (i != 0)
            text += ';';
        text += std::to_string(parents[i].productId) + ",";
        for (const char c : parents[i].name)
        {
            // Parent 12 named "Other, Synth" is written as "12,Other\, Synth", so the reader does
            // not split at the comma in the name.
            if (c == '\\' || c == ',' || c == ';')
                text += '\\';
            text += c;
        }
    }
    return text;
}

std::vector<StorePackParent> ReadParentsText(const std::string& text)
{
    // Pieces split at unescaped ";" and parts at unescaped ","; escapes are undone in the parts.
    std::vector<std::vector<std::string>> pieces(1, std::vector<std::string>(1));
    for (size_t i = 0; i < text.size(); ++i)
    {
        const char c = text[i];
        // The character after a backslash is taken literally. A backslash at the very end has
        // nothing to escape and is kept as text.
        if (c == '\\' && i + 1 < text.size())
            pieces.back().back() += text[++i];
        else if (c == ';')
            pieces.emplace_back(1);
        else if (c == ',')
            pieces.back().emplace_back();
        else
            pieces.back().back() += c;
    }
    std::vector<StorePackParent> parents;
    for (std::vector<std::string>& parts : pieces)
    {
        // Dropping empty parts lets "" and ";;" yield no parents, and "7," yield id 7 with an
        // empty name.
        parts.erase(std::remove(parts.begin(), parts.end(), std::string()), parts.end());
        if (parts.empty())
            continue;
        parents.push_back({LeadingInteger(parts[0]), parts.size() >= 2 ? parts[1] : std::string()});
    }
    // Stable, so parents with equal names keep their order in the text.
    std::stable_sort(parents.begin(), parents.end(),
                     [](const StorePackParent& a, const StorePackParent& b) { return a.name < b.name; });
    return parents;
}

bool IsPlainPackName(const std::string& name)
{
    // The leading-dot test also covers ".." and the ".refused" folder name.
    return name.size() <= 255 && IsValidPresetName(name) && name != "." && name[0] != '.';
}

} // namespace Velmora::JuceVelmoraLib
