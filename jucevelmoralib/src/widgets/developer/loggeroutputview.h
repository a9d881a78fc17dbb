#pragma once

// A developer view of the plug-in's log: every line the logger writes, shown in a code editor
// that colours each line by its log level.
//
// The logger may write from any thread. Writers never wait for the message thread: they put
// the line into a queue and the message thread inserts the queued lines into the editor.

#include "basictools/clog.h"
#include "basictools/xmltools.h"
#include "jucevelmoralib/src/dirovirarizov/smartcomponent.h"
#include "jucevelmoralib/src/dirovirarizov/uibuildercontext.h"

#include <juce_gui_extra/juce_gui_extra.h>

#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace Velmora::JuceVelmoraLib {

class LoggerOutputView;

// The logger's line sink while a log view exists. It lives for the whole process, so a writer
// that picked it up just before the view went away still writes into valid memory.
class LoggerLineQueue : public CLog::Output
{
public:
    static LoggerLineQueue& Instance();

    // Any thread; a short lock of its own, never the message-manager lock.
    void Write(const std::string& line) override;

    void Attach(LoggerOutputView* view);
    void Detach(LoggerOutputView* view);
    // Moves the queued lines out (message thread).
    std::deque<std::string> TakeLines();
    std::size_t GetDroppedCount() const;

    // Lines kept while the message thread is busy; older ones are dropped beyond that.
    static constexpr std::size_t kMaxPendingLines = 20000;

private:
    LoggerLineQueue() = default;

    mutable std::mutex mMutex;
    std::deque<std::string> mLines;
    LoggerOutputView* mView = nullptr;
    std::size_t mDropped = 0;
};

class LoggerOutputView : public SmartComponent, private juce::AsyncUpdater
{
public:
    // One token per line, typed by the last level name (in level order) the line contains.
    class CodeTok : public juce::CodeTokeniser
    {
    public:
        int readNextToken(juce::CodeDocument::Iterator& source) override;
        juce::CodeEditorComponent::ColourScheme getDefaultColourScheme() override;
        // The type of a line of text, or the previous type when it names no level.
        static int TypeOfLine(const juce::String& line, int previousType);

    private:
        int mLastType = 0;
        std::vector<juce::juce_wchar> mLine;
    };

    static std::unique_ptr<SmartComponent> Create(const XmlNode* node, const std::string& name,
                                                  DirovirarizOV::UIBuilderContext& context);

    explicit LoggerOutputView(const std::string& name);
    ~LoggerOutputView() override;

    void resizedChildren() override;

    // Inserts the queued lines at the editor's caret (message thread). Also runs by itself
    // after lines arrive.
    void DrainPendingLines();
    // Asks the message thread to drain (called by the queue, any thread).
    void LinesPending() { triggerAsyncUpdate(); }

    juce::CodeDocument& GetDocument() { return mDocument; }
    juce::CodeEditorComponent& GetEditor() { return *mEditor; }

private:
    void handleAsyncUpdate() override;

    CodeTok mTokeniser;
    juce::CodeDocument mDocument;
    std::unique_ptr<juce::CodeEditorComponent> mEditor;
};

} // namespace Velmora::JuceVelmoraLib
