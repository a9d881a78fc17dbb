/*
 * Turns an XML GUI description into a live component tree and afterwards keeps that tree at a
 * chosen resolution. BuildUI parses the file and works through its sections in a fixed order,
 * since later sections look up the constants, styles and shared components that earlier ones put
 * into mContext. An included file goes through the constants, styles, components and actions steps
 * again with a document of its own. Errors raised on the way are thrown, and BuildUI turns them
 * into a false result and the text in mLastError. After a build, SetResolution brings the size
 * parameter, the image set and the root's size into line.
 */
#include "jucevelmoralib/src/dirovirarizov/uibuilder.h"

#include "basictools/cexception.h"
#include "basictools/clog.h"
#include "basictools/ctiming.h"
#include "basictools/expr/arithmeticexpression.h"
#include "basictools/pathtools.h"
#include "basictools/resources.h"
#include "jucevelmoralib/src/acolour.h"
#include "jucevelmoralib/src/alookandfeel.h"
#include "jucevelmoralib/src/dirovirarizov/componentregistry.h"
#include "jucevelmoralib/src/dirovirarizov/ismartcomponentlistener.h"
#include "jucevelmoralib/src/dirovirarizov/parametersattributes.h"
#include "jucevelmoralib/src/dirovirarizov/smartcomponent.h"
#include "jucevelmoralib/src/dirovirarizov/uibuilderutils.h"
#include "jucevelmoralib/src/dirovirarizov/velmoraimagemanager.h"
#include "jucevelmoralib/src/dirovirarizov/xmlpreprocess.h"
#include "jucevelmoralib/src/midi/imidiassignmentmanager.h"
#include "jucevelmoralib/src/preset/ipresetmanager.h"

#include <rapidxml/rapidxml_print.hpp>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>

namespace Velmora::JuceVelmoraLib::DirovirarizOV {

namespace {

constexpr const char* kBuildUILocation = "Velmora::JuceVelmoraLib::DirovirarizOV::UIBuilder::BuildUI";
// The key under which the root is filed in mComponents, whatever name the root itself carries.
constexpr const char* kViewComponent = "View Component";
constexpr const char* kMessageManagerName = "Message Manager";

// The length is passed along because rapidxml does not end its strings with a zero in every parse
// mode.
std::string Name(const XmlNode* node) { return std::string(node->name(), node->name_size()); }
std::string Value(const XmlAttribute* attribute) { return std::string(attribute->value(), attribute->value_size()); }
const XmlAttribute* Attr(const XmlNode* node, const char* name) { return node->first_attribute(name); }

void LogLocated(const char* qualifiedName, const std::string& message)
{
    VLOG("gui", kLogError, qualifiedName, " : ", message);
}

// Writes the document through a temporary file in the same folder and renames it over the
// target, so that a failed write never leaves a truncated GUI file.
bool SaveDocumentAtomically(const std::string& path, const XmlDocument& document)
{
    // The whole document is printed to memory first, so no file is touched until the text is
    // complete.
    std::string text;
    rapidxml::print(std::back_inserter(text), document, 0);
    const std::string temporary = path + ".tmp-write";
    {
        std::ofstream file(temporary, std::ios::out | std::ios::binary | std::ios::trunc);
        if (!file.is_open())
            return false;
        file.write(text.data(), static_cast<std::streamsize>(text.size()));
        // Without the flush, an error on the last buffered bytes would show up only when the
        // stream closes, after good() had already been asked.
        file.flush();
        if (!file.good())
        {
            // Closed before the removal, as some platforms refuse to delete a file that is still
            // open.
            file.close();
            std::remove(temporary.c_str());
            return false;
        }
    }
    // The inner scope has closed the stream by now, which the rename needs on some platforms. The
    // error_code overload reports a failure instead of throwing, so the temporary file can still
    // be removed; the target then keeps its old content.
    std::error_code error;
    std::filesystem::rename(temporary, path, error);
    if (error)
    {
        std::remove(temporary.c_str());
        return false;
    }
    return true;
}

// A relative file name that cannot leave the folder it is joined to.
bool IsContainedRelativeName(const std::string& name)
{
    // Refuses an empty name, a leading slash of either kind and a drive prefix: "parts/a.xml"
    // passes, "/a.xml" and "C:a.xml" do not.
    if (name.empty() || name[0] == '/' || name[0] == '\\' || (name.size() > 1 && name[1] == ':'))
        return false;
    std::vector<std::string> pieces;
    SplitString(name, "/\\", false, pieces);
    // Only a piece that is exactly ".." is refused, so a name such as "a..b.xml" still passes.
    for (const std::string& piece : pieces)
        if (piece == "..")
            return false;
    return true;
}

// Compares the two paths after symbolic links and ".." are resolved, so a link that leads out of
// the folder does not count as inside. weakly_canonical also accepts a path whose last parts do
// not exist. When either path can't be resolved the answer is false.
bool IsInsideFolder(const std::string& path, const std::string& folder)
{
    std::error_code error;
    const auto canonicalFolder = std::filesystem::weakly_canonical(folder, error);
    if (error)
        return false;
    const auto canonicalPath = std::filesystem::weakly_canonical(path, error);
    if (error)
        return false;
    const std::string f = canonicalFolder.string();
    const std::string p = canonicalPath.string();
    // A common prefix alone is not enough: "/gui/skins/a.xml" starts with "/gui/skin", but the
    // next character is 's' and not a separator, so it is outside. The test on f.back() covers a
    // folder that already ends in a slash, such as the root folder. The folder itself does not
    // count as inside, as p must be longer than f.
    return p.size() > f.size() && p.compare(0, f.size(), f) == 0 && (p[f.size()] == '/' || f.back() == '/');
}

// Looked up with the exact text of a "filename" attribute, folder prefix included. A name in this
// set changes two things: ResolveIncludedFile searches the resources folders for it even in an
// external description, and BuildXMLFileComponentNode builds its actions in slot 0 only.
const std::set<std::string> kGeneratedGuiXmlFiles = {
    "gui_xml/gui-preset-info-generated.xml",        "gui_xml/gui-preset-save-generated.xml",
    "gui_xml/gui-about-generated.xml",              "gui_xml/gui-preset-browser-generated.xml",
    "gui_xml/gui-preset-browser-common-generated.xml", "gui_xml/gui-preset-browser-with-info-generated.xml",
    "gui_xml/gui-toolbar-generated.xml",            "gui_xml/gui-bottom-toolbar-generated.xml"};

// The 32-bit result holds a little over 35 minutes of microseconds, which bounds what one
// measurement may span.
std::int32_t MicrosecondsSince(std::chrono::steady_clock::time_point start)
{
    return static_cast<std::int32_t>(
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start).count() / 1000);
}

} // namespace

UIBuilderServices& UIBuilderServices::Get()
{
    // Created from Library() on the first call and handed out by reference, so a caller can
    // replace single hooks and later builds will use the replacement.
    static UIBuilderServices services = Library();
    return services;
}

UIBuilderServices UIBuilderServices::Library()
{
    // Assigns the hooks that the library can serve by itself; countBrowserEntries is not assigned
    // here. The code that uses a hook tests it before the call, so a hook may also be cleared.
    UIBuilderServices services;
    services.initLookAndFeel = [](XmlNode* element, UIBuilderContext& context) {
        return ALookAndFeel::GetInstance()->InitFromXML(element, context);
    };
    services.setPopupMenuScale = [](float scale) {
        ALookAndFeel* lookAndFeel = ALookAndFeel::GetInstance();
        // The factor is applied to the text font and not to the popup font set last time, so
        // repeated calls do not multiply up.
        const juce::Font base = lookAndFeel->GetTextFont();
        lookAndFeel->SetPopupMenuFont(base.withHeight(base.getHeight() * scale));
    };
    services.getImageSize = [] { return VelmoraImageManager::GetInstance()->GetSize(); };
    services.setImageSize = [](const std::string& size) { VelmoraImageManager::GetInstance()->SetSize(size); };
    services.setSkin = [](const std::string& skin) { VelmoraImageManager::GetInstance()->SetSkin(skin); };
    services.getDisplayScale = [](juce::Point<int> screenPoint) {
        const auto* display = juce::Desktop::getInstance().getDisplays().getDisplayForPoint(screenPoint);
        // A point that belongs to no display counts as unscaled.
        return display != nullptr ? static_cast<float>(display->scale) : 1.0f;
    };
    return services;
}

UIBuilder::UIBuilder(IPresetManager* presetManager, IMidiAssignmentManager* midiAssignmentManager, SmartComponent* root,
                     std::int32_t slotIndex)
    : mRootComponent(root)
    , mPresetManager(presetManager)
    , mMidiAssignmentManager(midiAssignmentManager)
{
    ResetLayoutMacros();
    mContext.mRootComponent = root;
    mContext.mSlotIndex = slotIndex;
    mContext.mResourcesFolder = Resources::GetInstance()->GetResourcesFolder();
    // The context keeps the address of this builder, here and in the lookup lambda below. The
    // builder must therefore stay where it was constructed, and the context must not be used after
    // it is gone.
    mContext.mBuilder = this;
    mContext.mParamControllerGenerator = this;
    mContext.mParamIdLookup = [this](const std::string& owner, const std::string& text, bool& internal) {
        return GetParamIdFromName(owner, text, internal);
    };
    mContext.mStrictParamIds = HasStrictParamIds();
    mContext.mMidiAssignmentManager = midiAssignmentManager;
    // A throw from here skips the destructor, so nothing that only the destructor would free may
    // be acquired above this check.
    if (mMidiAssignmentManager != nullptr && !mMidiAssignmentManager->CheckAssignmentDimensions(16, 130))
        throw CException("MidiAssignmentConfig NbChannels/kNbControllersPerChannel not linked to values on VST3 side",
                         "Velmora::JuceVelmoraLib::DirovirarizOV::UIBuilder::UIBuilder", __LINE__);
    // The table is emptied before the root is filed. Without a root the key stays absent until
    // SetRootComponent fills it.
    mContext.mComponents.clear();
    if (root != nullptr)
        mContext.mComponents[kViewComponent] = root;
    mClonedNodes.clear();
}

