/*
 * Checks MakeUniqueName against sets of taken names. The first candidate is the name without its
 * `_number` ending; if that is taken, counting starts at 1 on the full name as given.
 */
#include "jucevelmoralib/src/preset/uniquename.h"

#include <gtest/gtest.h>

#include <set>

using namespace Velmora::JuceVelmoraLib;

TEST(UniqueName, DropsANumberSuffixThenCounts)
{
    struct Case
    {
        std::set<std::string> taken;
        const char* name;
        const char* expected;
    };
    // With "Bass" and "Bass_2_1" taken, "Bass_2" tries "Bass", then "Bass_2_1", and settles on
    // "Bass_2_2".
    const Case cases[] = {
        {{}, "Bass_2", "Bass"},
        {{"Bass"}, "Bass_2", "Bass_2_1"},
        {{"Bass", "Bass_2_1"}, "Bass_2", "Bass_2_2"},
        {{}, "Bass", "Bass"},
        {{"Bass"}, "Bass", "Bass_1"},
        {{"Bass", "Bass_1"}, "Bass", "Bass_2"},
        {{}, "Lead_3", "Lead"},
        {{"Lead"}, "Lead_3", "Lead_3_1"},
        {{}, "Pad_ 7x", "Pad"},           // leading blank and trailing text still read as a number
        {{}, "Pad_-2", "Pad"},
        {{}, "Pad_x", "Pad_x"},
        {{}, "Pad_", "Pad_"},
        {{}, "Pad_99999999999", "Pad_99999999999"}, // out of range: not a number
        {{}, "_5", ""},
        {{"My Pack"}, "My Pack", "My Pack_1"},
    };
    for (const Case& c : cases)
    {
        // Capturing the row by reference is enough, as the callback is used within this iteration.
        const auto exists = [&c](const std::string& candidate) { return c.taken.count(candidate) != 0; };
        EXPECT_EQ(MakeUniqueName(c.name, exists), c.expected) << c.name;
    }
    EXPECT_EQ(MakeUniqueName("Bass_2", nullptr), "Bass") << "without a test the first candidate is taken";
}
