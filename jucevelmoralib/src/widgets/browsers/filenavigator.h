#pragma once

// Picks a file (or a folder) with the system's file chooser, then steps to the next or
// previous one of the same folder; shows the name in a label child, announces the path and
// can store it in a data parameter.

#include "basictools/xmltools.h"
#include "jucevelmoralib/src/dirovirarizov/ismartcomponentlistener.h"
#include "jucevelmoralib/src/dirovirarizov/iviewcontrolled.h"
#include "jucevelmoralib/src/dirovirarizov/smartcomponent.h"
#include "jucevelmoralib/src/dirovirarizov/uibuildercontext.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <string>

namespace Velmora::JuceVelmoraLib {

class FileNavigator : public SmartComponent, public DirovirarizOV::ISmartComponentListener, public IViewControlled
{
public:
    struct Settings
    {
        std::string selectorName = "file_selector";
        std::string title = "Please select the moose you want to load...";
        std::string startLocation;
        int mode = 0; // 0 files, 1 folders
        std::string wildcard = "*";
    };
    // Opens a chooser (title, start location, patterns, folders); true with the chosen path.
    using Chooser = std::function<bool(const std::string& title, const std::string& start, const std::string& patterns,
                                       bool folders, std::string& chosen)>;

    // The data parameter holds the path in a zero-filled block of this size, terminated.
    static constexpr std::size_t kPathBlockSize = 256;

    static std::unique_ptr<SmartComponent> Create(const XmlNode* node, const std::string& name,
                                                  DirovirarizOV::UIBuilderContext& context);
    static Settings ReadSettings(const XmlNode* node, DirovirarizOV::UIBuilderContext& context);

    // Without generator the navigator stores no parameter.
    FileNavigator(const std::string& name, const Settings& settings, IParameterControllerGenerator* generator,
                  std::uint32_t paramId);
    ~FileNavigator() override;

    void UpdateAfterChildrenLoading() override;
    void onSmartComponentClicked(SmartComponent* component, const juce::MouseEvent& event) override;
    void onSmartComponentDeleted(SmartComponent* component) override;
    void UpdateViewFromModel(std::uint32_t paramId) override;

    bool OpenFileBrowser();
    bool SelectFile(const std::string& path);
    void SelectNextFile(int step);

    // Replaces the system chooser (tests).
    void SetChooser(Chooser chooser) { mChooser = std::move(chooser); }
    // The message manager that tells the user why a chosen path is refused (not owned).
    void SetMessageManager(SmartComponent* manager) { mMessageManager = manager; }
    const std::string& GetCurrentPath() const { return mCurrentPath; }
    const std::string& GetStartLocation() const { return mSettings.startLocation; }
    bool HasParameter() const { return !mEntries.empty(); }

private:
    static bool OpenSystemChooser(const std::string& title, const std::string& start, const std::string& patterns,
                                  bool folders, std::string& chosen);
    bool StorePath(const std::string& path);

    Settings mSettings;
    SmartComponent* mSelector = nullptr;
    SmartComponent* mNextButton = nullptr;
    SmartComponent* mPreviousButton = nullptr;
    std::string mCurrentPath;
    Chooser mChooser;
    juce::Component::SafePointer<SmartComponent> mMessageManager;
    DirovirarizOV::SignalString mSignalFileChanged;
    DirovirarizOV::SignalVoid mSignalFileChangedVoid;
};

} // namespace Velmora::JuceVelmoraLib