UIBuilder::~UIBuilder()
{
    // The listeners in this table are owned by the builder, while components belong to their
    // parents and are not deleted here. Each entry is set to null after its deletion, so that a
    // lookup made while a later listener is destroyed finds null and not a dead object.
    for (auto& [name, listener] : mContext.mListeners)
    {
        delete listener;
        listener = nullptr;
    }
    mClonedNodes.clear();
    mSizeController.reset();
    ReleaseSharedComponents();
}

void UIBuilder::SetRootComponent(SmartComponent* root)
{
    mRootComponent = root;
    mContext.mRootComponent = root;
    // A null root is stored here too, so code that walks mComponents has to test each pointer.
    mContext.mComponents[kViewComponent] = root;
}

// Three bits are unpacked into the context, and the whole word goes to the components as their
// debug flags. Components built later receive it from mBuildFlags in AddComponent. The strict-ids
// bit replaces what the constructor took from HasStrictParamIds, so flags without that bit switch
// strict ids off.
void UIBuilder::SetBuildFlags(std::uint32_t flags)
{
    mBuildFlags = flags;
    mContext.mStrictParamIds = (flags & kBuildFlagStrictParamIds) != 0;
    mContext.mRecordElementNames = (flags & kBuildFlagRecordNames) != 0;
    mContext.mWithoutPresetBrowser = (flags & kBuildFlagNoPresetBrowser) != 0;
    if (mRootComponent != nullptr)
        mRootComponent->SetDebugFlags(static_cast<std::int32_t>(flags));
    for (auto& [name, component] : mContext.mComponents)
        if (component != nullptr)
            component->SetDebugFlags(static_cast<std::int32_t>(flags));
}

bool UIBuilder::IsFileWritingElement(const std::string& elementName)
{
    // The debug toolbar's "Save" writes edited bounds back into the GUI files.
    return elementName == "debugtoolbar";
}

// ---------------------------------------------------------------------------------------------
// BuildUI

bool UIBuilder::CheckInstrumentName(const std::string& name) const
{
    // The name becomes a single folder in a path, so the two relative folder names, both
    // separators, the drive colon and control characters are refused.
    if (name.empty() || name == "." || name == "..")
        return false;
    for (char c : name)
        if (c == '/' || c == '\\' || c == ':' || c == '\0' || static_cast<unsigned char>(c) < 0x20)
            return false;
    return true;
}

// Expects a name that CheckInstrumentName has accepted, since it is pasted into the paths as it
// stands.
void UIBuilder::SetupSlotResources(const std::string& guiFile, const std::string& instrumentPath)
{
    // Climbs three levels from the file: "/a/b/c/gui.xml" gives f1 "/a/b/c", f2 "/a/b" and f3
    // "/a", so with instrument "X" the second path is "/a/X/resources".
    const std::string f1 = GetFolderOfPath(guiFile);
    const std::string f2 = GetFolderOfPath(f1);
    const std::string f3 = GetFolderOfPath(f2);
    const std::string second = f3 + "/" + instrumentPath + "/resources";
    std::string data;
    const bool flag = Resources::GetDataFolder(f3, data);
    const std::string first = flag ? second : GetFolderOfPath(data) + "/" + instrumentPath + "/resources";
    VLOG("init", kLogNotice, "[BuildUI Slot] Sonarium : instrument_resources_path : ", first);
    Resources::GetInstance()->AddNewResourcesPath(first);
    Resources::GetInstance()->AddNewResourcesPath(second);
}

bool UIBuilder::BuildUI(const std::string& guiFile, const std::string& instrumentPath, bool resolveResources)
{
    CTiming timing(kBuildUILocation, kLogNotice, true);
    const VelmoraImageManager::FileMemo imageFiles;
    // A tree shown by an OpenGL root view is not walked by its render thread while it changes.
    std::unique_lock<std::recursive_mutex> treeLock;
    // The lock object lives at function scope, so the tree stays locked until BuildUI returns, the
    // early returns included. The mutex is recursive, which lets code called during the build take
    // it again on this thread. Without a root view there is nothing to lock.
    if (mRootComponent != nullptr && mRootComponent->GetRootView() != nullptr)
        treeLock = std::unique_lock<std::recursive_mutex>(mRootComponent->GetRootView()->mTreeMutex);
    mGuiFile = guiFile;
    mInstrumentPath = instrumentPath;
    // A named instrument or an explicit request marks the description as external. That flag
    // steers later steps: includes are confined to the description's folder, the debug toolbar is
    // refused, edited bounds are not written back, and a different step bound applies.
    mContext.mExternalDescription = mExternalRequested || !instrumentPath.empty();
    mContext.mDescriptionFolder = GetFolderOfPath(guiFile);
    // These counters run over one whole build, included files and expansions counted in. Without
    // the reset, a second build on the same builder would start with the first one's totals and
    // hit the bounds too early.
    mContext.mExpansionDepth = 0;
    mContext.mExpansionCount = 0;
    mContext.mBuildSteps = 0;
    mContext.mComponentCount = 0;
    mContext.mMaxBuildSteps =
        mContext.mExternalDescription ? UIBuilderContext::kMaxExternalBuildSteps : UIBuilderContext::kMaxBuildSteps;
    bool ok = true;

    // The editor shows the text on its panel; without a log file the log writes nowhere, so the
    // text also goes to the standard error stream (a host's console).
    const auto fail = [this](const std::string& text) {
        mLastError = text;
        LogLocated(kBuildUILocation, mLastError);
        if (!CLog::GetInstance()->IsLogFileOpen())
            std::fprintf(stderr, "%s : %s\n", kBuildUILocation, mLastError.c_str());
    };

    {
        // Opened only to tell a missing file from one that exists but does not parse, so that each
        // gets its own message.
        std::ifstream probe(guiFile, std::ios::in | std::ios::binary);
        if (!probe.is_open())
        {
            fail("[XML] File not existing " + guiFile);
            if (mContext.mRecordElementNames)
                WriteUsedElementNames();
            return false;
        }
    }
    VLOG("gui", kLogNotice, "[XML] Parse file ", guiFile);

    // This check has to come before SetupSlotResources, which puts the name into resource paths.
    if (!instrumentPath.empty() && !CheckInstrumentName(instrumentPath))
    {
        fail("[XML] Error on parse file " + guiFile + " : Invalid instrument name " + instrumentPath);
        if (mContext.mRecordElementNames)
            WriteUsedElementNames();
        return false;
    }
    if (resolveResources)
    {
        if (instrumentPath.empty())
            Resources::GetInstance()->AddNewResourcesPath(GetFolderOfPath(guiFile));
        else
            SetupSlotResources(guiFile, instrumentPath);
    }

    XmlDocument document;
    // rapidxml nodes point into the parsed text instead of copying it, so the buffer has to live
    // as long as the document and everything that refers to its nodes.
    std::string buffer;
    try
    {
        try
        {
            XmlTools::ParseFile(guiFile, document, buffer, false);
        }
        catch (const rapidxml::parse_error& error)
        {
            if (std::string(error.what()) == "expected element name")
                LogLocated(kBuildUILocation,
                           " Error parsing the XML document, you might have too many closing brackets " + guiFile);
            throw std::runtime_error(error.what());
        }
        XmlNode* rootNode = document.first_node(XmlTools::kRootNodeName);
        if (rootNode == nullptr)
        {
            LogLocated(kBuildUILocation, " Error on opening XML document " + guiFile);
            XmlTools::RequireNode(rootNode, __FILE__, __LINE__, XmlTools::kRootNodeName);
        }

        XmlNode* lookAndFeel = rootNode->first_node("lookandfeel");
        // Only slot 0 sets up the look and feel, which the default hook applies to one shared
        // ALookAndFeel instance; other slots leave it as it is.
        ok = mContext.mSlotIndex == 0 ? InitLookAndFeel(lookAndFeel) : true;
        // The call stands to the left of "&& ok", so a section is still built after an earlier one
        // returned false; only an exception ends the sequence. Constants come before the
        // resolutions because "w" and "h" are expressions over them, and because the "__SIZE__"
        // constant sets the size parameter that BuildResolutionsNode checks its list against.
        ok = BuildConstantsAndMacrosNode(rootNode->first_node("constants"), true) && ok;
        ok = BuildResolutionsNode(rootNode->first_node("resolutions")) && ok;
        ok = BuildPredefinedStylesNode(rootNode->first_node("predefined-styles")) && ok;
        // Has to come before the components: AddComponent records tooltips in the manager made
        // here, and styles listed among the shared components must be known by then.
        ok = BuildSharedComponentsNode(rootNode->first_node("sharedcomponents")) && ok;

        {
            CTiming componentsTiming("BuildComponentsNode", kLogNotice, true);
            const XmlNode* components = rootNode->first_node("components");
            XmlTools::RequireNode(components, __FILE__, __LINE__, "components");
            // PW and PH are set for the attributes on the components node itself. Only a root
            // without a parent supplies them, and a side that is still 0 leaves its macro alone.
            // AddComponent resets both for each component it adds.
            if (mRootComponent != nullptr && mRootComponent->getParentComponent() == nullptr)
            {
                if (mRootComponent->getWidth() != 0)
                    mContext.mNumberConstants["PW"] = mRootComponent->getWidth();
                if (mRootComponent->getHeight() != 0)
                    mContext.mNumberConstants["PH"] = mRootComponent->getHeight();
            }
            if (mRootComponent != nullptr)
                SmartComponent::GetSmartComponentAttribute(components, mRootComponent, &mContext);
            ok = BuildChildComponents(components, mRootComponent, 0) && ok;
        }
        if (const XmlNode* actions = rootNode->first_node("actions"))
            ok = BuildActionsNode(actions) && ok;

        // A parent named by the messagemanager node can be looked up only now, once the components
        // exist. An unknown name fails the build.
        if (mMessageManager != nullptr)
        {
            if (!mMessageManagerParent.empty())
            {
                SmartComponent* parent = FindComponent(mMessageManagerParent);
                if (parent == nullptr)
                    throw CException("Couldn't find component " + mMessageManagerParent + " (parent of messagemanager)",
                                     kBuildUILocation, __LINE__);
                if (mContext.mMessageManager != nullptr)
                {
                    mMessageManager->setVisible(true);
                    parent->addAndMakeVisible(mMessageManager.get());
                    // The argument keeps the keyboard focus where it is while the message manager
                    // moves above its siblings.
                    mMessageManager->toFront(false);
                }
            }
            mMessageManager->UpdateAfterChildrenLoading();
        }

        {
            CTiming initTiming("InitAfterAllGUILoaded", kLogNotice, true);
            // Runs only when the components, actions and the message manager are in place, so an
            // initialiser can find any of them by name. Components go first and listeners second.
            // An initialiser must not erase its own entry, because the loop is still standing on
            // it.
            for (auto& [name, component] : mContext.mComponents)
                if (component != nullptr)
                    component->InitAfterAllGUILoaded(mRootComponent);
            for (auto& [name, listener] : mContext.mListeners)
                if (listener != nullptr)
                    listener->InitAfterAllGUILoaded();
        }
        {
            CTiming asyncTiming("InitAsynchronouslyAtTheEnd (not asynchronous for now)", kLogNotice, true);
            // A second full pass, so a component can count on the first initialisation of every
            // component and listener being finished.
            for (auto& [name, component] : mContext.mComponents)
                if (component != nullptr)
                    component->InitAsynchronouslyAtTheEnd();
        }

        // Times are summed in microseconds and divided only for the log. Two entries of 2500 are
        // each shown as 2 ms, while their total is shown as 5 ms.
        std::int64_t sum = 0;
        for (const auto* times : {&mComponentLoadingTimes, &mActionLoadingTimes})
            for (const auto& [name, micros] : *times)
            {
                VLOG("timing", kLogInfo, "[", name, "] BuildUI Loading time : ", std::to_string(micros / 1000), " ms.");
                sum += micros;
            }
        VLOG("timing", kLogInfo, "[CONSTANTS] BuildUI Loading time : ", std::to_string(mConstantsLoadingTime / 1000),
             " ms.");
        VLOG("timing", kLogInfo, "[COMPONENTS+ACTIONS] BuildUI Loading time : ", std::to_string(sum / 1000), " ms.");
        VLOG("timing", kLogNotice, "[XML] Parse file OK. (", std::to_string(mContext.mComponents.size()),
             " Components)");
        if (ok)
            mLastError.clear();
    }
    catch (const DescriptionBoundExceeded& refused)
    {
        // Reached, for example, when AddComponent counts too many components. It has its own text
        // so that a refused description can be told from a malformed one.
        fail("[XML] GUI description refused, over the builder's bound: " + guiFile + " : " + refused.Reason());
        ok = false;
    }
    catch (const std::exception& error)
    {
        fail("[XML] Error on parse file " + guiFile + " : " + error.what());
        ok = false;
    }
    catch (...)
    {
        fail("[XML] Error on parse file " + guiFile);
        ok = false;
    }
    // The styles and copies point into the document released here.
    mContext.mPredefinedStyles.clear();
    mClonedNodes.clear();
    // The list is written after a failed build too, as on the early returns above, and then holds
    // the names met up to the failure.
    if (mContext.mRecordElementNames)
        WriteUsedElementNames();
    return ok;
}

