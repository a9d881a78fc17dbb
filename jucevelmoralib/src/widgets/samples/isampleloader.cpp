/*
 * Connects a sample-choosing button to the samples manager and presents load results. File slots
 * lead to the subclass's LoadFile, and SetLoadStatus turns a status code into status text, a log
 * entry and a popup message. The popup is available only after InitAfterAllGUILoaded.
 */
#include "jucevelmoralib/src/widgets/samples/isampleloader.h"

#include "basictools/cexception.h"
#include "basictools/clog.h"
#include "jucevelmoralib/src/widgets/dialogs/messagepopup.h"

#include <array>
#include <stdexcept>

namespace Velmora::JuceVelmoraLib {

std::string SampleLoaderErrorText(int status)
{
    // The status code is the index, so the order is fixed.
    static const std::array<const char*, 11> kTexts = {
        "Success",
        "Internal error",
        "Indexer not found",
        "Path not found in indexer",
        "Path doesn't exist on filesystem",
        "Invalid folder path format",
        "File not found on filesystem",
        "Invalid filename format",
        "Invalid node dependency",
        "Empty sample",
        "Path to sample file is too long",
    };
    // The empty result makes SetLoadStatus show the bare number, such as "code 12".
    if (status < 0 || status >= static_cast<int>(kTexts.size()))
        return {};
    return kTexts[static_cast<std::size_t>(status)];
}

ISampleLoader::ISampleLoader(const std::string& name, ISamplesManager* samplesManager)
    : Button(name, false)
    , mSamplesManager(samplesManager)
{
    // Throwing before AddListener leaves nothing registered, which matters because the destructor
    // does not run after a failed constructor.
    if (mSamplesManager == nullptr)
        throw CException("[SAMPLE LOADER] Unable to find samples manager",
                         "Velmora::JuceVelmoraLib::ISampleLoader::ISampleLoader", __LINE__);
    mSamplesManager->AddListener(this);
    RegisterSignal("SampleLoaded", &mSampleLoaded);
    RegisterSlotString("FileSelected", [this](const std::string& path) { LoadFile(path); });
    // Deletion is passed on as a load of an empty path.
    RegisterSlot("FileDeleted", [this] { LoadFile(std::string()); });
}

ISampleLoader::~ISampleLoader()
{
    // Unregistering keeps the manager from calling a destroyed listener.
    if (mSamplesManager != nullptr)
        mSamplesManager->RemoveListener(this);
    mMessagePopup = nullptr;
    mSamplesManager = nullptr;
}

void ISampleLoader::SetLoadStatus(int status, const std::string& path)
{
    // An empty sample (9) counts as no error, like success.
    if (status == 0 || status == 9)
    {
        mStatusText.clear();
    }
    else
    {
        mStatusText = "Error";
        const std::string text = SampleLoaderErrorText(status);
        VLOG("internal", kLogError, "[SAMPLE LOADER] Error loading sample: ", text);
        // A missing popup skips just the message; the log entry and status text are already set.
        if (mShowMessagePopup && mMessagePopup != nullptr)
        {
            const std::string message = "Error loading sample: " + (text.empty() ? "code " + std::to_string(status) : text) +
                                        (path.empty() ? std::string() : "\n" + path);
            mMessagePopup->Reset();
            mMessagePopup->SetMessage(message);
            mMessagePopup->UpdateMessageLayout(message);
            mMessagePopup->OpenComponent(std::string());
        }
    }
    repaint();
}

void ISampleLoader::InitAfterAllGUILoaded(SmartComponent* root)
{
    Button::InitAfterAllGUILoaded(root);
    // A null root ends in the same exception as a missing popup. The pointer is borrowed, not
    // owned.
    SmartComponent* found = root != nullptr ? root->FindSmartChild("MessagePopup", true) : nullptr;
    mMessagePopup = dynamic_cast<MessagePopup*>(found);
    if (mMessagePopup == nullptr)
        throw std::runtime_error(std::string("Mandatory component ") + "MessagePopup" + " not found");
}

} // namespace Velmora::JuceVelmoraLib
