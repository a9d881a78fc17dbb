/*
 * Carries log lines from any thread into a code editor. The logger writes to a process-wide queue,
 * which asks the attached view for an asynchronous update; the message thread then takes all
 * waiting lines and inserts them as one text. The tokeniser colours each line by the level names
 * found in it. The view connects itself on construction and disconnects on destruction, and the
 * queue's mutex guards the view pointer and the lines.
 */
#include "jucevelmoralib/src/widgets/developer/loggeroutputview.h"

#include "jucevelmoralib/src/dirovirarizov/jucestring.h"

namespace Velmora::JuceVelmoraLib {

// ---- LoggerLineQueue ------------------------------------------------------------------------

LoggerLineQueue& LoggerLineQueue::Instance()
{
    // Never destroyed: writers on other threads may still hold the pointer at process exit.
    static LoggerLineQueue* const queue = new LoggerLineQueue();
    return *queue;
}

// The view is called with the lock held, so Detach cannot finish, and the view cannot go away, in
// the middle of that call. Without a view the line is discarded.
void LoggerLineQueue::Write(const std::string& line)
{
    try
    {
        std::lock_guard<std::mutex> lock(mMutex);
        if (mView == nullptr)
            return;
        // At 20000 waiting lines the oldest makes room for the new one, so the queue never grows
        // past that.
        if (mLines.size() >= kMaxPendingLines)
        {
            mLines.pop_front();
            ++mDropped;
        }
        mLines.push_back(line);
        // Only the line that ends an empty queue asks for an update; later ones are taken by the
        // same drain.
        if (mLines.size() == 1)
            mView->LinesPending();
    }
    catch (...)
    {
        // A line that cannot be queued is lost; the logger goes on.
    }
}

// Lines left over from an earlier view are discarded, while the dropped count carries on.
void LoggerLineQueue::Attach(LoggerOutputView* view)
{
    std::lock_guard<std::mutex> lock(mMutex);
    mView = view;
    mLines.clear();
}

void LoggerLineQueue::Detach(LoggerOutputView* view)
{
    std::lock_guard<std::mutex> lock(mMutex);
    // A view that has already been replaced must not disconnect its successor.
    if (mView == view)
    {
        mView = nullptr;
        mLines.clear();
    }
}

std::deque<std::string> LoggerLineQueue::TakeLines()
{
    // The swap keeps the lock short: writers wait for an exchange of contents, not for the text to
    // be inserted.
    std::deque<std::string> lines;
    std::lock_guard<std::mutex> lock(mMutex);
    lines.swap(mLines);
    return lines;
}

std::size_t LoggerLineQueue::GetDroppedCount() const
{
    std::lock_guard<std::mutex> lock(mMutex);
    return mDropped;
}

// ---- CodeTok --------------------------------------------------------------------------------

namespace {

struct LevelColour
{
    const char* name;
    juce::uint32 argb;
};

// The position in this table is the token type, and the colour scheme is filled in the same order.
// Reordering also changes which level wins in a line that names several.
constexpr LevelColour kLevelColours[] = {
    {"debug", 0xff0000ff},   {"info", 0xff000000},  {"notice", 0xff000000}, {"warning", 0xffffa500},
    {"error", 0xffff0000},   {"except", 0xff800080}, {"assert", 0xffff0000},
};

} // namespace

// The search does not stop at the first hit, so "info: error" gives 4 for error, not 1. Matching
// is case-sensitive and finds parts of words too. A line without a level keeps the previous type,
// as in a message that spans lines.
int LoggerOutputView::CodeTok::TypeOfLine(const juce::String& line, int previousType)
{
    int type = previousType;
    for (int i = 0; i < static_cast<int>(std::size(kLevelColours)); ++i)
        if (line.contains(kLevelColours[i].name))
            type = i;
    return type;
}

int LoggerOutputView::CodeTok::readNextToken(juce::CodeDocument::Iterator& source)
{
    // The line's characters gathered once, then one string: building the string a character at a
    // time made colouring a long log slow.
    mLine.clear();
    while (!source.isEOF())
    {
        const juce::juce_wchar c = source.nextChar();
        if (c == '\n')
            break;
        mLine.push_back(c);
    }
    // CharPointer_UTF32 reads up to a zero, so the buffer needs one, even for an empty line.
    mLine.push_back(0);
    mLastType = TypeOfLine(juce::String(juce::CharPointer_UTF32(mLine.data())), mLastType);
    return mLastType;
}

juce::CodeEditorComponent::ColourScheme LoggerOutputView::CodeTok::getDefaultColourScheme()
{
    juce::CodeEditorComponent::ColourScheme scheme;
    for (const LevelColour& level : kLevelColours)
        scheme.set(level.name, juce::Colour(level.argb));
    return scheme;
}

// ---- LoggerOutputView -----------------------------------------------------------------------

std::unique_ptr<SmartComponent> LoggerOutputView::Create(const XmlNode*, const std::string& name,
                                                         DirovirarizOV::UIBuilderContext&)
{
    return std::make_unique<LoggerOutputView>(name);
}

LoggerOutputView::LoggerOutputView(const std::string& name)
    : SmartComponent(name)
{
    mDocument.setNewLineCharacters("\r\n");
    // The editor refers to the document and the tokeniser, which are declared before it and so are
    // destroyed after it.
    mEditor = std::make_unique<juce::CodeEditorComponent>(mDocument, &mTokeniser);
    addAndMakeVisible(*mEditor);
    LoggerLineQueue& queue = LoggerLineQueue::Instance();
    // Attached before the logger is redirected; in the other order, early lines would find no view
    // and be lost.
    queue.Attach(this);
    CLog::GetInstance()->SetOutput(&queue);
}

LoggerOutputView::~LoggerOutputView()
{
    LoggerLineQueue& queue = LoggerLineQueue::Instance();
    // An output that someone else has installed since is left in place.
    if (CLog::HasInstance() && CLog::GetInstance()->GetOutput() == &queue)
        CLog::GetInstance()->SetOutput(nullptr);
    // After Detach no writer can ask for another update, so cancelling last removes whatever is
    // still pending.
    queue.Detach(this);
    cancelPendingUpdate();
}

void LoggerOutputView::resizedChildren()
{
    SmartComponent::resizedChildren();
    mEditor->setBounds(0, 0, getWidth(), getHeight());
}

void LoggerOutputView::DrainPendingLines()
{
    Guarded("LoggerOutputView::DrainPendingLines", [this] {
        const std::deque<std::string> lines = LoggerLineQueue::Instance().TakeLines();
        if (lines.empty())
            return;
        // One insertion for the whole batch: the editor re-lays its lines at every insertion.
        std::string text;
        // Lines are joined as they are, so any line break has to be part of the line itself.
        for (const std::string& line : lines)
            text += line;
        mEditor->insertTextAtCaret(ToJuceString(text));
    });
}

void LoggerOutputView::handleAsyncUpdate()
{
    DrainPendingLines();
}

} // namespace Velmora::JuceVelmoraLib
