#include "wrapperlib/src/actions/samplesourceadapter.h"

namespace Velmora::WrapperLib {

SampleSourceAdapter::~SampleSourceAdapter()
{
    for (auto& [listener, forward] : mForwards)
        mManager.RemoveSampleListener(forward.get());
}

void SampleSourceAdapter::AddSampleListener(IListener* listener)
{
    if (listener == nullptr || mForwards.count(listener) != 0)
        return;
    auto forward = std::make_unique<Forward>(*listener);
    mManager.AddSampleListener(forward.get());
    mForwards.emplace(listener, std::move(forward));
}

void SampleSourceAdapter::RemoveSampleListener(IListener* listener)
{
    const auto found = mForwards.find(listener);
    if (found == mForwards.end())
        return;
    mManager.RemoveSampleListener(found->second.get());
    mForwards.erase(found);
}

} // namespace Velmora::WrapperLib
