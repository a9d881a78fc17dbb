/*
 * Saves the parameter values of a target, an ordered list of components and parameters, as an XML
 * preset and loads them back by position. Create gathers the targets and their parameter ids,
 * scans the preset folder and links the handlers. SavePreset and LoadPreset both rebuild mIdList
 * through InitParamIdsFromTarget, and the ids in a file are positions in that list, so a target
 * must yield the same order both times. A preset index counts the factory names first and the user
 * names after them, and holds until AddPresetEntries rebuilds the two lists.
 */
#include "jucevelmoralib/src/actions/localpresetmanager.h"

#include "basictools/cexception.h"
#include "basictools/clog.h"
#include "basictools/numbertools.h"
#include "basictools/resources.h"
#include "jucevelmoralib/src/dirovirarizov/smartcomponent.h"
#include "jucevelmoralib/src/dirovirarizov/uibuilderutils.h"
#include "jucevelmoralib/src/dirovirarizov/xmlpreprocess.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <system_error>

namespace Velmora::JuceVelmoraLib {

using namespace DirovirarizOV;
namespace fs = std::filesystem;

namespace {

constexpr const char* kCategory = "Local Preset Manager";
constexpr const char* kCreateLocation = "Velmora::JuceVelmoraLib::LocalPresetManager::Create";
constexpr const char* kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

std::string Name(const XmlNode* node) { return std::string(node->name(), node->name_size()); }
std::string Value(const XmlAttribute* attribute) { return std::string(attribute->value(), attribute->value_size()); }

bool IsRegularFile(const std::string& path)
{
    std::error_code error;
    return fs::is_regular_file(fs::path(path), error);
}

// The whole text must be a number: for "12x" stoll stops after two of three characters and the
// result is false, though value already holds 12. Text without digits and numbers beyond the range
// of long long make stoll throw, which also ends in false.
bool ParseDecimal(const std::string& text, long long& value)
{
    if (text.empty())
        return false;
    try
    {
        std::size_t used = 0;
        value = std::stoll(text, &used, 10);
        return used == text.size();
    }
    catch (const std::exception&)
    {
        return false;
    }
}

// The context's lookup decides alone when it is present; otherwise the name itself has to be a
// non-negative decimal id.
std::uint32_t LookupParam(UIBuilderContext& context, const std::string& owner, const std::string& name)
{
    bool internal = false;
    if (context.mParamIdLookup)
        return context.mParamIdLookup(owner, name, internal);
    long long value = 0;
    return ParseDecimal(name, value) && value >= 0 ? static_cast<std::uint32_t>(value) : IViewControlled::kNoParam;
}

// An entry with paramId -1 stands for a component whose parameters are listed later, in
// AppendEntryParams. The ids are also gathered because the base class is built from them, and
// Controller searches only the entries of that base.
void AddControlled(IViewControlled* controlled, LocalPresetManager::Target& target, std::vector<std::uint32_t>& ids)
{
    if (controlled == nullptr || controlled->GetEntries().empty())
        return;
    target.push_back({controlled, -1});
    for (ParamEntry& entry : controlled->GetEntries())
        ids.push_back(entry.mParamId);
}

// Goes depth first, the parent before its children in child order. That order fixes the positions
// written to presets, so rearranging the components changes what an existing file's positions
// refer to.
void AddRecursive(juce::Component* component, LocalPresetManager::Target& target, std::vector<std::uint32_t>& ids)
{
    AddControlled(dynamic_cast<IViewControlled*>(component), target, ids);
    for (int i = 0; i < component->getNumChildComponents(); ++i)
        AddRecursive(component->getChildComponent(i), target, ids);
}

void ReadControlledNode(const XmlNode& block, const std::string& title, UIBuilderContext& context,
                        LocalPresetManager::Settings& settings)
{
    // Each block adds one element here and one to presetNameParams, even without a name parameter,
    // so the two vectors can share the target index.
    settings.targets.emplace_back();
    LocalPresetManager::Target& target = settings.targets.back();
    std::int64_t nameParam = -1;
    if (const XmlAttribute* attribute = block.first_attribute("preset-name-param"))
    {
        const std::string paramName = ResolveConstants(Value(attribute), context.mStringConstants);
        if (!paramName.empty())
        {
            const std::uint32_t id = LookupParam(context, title, paramName);
            if (id == IViewControlled::kNoParam)
                throw CException("Local Preset Manager : unknown parameter " + paramName, kCreateLocation, __LINE__);
            nameParam = id;
            // Collected so that Controller can find the name parameter. It is not added to the
            // target, so this attribute alone does not make it part of the saved values.
            settings.collectedIds.push_back(id);
        }
    }
    settings.presetNameParams.push_back(nameParam);
    for (const XmlNode* child = block.first_node("controlled"); child != nullptr;
         child = child->next_sibling("controlled"))
    {
        const XmlAttribute* name = child->first_attribute("name");
        const XmlAttribute* param = child->first_attribute("param");
        if (name != nullptr && param != nullptr)
            throw CException(title + ": controlled can't have both 'name' and 'param' attribute.", kCreateLocation,
                             __LINE__);
        if (name == nullptr && param == nullptr)
            throw CException(title + ": controlled requires either 'name' or 'param' attribute.", kCreateLocation,
                             __LINE__);
        if (param != nullptr)
        {
            const std::string paramName = ResolveConstants(Value(param), context.mStringConstants);
            const std::uint32_t id = LookupParam(context, title, paramName);
            if (id == IViewControlled::kNoParam)
                throw CException("Local Preset Manager : unknown parameter " + paramName, kCreateLocation, __LINE__);
            target.push_back({nullptr, static_cast<std::int64_t>(id)});
            settings.collectedIds.push_back(id);
            continue;
        }
        const std::string componentName = ResolveConstants(Value(name), context.mStringConstants);
        bool recursive = false;
        if (const XmlAttribute* flag = child->first_attribute("recursive"))
            recursive = XmlTools::ReadBoolAttributeWithConstants(flag, title, context.mNumberConstants);
        const auto component = context.mComponents.find(componentName);
        if (component != context.mComponents.end() && component->second != nullptr)
        {
            if (recursive)
                AddRecursive(component->second, target, settings.collectedIds);
            else
                AddControlled(dynamic_cast<IViewControlled*>(component->second), target, settings.collectedIds);
            continue;
        }
        // Reached when no component has the name: a listener may supply the parameters instead. A
        // name found in neither map adds nothing and raises no error.
        const auto listener = context.mListeners.find(componentName);
        if (listener != context.mListeners.end())
            AddControlled(dynamic_cast<IViewControlled*>(listener->second), target, settings.collectedIds);
    }
}

} // namespace

// ---- Base64 -------------------------------------------------------------------------------------

std::string Base64Encode(const std::uint8_t* data, std::size_t size)
{
    std::string out;
    // Every started group of three bytes becomes four characters, so 4 bytes need (4 + 2) / 3 * 4
    // = 8.
    out.reserve((size + 2) / 3 * 4);
    for (std::size_t i = 0; i < size; i += 3)
    {
        const std::uint32_t b0 = data[i];
        const std::uint32_t b1 = i + 1 < size ? data[i + 1] : 0;
        const std::uint32_t b2 = i + 2 < size ? data[i + 2] : 0;
        // Missing bytes count as zero and their characters are replaced by padding below. A single
        // byte 0x4D gives 0x4D0000, whose first two 6-bit parts are 19 and 16, hence "TQ==".
        const std::uint32_t triple = (b0 << 16) | (b1 << 8) | b2;
        out.push_back(kAlphabet[(triple >> 18) & 63]);
        out.push_back(kAlphabet[(triple >> 12) & 63]);
        out.push_back(i + 1 < size ? kAlphabet[(triple >> 6) & 63] : '=');
        out.push_back(i + 2 < size ? kAlphabet[triple & 63] : '=');
    }
    return out;
}

// Collects six bits per character and emits a byte whenever eight are there. For "TQ==" the values
// 19 and 16 form 12 bits, of which the upper eight give 0x4D and the last four are dropped. The
// text length is not checked, and after a bad character out keeps the bytes decoded before it.
bool Base64Decode(const std::string& text, std::vector<std::uint8_t>& out)
{
    out.clear();
    std::uint32_t accumulator = 0;
    int bits = 0;
    for (std::size_t i = 0; i < text.size(); ++i)
    {
        const char c = text[i];
        if (c == '=')
        {
            // Padding only at the end.
            for (std::size_t j = i; j < text.size(); ++j)
                if (text[j] != '=')
                    return false;
            return true;
        }
        // strchr also finds the terminating zero, which would count as value 64, so a zero
        // character is kept away from it.
        const char* at = c != '\0' ? std::strchr(kAlphabet, c) : nullptr;
        if (at == nullptr)
            return false;
        accumulator = (accumulator << 6) | static_cast<std::uint32_t>(at - kAlphabet);
        bits += 6;
        if (bits >= 8)
        {
            bits -= 8;
            out.push_back(static_cast<std::uint8_t>((accumulator >> bits) & 0xFF));
        }
    }
    return true;
}

// ---- the manager --------------------------------------------------------------------------------

LocalPresetManager::LocalPresetManager(const std::string& name, IParameterControllerGenerator* generator,
                                       Settings settings)
    : IViewControlled(generator, settings.collectedIds, nullptr)
    , ISmartComponentListener(name)
    , mSettings(std::move(settings))
{
}

std::unique_ptr<LocalPresetManager> LocalPresetManager::Create(const XmlNode* node, const std::string& title,
                                                               UIBuilderContext& context)
{
    Settings settings;
    ForEachChildNode(
        node, context,
        [&](const XmlNode& child) {
            if (Name(&child) == "controlled-block")
                ReadControlledNode(child, title, context, settings);
        },
        0);
    if (const XmlAttribute* flag = node->first_attribute("show-subfolders"))
        settings.showSubfolders = XmlTools::ReadBoolAttributeWithConstants(flag, title, context.mNumberConstants);
    if (const XmlAttribute* flag = node->first_attribute("save-only-shown-targets"))
        settings.saveOnlyShownTargets = XmlTools::ReadBoolAttributeWithConstants(flag, title, context.mNumberConstants);
    // This is an index into the parameters of each component, used in AppendEntryParams. It has to
    // be plain decimal text, since constants are not resolved here.
    if (const XmlAttribute* prioritary = node->first_attribute("prioritary-param"))
    {
        long long value = 0;
        if (!ParseDecimal(Value(prioritary), value))
            throw CException("Local Preset Manager : invalid prioritary-param " + Value(prioritary), kCreateLocation,
                             __LINE__);
        settings.prioritaryParam = static_cast<int>(value);
    }
    if (settings.collectedIds.empty())
        throw CException("Local Preset Manager : no parameter to store for " + title, kCreateLocation, __LINE__);

    // The constructor gives collectedIds to its base before it moves the settings into the member.
    // After this line the local settings are moved from and must not be read.
    auto manager = std::make_unique<LocalPresetManager>(title, context.mParamControllerGenerator, std::move(settings));
    const XmlAttribute* extension = node->first_attribute("extension");
    XmlTools::RequireAttribute(extension, kCreateLocation, __LINE__, "extension");
    const XmlAttribute* path = node->first_attribute("path");
    XmlTools::RequireAttribute(path, kCreateLocation, __LINE__, "path");
    manager->ScanPresetFolder(Resources::GetInstance()->GetResourcesFolder(),
                              ResolveConstants(Value(path), context.mStringConstants),
                              ResolveConstants(Value(extension), context.mStringConstants));

    for (const XmlAttribute* handler = node->first_attribute("handler"); handler != nullptr;
         handler = handler->next_attribute("handler"))
    {
        const std::string handlerName = ResolveConstants(Value(handler), context.mStringConstants);
        const auto component = context.mComponents.find(handlerName);
        if (component == context.mComponents.end() || component->second == nullptr)
            throw CException("Local Preset Manager : handler " + handlerName + " not found.", kCreateLocation,
                             __LINE__);
        auto* gui = dynamic_cast<GuiHandler*>(component->second);
        if (gui == nullptr)
            throw CException("Local Preset Manager : handler " + handlerName + " not a GuiHandler.", kCreateLocation,
                             __LINE__);
        manager->AddHandler(gui);
    }
    return manager;
}

// Links both ways with plain pointers: the manager notifies the handler, and the handler reaches
// its manager. Nothing is owned, and a handler added to a second manager points to the later one.
void LocalPresetManager::AddHandler(GuiHandler* handler)
{
    mHandlers.push_back(handler);
    handler->mManager = this;
}

void LocalPresetManager::ScanPresetFolder(const std::string& baseFolder, const std::string& path,
                                          const std::string& extension)
{
    if (path.empty())
        throw CException("Local Preset Manager : The preset path is empty.", kCreateLocation, __LINE__);
    // Has to be set before AddPresetEntries runs, because the listing filters by it.
    mExtension = extension;
    const std::size_t cut = baseFolder.find_last_of("/\\");
    // The last path component of the base folder is replaced: base "/opt/app/skin" and path "lfo"
    // give "/opt/app/resources/lfo/". The closing slash matters, because Factory and User are
    // appended directly.
    mPresetFolder = (cut == std::string::npos ? baseFolder : baseFolder.substr(0, cut)) + "/resources/" + path + "/";
    std::error_code error;
    fs::create_directories(fs::path(mPresetFolder + "Factory"), error);
    fs::create_directories(fs::path(mPresetFolder + "User"), error);
    AddPresetEntries();
}

void LocalPresetManager::AddFolderEntries(const std::string& folder, const std::string& prefix,
                                          std::vector<std::string>& names)
{
    std::error_code error;
    const std::string wanted = "." + mExtension;
    for (fs::directory_iterator it(fs::path(folder), error), end; !error && it != end; it.increment(error))
    {
        std::error_code typeError;
        if (!it->is_regular_file(typeError))
            continue;
        const fs::path& file = it->path();
        // The comparison is exact, including case, and extension() returns only the part from the
        // last dot, so an mExtension that itself contains a dot matches no file.
        if (file.extension().string() != wanted)
            continue;
        names.push_back(prefix + file.stem().string());
    }
}

// Rebuilds both lists from disk, so preset indices taken before a call may point to other presets
// afterwards.
void LocalPresetManager::AddPresetEntries()
{
    mFactoryNames.clear();
    mUserNames.clear();
    for (auto [folderName, names] : {std::pair<const char*, std::vector<std::string>*>{"Factory", &mFactoryNames},
                                     std::pair<const char*, std::vector<std::string>*>{"User", &mUserNames}})
    {
        const std::string folder = mPresetFolder + folderName;
        std::error_code error;
        if (!fs::is_directory(fs::path(folder), error))
            continue;
        AddFolderEntries(folder, {}, *names);
        std::sort(names->begin(), names->end());
        if (!mSettings.showSubfolders)
            continue;
        // Subfolder entries stay behind the top-level ones and are sorted apart from them: "Zed"
        // comes before "Bass/Acid". Only one level of folders is searched.
        const std::size_t topLevel = names->size();
        for (fs::directory_iterator it(fs::path(folder), error), end; !error && it != end; it.increment(error))
        {
            std::error_code typeError;
            if (it->is_directory(typeError))
                AddFolderEntries(it->path().string(), it->path().filename().string() + "/", *names);
        }
        std::sort(names->begin() + static_cast<std::ptrdiff_t>(topLevel), names->end());
    }
}

// With three factory presets, index 4 is the second user preset. The path is empty and mLastError
// set when the index is out of range, or when the file has gone since the last scan.
std::string LocalPresetManager::GetPresetPathFromIdx(int index)
{
    const std::size_t factory = mFactoryNames.size();
    if (index < 0 || static_cast<std::size_t>(index) >= factory + mUserNames.size())
    {
        VLOG_LOC(kCategory, kLogError, " Preset idx out of bounds.");
        mLastError = e_lpm_file_not_found;
        return {};
    }
    const auto i = static_cast<std::size_t>(index);
    const std::string path = mPresetFolder + (i < factory ? "Factory/" + mFactoryNames[i] : "User/" + mUserNames[i - factory]) +
                             "." + mExtension;
    if (!IsRegularFile(path))
    {
        mLastError = e_lpm_corrupted;
        return {};
    }
    return path;
}

std::string LocalPresetManager::GetPresetNameFromIdx(int index)
{
    const std::size_t factory = mFactoryNames.size();
    if (index < 0 || static_cast<std::size_t>(index) >= factory + mUserNames.size())
    {
        VLOG_LOC(kCategory, kLogError, " Preset idx out of bounds.");
        mLastError = e_lpm_file_not_found;
        return {};
    }
    const auto i = static_cast<std::size_t>(index);
    std::string name = i < factory ? mFactoryNames[i] : mUserNames[i - factory];
    if (mSettings.showSubfolders)
    {
        // Listed names carry their subfolder, so "Bass/Acid" is returned as "Acid". Equal names
        // from different folders look alike here, and only the index tells them apart.
        const std::size_t slash = name.find('/');
        if (slash != std::string::npos)
            name = name.substr(slash + 1);
    }
    return name;
}

// Only parameters given to the base class at construction are found. The returned pointer belongs
// to the entry, and null also covers an entry whose controller reports another id.
IParameterController* LocalPresetManager::Controller(std::uint32_t paramId)
{
    for (ParamEntry& entry : GetEntries())
        if (entry.mParamId == paramId && entry.mController != nullptr && entry.mController->GetParamId() == paramId)
            return entry.mController.get();
    return nullptr;
}

void LocalPresetManager::AppendEntryParams(const TargetEntry& entry)
{
    if (entry.controlled == nullptr)
    {
        if (entry.paramId >= 0)
            mIdList.push_back({static_cast<std::uint32_t>(entry.paramId), true});
        return;
    }
    // A hidden parameter is kept in the list with shown set to false instead of being left out, so
    // that positions do not depend on what was visible when the preset was saved.
    bool shown = true;
    if (mSettings.saveOnlyShownTargets)
    {
        auto* component = dynamic_cast<juce::Component*>(entry.controlled);
        // An object that is no component itself is judged by its owner component, and without one
        // it counts as hidden. In JUCE, isShowing also requires the parents to be visible.
        if (component == nullptr)
            component = entry.controlled->GetOwnerComponent();
        shown = component != nullptr && component->isShowing();
    }
    const auto& params = entry.controlled->GetEntries();
    for (std::size_t k = 0; k < params.size(); ++k)
    {
        const IdRecord record{params[k].mParamId, shown};
        // The chosen parameter of a component goes to the front, so it is saved and therefore
        // loaded early. Later components end up before earlier ones: with index 1, components (a0,
        // a1) and (b0, b1) give b1, a1, a0, b0.
        if (static_cast<int>(k) == mSettings.prioritaryParam)
            mIdList.insert(mIdList.begin(), record);
        else
            mIdList.push_back(record);
    }
}

bool LocalPresetManager::InitParamIdsFromTarget(int targetIndex)
{
    if (targetIndex < 0 || static_cast<std::size_t>(targetIndex) >= mSettings.targets.size())
    {
        VLOG_LOC(kCategory, kLogError, " Trying to set param ids from an out of bounds target");
        mLastError = e_lpm_bad_target;
        return false;
    }
    mIdList.clear();
    for (const TargetEntry& entry : mSettings.targets[static_cast<std::size_t>(targetIndex)])
        AppendEntryParams(entry);
    // Removing ids without a controller lets SavePreset and LoadPreset use the result of
    // Controller without a null test. Positions in a file therefore refer to this shortened list.
    mIdList.erase(std::remove_if(mIdList.begin(), mIdList.end(),
                                 [this](const IdRecord& record) { return Controller(record.id) == nullptr; }),
                  mIdList.end());
    return true;
}

// The name becomes a file name, so separators and dot names are refused to keep the file directly
// inside the User folder. The loop variable is unsigned because bytes of UTF-8 text from 0x80 up
// would be negative in a signed char and fall under the 0x20 test.
bool LocalPresetManager::IsValidPresetName(const std::string& name)
{
    if (name.empty() || name == "." || name == "..")
        return false;
    for (unsigned char c : name)
        if (c == '/' || c == '\\' || c < 0x20 || c == 0x7F)
            return false;
    // Blanks only would be listed as an entry nobody can see.
    return name.find_first_not_of(' ') != std::string::npos;
}

// Writes the target's current values to the User folder, then refreshes the lists and the name
// parameter. With refuseOverwrite an existing file is left as it is and e_lpm_already_existing is
// set; without it the save goes to the same path.
bool LocalPresetManager::SavePreset(const std::string& name, int targetIndex, bool refuseOverwrite)
{
    mLastError = e_lpm_no_error;
    if (name.empty() || !InitParamIdsFromTarget(targetIndex))
        return false;
    if (!IsValidPresetName(name))
    {
        VLOG_LOC(kCategory, kLogError, " Invalid preset name ", name);
        mLastError = e_lpm_cannot_create;
        mIdList.clear();
        return false;
    }
    const std::string folder = mPresetFolder + "User";
    std::error_code error;
    fs::create_directories(fs::path(folder), error);
    const std::string path = folder + "/" + name + "." + mExtension;
    if (refuseOverwrite && IsRegularFile(path))
    {
        mLastError = e_lpm_already_existing;
        mIdList.clear();
        return false;
    }
    try
    {
        XmlDocument document;
        XmlNode* root = XmlTools::CreateDocument(&document);
        if (root == nullptr)
        {
            VLOG_LOC(kCategory, kLogError, " Error on creating XML document.");
            mLastError = e_lpm_cannot_create;
            mIdList.clear();
            return false;
        }
        XmlTools::AppendAttribute(&document, XmlTools::AppendNode(&document, "protection", root), "flag", "User");
        // Hidden records are left out of the count because IsPresetValid compares it with the
        // param nodes really written.
        const auto written = std::count_if(mIdList.begin(), mIdList.end(), [](const IdRecord& r) { return r.shown; });
        XmlTools::AppendAttribute(&document, XmlTools::AppendNode(&document, "size", root), "nb-params",
                                  std::to_string(written));
        // The position, not a running number, is written as the id: with three records and the
        // middle one hidden, the file holds ids 0 and 2 and nb-params is 2.
        for (std::size_t position = 0; position < mIdList.size(); ++position)
        {
            if (!mIdList[position].shown)
                continue;
            IParameterController* controller = Controller(mIdList[position].id);
            std::string value;
            if (controller->IsDataParam())
            {
                const void* data = nullptr;
                std::uint32_t size = 0;
                controller->GetData(data, size);
                // Raw bytes have to become text to fit in an XML attribute. Missing data is stored
                // as an empty string, which LoadPreset turns into zero bytes.
                value = data != nullptr ? Base64Encode(static_cast<const std::uint8_t*>(data), size) : std::string();
            }
            else
            {
                char text[64];
                // Six decimals are kept, so 0.1234567 is stored as 0.123457 and comes back
                // slightly changed.
                Velmora::SnprintfC(text, sizeof text, "%f", static_cast<double>(controller->GetValue()));
                value = text;
            }
            XmlNode* param = XmlTools::AppendNode(&document, "param", root);
            XmlTools::AppendAttribute(&document, param, "id", std::to_string(position));
            XmlTools::AppendAttribute(&document, param, "value", value);
        }
        if (!XmlTools::SaveDocument(path, &document))
        {
            VLOG_LOC(kCategory, kLogError, " Failed to save preset ", path);
            mLastError = e_lpm_cannot_create;
            mIdList.clear();
            return false;
        }
    }
    catch (const std::exception& exception)
    {
        VLOG_LOC(kCategory, kLogError, "[XML] Error on write preset file ", path, " : ", exception.what());
        mLastError = e_lpm_cannot_write;
        mIdList.clear();
        return false;
    }
    catch (...)
    {
        VLOG_LOC(kCategory, kLogError, "[XML] Error on write preset file ", path);
        mLastError = e_lpm_cannot_write;
        mIdList.clear();
        return false;
    }
    mIdList.clear();
    // The rescan brings the new preset into the lists and can shift the indices of those that sort
    // after it.
    AddPresetEntries();
    SetPresetNameParam(targetIndex, name);
    return true;
}

// The document and buffer belong to the caller and have to live as long as the returned node is
// used. An empty path leaves mLastError alone, so the reason set by GetPresetPathFromIdx is kept.
XmlNode* LocalPresetManager::OpenPreset(const std::string& path, XmlDocument& document, std::string& buffer)
{
    if (path.empty())
    {
        VLOG_LOC(kCategory, kLogError, " OpenPreset : specified path is empty.");
        return nullptr;
    }
    XmlNode* root = nullptr;
    try
    {
        root = XmlTools::OpenRootNode(path, document, buffer, false);
    }
    catch (const std::exception&)
    {
        root = nullptr;
    }
    if (root == nullptr)
    {
        VLOG_LOC(kCategory, kLogError, " Error on opening XML file (", path, ")");
        mLastError = e_lpm_cannot_open;
    }
    return root;
}

// Compares the announced count with the param nodes present, so a file that announces 5 and holds
// 4 is refused before a value is read from it. On success count receives that number.
bool LocalPresetManager::IsPresetValid(const XmlNode* root, int& count)
{
    const XmlNode* size = root->first_node("size");
    if (size == nullptr)
    {
        VLOG_LOC(kCategory, kLogError, " Invalid preset : no size node found.");
        mLastError = e_lpm_corrupted;
        return false;
    }
    const XmlAttribute* nb = size->first_attribute("nb-params");
    long long announced = 0;
    if (nb == nullptr || !ParseDecimal(Value(nb), announced))
    {
        VLOG_LOC(kCategory, kLogError, " Invalid preset : invalid size node format.");
        mLastError = e_lpm_corrupted;
        return false;
    }
    long long params = 0;
    for (const XmlNode* param = root->first_node("param"); param != nullptr; param = param->next_sibling("param"))
        ++params;
    if (announced != params)
    {
        VLOG_LOC(kCategory, kLogError, " Invalid preset : inconsistent nb of param between size node and param nodes.");
        mLastError = e_lpm_corrupted;
        return false;
    }
    count = static_cast<int>(announced);
    return true;
}

// The flag in the file decides, not the folder it lies in. A missing or unknown flag counts as
// User, so DeletePreset does not hold such a preset back.
bool LocalPresetManager::IsFactory(const XmlNode* root)
{
    const XmlNode* protection = root != nullptr ? root->first_node("protection") : nullptr;
    const XmlAttribute* flag = protection != nullptr ? protection->first_attribute("flag") : nullptr;
    if (flag == nullptr)
        return false;
    const std::string value = Value(flag);
    if (value == "Factory")
        return true;
    if (value != "User")
        VLOG_LOC(kCategory, kLogError, " Unkonwn protection flag. Set to User by default");
    return false;
}

// Works in two passes: the whole file is read and each position checked, and only then are values
// set. A file refused in the first pass thus leaves the parameters as they were. Parameters the
// file does not mention are not set.
bool LocalPresetManager::LoadPreset(int presetIndex, int targetIndex)
{
    mLastError = e_lpm_no_error;
    if (!InitParamIdsFromTarget(targetIndex))
        return false;
    const auto fail = [this] {
        mIdList.clear();
        return false;
    };
    XmlDocument document;
    std::string buffer;
    XmlNode* root = OpenPreset(GetPresetPathFromIdx(presetIndex), document, buffer);
    int count = 0;
    if (root == nullptr || !IsPresetValid(root, count))
        return fail();
    struct Stored
    {
        std::size_t position;
        std::string value;
    };
    std::vector<Stored> values;
    int read = 0;
    for (const XmlNode* param = root->first_node("param"); param != nullptr; param = param->next_sibling("param"))
    {
        if (read >= count)
        {
            VLOG_LOC(kCategory, kLogError, " Error while reading preset (idx = ", read, ")");
            mLastError = e_lpm_cannot_read;
            return fail();
        }
        // A param node without an id takes its place in the file as its position.
        long long position = read;
        if (const XmlAttribute* id = param->first_attribute("id"))
        {
            // The position must lie inside mIdList, which the second pass indexes without a test.
            if (!ParseDecimal(Value(id), position) || position < 0 ||
                static_cast<std::uint64_t>(position) >= mIdList.size())
            {
                VLOG_LOC(kCategory, kLogError, " Error while reading preset (bad param id ", Value(id), ")");
                mLastError = e_lpm_cannot_read;
                return fail();
            }
        }
        else if (static_cast<std::size_t>(position) >= mIdList.size())
        {
            VLOG_LOC(kCategory, kLogError, " Error while reading preset (idx = ", read, ")");
            mLastError = e_lpm_cannot_read;
            return fail();
        }
        const XmlAttribute* value = param->first_attribute("value");
        if (value == nullptr)
            return fail();
        values.push_back({static_cast<std::size_t>(position), Value(value)});
        ++read;
    }
    int entry = 0;
    for (const Stored& stored : values)
    {
        IParameterController* controller = Controller(mIdList[stored.position].id);
        if (controller->IsDataParam())
        {
            std::vector<std::uint8_t> bytes;
            // Undecodable text is only logged: loading goes on with the bytes decoded before the
            // bad character.
            if (!Base64Decode(stored.value, bytes))
                VLOG_LOC(kCategory, kLogError, " Error while reading preset (bad data for param index ", entry,
                         " - name ", controller->GetName(), ")");
            const void* current = nullptr;
            std::uint32_t size = 0;
            controller->GetData(current, size);
            // Fits the data to the parameter's present size: 3 stored bytes for a size of 5 gain
            // two zeros, while 7 lose the last two.
            bytes.resize(size, 0);
            controller->SetData(bytes.data(), size, false);
        }
        else
        {
            float value = 0.0f;
            try
            {
                // Text that is no number sets the parameter to 0 instead of ending the load.
                // Earlier values may have been set by then, so stopping here would leave a partly
                // loaded target.
                value = static_cast<float>(Velmora::Stod(stored.value));
            }
            catch (const std::exception&)
            {
                value = 0.0f;
            }
            controller->SetValue(value, false);
        }
        ++entry;
    }
    mIdList.clear();
    // Written after the stored values, so the name from the list is the last one set, also when
    // the target contains its own name parameter.
    SetPresetNameParam(targetIndex, GetPresetNameFromIdx(presetIndex));
    return true;
}

// A target without a name parameter is passed over. The text is padded with zeros or cut to the
// parameter's size, so with size 8 "Bass" gets four zeros, and a name of eight or more bytes has
// no terminator.
void LocalPresetManager::SetPresetNameParam(int targetIndex, const std::string& name)
{
    if (targetIndex < 0 || static_cast<std::size_t>(targetIndex) >= mSettings.presetNameParams.size())
        return;
    const std::int64_t id = mSettings.presetNameParams[static_cast<std::size_t>(targetIndex)];
    IParameterController* controller = id >= 0 ? Controller(static_cast<std::uint32_t>(id)) : nullptr;
    if (controller == nullptr)
        return;
    const void* current = nullptr;
    std::uint32_t size = 0;
    controller->GetData(current, size);
    std::vector<std::uint8_t> bytes(name.begin(), name.end());
    bytes.resize(size, 0);
    controller->SetData(bytes.data(), size, false);
}

// The preset is removed at the path it was listed under; files marked Factory stay.
bool LocalPresetManager::DeletePreset(int presetIndex)
{
    mLastError = e_lpm_no_error;
    const std::string path = GetPresetPathFromIdx(presetIndex);
    if (path.empty())
        return false;
    XmlDocument document;
    std::string buffer;
    // The file has to be opened to read its protection flag, so a file that cannot be parsed is
    // not deleted either.
    XmlNode* root = OpenPreset(path, document, buffer);
    if (root == nullptr)
        return false;
    if (IsFactory(root))
    {
        mLastError = e_lpm_factory_protected;
        return false;
    }
    std::error_code error;
    if (!fs::remove(fs::path(path), error))
        return false;
    // Presets listed after the deleted one move down, so indices taken earlier must not be reused.
    AddPresetEntries();
    return true;
}

std::string LocalPresetManager::GetTargetPresetName(int targetIndex)
{
    if (targetIndex < 0 || static_cast<std::size_t>(targetIndex) >= mSettings.presetNameParams.size())
        return {};
    const std::int64_t id = mSettings.presetNameParams[static_cast<std::size_t>(targetIndex)];
    IParameterController* controller = id >= 0 ? Controller(static_cast<std::uint32_t>(id)) : nullptr;
    if (controller == nullptr)
        return {};
    const void* data = nullptr;
    std::uint32_t size = 0;
    controller->GetData(data, size);
    if (data == nullptr || size == 0)
        return {};
    // Built with the full size because a name that fills the parameter has no terminating zero;
    // find then returns npos and the whole text is kept.
    const std::string text(static_cast<const char*>(data), size);
    return text.substr(0, text.find('\0'));
}

void LocalPresetManager::UpdateViewFromModel(std::uint32_t paramId)
{
    if (mHandlers.empty())
        return;
    // The loop goes on after a match, since several targets may share one name parameter, and each
    // is reported with its own index. A target without a name parameter holds -1, which equals no
    // 32-bit id.
    for (std::size_t t = 0; t < mSettings.presetNameParams.size(); ++t)
    {
        if (mSettings.presetNameParams[t] != static_cast<std::int64_t>(paramId))
            continue;
        IParameterController* controller = Controller(paramId);
        if (controller == nullptr)
            continue;
        const std::string text = controller->IsDataParam() ? controller->GetDataAsString() : controller->GetValueText();
        for (GuiHandler* handler : mHandlers)
            handler->OnPresetNameChanged(static_cast<int>(t), text);
    }
}

} // namespace Velmora::JuceVelmoraLib
