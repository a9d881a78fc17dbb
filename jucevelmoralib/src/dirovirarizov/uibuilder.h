#pragma once

// The UI builder: turns one GUI description file into a tree of components below a root that
// the caller owns, keeps the registry of built components and listeners by name, the
// resolutions and the shared components, and hands out parameter controllers.

#include "basictools/xmltools.h"
#include "jucevelmoralib/src/dirovirarizov/iparametercontroller.h"
#include "jucevelmoralib/src/dirovirarizov/tooltipmanagers.h"
#include "jucevelmoralib/src/dirovirarizov/uibuildercontext.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace Velmora::JuceVelmoraLib {
class IPresetManager;
class IMidiAssignmentManager;
class TextTooltipManager;
class ParamTooltipManager;
} // namespace Velmora::JuceVelmoraLib

namespace Velmora::JuceVelmoraLib::DirovirarizOV {

class Signals;
class Slots;

// Process-wide services that other parts of the GUI library provide to the builder (look and
// feel, image sets, popup menu font, display scale). They start as the library's own
// (`ALookAndFeel`, `VelmoraImageManager`, the desktop's displays); tests replace them. Empty
// members do nothing.
struct UIBuilderServices
{
    // Configures the process-wide look and feel from the "lookandfeel" element (may be null).
    std::function<bool(XmlNode* element, UIBuilderContext& context)> initLookAndFeel;
    // The popup menu font follows the GUI scale.
    std::function<void(float scale)> setPopupMenuScale;
    // The image set value ("__SIZE__" in image paths); setting it reloads the images.
    std::function<std::string()> getImageSize;
    std::function<void(const std::string& size)> setImageSize;
    std::function<void(const std::string& skin)> setSkin;
    // Scale of the display holding the point; the desktop's when empty.
    std::function<float(juce::Point<int> screenPoint)> getDisplayScale;
    // The preset browser's counts for the "INSTRUMENTS_NB" and "VARIATIONS_NB" macros: false
    // when the preset manager has no browser controller.
    std::function<bool(IPresetManager* presetManager, int& instruments, int& variations)> countBrowserEntries;

    static UIBuilderServices& Get();
    // The library's own services.
    static UIBuilderServices Library();
};

class UIBuilder : public IParameterControllerGenerator
{
public:
    // Build flags: component debug drawing, strict parameter names, record element names.
    static constexpr std::uint32_t kBuildFlagDebug = 1;
    static constexpr std::uint32_t kBuildFlagStrictParamIds = 2;
    static constexpr std::uint32_t kBuildFlagRecordNames = 4;
    // The preset browser panel is a plain component (a GUI built without the preset browser).
    static constexpr std::uint32_t kBuildFlagNoPresetBrowser = 8;

    explicit UIBuilder(IPresetManager* presetManager = nullptr, IMidiAssignmentManager* midiAssignmentManager = nullptr,
                       SmartComponent* root = nullptr, std::int32_t slotIndex = 0);
    ~UIBuilder() override;
    UIBuilder(const UIBuilder&) = delete;
    UIBuilder& operator=(const UIBuilder&) = delete;

    void SetBuildFlags(std::uint32_t flags);
    std::uint32_t GetBuildFlags() const { return mBuildFlags; }
    bool HasStrictParamIds() const { return (mBuildFlags & kBuildFlagStrictParamIds) != 0; }

    // The root to build into, when the constructor had none.
    void SetRootComponent(SmartComponent* root);
    // Marks the description as coming from outside the install (a downloaded pack); slot-view
    // builds are treated so always.
    void SetExternalDescription(bool external) { mExternalRequested = external; }

    virtual bool BuildUI(const std::string& guiFile, const std::string& instrumentPath, bool resolveResources);

    SmartComponent* FindComponent(const std::string& name) const;
    ISmartComponentListener* FindListener(const std::string& name) const;
    SmartComponent* GetComponentFromAttribute(const XmlAttribute* attribute, const std::string& attributeName,
                                              const std::string& ownerName, bool required);

