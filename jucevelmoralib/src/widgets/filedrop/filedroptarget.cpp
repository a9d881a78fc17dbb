/*
 * Builds a drop zone from its XML node, judges the paths of a drag, and turns a drop into signals.
 * Create passes the result of ReadAttributes to the constructor, and the drag methods then only
 * read those attributes. Entering a drag saves the current colour and text and puts the drag look
 * in their place. Leaving and dropping both go through Restore, with mHovered telling whether
 * there is a saved look to give back.
 */
#include "jucevelmoralib/src/widgets/filedrop/filedroptarget.h"

#include "basictools/cexception.h"
#include "basictools/xmltools.h"
#include "jucevelmoralib/src/acolour.h"
#include "jucevelmoralib/src/dirovirarizov/uibuildercontext.h"
#include "jucevelmoralib/src/dirovirarizov/uibuilderutils.h"

#include <filesystem>
#include <system_error>

namespace Velmora::JuceVelmoraLib {

using namespace DirovirarizOV;

namespace {

// Case is ignored, so "*.wav" also takes "KICK.WAV". WildcardToRegex writes its output for this
// grammar.
constexpr auto kRegexFlags = std::regex::ECMAScript | std::regex::icase;

// A missing attribute reads as an empty string, so ReadAttributes treats an absent pattern and an
// empty one alike.
std::string Text(const XmlAttribute* attribute)
{
    return attribute != nullptr ? std::string(attribute->value(), attribute->value_size()) : std::string();
}

// Neither a regular file, a folder nor a link: devices, pipes, sockets and the like.
bool IsOtherKind(const std::filesystem::path& path)
{
    std::error_code error;
    // symlink_status looks at the link itself, so a link to a pipe counts as a link here and is
    // not reported as another kind. A path that is missing or can't be read gives false.
    const std::filesystem::file_status status = std::filesystem::symlink_status(path, error);
    if (error || !std::filesystem::exists(status))
        return false;
    return !std::filesystem::is_regular_file(status) && !std::filesystem::is_directory(status) &&
           !std::filesystem::is_symlink(status);
}

} // namespace

FileDropTarget::FileDropTarget(const std::string& name, FileDropTargetAttributes attributes)
    : SmartComponentOver(name)
    , mAttributes(std::move(attributes))
{
    RegisterSignalString("FileDropped", &mFileDropped);
    RegisterSignal("FileDroppedVoid", &mFileDroppedVoid);
    RegisterSignalString("MultipleFilesDropped", &mMultipleFilesDropped);
}

// Translates character by character: "*" becomes ".*", "?" becomes "." and ";" becomes "|", while
// the other characters in kSpecial get a backslash. "*.wav;*.aif" thus gives ".*\.wav|.*\.aif".
std::string FileDropTarget::WildcardToRegex(const std::string& wildcard)
{
    static const std::string kSpecial = "\\^.$()[]*+?/;";
    std::string out;
    // One input character yields at most two output characters, so twice the length is enough.
    out.reserve(wildcard.size() * 2);
    for (char c : wildcard)
    {
        if (kSpecial.find(c) == std::string::npos)
            out += c;
        else if (c == '*')
            out += ".*";
        else if (c == '?')
            out += '.';
        else if (c == ';')
            out += '|';
        else
        {
            out += '\\';
            out += c;
        }
    }
    return out;
}

FileDropTargetAttributes FileDropTarget::ReadAttributes(const XmlNode* node, UIBuilderContext& context)
{
    static const char* const kLocation = "Velmora::JuceVelmoraLib::FileDropTarget::ReadAttributes";
    const std::string nodeName(node->name(), node->name_size());
    const XmlNode* style = GetPredefinedStyleNode(node, context);
    auto attr = [&](const char* name) { return GetNodeAttribute(name, node, style); };
    FileDropTargetAttributes result;
    if (const XmlAttribute* a = attr("accept-file"))
        result.mAcceptFile = XmlTools::ReadBoolAttributeWithConstants(a, nodeName, context.mNumberConstants);
    if (const XmlAttribute* a = attr("accept-folder"))
        result.mAcceptFolder = XmlTools::ReadBoolAttributeWithConstants(a, nodeName, context.mNumberConstants);
    if (const XmlAttribute* a = attr("accept-multiple"))
        result.mAcceptMultiple = XmlTools::ReadBoolAttributeWithConstants(a, nodeName, context.mNumberConstants);
    // Constants are resolved before the emptiness tests, so a constant that resolves to nothing
    // leaves the pattern out of force.
    const std::string wildcard = ResolveConstants(Text(attr("wildcard")), context.mStringConstants);
    const std::string regex = ResolveConstants(Text(attr("regex")), context.mStringConstants);
    if (!wildcard.empty())
    {
        if (!regex.empty())
            throw CException("filedroptarget: pattern and regex are mutually exclusive.", kLocation, __LINE__);
        result.mPatternInForce = true;
        try
        {
            // The std::regex constructor throws on bad syntax. The error is rethrown as a
            // CException that quotes the text as the description's author wrote it, not the
            // translated expression.
            result.mPattern = std::regex(WildcardToRegex(wildcard), kRegexFlags);
        }
        catch (const std::regex_error& error)
        {
            throw CException("Bad wildcard in filedroptarget: \"" + wildcard + "\" : " + error.what(), kLocation,
                             __LINE__);
        }
    }
    else if (!regex.empty())
    {
        result.mPatternInForce = true;
        try
        {
            result.mPattern = std::regex(regex, kRegexFlags);
        }
        catch (const std::regex_error& error)
        {
            throw CException("Bad regex in filedroptarget: \"" + regex + "\" : " + error.what(), kLocation, __LINE__);
        }
    }
    if (const XmlAttribute* a = attr("fg-color-drag"))
        result.mDragColour = AColour::GetColourFromAttribute(a, context);
    result.mDragText = GetAttributeStringOrDefault("drag-text", node, style, "", context.mStringConstants);
    return result;
}

std::unique_ptr<SmartComponent> FileDropTarget::Create(const XmlNode* node, const std::string& name,
                                                       UIBuilderContext& context)
{
    return std::make_unique<FileDropTarget>(name, ReadAttributes(node, context));
}

// One unsuitable path refuses the whole drag. The checks read the disk but change no member.
bool FileDropTarget::isInterestedInFileDrag(const juce::StringArray& files)
{
    const FileDropTargetAttributes& a = mAttributes;
    if (!a.mAcceptFile && !a.mAcceptFolder)
        return false;
    if (!a.mAcceptMultiple && files.size() > 1)
        return false;
    for (const juce::String& file : files)
    {
        const std::string text = file.toStdString();
        const std::filesystem::path path(text);
        std::error_code error;
        // With a single accepted kind the path must be exactly that kind. These tests follow
        // links, so a link to a regular file passes as a file.
        if (a.mAcceptFile && !a.mAcceptFolder && !std::filesystem::is_regular_file(path, error))
            return false;
        if (a.mAcceptFolder && !a.mAcceptFile && !std::filesystem::is_directory(path, error))
            return false;
        if (IsOtherKind(path))
            return false;
        // regex_match must cover the whole path: "a.wav" does not match "/x/a.wav", but "*a.wav"
        // does.
        if (a.mPatternInForce && !std::regex_match(text, a.mPattern))
            return false;
    }
    return true;
}

void FileDropTarget::fileDragEnter(const juce::StringArray&, int, int)
{
    // Saved here rather than at load time, so a colour or text set later by a slot comes back.
    if (!mHovered)
    {
        mSavedColour = mForegroundColour;
        mSavedText = GetText();
        mHovered = true;
    }
    mForegroundColour = mAttributes.mDragColour;
    SetText(mAttributes.mDragText);
    repaint();
}

void FileDropTarget::Restore()
{
    // Without a hover nothing was saved, and copying the saved members would overwrite the current
    // look.
    if (mHovered)
    {
        mForegroundColour = mSavedColour;
        SetText(mSavedText);
        mHovered = false;
    }
    repaint();
}

void FileDropTarget::fileDragExit(const juce::StringArray&)
{
    Restore();
}

void FileDropTarget::filesDropped(const juce::StringArray& files, int, int)
{
    Guarded("FileDropTarget::filesDropped", [&] {
        // The look is restored before the signals fire, so a text or colour set by a slot in
        // answer to the drop is not overwritten afterwards.
        Restore();
        std::string all;
        for (int i = 0; i < files.size(); ++i)
        {
            const std::string path = files[i].toStdString();
            mFileDropped(path);
            // The separator goes before every path but the first: a, b and c give "a;b;c".
            all += (i == 0 ? "" : ";") + path;
        }
        mFileDroppedVoid();
        mMultipleFilesDropped(all);
    });
}

} // namespace Velmora::JuceVelmoraLib
