// The bounded attribute readers: evaluation over the constants, the bound, the required forms.

#include "sliderframeworksupport.h"

#include "jucevelmoralib/src/dirovirarizov/uibuilderutils.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using namespace SliderFrameworkTest;
using namespace Velmora::JuceVelmoraLib::DirovirarizOV;

// Runs the call and returns the message of a std::exception, or an empty string when nothing is
// thrown. An empty result fails the prefix checks below, so a missing error is reported too.
std::string ErrorOf(const std::function<void()>& call)
{
    try
    {
        call();
    }
    catch (const std::exception& error)
    {
        return error.what();
    }
    return {};
}

// Covers evaluation with named constants, defaults that skip the bound, and the wording of each
// refusal.
TEST(BoundedReaders, ValuesBoundsAndMessages)
{
    UIBuilderContext context;
    context.mNumberConstants["K"] = 3.0;
    context.mNumberConstants["INF"] = std::numeric_limits<double>::infinity();
    Element e(R"(<keys black-height="1.2" twice="K*2" nb="300" nb129="129" nb100="100" neg="-1" inf="INF" h="0.5"/>)");
    const auto* node = e.Node();

    EXPECT_FLOAT_EQ(GetBoundedFloatAttribute("h", node, context, 1.0f, 0.0f), 0.5f);
    // The attribute is an expression: K is 3 in the context, so "K*2" reads as 6.
    EXPECT_FLOAT_EQ(GetBoundedFloatAttribute("twice", node, context, 100.0f, 0.0f), 6.0f);
    // An absent attribute gives the default even above the bound.
    EXPECT_FLOAT_EQ(GetBoundedFloatAttribute("absent", node, context, 1.0f, 5.0f), 5.0f);
    EXPECT_EQ(GetBoundedUIntAttribute("absent", node, context, 10u, 99), 99);
    EXPECT_EQ(GetRequiredBoundedUInt8Attribute("nb100", node, context, 128, "Keys"), 100);

    // Each case holds its call as a function, so the throw happens inside ErrorOf and not while
    // the table is built. The lambdas capture node and context by reference, which both outlive
    // the loop.
    struct Case
    {
        const char* what;
        std::function<void()> call;
        std::string message;
    };
    const Case cases[] = {
        {"float above the bound", [&] { GetBoundedFloatAttribute("black-height", node, context, 1.0f, 0.0f); },
         "attribute black-height too big: 1.200000 (max 1.000000)"},
        {"8-bit value checked before it is narrowed", [&] { GetRequiredBoundedUInt8Attribute("nb", node, context, 128, "Keys"); },
         "Keys: attribute nb too big: 300 (max 128)"},
        {"8-bit just above", [&] { GetRequiredBoundedUInt8Attribute("nb129", node, context, 128, "Keys"); },
         "Keys: attribute nb129 too big: 129 (max 128)"},
        {"negative int counts as too big", [&] { GetBoundedUIntAttribute("neg", node, context, 10u, 0); },
         "attribute neg too big: -1 (max 10)"},
        {"required, absent, with owner", [&] { GetRequiredBoundedFloatAttribute("grid", node, context, 1.0f, "Drawer"); },
         "Drawer: Attribute (grid) required not defined"},
        {"required, absent, no owner", [&] { GetRequiredBoundedFloatAttribute("grid", node, context, 1.0f, ""); },
         "Attribute (grid) required not defined"},
        {"required above, empty owner", [&] { GetRequiredBoundedFloatAttribute("black-height", node, context, 1.0f, ""); },
         ": attribute black-height too big: 1.200000 (max 1.000000)"},
        {"infinite value refused", [&] { GetBoundedFloatAttribute("inf", node, context, std::numeric_limits<float>::max(), 0.0f); },
         "attribute inf is not a finite number"},
    };
    for (const Case& c : cases)
    {
        const std::string error = ErrorOf(c.call);
        // rfind with position 0 finds the message only at the very start, so the test compares a
        // prefix and accepts further text after it.
        EXPECT_EQ(error.rfind(c.message, 0), 0u) << c.what << ": " << error;
    }
}

// The element itself has no size attribute, only a reference to style S. The optional reader
// therefore returns the style's 0.25, while the required one reports the attribute as undefined.
TEST(BoundedReaders, TheOptionalFormsReadTheStyleTheRequiredFloatDoesNot)
{
    UIBuilderContext context;
    Element style(R"(<predefined-style title="S" size="0.25"/>)");
    // The map holds non-const node pointers, hence the cast. It doesn't own the node, so the style
    // document has to stay alive through the lookups.
    context.mPredefinedStyles["S"] = const_cast<Velmora::XmlNode*>(style.Node());
    Element e(R"(<keys predefined-style="S"/>)");
    EXPECT_FLOAT_EQ(GetBoundedFloatAttribute("size", e.Node(), context, 1.0f, 0.0f), 0.25f);
    EXPECT_EQ(ErrorOf([&] { GetRequiredBoundedFloatAttribute("size", e.Node(), context, 1.0f, "K"); })
                  .rfind("K: Attribute (size) required not defined", 0),
              0u);
}

} // namespace
