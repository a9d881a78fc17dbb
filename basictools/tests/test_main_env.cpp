/*
 * Checks that message, location and line number join into one text.
 */
#include "basictools/clog.h"
#include "basictools/cexception.h"
#include "basictools/resources.h"

#include <gtest/gtest.h>

TEST(Placeholder, Builds)
{
    EXPECT_STREQ(Velmora::CException("m", "loc", 1).what(), "m(loc::Line 1)");
}
