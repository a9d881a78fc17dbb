#pragma once

// A small preset store for one part of the instrument: the values of a target's parameters
// saved by position as XML files under a "Factory" and a "User" folder, loaded into any target
// of the same layout, listed and deleted.

#include "basictools/xmltools.h"
#include "jucevelmoralib/src/dirovirarizov/ismartcomponentlistener.h"
#include "jucevelmoralib/src/dirovirarizov/iviewcontrolled.h"
#include "jucevelmoralib/src/dirovirarizov/uibuildercontext.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Velmora::JuceVelmoraLib {

enum LocalPresetManagerError : std::int32_t
{
    e_lpm_no_error = 0,
    e_lpm_bad_target = 1,
    e_lpm_file_not_found = 2,
    e_lpm_cannot_open = 3,
    e_lpm_corrupted = 4,
    e_lpm_cannot_read = 5,
    e_lpm_already_existing = 6,
    e_lpm_cannot_create = 7,
    e_lpm_cannot_write = 8,
    e_lpm_factory_protected = 9
};

// Standard Base64 with "=" padding; Decode stops at the first byte outside the alphabet and
// answers false, keeping what it decoded so far.
std::string Base64Encode(const std::uint8_t* data, std::size_t size);
bool Base64Decode(const std::string& text, std::vector<std::uint8_t>& out);

class LocalPresetManager : public IViewControlled, public DirovirarizOV::ISmartComponentListener
{
public:
    class GuiHandler
    {
    public:
        virtual ~GuiHandler() = default;
        virtual void OnPresetNameChanged(int /*targetIndex*/, const std::string& /*name*/) {}
        LocalPresetManager* mManager = nullptr;
    };

    struct TargetEntry
    {
        IViewControlled* controlled = nullptr; // null for a parameter entry
        std::int64_t paramId = -1;             // -1 for a widget entry
    };
    using Target = std::vector<TargetEntry>;

    struct Settings
    {
        std::vector<Target> targets;
        std::vector<std::int64_t> presetNameParams;
        std::vector<std::uint32_t> collectedIds;
        bool showSubfolders = false;
        bool saveOnlyShownTargets = false;
        int prioritaryParam = -1;
    };

    LocalPresetManager(const std::string& name, IParameterControllerGenerator* generator, Settings settings);

    static std::unique_ptr<LocalPresetManager> Create(const XmlNode* node, const std::string& title,
                                                      DirovirarizOV::UIBuilderContext& context);

    void ScanPresetFolder(const std::string& baseFolder, const std::string& path, const std::string& extension);
    void AddPresetEntries();
    std::string GetPresetPathFromIdx(int index);
    std::string GetPresetNameFromIdx(int index);
    bool LoadPreset(int presetIndex, int targetIndex);
    bool SavePreset(const std::string& name, int targetIndex, bool refuseOverwrite);
    bool DeletePreset(int presetIndex);
    bool IsFactory(const XmlNode* root);
    bool IsPresetValid(const XmlNode* root, int& count);
    XmlNode* OpenPreset(const std::string& path, XmlDocument& document, std::string& buffer);
    bool InitParamIdsFromTarget(int targetIndex);
    void SetPresetNameParam(int targetIndex, const std::string& name);
    // The bytes of the target's preset-name parameter up to the first NUL; empty without one.
    std::string GetTargetPresetName(int targetIndex);

    void UpdateViewFromModel(std::uint32_t paramId) override;
    void onSmartComponentClicked(SmartComponent*, const juce::MouseEvent&) override {}

    void AddHandler(GuiHandler* handler);

    const std::vector<std::string>& GetFactoryNames() const { return mFactoryNames; }
    const std::vector<std::string>& GetUserNames() const { return mUserNames; }
    LocalPresetManagerError GetLastError() const { return mLastError; }
    const std::string& GetPresetFolder() const { return mPresetFolder; }
    const std::string& GetExtension() const { return mExtension; }

    // A name that stays a single file inside the User folder and is not blanks only.
    static bool IsValidPresetName(const std::string& name);

private:
    struct IdRecord
    {
        std::uint32_t id;
        bool shown;
    };
    IParameterController* Controller(std::uint32_t paramId);
    void AppendEntryParams(const TargetEntry& entry);
    void AddFolderEntries(const std::string& folder, const std::string& prefix, std::vector<std::string>& names);

    Settings mSettings;
    std::string mExtension;
    std::string mPresetFolder;
    std::vector<IdRecord> mIdList;
    std::vector<std::string> mFactoryNames;
    std::vector<std::string> mUserNames;
    LocalPresetManagerError mLastError = e_lpm_no_error;
    std::vector<GuiHandler*> mHandlers;
};

} // namespace Velmora::JuceVelmoraLib
