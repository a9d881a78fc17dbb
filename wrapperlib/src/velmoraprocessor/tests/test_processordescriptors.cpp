/*
 * Drives the descriptor table through its public calls and checks both the answers and the log
 * lines that refusals leave. The fixture points the process-wide log at a sink of its own before a
 * test and takes it away afterwards. Expected lines are built with the log's own column padding,
 * so a change of that layout breaks these checks even when the table behaves as before.
 */
#include "wrapperlib/src/velmoraprocessor/processordescriptors.h"

#include "basictools/clog.h"

#include <gtest/gtest.h>

#include <iomanip>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Velmora::CLog;
using Velmora::WrapperLib::ProcessorDescriptor;
using Velmora::WrapperLib::ProcessorDescriptors;

// " | category | level | " as log lines pad them.
std::string Tag(const std::string& category, const std::string& level)
{
    std::ostringstream text;
    // setw holds for the next item only, so it is given twice, while left stays in force.
    // "description" (11 characters) gets 4 spaces and "error" (5) gets 1.
    text << " | " << std::left << std::setw(15) << category << " | " << std::setw(6) << level << " | ";
    return text.str();
}

// Keeps the logged lines for later searches. Write and Contains share one mutex, so a line logged
// on another thread cannot move the vector during a search.
class Sink : public CLog::Output
{
public:
    void Write(const std::string& line) override
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mLines.push_back(line);
    }
    bool Contains(const std::string& text) const
    {
        std::lock_guard<std::mutex> lock(mMutex);
        for (const std::string& line : mLines)
            if (line.find(text) != std::string::npos)
                return true;
        return false;
    }

private:
    // Mutable so that the const Contains can lock it.
    mutable std::mutex mMutex;
    std::vector<std::string> mLines;
};

class ProcessorDescriptorsTest : public ::testing::Test
{
protected:
    void SetUp() override { CLog::GetInstance()->SetOutput(&mSink); }
    // Runs before the fixture's members are destroyed, so the log holds no pointer to a dead sink.
    void TearDown() override { CLog::GetInstance()->SetOutput(nullptr); }
    Sink mSink;
};

TEST_F(ProcessorDescriptorsTest, AddGivesConsecutiveIdsAndRefusesEmptyTexts)
{
    ProcessorDescriptors table;
    EXPECT_TRUE(table.Add("a/one.so", "One", true));
    EXPECT_TRUE(table.Add("b/two.so", "Two", false));
    EXPECT_TRUE(table.Add("c/three.so", "Three", false));

    // A refused Add must use up neither an id nor a place: the count below is still 3.
    EXPECT_FALSE(table.Add("", "Four", false));
    EXPECT_TRUE(mSink.Contains(Tag("description", "error") + "empty id or type of descriptor"));
    EXPECT_FALSE(table.Add("d/four.so", "", false));

    // ASSERT rather than EXPECT: with a wrong count the indexed reads below would mean nothing.
    ASSERT_EQ(table.GetNbDescriptors(), 3u);
    for (std::size_t i = 0; i < 3; ++i)
        EXPECT_EQ(table.Get(i).mProcessorId, static_cast<std::int32_t>(i));
    EXPECT_TRUE(table.Get(0).mIsMain);
    EXPECT_FALSE(table.Get(1).mIsMain);
    EXPECT_EQ(table.Get(2).mProcessorLibPath, "c/three.so");
    EXPECT_EQ(table.Get(2).mProcessorInstanceName, "Three");
}

TEST_F(ProcessorDescriptorsTest, FailedLookupsLogAndGiveTheEmptyDescriptor)
{
    ProcessorDescriptors table;
    table.Add("a/one.so", "One", true);

    // One entry, so index 1 is the first one past the end.
    const ProcessorDescriptor& pastEnd = table.Get(1);
    EXPECT_EQ(pastEnd.mProcessorId, -1);
    EXPECT_TRUE(pastEnd.mProcessorLibPath.empty());
    EXPECT_FALSE(pastEnd.mIsMain);
    EXPECT_TRUE(mSink.Contains(Tag("description", "error") + "parameter not found"));

    EXPECT_EQ(table.Find("one").mProcessorId, -1); // names compare exactly
    EXPECT_TRUE(mSink.Contains(Tag("description", "error") + "ProcessorDescriptors: processor not found: one"));
    EXPECT_EQ(table.Find("One").mProcessorId, 0);
    EXPECT_TRUE(table.Contains("One"));
    // A prefix of a stored name is no match either.
    EXPECT_FALSE(table.Contains("On"));
}

TEST_F(ProcessorDescriptorsTest, DumpListsEveryDescriptorInOrder)
{
    ProcessorDescriptors table;
    EXPECT_EQ(table.Dump(), "");
    table.Add("lib/a.so", "A", true);
    table.Add("lib/b.so", "B", false);
    EXPECT_EQ(table.Dump(), "ProcessorDescriptor idx0 Type:lib/a.so Name:A Id:0\n"
                            "ProcessorDescriptor idx1 Type:lib/b.so Name:B Id:1\n");
}

TEST_F(ProcessorDescriptorsTest, AssignCopiesAnotherTable)
{
    ProcessorDescriptors staged;
    staged.Add("lib/a.so", "A", true);
    ProcessorDescriptors published;
    published.Add("lib/old.so", "Old", false);
    // Assign replaces and does not append: one entry is left, and "Old" is gone.
    published.Assign(staged);
    ASSERT_EQ(published.GetNbDescriptors(), 1u);
    EXPECT_EQ(published.Get(0).mProcessorInstanceName, "A");
    EXPECT_EQ(ProcessorDescriptors::GetInstance(), ProcessorDescriptors::GetInstance());
}

} // namespace
