/*
 * Saves a new filter's state, loads it back into that same filter and expects a second save to
 * match.
 */
#include "unit7_support.h"

#include "engine/src/processor/enginestate.h"

#include <gtest/gtest.h>

using namespace Velmora::Processor;

TEST(EngineState7, WriteReadWriteGivesTheSameBytes) {
    auto f = unit7::MakeFilter();
    const auto first = unit7::State(*f);
    ASSERT_TRUE(f->SetStateInformation(first.data(), first.size()));
    unit7::Drain(*f);
    const auto second = unit7::State(*f);
    // A length mismatch ends the test here, keeping second[i] in range below.
    ASSERT_EQ(second.size(), first.size());
    for (std::size_t i = 0; i < first.size(); ++i)
        ASSERT_EQ(second[i], first[i]) << "first difference at byte " << i << ": " << unit7::Locate(first, i);
}

