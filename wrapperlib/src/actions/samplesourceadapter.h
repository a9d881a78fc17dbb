#pragma once

// A slot's samples manager as the missing-sample popup sees it: its sample parameters and
// extensions, loading a located file, and the popup's listener fed from the manager's results.

#include "jucevelmoralib/src/widgets/dialogs/samplemissingpopup.h"
#include "wrapperlib/src/actions/samplesmanager.h"

#include <map>
#include <memory>

namespace Velmora::WrapperLib {

class SampleSourceAdapter final : public JuceVelmoraLib::ISampleSource
{
public:
    // The manager must outlive the adapter.
    explicit SampleSourceAdapter(SamplesManager& manager) : mManager(manager) {}
    // Takes its listeners off the manager.
    ~SampleSourceAdapter() override;
    SampleSourceAdapter(const SampleSourceAdapter&) = delete;
    SampleSourceAdapter& operator=(const SampleSourceAdapter&) = delete;

    std::vector<std::uint32_t> GetSampleParamIds() const override { return mManager.GetSampleParamIds(); }
    std::vector<std::string> GetExtensions() const override { return mManager.GetExtensions(); }
    int LoadSample(const std::string& path, std::uint32_t sampleParamId, bool sendPath) override
    {
        return mManager.LoadSample(path, sampleParamId, sendPath);
    }
    // A listener added twice is told once.
    void AddSampleListener(IListener* listener) override;
    void RemoveSampleListener(IListener* listener) override;

    SamplesManager& GetManager() const { return mManager; }

private:
    class Forward final : public ISampleListener
    {
    public:
        explicit Forward(IListener& target) : mTarget(target) {}
        void SampleChanged(std::uint32_t sampleParamId, int code, const std::string& fullPath) override
        {
            mTarget.SampleChanged(sampleParamId, code, fullPath);
        }

    private:
        IListener& mTarget;
    };

    SamplesManager& mManager;
    std::map<IListener*, std::unique_ptr<Forward>> mForwards;
};

} // namespace Velmora::WrapperLib
