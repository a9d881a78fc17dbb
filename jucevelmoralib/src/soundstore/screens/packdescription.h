#pragma once

// A downloaded pack's own description ("gui.xml") read with a small fixed vocabulary: texts
// and pictures placed by expressions of the view's size (PW, PH). Nothing else is accepted:
// no other element or attribute, no include, no action, no picture outside the pack's folder.

#include <juce_graphics/juce_graphics.h>

#include <string>
#include <vector>

namespace Velmora::JuceVelmoraLib {

struct PackDescriptionItem
{
    enum Kind
    {
        kText,
        kPicture
    };
    Kind kind = kText;
    juce::Rectangle<int> bounds;
    std::string text;
    juce::Colour colour = juce::Colours::white;
    float size = 14.0f;
    bool bold = false;
    juce::Image picture;
};

class PackDescription
{
public:
    // Reads the file of the pack folder for a view of that size; false (items emptied, error
    // set) for anything outside the vocabulary, a malformed file or a picture outside it.
    bool Read(const std::string& file, float width, float height);
    const std::vector<PackDescriptionItem>& GetItems() const { return mItems; }
    const std::string& GetError() const { return mError; }
    // The lowest bottom edge of the items.
    int GetHeight() const;
    void Paint(juce::Graphics& graphics) const;

private:
    std::vector<PackDescriptionItem> mItems;
    std::string mError;
};

} // namespace Velmora::JuceVelmoraLib
