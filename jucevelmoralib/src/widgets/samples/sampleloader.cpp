/*
 * Builds a button from an XML element, passes a chosen file to the samples manager and shows the
 * resulting status. Create turns the node's attributes into parameter bindings, which the
 * constructor hands to the base together with the two role names. A chosen file goes through
 * LoadFile, which updates the manager and then fires the signals. A changed sample comes back
 * through OnSampleChanged, which is where the short-name parameter is written. A sample that is
 * already stored gets its status once the children are loaded.
 */
#include "jucevelmoralib/src/widgets/samples/sampleloader.h"

#include "basictools/xmltools.h"
#include "jucevelmoralib/src/dirovirarizov/iparametercontroller.h"
#include "jucevelmoralib/src/dirovirarizov/parametersattributes.h"
#include "jucevelmoralib/src/dirovirarizov/uibuilderutils.h"

#include <algorithm>
#include <cstdlib>

namespace Velmora::JuceVelmoraLib {

using namespace DirovirarizOV;

namespace {

std::string FileNameOf(std::string path)
{
    std::replace(path.begin(), path.end(), '\\', '/');
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string StemOf(const std::string& fileName)
{
    const std::size_t dot = fileName.find_last_of('.');
    return dot == std::string::npos ? fileName : fileName.substr(0, dot);
}

bool IsContinuationByte(char byte)
{
    return (static_cast<unsigned char>(byte) & 0xC0) == 0x80;
}

} // namespace

SampleLoader::SampleLoader(const std::string& name, ISamplesManager* samplesManager,
                           IParameterControllerGenerator* generator, ParamListAttributes attributes)
    : ISampleLoader(name, samplesManager)
    , IViewControlledWithParamList(generator, this, [&attributes]() -> ParamListAttributes&& {
        // Roles are looked up by their enum value, so these two names must stand before any others
        // and in the order of Role: index 0 is kSampleObject, index 1 is kSampleShortName.
        attributes.roleNames.insert(attributes.roleNames.begin(), {"sample-object", "sample-short-name"});
        return std::move(attributes);
    }())
{
    RegisterSignalString("SampleNameLoaded", &mSampleNameLoaded);
    RegisterSignalString("SampleNameLoadedNoExt", &mSampleNameLoadedNoExt);
    // Just the sample role is checked here; OnSampleChanged tests for the short name itself.
    CheckRequiredParam(kSampleObject, ISampleLoader::GetName());
}

SampleLoader::~SampleLoader() = default;

std::unique_ptr<SmartComponent> SampleLoader::Create(const XmlNode* node, const std::string& name,
                                                     UIBuilderContext& context)
{
    const std::string elementName(node->name(), node->name_size());
    ParametersAttributes parameters = GetParametersAttributes(node, name, context);
    // Puts the single id first, together with the title that ties it to its role. An id already in
    // front is not added twice: id 7 with ids {7} leaves {7}, while id 7 with ids {900} gives {7,
    // 900}.
    if (parameters.id != -1 &&
        (parameters.ids.empty() || parameters.ids.front() != static_cast<std::uint32_t>(parameters.id)))
    {
        parameters.ids.insert(parameters.ids.begin(), static_cast<std::uint32_t>(parameters.id));
        parameters.titles.insert(parameters.titles.begin(), "sample-object");
    }
    auto loader = std::make_unique<SampleLoader>(name, context.mSamplesManager, context.mParamControllerGenerator,
                                                 ParamListAttributes(std::move(parameters)));
    loader->SetToggleAttributes(GetToggleAttribute(node, elementName, context));
    loader->SetIconAttributes(GetIconAttribute(node, elementName, context));
    const XmlNode* style = GetPredefinedStyleNode(node, context);
    if (const XmlAttribute* show = GetNodeAttribute("show-message-popup", node, style))
        loader->SetShowMessagePopup(XmlTools::ReadBoolAttribute(show, elementName));
    // strtoll reads up to a terminating zero, hence the copy of exactly value_size characters.
    if (const XmlAttribute* duration = GetNodeAttribute("max-duration", node, style))
        loader->SetMaxDuration(std::strtoll(std::string(duration->value(), duration->value_size()).c_str(), nullptr, 10));
    return loader;
}

std::string SampleLoader::ShortNameBytes(const std::string& path, std::size_t size)
{
    std::string text = path;
    while (!text.empty() && (text.back() == '/' || text.back() == '\\'))
        text.pop_back();
    const std::size_t separator = text.find_last_of("/\\");
    if (separator != std::string::npos)
        text = text.substr(separator + 1);
    text = StemOf(text);
    if (text.size() > size)
    {
        // text[cut] is the first byte to be dropped; while it is a continuation byte, the cut lies
        // inside a character and moves back. For C3 89 74 C3 A9 and size 4, cut goes from 4 to 3,
        // and the resize below fills the fourth byte with zero.
        std::size_t cut = size;
        while (cut > 0 && IsContinuationByte(text[cut]))
            --cut;
        text.resize(cut);
    }
    text.resize(size, '\0');
    return text;
}

void SampleLoader::UpdateAfterChildrenLoading()
{
    Button::UpdateAfterChildrenLoading();
    const auto id = static_cast<std::uint32_t>(GetParamIdOfRole(kSampleObject));
    const ISamplesManager::AudioSample sample = mSamplesManager->GetAudioSample(id);
    // A parameter without a file is a normal state, so it returns before any status is set.
    if (sample.GetText().empty())
        return;
    std::string resolved;
    const int status = mSamplesManager->ResolveSamplePath(sample, resolved);
    SetLoadStatus(status, resolved);
}

void SampleLoader::LoadFile(const std::string& utf8Path)
{
    const auto id = static_cast<std::uint32_t>(GetParamIdOfRole(kSampleObject));
    // The manager is updated before the signals fire, so a listener that asks it finds the result
    // of this call. The signals do not depend on the status.
    const int status = mSamplesManager->SetSampleFromPath(utf8Path, id, true);
    const std::string fileName = FileNameOf(utf8Path);
    mSampleNameLoaded(fileName);
    mSampleNameLoadedNoExt(StemOf(fileName));
    mSampleLoaded();
    SetLoadStatus(status, utf8Path);
}

void SampleLoader::OnSampleChanged(std::uint32_t sampleParamId, int status, const std::string& resolvedPath)
{
    if (static_cast<std::int32_t>(sampleParamId) != GetParamIdOfRole(kSampleObject))
        return;
    SetLoadStatus(status, resolvedPath);
    if (!HasRole(kSampleShortName))
        return;
    IParameterController* controller = GetParamController(static_cast<std::uint32_t>(GetParamIdOfRole(kSampleShortName)));
    const void* data = nullptr;
    std::uint32_t size = 0;
    // The current content is read for its size alone, so that the new bytes keep the parameter's
    // length.
    controller->GetData(data, size);
    const std::string bytes = ShortNameBytes(resolvedPath, size);
    controller->SetData(bytes.data(), static_cast<std::uint32_t>(bytes.size()), true);
}

} // namespace Velmora::JuceVelmoraLib
