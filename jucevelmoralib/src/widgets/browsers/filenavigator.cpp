/*
 * Lets the user pick a file or folder with a chooser, then step through the entries beside it.
 * Settings are read from an XML node, and the child components are looked up once the children
 * exist; from then on their clicks either open the chooser or step. Both routes end in SelectFile,
 * which checks the path, updates the label and sends the two signals. Only the chooser route
 * writes the data parameter, and it does so before selecting. In the other direction, a change of
 * the parameter moves only the folder where the chooser starts.
 */
#include "jucevelmoralib/src/widgets/browsers/filenavigator.h"

#include "basictools/cexception.h"
#include "basictools/clog.h"
#include "basictools/platform/knownfolders.h"
#include "jucevelmoralib/src/dirovirarizov/jucestring.h"
#include "jucevelmoralib/src/dirovirarizov/parametersattributes.h"
#include "jucevelmoralib/src/dirovirarizov/uibuilderutils.h"
#include "jucevelmoralib/src/widgets/labels/messagemanager.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <vector>

namespace Velmora::JuceVelmoraLib {

using namespace DirovirarizOV;
namespace fs = std::filesystem;

namespace {

// Used for the stored and the announced path; mCurrentPath and the label keep the path as it was
// given.
std::string Slashes(std::string path)
{
    std::replace(path.begin(), path.end(), '\\', '/');
    return path;
}

std::string Text(const XmlAttribute* attribute)
{
    // The length is passed along, so the copy does not depend on a terminator after the value.
    return std::string(attribute->value(), attribute->value_size());
}

} // namespace

FileNavigator::Settings FileNavigator::ReadSettings(const XmlNode* node, UIBuilderContext& context)
{
    // Has to happen before any attribute is resolved, as their texts may use this constant. A
    // value already in the context is kept, and if the folder lookup fails the constant stays
    // undefined.
    if (context.mStringConstants.find("__PROGRAM_DATA__") == context.mStringConstants.end())
    {
        std::string programData;
        if (Platform::GetKnownFolder(Platform::KnownFolder::ProgramData, programData))
            context.mStringConstants["__PROGRAM_DATA__"] = programData;
    }
    const auto& constants = context.mStringConstants;
    Settings settings;
    if (const XmlAttribute* a = node->first_attribute("wildcard"))
        settings.wildcard = ResolveConstants(Text(a), constants);
    // Text that is not a number gives 0, the file mode. Values other than 0 and 1 are kept here,
    // but OpenFileBrowser refuses them.
    if (const XmlAttribute* a = node->first_attribute("mode"))
        settings.mode = std::atoi(ResolveConstants(Text(a), constants).c_str());
    if (const XmlAttribute* a = node->first_attribute("selector-name"))
        settings.selectorName = ResolveConstants(Text(a), constants);
    if (const XmlAttribute* a = node->first_attribute("navigator-title"))
        settings.title = ResolveConstants(Text(a), constants);
    // The attribute may be repeated: the first path that exists wins, so the order in the XML is
    // the order of preference. With none found the start location stays empty. The error_code
    // overload keeps an unreadable path from throwing.
    for (const XmlAttribute* a = node->first_attribute("default-path"); a != nullptr;
         a = a->next_attribute("default-path"))
    {
        const std::string path = ResolveConstants(Text(a), constants);
        std::error_code error;
        if (fs::exists(path, error))
        {
            settings.startLocation = path;
            break;
        }
    }
    return settings;
}

std::unique_ptr<SmartComponent> FileNavigator::Create(const XmlNode* node, const std::string& name,
                                                      UIBuilderContext& context)
{
    const Settings settings = ReadSettings(node, context);
    std::unique_ptr<FileNavigator> navigator;
    if (node->first_attribute("param") == nullptr)
        navigator = std::make_unique<FileNavigator>(name, settings, nullptr, 0);
    else
    {
        // One navigator drives one parameter: of a list of ids only the first is used, and the
        // single id counts only when the list is empty.
        const ParametersAttributes parameters = GetParametersAttributes(node, name, context);
        const std::uint32_t id =
            parameters.ids.empty() ? static_cast<std::uint32_t>(parameters.id) : parameters.ids.front();
        navigator = std::make_unique<FileNavigator>(name, settings, context.mParamControllerGenerator, id);
    }
    navigator->SetMessageManager(context.mMessageManager);
    return navigator;
}

FileNavigator::FileNavigator(const std::string& name, const Settings& settings,
                             IParameterControllerGenerator* generator, std::uint32_t paramId)
    : SmartComponent(name)
    , DirovirarizOV::ISmartComponentListener(name + "_Listener")
    , mSettings(settings)
    , mChooser(&OpenSystemChooser)
{
    if (generator != nullptr)
    {
        mGenerator = generator;
        mOwner = this;
        Init({paramId});
    }
    RegisterSignalString("FileChanged", &mSignalFileChanged);
    RegisterSignal("FileChangedVoid", &mSignalFileChangedVoid);
    RegisterSlot("OpenFileBrowser", std::function<void()>([this] { OpenFileBrowser(); }));
}

FileNavigator::~FileNavigator() = default; // the listener base leaves the label and buttons

void FileNavigator::UpdateAfterChildrenLoading()
{
    mSelector = FindSmartChild(mSettings.selectorName, false);
    mNextButton = FindSmartChild("next_file", false);
    mPreviousButton = FindSmartChild("previous_file", false);
    for (SmartComponent* child : {mSelector, mNextButton, mPreviousButton})
        if (child != nullptr)
            child->AddSmartComponentListener(this);
}

void FileNavigator::onSmartComponentClicked(SmartComponent* component, const juce::MouseEvent&)
{
    Guarded("FileNavigator::onSmartComponentClicked", [&] {
        // A child that was not found is kept as a null pointer, so a null component would match it
        // below and start its action.
        if (component == nullptr)
            return;
        if (component == mSelector)
            OpenFileBrowser();
        else if (component == mNextButton)
            SelectNextFile(1);
        else if (component == mPreviousButton)
            SelectNextFile(-1);
    });
}

void FileNavigator::onSmartComponentDeleted(SmartComponent* component)
{
    // Goes through the addresses of the members so that the members themselves are cleared; the
    // null checks in SelectFile and the click handler rely on this once a child is gone.
    for (SmartComponent** child : {&mSelector, &mNextButton, &mPreviousButton})
        if (*child == component)
            *child = nullptr;
}

bool FileNavigator::OpenSystemChooser(const std::string& title, const std::string& start, const std::string& patterns,
                                      bool folders, std::string& chosen)
{
    juce::FileChooser chooser(ToJuceString(title), juce::File(ToJuceString(start)),
                              ToJuceString(patterns), true);
    const bool picked = folders ? chooser.browseForDirectory() : chooser.browseForFileToOpen();
    if (!picked)
        return false;
    chosen = chooser.getResult().getFullPathName().toStdString();
    return !chosen.empty();
}

bool FileNavigator::OpenFileBrowser()
{
    if (mSettings.mode != 0 && mSettings.mode != 1)
        return false;
    std::string patterns = mSettings.wildcard;
    // A blank wildcard would give the chooser no pattern. Only this local copy is replaced; the
    // setting stays as it was read.
    if (ToJuceString(patterns).trim().isEmpty())
        patterns = "*";
    std::string chosen;
    if (!mChooser || !mChooser(mSettings.title, mSettings.startLocation, patterns, mSettings.mode == 1, chosen))
        return false;
    // Storing comes first, so a path that is too long leaves the current path, the label and the
    // listeners untouched.
    if (HasParameter() && !StorePath(chosen))
        return false;
    SelectFile(chosen);
    return true;
}

bool FileNavigator::StorePath(const std::string& path)
{
    const std::string text = Slashes(path);
    // One byte stays reserved for the terminator: 255 bytes pass, 256 are refused. The size counts
    // bytes, so a non-ASCII letter in UTF-8 takes more than one.
    if (text.size() >= kPathBlockSize)
    {
        // A cut path would name another file, or run on without its terminator.
        VLOG_LOC("gui", kLogError, "The chosen path is too long to be stored (", text.size(), " bytes, at most ",
                 kPathBlockSize - 1, "): ", text);
        // The cast gives null when no manager was set, when it has been deleted or when it is of
        // another type; then the log entry is the only notice.
        if (auto* manager = dynamic_cast<MessageManager*>(mMessageManager.getComponent()))
            manager->ShowMessageWindow("The chosen path is too long (at most " + std::to_string(kPathBlockSize - 1) +
                                       " bytes).");
        return false;
    }
    // The zero fill supplies the terminator and clears the tail: a path of 10 bytes is followed by
    // 246 zeros. The whole block is sent whatever the length.
    std::array<char, kPathBlockSize> block{};
    std::memcpy(block.data(), text.data(), text.size());
    SetDataOnActiveParams(block.data(), static_cast<std::uint32_t>(block.size()), true);
    return true;
}

bool FileNavigator::SelectFile(const std::string& path)
{
    // An empty path resets the selection and counts as success, but sends no signal.
    if (path.empty())
    {
        mCurrentPath.clear();
        if (mSelector != nullptr)
            mSelector->SetText("Click to choose a file");
        return true;
    }
    std::error_code error;
    const fs::file_status status = fs::status(path, error);
    if (error || !fs::exists(status))
        return false;
    const bool folder = fs::is_directory(status);
    // A path of the wrong kind is refused before anything changes, so the previous selection stays
    // in place.
    if ((mSettings.mode == 0 && folder) || (mSettings.mode == 1 && !folder))
        return false;
    // Set before the signals go out, so a listener that asks for the current path already gets the
    // new one.
    mCurrentPath = path;
    if (mSelector != nullptr)
        mSelector->SetText(fs::path(path).filename().string());
    mSignalFileChanged(Slashes(path));
    mSignalFileChangedVoid();
    return true;
}

void FileNavigator::SelectNextFile(int step)
{
    if (mCurrentPath.empty())
        return;
    const fs::path parent = fs::path(mCurrentPath).parent_path();
    std::error_code error;
    if (!fs::is_directory(parent, error))
        return;
    std::vector<fs::path> entries;
    for (fs::directory_iterator it(parent, error), end; !error && it != end; it.increment(error))
    {
        // Has its own error code so that one entry whose type cannot be read does not end the
        // loop, which stops on the other one.
        std::error_code typeError;
        const bool folder = it->is_directory(typeError);
        if (mSettings.mode == 1)
        {
            if (folder)
                entries.push_back(it->path());
        }
        else if (!folder && mSettings.wildcard.find(it->path().extension().string()) != std::string::npos)
            entries.push_back(it->path());
    }
    // A failed listing is not fatal: the entries gathered until then are still used for the step.
    if (error)
        VLOG_LOC("gui", kLogError, "an error occured while trying to iter through the path: ", parent.string());
    // The listing order of Linux file systems is arbitrary: both modes walk in path order.
    std::sort(entries.begin(), entries.end());
    const int n = static_cast<int>(entries.size());
    if (n == 0)
        return;
    // Stays -1 if the current path is no longer listed, for instance after a deletion; a step of 1
    // then lands on index 0.
    int p = -1;
    for (int i = 0; i < n; ++i)
        if (entries[static_cast<std::size_t>(i)] == fs::path(mCurrentPath))
            p = i;
    // Wraps at both ends. With 3 entries, a step of 1 from index 2 gives 3, and 3 % 3 is 0; a step
    // of -1 from index 0 gives -1, raised to 2. The loop is needed because % keeps the sign of a
    // negative number in C++.
    p += step;
    while (p < 0)
        p += n;
    SelectFile(entries[static_cast<std::size_t>(p % n)].string());
}

void FileNavigator::UpdateViewFromModel(std::uint32_t)
{
    Guarded("FileNavigator::UpdateViewFromModel", [this] {
        if (!HasParameter())
            return;
        IParameterController* controller = GetParamController(kNoParam);
        if (!controller->IsDataParam())
            return;
        const std::string text = controller->GetDataAsString();
        // Empty data keeps the earlier start location, such as the one from default-path. Nothing
        // is selected or announced here.
        if (!text.empty())
            mSettings.startLocation = text;
    });
}

} // namespace Velmora::JuceVelmoraLib