    // Resolutions and root size.
    bool BuildResolutionsNode(const XmlNode* element);
    // The resolutions offered to the user (a product may leave out those its screen cannot hold).
    virtual std::vector<UIResolution> GetResolutions() const { return mContext.mResolutions; }
    void ChooseResolutionForScreen(int availableWidth, int availableHeight, float displayScale);
    virtual void SetResolution(const std::string& name);
    virtual void UpdateRootCompSize();
    virtual void UpdateImageResolution();

    // Diagnostics.
    bool SaveComponentBoundsInFile(SmartComponent* component, const std::string& file);
    void WriteUsedElementNames();
    void OpenAboutBox();
    std::string GetUsedNamesFilePath() const;

    // Constants and macros.
    bool BuildConstantsAndMacrosNode(const XmlNode* element, bool macros);
    void ResetLayoutMacros();
    void AddFloatConstants(const std::map<std::string, double>& constants);

    // Predefined styles.
    bool BuildPredefinedStylesNode(XmlNode* element);
    void AddPredefinedStyle(XmlNode* element);
    bool RemovePredefinedStyles(XmlNode* element);
    void RemovePredefinedStyle(const XmlNode* element);
    void BuildPredefinedStylesArray(XmlNode* element);
    void RemovePredefinedStylesArray(XmlNode* element);

    // Shared components.
    bool BuildSharedComponentsNode(const XmlNode* element);

    // Components.
    bool BuildChildComponents(const XmlNode* element, SmartComponent* parent, std::int32_t depth);
    virtual void BuildComponentNode(const XmlNode* element, SmartComponent* parent, std::int32_t depth);
    void BuildXMLFileComponentNode(SmartComponent* parent, std::int32_t depth, const XmlNode* element);
    void AddComponent(SmartComponent* parent, SmartComponent* component, const XmlNode* element);
    void CollectIncludedXmlFiles(const XmlNode* element, std::vector<std::string>& files);
    static XmlNode* FindNodeByTitle(const SmartComponent* component, XmlNode* element);
    // The component of an element name, null when neither the table nor the hooks know it;
    // clears buildChildren for widgets that read or refuse their children.
    SmartComponent* CreateWidget(XmlNode* element, const std::string& elementName, const std::string& title,
                                 bool& buildChildren);
    // The slider views ("slider", "softknob", ...) through the registry's slider factory.
    virtual bool CreateParameterSlider(SmartComponent*& slider, XmlNode* element, const std::string& elementName,
                                       const std::string& name);
    static bool IsSliderElementName(const std::string& elementName);
    // A slot view of the instrument whose legacy editors replace some widgets.
    bool IsLegacyEditorBuild() const;
    static std::string LegacyCreatorName(const std::string& elementName);
    static constexpr const char* kLegacyEditorInstrument = "Tolvane";

    // Actions.
    virtual bool BuildActionsNode(const XmlNode* element);
    bool BuildConnectNode(const XmlNode* element);
    bool BuildMultiConnectNode(const XmlNode* element);
    ISmartComponentListener* CreateListener(XmlNode* element, const std::string& elementName, const std::string& title);
    ISmartComponentListener* BuildDiscreteConverterNode(XmlNode* element, const std::string& title, bool paramDriven);
    void SetEditListener(ISmartComponentListener* listener);
    ISmartComponentListener* GetEditListener() const { return mEditListener; }
    const std::vector<ISmartComponentListener*>& GetLayouts() const { return mLayouts; }
    // Components that only the main editor has; connections from them are skipped in slot views.
    static bool IsMainEditorOnlyComponentName(const std::string& name);
    Signals* FindSignalSource(const std::string& name) const;
    Slots* FindSlotDestination(const std::string& name) const;

    virtual bool InitLookAndFeel(XmlNode* element);
    // A child of "sharedcomponents" the builder does not handle; true when taken care of.
    virtual bool CreateCustomSharedComponent(const XmlNode* /*element*/) { return true; }
    // An element that neither the builder's own kinds nor its slider factory build; null when
    // the builder does not know it either.
    virtual SmartComponent* CreateCustomComponent(XmlNode* /*element*/, const std::string& /*name*/) { return nullptr; }
    virtual ISmartComponentListener* CreateCustomListener(XmlNode* /*element*/, const std::string& /*name*/)
    {
        return nullptr;
    }
    // The parameter text read as a decimal number (std::stoi rules).
    virtual std::uint32_t GetParamIdFromName(const std::string& /*ownerName*/, const std::string& parameterText,
                                             bool& /*internal*/)
    {
        return static_cast<std::uint32_t>(std::stoi(parameterText));
    }