SmartComponent* UIBuilder::FindComponent(const std::string& name) const
{
    const auto it = mContext.mComponents.find(name);
    // Null means either that the name is unknown or that the entry holds null, as the root's does
    // after SetRootComponent(nullptr).
    return it != mContext.mComponents.end() ? it->second : nullptr;
}

ISmartComponentListener* UIBuilder::FindListener(const std::string& name) const
{
    const auto it = mContext.mListeners.find(name);
    return it != mContext.mListeners.end() ? it->second : nullptr;
}

// There are three outcomes besides success: a missing attribute throws when it is required and
// gives null when it is optional, but an attribute that is present and names an unknown component
// throws in both cases. The name may contain string constants, which are resolved before the
// lookup.
SmartComponent* UIBuilder::GetComponentFromAttribute(const XmlAttribute* attribute, const std::string& attributeName,
                                                     const std::string& ownerName, bool required)
{
    if (required)
        XmlTools::RequireAttribute(attribute, __FILE__, __LINE__, attributeName);
    if (attribute == nullptr)
        return nullptr;
    const std::string name = ResolveConstants(Value(attribute), mContext.mStringConstants);
    SmartComponent* component = FindComponent(name);
    if (component == nullptr)
        VTHROW("Widget (" + name + ") not found on node " + ownerName);
    return component;
}

bool UIBuilder::InitLookAndFeel(XmlNode* element)
{
    const auto& hook = UIBuilderServices::Get().initLookAndFeel;
    // A description without a "lookandfeel" node, or a service table without the hook, counts as
    // success.
    if (element == nullptr || !hook)
        return true;
    return hook(element, mContext);
}

// ---------------------------------------------------------------------------------------------
// Resolutions

int UIBuilder::Percentage(const std::string& text)
{
    // Drops the last character, whatever it is, and reads the rest: "90%" gives 90, while a bare
    // "90" would give 9. Empty or non-numeric text makes std::stoi throw, so callers have to
    // catch.
    return std::stoi(text.empty() ? text : text.substr(0, text.size() - 1));
}

void UIBuilder::EnsureSizeController()
{
    // Creates the controller on first need and keeps it. An id of -1 means the description names
    // no size parameter; the pointer may then stay null, so callers test it after the call.
    if (mSizeController == nullptr && mContext.mSizeParamId != -1)
        mSizeController.reset(
            CreateParameterController(static_cast<std::uint32_t>(mContext.mSizeParamId), mRootComponent, nullptr));
}

bool UIBuilder::BuildResolutionsNode(const XmlNode* element)
{
    // The list belongs to one description, so it is emptied even when the new one has no
    // resolutions node.
    mContext.mResolutions.clear();
    if (element == nullptr)
        return true;
    for (const XmlNode* child = element->first_node(); child != nullptr; child = child->next_sibling())
    {
        const XmlAttribute* name = Attr(child, "name");
        XmlTools::RequireAttribute(name, __FILE__, __LINE__, "name");
        const XmlAttribute* path = Attr(child, "path");
        const XmlAttribute* w = Attr(child, "w");
        XmlTools::RequireAttribute(w, __FILE__, __LINE__, "w");
        const XmlAttribute* h = Attr(child, "h");
        XmlTools::RequireAttribute(h, __FILE__, __LINE__, "h");
        UIResolution entry;
        entry.name = Value(name);
        // The path is the image set's value and falls back to the entry's name, so one percentage
        // can serve for both.
        entry.path = path != nullptr ? Value(path) : entry.name;
        entry.width = ToBoundedInt(ArithmeticExpression::evaluate(Value(w), mContext.mNumberConstants),
                                   "w of resolution " + entry.name);
        entry.height = ToBoundedInt(ArithmeticExpression::evaluate(Value(h), mContext.mNumberConstants),
                                    "h of resolution " + entry.name);
        mContext.mResolutions.push_back(entry);
    }
    if (mContext.mSizeParamId != -1)
    {
        EnsureSizeController();
        if (mSizeController == nullptr)
            VTHROW("No controller for the size parameter");
        const std::vector<std::string> names = mSizeController->GetDiscreteValues();
        // The first GUI of the process starts on the largest image set. One built while other
        // GUIs show keeps their set, one of its own: a change reloads every image they hold, and
        // the resolution chosen for this GUI after the build sets its own.
        const UIBuilderServices& services = UIBuilderServices::Get();
        const std::string current = services.getImageSize ? services.getImageSize() : std::string();
        // An image set counts as known when one of this GUI's own entries uses it as its path.
        const bool known = std::any_of(mContext.mResolutions.begin(), mContext.mResolutions.end(),
                                       [&](const UIResolution& entry) { return entry.path == current; });
        // The list is expected to run from small to large: the last entry is taken as the largest
        // here and serves as the reference for the scale in UpdateRootCompSize.
        if (!names.empty() && !mContext.mResolutions.empty() && services.setImageSize && !known)
            services.setImageSize(mContext.mResolutions.back().path);
        // The list and the parameter's discrete values must agree in number, order and name,
        // because SetResolution turns a position in the list directly into a parameter value. A
        // list out of step would select a different size than the one shown.
        if (names.size() != mContext.mResolutions.size())
            VTHROW("The resolutions node doesn't match the size parameter: The number of resolutions is not the same.");
        for (std::size_t i = 0; i < names.size(); ++i)
            if (names[i] != mContext.mResolutions[i].name)
                VTHROW("The resolutions node doesn't match the size parameter: Got \"" + names[i] +
                       "\" in param, \"" + mContext.mResolutions[i].name + "\" in resolution node.");
    }
    return true;
}

