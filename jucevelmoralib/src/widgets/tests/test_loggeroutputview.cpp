// The log view: level colours of its tokeniser and the hand-over of lines from any thread.

#include "jucevelmoralib/src/dirovirarizov/tests/guitestsupport.h"
#include "jucevelmoralib/src/widgets/developer/loggeroutputview.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

using Velmora::CLog;
using Velmora::JuceVelmoraLib::LoggerLineQueue;
using Velmora::JuceVelmoraLib::LoggerOutputView;

class LoggerOutputViewTest : public GuiTest::LoggedTest
{
};

// The token types of a document, one per line.
std::vector<int> TokenTypes(const juce::String& text)
{
    // Each readNextToken call must consume a whole line and move the iterator on, otherwise the
    // loop would not end. The list therefore holds one type per line.
    juce::CodeDocument document;
    document.replaceAllContent(text);
    LoggerOutputView::CodeTok tokeniser;
    juce::CodeDocument::Iterator source(document);
    std::vector<int> types;
    while (!source.isEOF())
        types.push_back(tokeniser.readNextToken(source));
    return types;
}

TEST_F(LoggerOutputViewTest, EachLineTakesTheLastLevelNameItContains)
{
    const std::vector<int> types = TokenTypes("plain start\n"
                                              "a | debug | x\n"
                                              "an info then an error\n"
                                              "continued without a level\n"
                                              "except and assert\n"
                                              "assert before except\n"
                                              "warning\r\n"
                                              "notice");
    // Types are the level's position in the colour scheme: debug 0, notice 2, warning 3, error 4,
    // assert 6. When a line names several levels, the one later in that list wins, not the one
    // later in the text: "assert before except" gives 6. A line without a level repeats the type
    // before it, and the first line starts at 0. A carriage return before the line end changes
    // nothing.
    EXPECT_EQ(types, (std::vector<int>{0, 0, 4, 4, 6, 6, 3, 2}));
}

TEST_F(LoggerOutputViewTest, ColourSchemeGivesEveryLevelItsColour)
{
    LoggerOutputView::CodeTok tokeniser;
    const auto scheme = tokeniser.getDefaultColourScheme();
    // The order matters as much as the colours, because a token type is used as an index into this
    // list.
    const std::vector<std::pair<const char*, juce::uint32>> expected = {
        {"debug", 0xff0000ff}, {"info", 0xff000000},  {"notice", 0xff000000}, {"warning", 0xffffa500},
        {"error", 0xffff0000}, {"except", 0xff800080}, {"assert", 0xffff0000}};
    ASSERT_EQ(scheme.types.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i)
    {
        EXPECT_EQ(scheme.types[static_cast<int>(i)].name, juce::String(expected[i].first)) << i;
        EXPECT_EQ(scheme.types[static_cast<int>(i)].colour.getARGB(), expected[i].second) << i;
    }
}

TEST_F(LoggerOutputViewTest, LinesFromAnotherThreadArriveWithoutWaitingForTheMessageThread)
{
    LoggerOutputView view("log");
    view.setSize(300, 200);
    // Creating a view is enough to make the shared queue the log's output.
    ASSERT_EQ(CLog::GetInstance()->GetOutput(), &LoggerLineQueue::Instance());
    // The message thread blocks in join: a writer that needed the message thread would hang.
    std::thread writer([] {
        for (int i = 0; i < 200; ++i)
            CLog::GetInstance()->WriteLine("gui", Velmora::kLogError, "line " + std::to_string(i));
    });
    writer.join();
    // The message thread logging by itself does not block either.
    CLog::GetInstance()->WriteLine("gui", Velmora::kLogDebug, "from the message thread");
    // Nothing reaches the document until the queue is drained. The test does this by hand, as no
    // message loop runs here.
    view.DrainPendingLines();
    const juce::String text = view.GetDocument().getAllContent();
    EXPECT_TRUE(text.contains("line 0"));
    EXPECT_TRUE(text.contains("line 199"));
    EXPECT_TRUE(text.contains("from the message thread"));
    EXPECT_EQ(view.GetDocument().getNumLines(), 202); // 201 lines and the empty last one
    // In the order written, one line each.
    for (int i = 0; i < 200; ++i)
        ASSERT_TRUE(view.GetDocument().getLine(i).contains("line " + juce::String(i))) << i;
    EXPECT_TRUE(view.GetDocument().getLine(200).contains("from the message thread"));
    EXPECT_EQ(view.GetEditor().getBounds(), juce::Rectangle<int>(0, 0, 300, 200));
}

TEST_F(LoggerOutputViewTest, DestroyedViewReceivesNoMoreLines)
{
    {
        LoggerOutputView view("log");
        CLog::GetInstance()->WriteLine("gui", Velmora::kLogInfo, "seen");
    }
    // Destroying the view takes the queue off the log again.
    EXPECT_EQ(CLog::GetInstance()->GetOutput(), nullptr);
    // A writer that still holds the queue writes into nothing.
    LoggerLineQueue::Instance().Write("late line\n");
    // Without a view the queue drops what it is given instead of keeping it for the next one.
    EXPECT_TRUE(LoggerLineQueue::Instance().TakeLines().empty());

    LoggerOutputView second("log2");
    CLog::GetInstance()->WriteLine("gui", Velmora::kLogInfo, "fresh");
    second.DrainPendingLines();
    const juce::String text = second.GetDocument().getAllContent();
    EXPECT_TRUE(text.contains("fresh"));
    // "seen" was queued but not drained before its view went away, so it must not turn up in the
    // new view.
    EXPECT_FALSE(text.contains("seen"));
}

TEST_F(LoggerOutputViewTest, ViewsComeAndGoWhileAnotherThreadLogs)
{
    // Both are shared with the writer thread, hence atomic: stop ends its loop, and written tells
    // how far it has got.
    std::atomic<bool> stop{false};
    std::atomic<int> written{0};
    std::thread writer([&] {
        while (!stop.load())
        {
            CLog::GetInstance()->WriteLine("gui", Velmora::kLogWarning, "busy line");
            ++written;
        }
    });
    for (int round = 0; round < 50; ++round)
    {
        LoggerOutputView view("log");
        // Waits until the total reaches 20 lines per round, 1000 by the last, so that views are
        // created and destroyed while the writer is busy.
        while (written.load() < (round + 1) * 20)
            std::this_thread::yield();
        view.DrainPendingLines();
    }
    // Must come before join, because the writer loops until it sees the flag.
    stop = true;
    writer.join();
    // Checked after the join, when no late line can change the result.
    EXPECT_EQ(CLog::GetInstance()->GetOutput(), nullptr);
    EXPECT_TRUE(LoggerLineQueue::Instance().TakeLines().empty());
}

} // namespace