    UIBuilderContext& GetContext() { return mContext; }
    const UIBuilderContext& GetContext() const { return mContext; }
    const std::string& GetLastError() const { return mLastError; }
    const std::string& GetGuiFile() const { return mGuiFile; }
    SmartComponent* GetMessageManager() const { return mMessageManager.get(); }
    TextTooltipManager* GetTextTooltipManager() const { return mTextTooltipManager.get(); }
    ParamTooltipManager* GetParamTooltipManager() const { return mParamTooltipManager.get(); }
    SmartComponent* GetMidiAssignDialog() const { return mMidiAssignDialog.get(); }
    SmartComponent* GetColorSelector() const { return mColorSelector.get(); }
    IParameterController* GetSizeController() const { return mSizeController.get(); }
    IPresetManager* GetPresetManager() const { return mPresetManager; }
    IMidiAssignmentManager* GetMidiAssignmentManager() const { return mMidiAssignmentManager; }
    SmartComponent* GetSampleMissingPopup() const { return mSampleMissingPopup; }
    const std::map<std::string, std::int32_t>& GetComponentLoadingTimes() const { return mComponentLoadingTimes; }

    // Element names that write files; refused in descriptions from outside the install.
    static bool IsFileWritingElement(const std::string& elementName);

protected:
    std::uint32_t mBuildFlags = 0;
    std::string mGuiFile;
    std::string mInstrumentPath;
    std::string mLastError;
    SmartComponent* mRootComponent = nullptr;
    std::vector<ISmartComponentListener*> mLayouts;
    UIBuilderContext mContext;
    std::map<std::string, std::int32_t> mComponentLoadingTimes;
    std::map<std::string, std::int32_t> mActionLoadingTimes;
    std::int32_t mConstantsLoadingTime = 0;
    std::unique_ptr<SmartComponent> mMessageManager;
    std::string mMessageManagerParent;
    ParamTooltipManagerPtr mParamTooltipManager;
    TextTooltipManagerPtr mTextTooltipManager;
    std::unique_ptr<SmartComponent> mTooltipBubble;
    std::unique_ptr<SmartComponent> mMidiAssignDialog;
    std::unique_ptr<SmartComponent> mColorSelector;
    std::unique_ptr<IParameterController> mSizeController;
    ISmartComponentListener* mEditListener = nullptr;
    SmartComponent* mSampleMissingPopup = nullptr;
    std::vector<XmlNode*> mClonedNodes;
    bool mSettingResolution = false;
    IPresetManager* mPresetManager = nullptr;
    IMidiAssignmentManager* mMidiAssignmentManager = nullptr;
    bool mExternalRequested = false;

private:
    // An element of the vocabulary, built by its registered creator under its ElementBuild flags.
    SmartComponent* CreateVocabularyWidget(XmlNode* element, const std::string& elementName, const std::string& title,
                                           unsigned build, bool& buildChildren);
    std::string RequiredResolved(const XmlNode* element, const char* attributeName);
    void ReleaseSharedComponents();
    bool SaveComponentBoundsInFile(SmartComponent* component, const std::string& file, std::set<std::string>& visited);
    void EnsureSizeController();
    void AddCheckedConstant(const XmlNode* child, const std::string& name);
    double ReadNumberConstantFromParam(const XmlNode* element, const std::string& name);
    std::string ReadStringConstantFromParam(const XmlNode* element, const std::string& name);
    bool ResolveIncludedFile(const std::string& fileName, std::string& fullPath);
    bool CheckInstrumentName(const std::string& name) const;
    void SetupSlotResources(const std::string& guiFile, const std::string& instrumentPath);
    static int Percentage(const std::string& text);
};

} // namespace Velmora::JuceVelmoraLib::DirovirarizOV