void UIBuilder::ChooseResolutionForScreen(int availableWidth, int availableHeight, float displayScale)
{
    const auto& list = mContext.mResolutions;
    if (list.empty())
        return;
    try
    {
        if (mContext.mSizeParamId != -1)
        {
            EnsureSizeController();
            if (mSizeController != nullptr)
            {
                // The size stored in the parameter wins as long as it fits. Both comparisons are
                // strict, so an entry exactly as wide or as high as the available area does not
                // fit.
                const int index = mSizeController->GetDiscreteIndex();
                // A list that failed its check against the parameter may be shorter.
                if (index >= 0 && static_cast<std::size_t>(index) < list.size() &&
                    list[static_cast<std::size_t>(index)].width < availableWidth &&
                    list[static_cast<std::size_t>(index)].height < availableHeight)
                {
                    SetResolution(list[static_cast<std::size_t>(index)].name);
                    return;
                }
            }
        }
        // Starts from the first entry, which is also the answer when nothing fits, and keeps the
        // last entry that does. With widths 800, 1200 and 1600, 1400 available, a display scale of
        // 1 and heights that fit, the result is 1200.
        std::string chosen = list.front().name;
        for (const UIResolution& entry : list)
            if (static_cast<float>(entry.width) < static_cast<float>(availableWidth) * displayScale &&
                entry.height < availableHeight)
                chosen = entry.name;
        SetResolution(chosen);
    }
    catch (const std::exception& error)
    {
        LogLocated("Velmora::JuceVelmoraLib::DirovirarizOV::UIBuilder::ChooseResolutionForScreen", error.what());
    }
}

void UIBuilder::SetResolution(const std::string& name)
{
    // A change of the parameter or of the root's size may lead back into this method. The nested
    // call returns here, before its own Guard exists, so it can't clear the flag that the outer
    // call still needs.
    if (mSettingResolution)
        return;
    // Clears the flag on every way out, including the early return for an unknown name.
    struct Guard
    {
        bool& flag;
        ~Guard() { flag = false; }
    } guard{mSettingResolution};
    mSettingResolution = true;
    // Stored before the updates below, because UpdateImageResolution and UpdateRootCompSize find
    // their entry by this name and take no argument.
    mContext.mCurrentResolution = name;
    const auto& list = mContext.mResolutions;
    std::size_t index = list.size();
    for (std::size_t i = 0; i < list.size(); ++i)
        if (list[i].name == name)
        {
            index = i;
            break;
        }
    if (index == list.size())
    {
        LogLocated("Velmora::JuceVelmoraLib::DirovirarizOV::UIBuilder::SetResolution",
                   "Resolution " + name + " not found in UIBuilder");
        // For an unknown name the root takes the last entry's size at its present position; the
        // parameter, the image set and the scale are not touched.
        if (!list.empty() && mRootComponent != nullptr)
            mRootComponent->setBounds(mRootComponent->getX(), mRootComponent->getY(), list.back().width,
                                      list.back().height);
        return;
    }
    try
    {
        if (mContext.mSizeParamId != -1)
        {
            EnsureSizeController();
            if (mSizeController != nullptr)
            {
                const int n = mSizeController->GetNbDiscreteValues();
                // Maps the position onto the parameter's range from 0 to 1: index 2 of 5 values
                // gives 2 / 4 = 0.5. A parameter with a single value would divide by zero and gets
                // 0 instead.
                const float target = n - 1 != 0 ? static_cast<float>(index) / static_cast<float>(n - 1) : 0.0f;
                // Choosing the resolution that is already set sends no change to the parameter.
                if (mSizeController->GetValue() != target)
                    mSizeController->SetValue(target, false);
            }
        }
        // The image set goes first, so that whatever the resize lays out or repaints already finds
        // the new images.
        UpdateImageResolution();
        UpdateRootCompSize();
    }
    catch (const std::exception& error)
    {
        LogLocated("Velmora::JuceVelmoraLib::DirovirarizOV::UIBuilder::SetResolution", error.what());
    }
}

void UIBuilder::UpdateRootCompSize()
{
    const auto& list = mContext.mResolutions;
    const UIResolution* entry = nullptr;
    for (const UIResolution& candidate : list)
        if (candidate.name == mContext.mCurrentResolution)
        {
            entry = &candidate;
            break;
        }
    if (entry == nullptr)
        return;
    constexpr const char* kLocation = "Velmora::JuceVelmoraLib::DirovirarizOV::UIBuilder::UpdateRootCompSize";
    int p = 0;
    try
    {
        p = Percentage(entry->name);
    }
    catch (const std::exception&)
    {
        LogLocated(kLocation, "Resolution " + entry->name + " Invalid name, should be of type 90% ");
        return;
    }
    // Past this point the scale, the root's size and the popup font change, which is left to slot
    // 0.
    if (mContext.mSlotIndex != 0)
        return;
    // Zero stands for a reference entry that can't be read and is caught by the test below, which
    // also keeps the division from meeting a zero.
    int m = 0;
    try
    {
        m = Percentage(list.back().name);
    }
    catch (const std::exception&)
    {
        m = 0;
    }
    if (m <= 0)
    {
        // The reference entry must be a positive percentage; the scale stays as it was.
        LogLocated(kLocation, "Resolution " + list.back().name + " Invalid name, should be of type 90% ");
        return;
    }
    // The scale is relative to the last entry and not to 100%: "90%" in a list that ends with
    // "150%" gives 0.6, and the last entry itself gives 1.
    mContext.mScale = static_cast<float>(p) / static_cast<float>(m);
    GLClipStack* rootState = mRootComponent != nullptr ? mRootComponent->GetRootView() : nullptr;
    // Has to be worked out before the next statement overwrites the old scale. Without a root view
    // it stays false, and the extra layout pass below is skipped.
    const bool scaleChanged = rootState != nullptr && rootState->mScale != mContext.mScale;
    if (rootState != nullptr)
        rootState->mScale = mContext.mScale;
    if (mRootComponent != nullptr)
    {
        // The new scale is already in the context and the root view at this point, so the layout
        // set off by the size change works with it.
        mRootComponent->SetSize(entry->width, entry->height);
        if (scaleChanged)
        {
            // Scaled children and fixed layout items follow the scale also where their parent
            // keeps its size.
            mRootComponent->resized();
            // The root is also in this table, under its own key, and is left out because it was
            // laid out just above.
            for (const auto& [name, component] : mContext.mComponents)
                if (component != nullptr && component != mRootComponent)
                    component->resized();
            mRootComponent->ScaleChanged();
        }
    }
    if (UIBuilderServices::Get().setPopupMenuScale)
        UIBuilderServices::Get().setPopupMenuScale(mContext.mScale);
}

