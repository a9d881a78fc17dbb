#include "tools/contentsgen/engineprobe.h"

#include "tools/contentsgen/displaytable.h"

#include "basictools/platform/library.h"
#include "engine/include/halcyonx/processorinterface.h"

#include <cmath>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <memory>
#include <stdexcept>

namespace Velmora::ContentsGen {

namespace {

using namespace Velmora::Processor;

constexpr std::uint32_t kTooltipTextId = 981;
constexpr std::uint32_t kTooltipUpdateId = 982;

class QuietHandler final : public IProcessorHandler
{
public:
    void Log(const char*, int) override {}
    void DumpData(const void*, std::uint64_t) override {}
};

struct ProcessorDeleter
{
    void operator()(IProcessor* p) const
    {
        if (p != nullptr)
        {
            p->Terminate();
            delete p;
        }
    }
};

// The text the engine shows for parameter id at its current value, through its tooltip request.
std::string ValueText(IProcessor_V2& processor, std::uint32_t id)
{
    processor.SetParameter(kTooltipUpdateId, static_cast<float>(id));
    DataPacket* packets = nullptr;
    std::uint32_t count = 0;
    if (!processor.GetOutputParameterData(&packets, &count) || packets == nullptr)
        return {};
    for (std::uint32_t i = 0; i < count; ++i)
        if (packets[i].mId == kTooltipTextId && packets[i].mData != nullptr)
        {
            const char* text = static_cast<const char*>(packets[i].mData);
            return std::string(text, strnlen(text, static_cast<std::size_t>(packets[i].mSize)));
        }
    return {};
}

} // namespace

bool IsBareNumber(const std::string& text)
{
    if (text.empty())
        return true;
    char* end = nullptr;
    std::strtod(text.c_str(), &end);
    return end == text.c_str() + text.size();
}

std::uint32_t StepsFromGrid(const std::vector<std::string>& gridTexts)
{
    std::vector<const std::string*> runs;
    for (const std::string& text : gridTexts)
        if (runs.empty() || *runs.back() != text)
        {
            runs.push_back(&text);
            if (runs.size() > kMaxDerivedSteps)
                return 0;
        }
    if (runs.size() < 2)
        return 0;
    std::set<std::string> distinct;
    for (const std::string* text : runs)
        if (IsBareNumber(*text) || !distinct.insert(*text).second)
            return 0;
    return static_cast<std::uint32_t>(runs.size());
}

std::vector<EngineParam> ProbeEngine(const std::string& path)
{
    const std::filesystem::path file = std::filesystem::absolute(path);
    Platform::SharedLibrary library;
    std::string error;
    if (!library.OpenInside(file.string(), file.parent_path().string(), error))
        throw std::runtime_error("cannot load the engine " + file.string() + ": " + error);
    auto entry = reinterpret_cast<GetProcessorFactoryFn>(library.GetSymbol(kGetProcessorFactoryName, &error));
    if (entry == nullptr)
        throw std::runtime_error("the engine " + file.string() + " has no " + kGetProcessorFactoryName);
    std::unique_ptr<IProcessorFactory> factory(entry());
    if (factory == nullptr || factory->GetInterfaceVersion() < 2)
        throw std::runtime_error("the engine " + file.string() + " gave no usable processor factory");

    QuietHandler handler;
    std::vector<EngineParam> result;
    {
        std::unique_ptr<IProcessor, ProcessorDeleter> created(factory->CreateProcessor());
        if (created == nullptr || created->GetInfo() == nullptr || created->GetInfo()->mInterfaceVersion < 2)
            throw std::runtime_error("the engine could not create a processor of interface version 2 or later");
        if (!created->Initialize(&handler, 0, 0))
            throw std::runtime_error("the engine's processor did not initialise");
        auto& processor = static_cast<IProcessor_V2&>(*created);

        const std::uint32_t count = processor.GetParameterCount();
        result.reserve(count);
        for (std::uint32_t index = 0; index < count; ++index)
        {
            ParamInfo info; // presets as the plug-in gives them
            std::uint32_t id = index;
            if (!processor.GetParameterIdAndInfo(index, &id, &info))
                throw std::runtime_error("the engine gave no information for parameter " + std::to_string(index));
            EngineParam param;
            param.mId = id;
            param.mName.assign(info.mName, strnlen(info.mName, sizeof info.mName));
            param.mValuesNb = info.mValuesNb;
            param.mIsData = info.mType == ParamInfo::kType_Data;
            param.mDataSize = param.mIsData ? info.mDataSize : 0;
            float value = 0.0f;
            if (!param.mIsData && processor.GetParameter(id, &value) && std::isfinite(value))
                param.mDefault = value;
            result.push_back(std::move(param));
        }

        std::map<std::string, EngineParam*> byName;
        for (EngineParam& param : result)
            byName[param.mName] = &param;

        // Each parameter's texts, with its probe context's selector set first; the initial values
        // are put back before the next parameter.
        for (EngineParam& param : result)
        {
            if (param.mIsData)
                continue;
            const EngineParam* selector = nullptr;
            if (const auto context = FindProbeContext(param.mName))
            {
                auto it = byName.find(context->mSelectorKey);
                if (it == byName.end())
                    throw std::runtime_error("the probe context of " + param.mName + " names no engine parameter " +
                                             context->mSelectorKey);
                selector = it->second;
                processor.SetParameter(selector->mId, context->mValue);
            }
            auto textAt = [&](float v) {
                processor.SetParameter(param.mId, v);
                return ValueText(processor, param.mId);
            };
            for (float v : {0.0f, 0.25f, 0.5f, 0.75f, 1.0f})
                param.mSampleTexts.push_back(textAt(v));
            if (param.mValuesNb > 0)
            {
                param.mSteps = param.mValuesNb;
                param.mStepSource = StepSource::Reported;
            }
            else
            {
                param.mGridTexts.reserve(kGridSteps + 1);
                for (int k = 0; k <= kGridSteps; ++k)
                    param.mGridTexts.push_back(textAt(GridValue(k)));
                if (const auto declared = FindDeclaredSteps(param.mName))
                {
                    param.mSteps = static_cast<std::uint32_t>(declared->size());
                    param.mStepSource = StepSource::Declared;
                }
                else if (const std::uint32_t n = StepsFromGrid(param.mGridTexts); n != 0)
                {
                    param.mSteps = n;
                    param.mStepSource = StepSource::Derived;
                }
            }
            for (std::uint32_t item = 0; item < param.mSteps; ++item)
                param.mItemTexts.push_back(textAt(ItemValue(item, param.mSteps)));
            processor.SetParameter(param.mId, param.mDefault);
            if (selector != nullptr)
                processor.SetParameter(selector->mId, selector->mDefault);
        }
    }
    return result;
}

} // namespace Velmora::ContentsGen
