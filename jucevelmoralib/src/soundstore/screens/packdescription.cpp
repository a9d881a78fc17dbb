/*
 * Turns a pack's XML file into a flat list of texts and pictures, and paints that list. Reading is
 * all or nothing: each check throws, and one handler stores the message and empties the items.
 * Positions are evaluated once, against the size passed to Read, so a view with another layout
 * size needs a new Read. Painting and measuring then use the stored items without going back to
 * the files.
 */
#include "jucevelmoralib/src/soundstore/screens/packdescription.h"

#include "basictools/numbertools.h"
#include "jucevelmoralib/src/preset/safefile.h"

#include "basictools/expr/arithmeticexpression.h"
#include "basictools/xmltools.h"

#include <cmath>
#include <filesystem>
#include <set>
#include <stdexcept>

namespace Velmora::JuceVelmoraLib {

namespace fs = std::filesystem;

namespace {

constexpr int kMaxItems = 64;
// Holds in both directions and is tested before rounding, so the value fits an int.
constexpr double kMaxCoordinate = 16384.0;

const std::set<std::string>& AllowedAttributes(const std::string& element)
{
    static const std::set<std::string> text = {"name", "x", "y", "w", "h", "text", "colour", "size", "bold"};
    static const std::set<std::string> picture = {"name", "x", "y", "w", "h", "path"};
    // An empty set stands for an unknown element, which Read refuses.
    static const std::set<std::string> none;
    return element == "label" ? text : element == "image" ? picture : none;
}

// The fallback is for a missing attribute; one that is present but empty gives an empty string.
// The size is passed along because rapidxml values need not end in a zero.
std::string Value(const XmlNode* node, const char* name, const std::string& fallback = {})
{
    const XmlAttribute* attribute = node->first_attribute(name);
    return attribute != nullptr ? std::string(attribute->value(), attribute->value_size()) : fallback;
}

int Coordinate(const XmlNode* node, const char* name, const ArithmeticExpression::Constants& constants)
{
    const double value = ArithmeticExpression::evaluate(Value(node, name, "0"), constants);
    // NaN compares false with any limit, so it needs the separate finite test.
    if (!std::isfinite(value) || std::fabs(value) > kMaxCoordinate)
        throw std::runtime_error(std::string("coordinate out of range: ") + name);
    // Rounds to nearest, halves away from zero: "PW/2" in a view 301 wide is 150.5 and becomes
    // 151.
    return static_cast<int>(std::lround(value));
}

} // namespace

bool PackDescription::Read(const std::string& file, float width, float height)
{
    mItems.clear();
    mError.clear();
    try
    {
        const fs::path folder = fs::path(file).parent_path();
        XmlDocument document;
        // rapidxml nodes point into the parsed text instead of owning it, so document and buffer
        // must outlive the loop.
        std::string buffer;
        const XmlNode* root = XmlTools::OpenRootNode(file, document, buffer, false);
        if (root == nullptr)
            throw std::runtime_error("no rootnode in " + file);
        const ArithmeticExpression::Constants constants = {{"PW", width}, {"PH", height}};
        for (const XmlNode* node = root->first_node(); node != nullptr; node = node->next_sibling())
        {
            // Comments and loose text between the elements are skipped, not refused.
            if (node->type() != rapidxml::node_element)
                continue;
            const std::string element(node->name(), node->name_size());
            const std::set<std::string>& allowed = AllowedAttributes(element);
            if (allowed.empty())
                throw std::runtime_error("element not allowed in a pack description: " + element);
            for (const XmlAttribute* attribute = node->first_attribute(); attribute != nullptr;
                 attribute = attribute->next_attribute())
                if (allowed.count(std::string(attribute->name(), attribute->name_size())) == 0)
                    throw std::runtime_error("attribute not allowed in a pack description: "
                                             + std::string(attribute->name(), attribute->name_size()));
            if (node->first_node() != nullptr && node->first_node()->type() == rapidxml::node_element)
                throw std::runtime_error("nested elements are not allowed in a pack description");
            // Tested before the item is added: with 64 items held, the next element fails the
            // read.
            if (static_cast<int>(mItems.size()) >= kMaxItems)
                throw std::runtime_error("too many elements in a pack description");
            PackDescriptionItem item;
            item.bounds = {Coordinate(node, "x", constants), Coordinate(node, "y", constants),
                           Coordinate(node, "w", constants), Coordinate(node, "h", constants)};
            if (element == "label")
            {
                item.kind = PackDescriptionItem::kText;
                item.text = Value(node, "text");
                // The text is read as hexadecimal ARGB with the alpha first: "#FFFF0000" is opaque
                // red. Without the attribute the item stays white.
                const std::string colour = Value(node, "colour");
                if (!colour.empty())
                    item.colour = juce::Colour::fromString(juce::String(colour).trimCharactersAtStart("#"));
                // Sizes are clamped rather than refused: "200" becomes 64 and "4" becomes 6.
                item.size = static_cast<float>(juce::jlimit(6.0, 64.0, Velmora::AtoF(Value(node, "size", "14").c_str())));
                item.bold = Value(node, "bold") == "1";
            }
            else
            {
                item.kind = PackDescriptionItem::kPicture;
                // Joining does not confine the path: ".." climbs out, and an absolute path
                // replaces the folder. The joined result is therefore checked before anything is
                // loaded.
                const fs::path picture = folder / Value(node, "path");
                if (!SafeFile::IsInsideFolder(picture, folder))
                    throw std::runtime_error("picture outside the pack: " + Value(node, "path"));
                // Decoded here once, so an unreadable picture fails the read and Paint has no file
                // to open.
                item.picture = juce::ImageFileFormat::loadFrom(juce::File(picture.string()));
                if (!item.picture.isValid())
                    throw std::runtime_error("picture not readable: " + Value(node, "path"));
            }
            mItems.push_back(std::move(item));
        }
        return true;
    }
    catch (const std::exception& error)
    {
        mError = error.what();
    }
    // Drops the items gathered before the failure, so a refused file leaves nothing half drawn.
    mItems.clear();
    return false;
}

int PackDescription::GetHeight() const
{
    // Starting from 0 makes an empty list give 0. Items at y 20 with h 30 and at y 40 with h 25
    // give max(50, 65) = 65.
    int bottom = 0;
    for (const PackDescriptionItem& item : mItems)
        bottom = std::max(bottom, item.bounds.getBottom());
    return bottom;
}

void PackDescription::Paint(juce::Graphics& graphics) const
{
    // Painted in file order, so later items cover earlier ones.
    for (const PackDescriptionItem& item : mItems)
    {
        if (item.kind == PackDescriptionItem::kPicture)
        {
            // Scales the picture to fit its bounds with its proportions kept, centred in any space
            // left over.
            graphics.drawImage(item.picture, item.bounds.toFloat(), juce::RectanglePlacement::centred);
            continue;
        }
        graphics.setColour(item.colour);
        graphics.setFont(juce::Font(item.size, item.bold ? juce::Font::bold : juce::Font::plain));
        graphics.drawFittedText(item.text, item.bounds, juce::Justification::topLeft, 8);
    }
}

} // namespace Velmora::JuceVelmoraLib
