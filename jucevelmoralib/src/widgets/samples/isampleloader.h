#pragma once

// A button that hands a chosen sample file to the instrument's samples manager and shows the
// outcome: an error status is logged, repainted and, when asked, shown in the GUI's message
// popup. Subclasses say which parameter the file goes to.

#include "jucevelmoralib/src/dirovirarizov/signals.h"
#include "jucevelmoralib/src/preset/isamplesmanager.h"
#include "jucevelmoralib/src/widgets/buttons/button.h"
#include "jucevelmoralib/src/widgets/samples/sndfilelibrary.h"

#include <cstdint>
#include <string>

namespace Velmora::JuceVelmoraLib {

class MessagePopup;

// The text of a samples manager status code (empty above 10).
std::string SampleLoaderErrorText(int status);

class ISampleLoader : public Button, public ISamplesManager::IListener
{
public:
    // Throws CException without a samples manager.
    ISampleLoader(const std::string& name, ISamplesManager* samplesManager);
    ~ISampleLoader() override;

    virtual void LoadFile(const std::string& utf8Path) = 0;
    // Codes 0 and 9 clear the status; any other sets "Error", logs it and, with the popup
    // enabled and found, shows its text there.
    virtual void SetLoadStatus(int status, const std::string& path);

    // Finds the GUI's "MessagePopup"; throws std::runtime_error when it is missing.
    void InitAfterAllGUILoaded(SmartComponent* root) override;

    const std::string& GetStatusText() const { return mStatusText; }
    MessagePopup* GetMessagePopup() const { return mMessagePopup; }
    bool GetShowMessagePopup() const { return mShowMessagePopup; }
    void SetShowMessagePopup(bool show) { mShowMessagePopup = show; }
    std::int64_t GetMaxDuration() const { return mMaxDuration; }
    void SetMaxDuration(std::int64_t duration) { mMaxDuration = duration; }

protected:
    SndFilePtr mSoundFile;
    SF_INFO mSoundFileInfo{};
    std::int64_t mMaxDuration = -1;
    MessagePopup* mMessagePopup = nullptr;
    bool mShowMessagePopup = true;
    ISamplesManager* mSamplesManager = nullptr;
    std::string mStatusText;
    DirovirarizOV::SignalVoid mSampleLoaded;
};

} // namespace Velmora::JuceVelmoraLib