void UIBuilder::UpdateImageResolution()
{
    const auto& list = mContext.mResolutions;
    const UIResolution* entry = nullptr;
    for (const UIResolution& candidate : list)
        if (candidate.name == mContext.mCurrentResolution)
        {
            entry = &candidate;
            break;
        }
    if (entry == nullptr)
        return;
    int p = 0;
    try
    {
        p = Percentage(entry->name);
    }
    catch (const std::exception&)
    {
        LogLocated("Velmora::JuceVelmoraLib::DirovirarizOV::UIBuilder::UpdateImageResolution",
                   "Resolution " + entry->name + " Invalid name, should be of type 90% ");
        return;
    }
    float s = 1.0f;
    // The display is chosen by the root's position on screen. A root that is missing or not
    // showing has no such position, so the origin stands in for it.
    const juce::Point<int> corner = mRootComponent != nullptr && mRootComponent->isShowing()
                                        ? mRootComponent->getScreenPosition()
                                        : juce::Point<int>();
    if (UIBuilderServices::Get().getDisplayScale)
        s = UIBuilderServices::Get().getDisplayScale(corner);
    else if (const auto* display = juce::Desktop::getInstance().getDisplays().getDisplayForPoint(corner))
        s = static_cast<float>(display->scale);
    // Guards the division by s below.
    if (s <= 0.0f)
        s = 1.0f;
    for (const UIResolution& candidate : list)
    {
        int v = 0;
        try
        {
            v = Percentage(candidate.path);
        }
        catch (const std::exception&)
        {
            continue; // an image set value that is no percentage never qualifies
        }
        // Takes the first entry whose images, spread over the display's scale, still cover the
        // wanted percentage. With p = 100, a display scale of 2 and sets of 50%, 100% and 200%,
        // the quotients are 25, 50 and 100, so the 200% set is chosen. In a rising list this is
        // the smallest set that suffices; when none does, the current set stays.
        if (static_cast<float>(p) <= static_cast<float>(v) / s)
        {
            auto& services = UIBuilderServices::Get();
            const std::string current = services.getImageSize ? services.getImageSize() : std::string();
            // Compared first, since setting an image set makes the loaded images reload.
            if (current != candidate.path && services.setImageSize)
                services.setImageSize(candidate.path);
            return;
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Diagnostics

std::string UIBuilder::GetUsedNamesFilePath() const
{
    // Cuts at the last backslash by hand so that a Windows path works as well: "/a/main.xml" leads
    // to "/a/usedcomponents_main.csv".
    const std::size_t backslash = mGuiFile.find_last_of('\\');
    const std::string base = backslash == std::string::npos ? mGuiFile : mGuiFile.substr(backslash + 1);
    std::string name = RemoveExtension(base);
    // A base name that still holds a folder (a '/' path) keeps only its file part.
    name = GetFileNameOfPath(name);
    return GetFolderOfPath(mGuiFile) + "/usedcomponents_" + name + ".csv";
}

void UIBuilder::WriteUsedElementNames()
{
    if (!mContext.mRecordElementNames)
        return;
    const std::string path = GetUsedNamesFilePath();
    VLOG("description", kLogNotice, "Record all used components on file ", path);
    // An earlier list is overwritten. If the file can't be opened, the writes below do nothing and
    // the build result is not affected.
    std::ofstream file(path, std::ios::out | std::ios::binary | std::ios::trunc);
    for (const std::string& name : mContext.mUsedElementNames)
        file << name << ',';
}

bool UIBuilder::SaveComponentBoundsInFile(SmartComponent* component, const std::string& file)
{
    std::set<std::string> visited;
    return SaveComponentBoundsInFile(component, file, visited);
}

bool UIBuilder::SaveComponentBoundsInFile(SmartComponent* component, const std::string& file,
                                          std::set<std::string>& visited)
{
    // A file that includes itself, directly or not, is searched once.
    if (!visited.insert(file).second)
        return false;
    constexpr const char* kLocation = "Velmora::JuceVelmoraLib::DirovirarizOV::UIBuilder::SaveComponentBoundsInFile";
    if (component == nullptr)
        return false;
    // Files of an external description are never rewritten, whichever caller asks.
    if (mContext.mExternalDescription)
    {
        LogLocated(kLocation, "Bounds are not written into a GUI description from outside the install " + file);
        return false;
    }
    XmlDocument document;
    std::string buffer;
    try
    {
        XmlTools::ParseFile(file, document, buffer, true);
    }
    catch (const rapidxml::parse_error& error)
    {
        if (std::string(error.what()) == "expected element name")
            LogLocated(kLocation, " Error parsing the XML document, you might have too many closing brackets " + file);
        throw std::runtime_error(error.what());
    }
    XmlNode* rootNode = document.first_node(XmlTools::kRootNodeName);
    if (rootNode == nullptr)
    {
        LogLocated(kLocation, " Error on opening XML document " + file);
        XmlTools::RequireNode(rootNode, __FILE__, __LINE__, XmlTools::kRootNodeName);
    }
    CTiming timing("BuildComponentsNode", kLogNotice, true);
    XmlNode* components = rootNode->first_node("components");
    XmlTools::RequireNode(components, __FILE__, __LINE__, "components");
    // The element may sit in this file or in one it includes. This file is searched first, and its
    // includes only when it has no match.
    if (XmlNode* element = FindNodeByTitle(component, components))
    {
        float s = 1.0f;
        if (UIBuilderServices::Get().getDisplayScale)
            s = UIBuilderServices::Get().getDisplayScale(component->getScreenPosition());
        else if (const auto* display =
                     juce::Desktop::getInstance().getDisplays().getDisplayForPoint(component->getScreenPosition()))
            s = static_cast<float>(display->scale);
        // Converts a position on screen back to the description's units. With a display scale of 1
        // and mScale 0.5, u is 2, so a component at x = 60 is written as 120. A scale of 0 counts
        // as 1 to keep the division valid.
        const float u = s / (mContext.mScale != 0.0f ? mContext.mScale : 1.0f);
        const auto write = [&](const char* name, int value) {
            // Rewrites an attribute only where the element already has one; a missing "x" or "y"
            // is not added. The fraction is cut off, not rounded.
            if (XmlAttribute* attribute = element->first_attribute(name))
            {
                const std::string text = std::to_string(static_cast<int>(static_cast<float>(value) * u));
                // rapidxml keeps just the pointer, and text is gone when the lambda returns, so
                // the characters are copied into the document's own pool. The extra byte takes the
                // terminating zero.
                attribute->value(document.allocate_string(text.c_str(), text.size() + 1), text.size());
            }
        };
        // Only the position is saved; width and height in the file keep their values.
        write("x", component->getX());
        write("y", component->getY());
        return SaveDocumentAtomically(file, document);
    }
    // Each included file is searched in the same way, with its own includes, until one holds the
    // element and has been written. The shared visited set ends the search when files include each
    // other.
    std::vector<std::string> included;
    CollectIncludedXmlFiles(components, included);
    for (const std::string& path : included)
        if (SaveComponentBoundsInFile(component, path, visited))
            return true;
    return false;
}

void UIBuilder::OpenAboutBox()
{
    SmartComponent* about = FindComponent("AboutPanel");
    if (about == nullptr || about->GetName() != "AboutPanel")
    {
        LogLocated("Velmora::JuceVelmoraLib::DirovirarizOV::UIBuilder::OpenAboutBox", "No component called AboutPanel");
        return;
    }
    // A failure to open is logged and goes no further, so callers get no exception from the panel.
    try
    {
        about->OpenComponent(std::string());
    }
    catch (const std::exception& error)
    {
        LogLocated("Velmora::JuceVelmoraLib::DirovirarizOV::UIBuilder::OpenAboutBox", error.what());
    }
}

// ---------------------------------------------------------------------------------------------
// Constants and macros

void UIBuilder::ResetLayoutMacros()
{
    // Creates the keys or sets them back to 0, so that an expression that names one of them can
    // always be evaluated. AddComponent calls this before it reads a component's attributes, which
    // keeps the values left by the previous component out of the next.
    for (const char* key : {"PW", "PH", "PXB", "PXE", "PYB", "PYE", "FILL"})
        mContext.mNumberConstants[key] = 0.0;
}

void UIBuilder::AddFloatConstants(const std::map<std::string, double>& constants)
{
    for (const auto& [name, value] : constants)
        mContext.mNumberConstants.emplace(name, value);
}

namespace {

template <class Table>
void CheckConstantName(const Table& table, const std::string& name, const std::string& message)
{
    // Refuses a name that contains, or is contained in, one already in the table. "PW" is always
    // among the numbers, so a number constant called "W" is refused, and so is "PW2". Equal names
    // conflict as well, which makes a second definition an error unless it carries
    // "ignore-if-exists".
    for (const auto& entry : table)
        if (entry.first.find(name) != std::string::npos || name.find(entry.first) != std::string::npos)
            VTHROW(message + name + " vs " + entry.first + " ");
}

double ReadDecimal(const std::string& text)
{
    std::istringstream stream(text);
    // The classic locale makes "0.5" read as one half also where the user's locale writes a
    // decimal comma. Text that is no number gives 0 instead of an error.
    stream.imbue(std::locale::classic());
    double value = 0.0;
    stream >> value;
    return stream.fail() ? 0.0 : value;
}

} // namespace

bool UIBuilder::BuildConstantsAndMacrosNode(const XmlNode* element, bool macros)
{
    const auto start = std::chrono::steady_clock::now();
    // True for the main document only. An included file passes false, so its constants are added
    // without resetting the layout macros or counting the preset browser's entries again.
    if (macros)
    {
        ResetLayoutMacros();
        int instruments = 0;
        int variations = 0;
        const auto& countBrowserEntries = UIBuilderServices::Get().countBrowserEntries;
        if (mPresetManager != nullptr && mContext.mSlotIndex == 0 && countBrowserEntries &&
            countBrowserEntries(mPresetManager, instruments, variations))
        {
            // emplace keeps a value from an earlier call, so these counts are not refreshed once
            // they are defined.
            mContext.mNumberConstants.emplace("INSTRUMENTS_NB", instruments + 1);
            mContext.mNumberConstants.emplace("VARIATIONS_NB", variations);
        }
        if (mPresetManager != nullptr)
            mContext.mNumberConstants.emplace("SOUND_DESIGN_MODE", mPresetManager->IsSoundDesignMode() ? 1.0 : 0.0);
    }
    if (element != nullptr)
        for (const XmlNode* child = element->first_node(); child != nullptr; child = child->next_sibling())
        {
            const XmlAttribute* nameAttr = Attr(child, "name");
            XmlTools::RequireAttribute(nameAttr, __FILE__, __LINE__, "name");
            const std::string name = Value(nameAttr);
            // Such a name could not be told from a number or a sign inside an expression. The
            // empty name is caught here too, before name[0] is read.
            if (name.empty() || name[0] == '-' || (name[0] >= '0' && name[0] <= '9'))
                VTHROW("Constants can't begin with a '-' or a number: " + name);
            const std::string kind = Name(child);
            const XmlAttribute* ignore = Attr(child, "ignore-if-exists");
            const bool ignoreIfExists = ignore != nullptr && Value(ignore) == "1";
            if (mContext.mRecordElementNames)
                mContext.mUsedElementNames.insert(kind);
            if (kind == "double")
            {
                // With "ignore-if-exists" the first definition stands, which lets an included file
                // bring a default that the main file may have set already. Only the exact name is
                // looked up; a name that merely overlaps another still runs into
                // CheckConstantName.
                if (ignoreIfExists && mContext.mNumberConstants.count(name) != 0)
                    continue;
                double value = 0.0;
                // A "param" attribute takes the place of "value": the number is then picked from
                // the child nodes by the parameter's present setting.
                if (Attr(child, "param") != nullptr)
                    value = ReadNumberConstantFromParam(child, name);
                else
                {
                    const XmlAttribute* v = Attr(child, "value");
                    XmlTools::RequireAttribute(v, __FILE__, __LINE__, "value");
                    value = ReadDecimal(Value(v));
                }
                CheckConstantName(mContext.mNumberConstants, name,
                                  "Conflict in constant names (one is a substring of the other): ");
                mContext.mNumberConstants[name] = value;
            }
            else if (kind == "color")
            {
                if (ignoreIfExists && mContext.mColourConstants.count(name) != 0)
                    continue;
                CheckConstantName(mContext.mColourConstants, name,
                                  "Conflict in color constant names (one is a substring of the other): ");
                const XmlAttribute* v = Attr(child, "value");
                XmlTools::RequireAttribute(v, __FILE__, __LINE__, "value");
                const juce::Colour colour = AColour::ParseColourString(mContext, Value(v));
                mContext.mColourConstants[name] = colour;
            }
            else if (kind == "string")
            {
                if (ignoreIfExists && mContext.mStringConstants.count(name) != 0)
                    continue;
                CheckConstantName(mContext.mStringConstants, name,
                                  "Conflict in constant names (one is a substring of the other): ");
                // Tested in both directions, like the names above: "BLOCK_IDX_2" is refused
                // because it contains the macro, "IDX" because the macro contains it.
                if (name.find("BLOCK_IDX") != std::string::npos || std::string("BLOCK_IDX").find(name) != std::string::npos)
                    VTHROW("Constant " + name + " conflicts with macro " + "BLOCK_IDX" + " reserved by ParamBlockSelector.");
                // The names "__SKIN__" and "__SIZE__" act as settings and are not stored as string
                // constants, so text that mentions them is not replaced by their values.
                if (name == "__SKIN__")
                {
                    std::string skin;
                    // A fixed "value" wins; without one, the skin is the text of the parameter's
                    // current value. If no controller can be made, the skin is set to an empty
                    // name.
                    if (const XmlAttribute* v = Attr(child, "value"))
                        skin = Value(v);
                    else
                    {
                        const ParametersAttributes parameter = GetParametersAttributes(child, name, mContext);
                        std::unique_ptr<IParameterController> controller(
                            CreateParameterController(static_cast<std::uint32_t>(parameter.id), mRootComponent, nullptr));
                        if (controller != nullptr)
                            skin = controller->GetValueText();
                    }
                    mContext.mCurrentSkin = skin;
                    if (UIBuilderServices::Get().setSkin)
                        UIBuilderServices::Get().setSkin(skin);
                    else
                        VelmoraImageManager::GetInstance()->SetSkin(skin);
                    VLOG("gui", kLogNotice, "[XML] Set Current skin to ", skin);
                }
                else if (name == "__SIZE__")
                {
                    const ParametersAttributes parameter = GetParametersAttributes(child, name, mContext);
                    // BuildResolutionsNode relies on this id, and so does SetResolution. It stays
                    // -1 in a description without "__SIZE__", and the resolutions are then not
                    // checked against any parameter.
                    mContext.mSizeParamId = parameter.id;
                    EnsureSizeController();
                    if (mSizeController != nullptr)
                        mContext.mCurrentSize = mSizeController->GetValueText();
                }
                else
                {
                    std::string text;
                    if (Attr(child, "param") != nullptr)
                        text = ReadStringConstantFromParam(child, name);
                    else
                    {
                        const XmlAttribute* v = Attr(child, "value");
                        XmlTools::RequireAttribute(v, __FILE__, __LINE__, "value");
                        text = Value(v);
                    }
                    // Resolved when it is defined, so a string can use constants that stand above
                    // it but not those below.
                    mContext.mStringConstants[name] = ResolveConstants(text, mContext.mStringConstants);
                }
            }
            else
            {
                // An unknown kind is logged and ends the node without an exception: constants
                // already read stay defined, and those after it are not read.
                LogLocated("Velmora::JuceVelmoraLib::DirovirarizOV::UIBuilder::BuildConstantsAndMacrosNode",
                           "[XML] Constants Node not existing " + kind + " title = " + name);
                return false;
            }
        }
    // Added up and not assigned, because each included file brings its own constants through here.
    mConstantsLoadingTime += MicrosecondsSince(start);
    return true;
}

double UIBuilder::ReadNumberConstantFromParam(const XmlNode* element, const std::string& name)
{
    const ParametersAttributes parameter = GetParametersAttributes(element, name, mContext);
    // The controller exists just for this read. The constant therefore holds the parameter's
    // setting at build time and does not follow later changes.
    std::unique_ptr<IParameterController> controller(
        CreateParameterController(static_cast<std::uint32_t>(parameter.id), mRootComponent, nullptr));
    if (controller == nullptr)
        VTHROW("No controller for parameter of constant " + name);
    const int count = controller->GetNbDiscreteValues();
    const int index = controller->GetDiscreteIndex();
    int children = 0;
    double result = 0.0;
    // Goes on after the match, because each child must have a "val" and the total must equal the
    // parameter's number of discrete values. With index 1 and the values 10, 20 and 30 for a
    // parameter of three settings the result is 20; with only two children the same parameter
    // raises an error.
    for (const XmlNode* child = element->first_node(); child != nullptr; child = child->next_sibling(), ++children)
    {
        const XmlAttribute* val = GetNodeAttribute("val", child, nullptr);
        XmlTools::RequireAttribute(val, __FILE__, __LINE__, "val");
        if (children == index)
            result = ArithmeticExpression::evaluate(Value(val), mContext.mNumberConstants);
    }
    if (children != count)
        VTHROW("Number of values node of constant " + name + " doesn't match with nb of discrete values of param " +
               controller->GetName() + " : " + std::to_string(children) + " vs " + std::to_string(count) + " ");
    return result;
}

// Selects the child as ReadNumberConstantFromParam does, but returns the text as written;
// BuildConstantsAndMacrosNode resolves the constants in it.
std::string UIBuilder::ReadStringConstantFromParam(const XmlNode* element, const std::string& name)
{
    const ParametersAttributes parameter = GetParametersAttributes(element, name, mContext);
    std::unique_ptr<IParameterController> controller(
        CreateParameterController(static_cast<std::uint32_t>(parameter.id), mRootComponent, nullptr));
    if (controller == nullptr)
        VTHROW("No controller for parameter of constant " + name);
    const int count = controller->GetNbDiscreteValues();
    const int index = controller->GetDiscreteIndex();
    int children = 0;
    std::string result;
    for (const XmlNode* child = element->first_node(); child != nullptr; child = child->next_sibling(), ++children)
    {
        const XmlAttribute* val = GetNodeAttribute("val", child, nullptr);
        XmlTools::RequireAttribute(val, __FILE__, __LINE__, "val");
        if (children == index)
            result = Value(val);
    }
    if (children != count)
        VTHROW("Number of values node of constant " + name + " doesn't match with nb of discrete values of param " +
               controller->GetName() + " : " + std::to_string(children) + " vs " + std::to_string(count) + " ");
    return result;
}

// ---------------------------------------------------------------------------------------------
// Predefined styles

bool UIBuilder::BuildPredefinedStylesNode(XmlNode* element)
{
    if (element == nullptr)
        return true;
    // Arrays and loops come back into this method, and the guard counts that nesting in the
    // context while the call lasts.
    ExpansionDepthGuard depth(mContext);
    for (XmlNode* child = element->first_node(); child != nullptr; child = child->next_sibling())
    {
        const std::string name = Name(child);
        if (name == "predefined-style")
            AddPredefinedStyle(child);
        else if (name == "array")
            BuildPredefinedStylesArray(child);
        else if (name == "for")
        {
            std::vector<ForLoopEntry> entries = ExpandForNode(child, mContext);
            for (;;)
            {
                bool ended = false;
                // All entries step forward together, and a round in which one of them has ended is
                // dropped. Two entries with 3 and 2 values therefore give 2 rounds. The break
                // comes only after the inner loop, so the others have also moved in that last
                // round.
                for (ForLoopEntry& entry : entries)
                    if (!AdvanceForLoopEntry(entry, mContext.mStringConstants, &mContext))
                        ended = true;
                if (ended)
                    break;
                CountBuildStep(mContext);
                // Each round needs a copy with its values written in, because the next round
                // overwrites the string constants while the styles of this one stay registered.
                // The copy is allocated in the child's document and lives as long as that does.
                XmlNode* copy = CopyNodeResolvingConstants(child->document(), Name(child), nullptr, child,
                                                           mContext.mStringConstants);
                mClonedNodes.push_back(copy);
                BuildPredefinedStylesNode(copy);
            }
        }
        else
            VTHROW("predefined-styles    - Node not existing    " + name);
    }
    return true;
}

void UIBuilder::AddPredefinedStyle(XmlNode* element)
{
    const XmlAttribute* title = Attr(element, "title");
    XmlTools::RequireAttribute(title, __FILE__, __LINE__, "title");
    const std::string resolved = ResolveConstants(Value(title), mContext.mStringConstants);
    // Checked after constants are resolved, so two different titles that resolve to the same text
    // conflict.
    if (mContext.mPredefinedStyles.count(resolved) != 0)
        VTHROW("Style    " + resolved + " already found    in predefined styles");
    // The table points at the node itself, so the entry has to be removed before the node's
    // document is destroyed.
    mContext.mPredefinedStyles[resolved] = element;
}

void UIBuilder::BuildPredefinedStylesArray(XmlNode* element)
{
    for (const AliasMapEntry& entry : ReplaceNodeGetListOfAliasMap(element, mContext))
    {
        // The aliases must be in place before the copy below, which writes their values into the
        // style nodes. The next entry then replaces them.
        OverrideConstants(entry.aliases, mContext.mStringConstants);
        XmlNode* styles = entry.node->first_node("predefined-styles");
        XmlTools::RequireNode(styles, __FILE__, __LINE__, "predefined-styles");
        XmlNode* copy = CopyNodeResolvingConstants(element->document(), Name(styles), nullptr, styles,
                                                   mContext.mStringConstants);
        mClonedNodes.push_back(copy);
        BuildPredefinedStylesNode(copy);
    }
}

bool UIBuilder::RemovePredefinedStyles(XmlNode* element)
{
    if (element == nullptr)
        return true;
    for (XmlNode* child = element->first_node(); child != nullptr; child = child->next_sibling())
    {
        const std::string name = Name(child);
        if (name == "predefined-style")
            RemovePredefinedStyle(child);
        else if (name == "array")
            RemovePredefinedStylesArray(child);
        else
            VTHROW("predefined-styles    - Node not existing    " + name);
    }
    return true;
}

void UIBuilder::RemovePredefinedStyle(const XmlNode* element)
{
    const XmlAttribute* title = Attr(element, "title");
    XmlTools::RequireAttribute(title, __FILE__, __LINE__, "title");
    // Works only while the string constants give the title the same text as when
    // AddPredefinedStyle stored it. Erasing a title that is not there does nothing.
    mContext.mPredefinedStyles.erase(ResolveConstants(Value(title), mContext.mStringConstants));
}

void UIBuilder::RemovePredefinedStylesArray(XmlNode* element)
{
    for (const AliasMapEntry& entry : ReplaceNodeGetListOfAliasMap(element, mContext))
    {
        // Sets the same aliases as when the array was built, so the titles resolve to the names
        // that were registered. No copy is needed here, as the titles are resolved again at the
        // moment of removal.
        OverrideConstants(entry.aliases, mContext.mStringConstants);
        XmlNode* styles = entry.node->first_node("predefined-styles");
        XmlTools::RequireNode(styles, __FILE__, __LINE__, "predefined-styles");
        RemovePredefinedStyles(styles);
    }
}

// ---------------------------------------------------------------------------------------------
// Shared components

void UIBuilder::ReleaseSharedComponents()
{
    // The context and the registry stop pointing at the objects before they go.
    mContext.mParamTooltipManager = nullptr;
    // The managers were made with pointers to the bubble or the message manager they show in, so
    // they go before those displays.
    mParamTooltipManager.reset();
    mTextTooltipManager.reset();
    mTooltipBubble.reset();
    if (mMessageManager != nullptr)
    {
        const auto it = mContext.mComponents.find(kMessageManagerName);
        // Registration uses emplace, which leaves a component of the same name in place. The
        // comparison makes sure that only the entry for this message manager is removed.
        if (it != mContext.mComponents.end() && it->second == mMessageManager.get())
            mContext.mComponents.erase(it);
    }
    mContext.mMessageManager = nullptr;
    mMessageManager.reset();
    mMessageManagerParent.clear();
    mColorSelector.reset();
    mMidiAssignDialog.reset();
}

bool UIBuilder::BuildSharedComponentsNode(const XmlNode* element)
{
    CTiming timing("Velmora::JuceVelmoraLib::DirovirarizOV::UIBuilder::BuildSharedComponentsNode", kLogNotice, true);
    // The set of a previous build is dropped even when the new description has no such node.
    ReleaseSharedComponents();
    if (element == nullptr)
        return true;
    auto& registry = ComponentRegistry::Instance();
    for (const XmlNode* child = element->first_node(); child != nullptr; child = child->next_sibling())
    {
        const std::string name = Name(child);
        if (mContext.mRecordElementNames)
            mContext.mUsedElementNames.insert(name);
        if (name == "text_tooltip")
        {
            // A repeated node would replace the bubble, so the manager that shows in it has to go
            // first.
            mTextTooltipManager.reset();
            mTooltipBubble = registry.Create(ComponentRegistry::kTooltipBubble, child, "Tooltip", mContext);
            mTextTooltipManager = MakeTextTooltipManager(mTooltipBubble.get(), true);
        }
        else if (name == "messagemanager")
        {
            if (mTextTooltipManager != nullptr)
                VTHROW("Can't have both \"text_tooltip\" and \"messagemanager\".");
            // A second messagemanager node replaces the first object. The context's pointers and
            // the manager that shows in it are cleared beforehand, so nothing refers to the old
            // one while it is destroyed.
            mContext.mMessageManager = nullptr;
            mContext.mParamTooltipManager = nullptr;
            mParamTooltipManager.reset();
            mMessageManager = registry.Create(ComponentRegistry::kMessageManager, child, kMessageManagerName, mContext);
            if (mMessageManager == nullptr)
                VTHROW("sharedcomponent - Node not existing " + name);
            if (mRootComponent != nullptr)
                mMessageManager->SetRootView(mRootComponent->GetRootView());
            mContext.mMessageManager = mMessageManager.get();
            mContext.mComponents.emplace(kMessageManagerName, mMessageManager.get());
            // With a "parent" attribute only the name is kept, since that component has not been
            // built yet; BuildUI attaches the message manager after the components. Without one it
            // goes straight under the root.
            if (const XmlAttribute* parent = Attr(child, "parent"))
                mMessageManagerParent = Value(parent);
            else if (mRootComponent != nullptr)
            {
                mMessageManager->setVisible(true);
                mRootComponent->addAndMakeVisible(mMessageManager.get());
            }
            // The context is handed the plain pointer and the builder keeps ownership, so
            // ReleaseSharedComponents has to clear the context's copy before the manager goes.
            // Both kinds of tooltip share this one display.
            mParamTooltipManager = MakeParamTooltipManager(mMessageManager.get());
            mContext.mParamTooltipManager = mParamTooltipManager.get();
            mTextTooltipManager = MakeTextTooltipManager(mMessageManager.get(), false);
        }
        else if (name == "dialog_midi_assign")
        {
            mMidiAssignDialog = registry.Create(ComponentRegistry::kMidiAssignDialog, child, "ParamMidiAssignDialog",
                                                mContext);
            if (mMidiAssignDialog != nullptr && mRootComponent != nullptr)
            {
                // addChildComponent does not make its child visible, so the dialog does not appear
                // merely because the GUI was built.
                mRootComponent->addChildComponent(mMidiAssignDialog.get());
                mMidiAssignDialog->SetRootView(mRootComponent->GetRootView());
            }
        }
        else if (name == "debugtoolbar")
        {
            // The toolbar can write into GUI files, so an external description does not get it.
            // The refusal is logged and the build goes on.
            if (mContext.mExternalDescription)
                LogLocated("Velmora::JuceVelmoraLib::DirovirarizOV::UIBuilder::BuildSharedComponentsNode",
                           "debugtoolbar refused in a GUI description from outside the install");
            else
                mContext.mDebugToolbar = true;
        }
        else if (name == "color_selector")
        {
            mColorSelector = registry.Create(ComponentRegistry::kColorSelector, child, "Color Selector", mContext);
            // The position comes from the component as created, while the size is fixed at 400 by
            // 200 whatever the node says.
            if (mColorSelector != nullptr)
                mColorSelector->setBounds(mColorSelector->getX(), mColorSelector->getY(), 400, 200);
        }
        else if (name == "predefined-style")
        {
            // The table holds nodes that can be changed, while this walk is const. BuildUI's
            // document is not const itself, so the cast is valid.
            AddPredefinedStyle(const_cast<XmlNode*>(child));
        }
        else if (!CreateCustomSharedComponent(child))
        {
            VTHROW("sharedcomponent - Node not existing " + name);
        }
    }
    return true;
}

// ---------------------------------------------------------------------------------------------
// Components

bool UIBuilder::BuildChildComponents(const XmlNode* element, SmartComponent* parent, std::int32_t depth)
{
    ForEachChildNode(
        element, mContext,
        [this, parent, depth](const XmlNode& child) {
            if (child.type() != rapidxml::node_element)
            {
                // Loose text is treated as an error, and the message quotes at most its first 64
                // characters. Other nodes that are not elements, such as comments, are passed
                // over.
                if (child.type() == rapidxml::node_data)
                    VTHROW("[XML] Text inside component " + (parent != nullptr ? parent->GetName() : std::string()) +
                           ": " + std::string(child.value(), std::min<std::size_t>(child.value_size(), 64)));
                return;
            }
            const std::string name = Name(&child);
            if (name == "components")
            {
                // A nested "components" node is only a grouping: its children get the same parent
                // and depth as if it were not there. What it does count towards is the expansion
                // nesting.
                const ExpansionDepthGuard nested(mContext);
                BuildChildComponents(&child, parent, depth);
            }
            else if (name != "params")
                BuildComponentNode(&child, parent, depth);
        },
        kPreprocessNumberConstants | kPreprocessTiming);
    return true;
}

bool UIBuilder::ResolveIncludedFile(const std::string& fileName, std::string& fullPath)
{
    if (mContext.mExternalDescription && kGeneratedGuiXmlFiles.count(fileName) == 0)
    {
        // Outside descriptions read only files of their own folder, besides the product's
        // generated parts, which come from the resources folders.
        if (!IsContainedRelativeName(fileName))
            return false;
        // The name has passed a check of its text. The joined path is checked again after links
        // are resolved, since a link inside the folder may lead out of it. The target must also be
        // a regular file.
        const std::string candidate = mContext.mDescriptionFolder + "/" + fileName;
        if (!IsInsideFolder(candidate, mContext.mDescriptionFolder) || !std::filesystem::is_regular_file(candidate))
            return false;
        fullPath = candidate;
        return true;
    }
    std::string folder;
    // The folder comes back through the second argument and is joined without a separator, so it
    // is expected to end in one. fullPath is written on success only.
    if (!Resources::GetInstance()->FindFile(fileName, folder, false))
        return false;
    fullPath = folder + fileName;
    return true;
}

void UIBuilder::BuildXMLFileComponentNode(SmartComponent* parent, std::int32_t depth, const XmlNode* element)
{
    constexpr const char* kLocation = "Velmora::JuceVelmoraLib::DirovirarizOV::UIBuilder::BuildXMLFileComponentNode";
    // A file can include others, even itself, so the nesting is counted in the context for as long
    // as this call lasts.
    ExpansionDepthGuard depthGuard(mContext);
    const XmlAttribute* titleAttr = Attr(element, "title");
    XmlTools::RequireAttribute(titleAttr, __FILE__, __LINE__, "title");
    const std::string name = ResolveConstants(Value(titleAttr), mContext.mStringConstants);
    // The content comes from the file alone, so children given here would be lost without a word;
    // they are refused instead.
    if (element->first_node() != nullptr)
        throw CException("XML File component " + name + " Should not have children", kLocation, __LINE__);
    CTiming timing("XML File component " + name, kLogInfo, true);
    const XmlAttribute* fileAttr = Attr(element, "filename");
    XmlTools::RequireAttribute(fileAttr, __FILE__, __LINE__, "filename");
    const std::string fileName = Value(fileAttr);
    std::string fullPath;
    const bool found = ResolveIncludedFile(fileName, fullPath);
    VLOG("gui", kLogInfo, "Read xmlfilecomponent ", fullPath);
    if (!found)
        throw CException("File not found " + fileName, kLocation, __LINE__);

    // Local to this call: the nodes of the included file vanish on return. Nothing built from them
    // may keep a node pointer, and the styles have to leave the table before that.
    XmlDocument document;
    std::string buffer;
    XmlNode* rootNode = nullptr;
    try
    {
        if (XmlTools::ParseFile(fullPath, document, buffer, false))
            rootNode = document.first_node(XmlTools::kRootNodeName);
    }
    catch (const rapidxml::parse_error&)
    {
        // A parse error is reported by RequireNode below as a missing root node, with the file's
        // path in the message.
        rootNode = nullptr;
    }
    XmlTools::RequireNode(rootNode, __FILE__, __LINE__, "rootnode in file " + fullPath);

    // The file's constants go into the shared tables and are not taken out again, so files
    // included later see them and can conflict with them.
    BuildConstantsAndMacrosNode(rootNode->first_node("constants"), false);
    XmlNode* styles = rootNode->first_node("predefined-styles");
    // The file's styles never outlive its document, also when its build fails: titles added
    // since the file's styles were read are dropped on the way out.
    struct StyleCleanup
    {
        std::map<std::string, XmlNode*>& styles;
        std::set<std::string> before;
        bool done = false;
        ~StyleCleanup()
        {
            if (done)
                return;
            for (auto it = styles.begin(); it != styles.end();)
                it = before.count(it->first) == 0 ? styles.erase(it) : std::next(it);
        }
    } cleanup{mContext.mPredefinedStyles, {}};
    // Filled before the file's own styles are read. Styles of the main document or of an enclosing
    // file are thus known as older and survive the cleanup.
    for (const auto& entry : mContext.mPredefinedStyles)
        cleanup.before.insert(entry.first);
    if (styles != nullptr)
        BuildPredefinedStylesNode(styles);

    const XmlNode* components = rootNode->first_node("components");
    XmlTools::RequireNode(components, __FILE__, __LINE__, "components");
    // Attributes on the file's components node call for a component that can carry them: a
    // container named after the title, with the children one level deeper. Without attributes the
    // children go directly into the parent, as if they were written in place of the include.
    if (components->first_attribute() != nullptr)
    {
        auto* container = new SmartComponent(name);
        // AddComponent takes over the container, also when it refuses it, so it must not be
        // deleted here.
        AddComponent(parent, container, components);
        BuildChildComponents(components, container, depth + 1);
        container->UpdateAfterChildrenLoading();
    }
    else
    {
        BuildChildComponents(components, parent, depth);
    }
    if (styles != nullptr)
    {
        // The file's styles go as soon as its components are built, so its actions can't use them.
        // Setting done afterwards tells the cleanup that nothing is left; if the removal throws,
        // the cleanup still does its work.
        RemovePredefinedStyles(styles);
        cleanup.done = true;
    }
    if (const XmlNode* actions = rootNode->first_node("actions"))
    {
        // In slots other than 0 the actions of a generated part are not built, and the parent gets
        // an empty component with the include's title instead.
        if (mContext.mSlotIndex != 0 && kGeneratedGuiXmlFiles.count(fileName) != 0)
        {
            if (parent != nullptr)
                parent->AddSmartChild(new SmartComponent(name));
        }
        else
        {
            BuildActionsNode(actions);
        }
    }
}

// Takes ownership from the first line. The refusals at the top delete the component before they
// throw, and once it is attached the parent owns it. Callers pass a new object and do not free it
// in either case.
void UIBuilder::AddComponent(SmartComponent* parent, SmartComponent* component, const XmlNode* element)
{
    if (parent == nullptr)
    {
        delete component;
        VTHROW("No parent component for " + Name(element));
    }
    // Tested before the component is added, so exactly kMaxSiblingComponents children fit. The
    // component is deleted first, because the throw leaves no one else to do it.
    if (parent->getNumChildComponents() >= UIBuilderContext::kMaxSiblingComponents)
    {
        delete component;
        throw DescriptionBoundExceeded("The GUI description puts more than " +
                                           std::to_string(UIBuilderContext::kMaxSiblingComponents) +
                                           " components in " + parent->GetName(),
                                       __FILE__, __LINE__);
    }
    // Incremented before the test, so the component that brings the count to kMaxComponents is
    // still accepted. Refused ones are counted too.
    if (++mContext.mComponentCount > UIBuilderContext::kMaxComponents)
    {
        delete component;
        throw DescriptionBoundExceeded("The GUI description builds more than " +
                                           std::to_string(UIBuilderContext::kMaxComponents) + " components",
                                       __FILE__, __LINE__);
    }
    // Attached before the attributes are read, so that the reader finds a component that already
    // has its parent and root view.
    parent->addAndMakeVisible(component);
    component->InheritRootView();
    ResetLayoutMacros();
    // The parent owns the component from here on, whatever the attribute reader raises.
    try
    {
        SmartComponent::GetSmartComponentAttribute(element, component, &mContext);
    }
    catch (...)
    {
        // addAndMakeVisible leaves ownership alone in JUCE; it is AddSmartChild that hands the
        // component over. It is therefore called before the error goes on, or the component would
        // belong to no one.
        parent->AddSmartChild(component);
        throw;
    }
    component->SetDebugFlags(static_cast<std::int32_t>(mBuildFlags));
    // A second record is logged by the manager, which keeps the first.
    if (mTextTooltipManager != nullptr && !component->GetTooltip().empty())
        RecordTextTooltip(*mTextTooltipManager, component);
    parent->AddSmartChild(component);
    const std::string name = component->GetName();
    // Names must be unique over the whole build, included files counted in. The test comes after
    // AddSmartChild, so a duplicate already belongs to its parent when this throws. The first
    // component keeps the name.
    if (!mContext.mComponents.emplace(name, component).second)
        VTHROW("Component " + name + " already found.");
}

void UIBuilder::CollectIncludedXmlFiles(const XmlNode* element, std::vector<std::string>& files)
{
    for (const XmlNode* child = element->first_node(); child != nullptr; child = child->next_sibling())
    {
        // Finds includes at any depth of this document but does not open them.
        // SaveComponentBoundsInFile does that, with a record of the files it has visited.
        if (Name(child) == "xmlfile_component")
        {
            const XmlAttribute* fileAttr = Attr(child, "filename");
            XmlTools::RequireAttribute(fileAttr, __FILE__, __LINE__, "filename");
            std::string fullPath;
            // Goes through the same lookup as the build, so both arrive at the same path for a
            // name. A file that can't be found is logged and skipped, and the rest of the search
            // goes on.
            if (ResolveIncludedFile(Value(fileAttr), fullPath))
                files.push_back(fullPath);
            else
                VLOG("gui", kLogError, "Could not get xml file: ", Value(fileAttr));
        }
        else
        {
            CollectIncludedXmlFiles(child, files);
        }
    }
}

XmlNode* UIBuilder::FindNodeByTitle(const SmartComponent* component, XmlNode* element)
{
    for (XmlNode* child = element->first_node(); child != nullptr; child = child->next_sibling())
    {
        // Depth first, in document order: a node is tested before its children, and the first
        // match wins. The title is compared as written, without resolving constants, so an element
        // is found only if its plain title equals the component's name.
        if (const XmlAttribute* title = Attr(child, "title"); title != nullptr && Value(title) == component->GetName())
            return child;
        if (XmlNode* found = FindNodeByTitle(component, child))
            return found;
    }
    return nullptr;
}

} // namespace Velmora::JuceVelmoraLib::DirovirarizOV
