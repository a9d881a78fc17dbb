#pragma once

#include "basictools/clog.h"
#include "basictools/tests/testutil.h"
#include "jucevelmoralib/src/dirovirarizov/smartcomponent.h"
#include "jucevelmoralib/src/dirovirarizov/uibuildercontext.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace GuiTest {

using Velmora::JuceVelmoraLib::SmartComponent;
using Velmora::JuceVelmoraLib::DirovirarizOV::UIBuilderContext;

// Every GUI library category enabled down to debug; a fresh logger per test whose lines are
// recorded.
class LoggedTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;
    // Messages (without the logger's prefix) that contain the text.
    std::vector<std::string> MessagesWith(const std::string& text) const;
    int CountMessages(const std::string& text) const { return static_cast<int>(MessagesWith(text).size()); }

    BtTest::RecordingSink mSink;
    BtTest::TempDir mDir;
};

// An XML fragment parsed in place (the text is kept alive with the document).
class XmlFragment
{
public:
    explicit XmlFragment(const std::string& text);
    Velmora::XmlNode* Root() const { return mDocument.first_node(); }
    Velmora::XmlDocument* Document() { return &mDocument; }

private:
    std::string mText;
    Velmora::XmlDocument mDocument;
};

// Builds every child element of node below parent as a plain component, the way the builder
// does: JUCE child, attributes, named child, then its own children.
void BuildChildren(SmartComponent& parent, Velmora::XmlNode* node, UIBuilderContext& context);

// The ARGB value of a pixel.
juce::uint32 Pixel(const juce::Image& image, int x, int y);
// The component painted with its children into a new image of its size.
juce::Image PaintToImage(juce::Component& component);

// A PNG file of that size, filled with one colour.
void WritePng(const std::string& path, int width, int height, juce::Colour colour);

} // namespace GuiTest
