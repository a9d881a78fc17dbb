#pragma once

// The "sampleloader" element: a button that assigns a sample file to the instrument's sample
// parameter (role "sample-object"), publishes the file's name through signals and keeps an
// optional data parameter (role "sample-short-name") filled with the name without extension.

#include "jucevelmoralib/src/dirovirarizov/iviewcontrolledwithparamlist.h"
#include "jucevelmoralib/src/widgets/samples/isampleloader.h"

#include <memory>

namespace Velmora::JuceVelmoraLib {

class SampleLoader : public ISampleLoader, public DirovirarizOV::IViewControlledWithParamList
{
public:
    enum Role : std::size_t
    {
        kSampleObject = 0,
        kSampleShortName = 1,
    };

    SampleLoader(const std::string& name, ISamplesManager* samplesManager, IParameterControllerGenerator* generator,
                 DirovirarizOV::ParamListAttributes attributes);
    ~SampleLoader() override;

    // Factory of "sampleloader".
    static std::unique_ptr<SmartComponent> Create(const XmlNode* node, const std::string& name,
                                                  DirovirarizOV::UIBuilderContext& context);

    // The short name of a path (last element without its extension) as exactly size bytes:
    // padded with zero bytes, or cut where no UTF-8 character is split.
    static std::string ShortNameBytes(const std::string& path, std::size_t size);

    void UpdateAfterChildrenLoading() override;
    void LoadFile(const std::string& utf8Path) override;
    void OnSampleChanged(std::uint32_t sampleParamId, int status, const std::string& resolvedPath) override;
    // Changes of the sample parameter arrive through OnSampleChanged.
    void UpdateViewFromModel(std::uint32_t /*paramId*/) override {}

private:
    DirovirarizOV::SignalString mSampleNameLoaded;
    DirovirarizOV::SignalString mSampleNameLoadedNoExt;
};

} // namespace Velmora::JuceVelmoraLib
