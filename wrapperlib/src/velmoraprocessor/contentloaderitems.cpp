// Items of discrete parameters and of the file's named item lists.

#include "wrapperlib/src/velmoraprocessor/contentloader.h"

#include "basictools/clog.h"
#include "wrapperlib/src/velmoraprocessor/contentloaderdetail.h"

#include <cmath>
#include <locale>
#include <sstream>

namespace Velmora::WrapperLib {

using namespace ContentLoaderDetail;

namespace {

constexpr std::size_t kMaxItemTextSize = 256;

std::string FormatRangeNumber(float value, bool whole)
{
    if (whole)
        return std::to_string(static_cast<long long>(value));
    std::ostringstream text;
    text.imbue(std::locale::classic());
    text << value;
    return text.str();
}

} // namespace

void ContentLoader::ApplyItemList(ParamDescriptor& descriptor, const XmlNode* reference) const
{
    const std::string name = RequiredText(reference, "name", __LINE__);
    const auto found = mItemLists.find(name);
    if (found == mItemLists.end())
        HALX_CONTENT_RAISE("Item List " + name + " not existing");
    const ItemList& list = found->second;
    if (const XmlAttribute* version = Attr(reference, "version"))
        descriptor.mVersionedItemLists.push_back(
            VersionedItemList{Text(version), list.mDiscreteValues, list.mDiscreteProcessorValues});
    descriptor.mDiscreteValues = list.mDiscreteValues;
    descriptor.mDiscreteProcessorValues = list.mDiscreteProcessorValues;
}

void ContentLoader::ReadDiscreteParamAttributes(const XmlNode* element, ParamDescriptor& descriptor) const
{
    descriptor.mIsDiscrete = true;
    descriptor.mDiscreteValues.clear();
    descriptor.mVersionedItemLists.clear();
    descriptor.mDiscreteProcessorValues.clear();
    std::vector<std::string>& texts = descriptor.mDiscreteValues;
    std::vector<std::int32_t>& values = descriptor.mDiscreteProcessorValues;

    if (element->first_node("item_list") != nullptr)
    {
        for (const XmlNode* reference = element->first_node("item_list"); reference != nullptr;
             reference = reference->next_sibling("item_list"))
            ApplyItemList(descriptor, reference);
    }
    else
    {
        std::int32_t counter = 0;
        bool explicitValues = false;
        for (const XmlNode* item = element->first_node("item"); item != nullptr; item = item->next_sibling("item"))
        {
            if (const XmlAttribute* from = Attr(item, "from"))
            {
                if (const XmlAttribute* firstValue = Attr(item, "first-processor-value"))
                    counter = ToInteger(Text(firstValue));
                const XmlAttribute* to = Attr(item, "to");
                const XmlAttribute* nb = Attr(item, "nb");
                if (to != nullptr && nb != nullptr)
                    HALX_CONTENT_RAISE(descriptor.mName + ": 'to' and 'nb' are mutually exclusive.");
                if (to == nullptr && nb == nullptr)
                    HALX_CONTENT_RAISE(descriptor.mName + ": 'from' requires 'to' or 'nb'.");
                const std::string prefix = Text(Attr(item, "text"));
                if (to != nullptr)
                {
                    const auto first = static_cast<long long>(std::trunc(Evaluate(Text(from), mConstants)));
                    const auto last = static_cast<long long>(std::trunc(Evaluate(Text(to), mConstants)));
                    const long long step = last >= first ? 1 : -1;
                    for (long long number = first;; number += step)
                    {
                        texts.push_back(prefix + std::to_string(number));
                        values.push_back(counter++);
                        if (number == last)
                            break;
                    }
                }
                else
                {
                    const auto start = static_cast<float>(Evaluate(Text(from), mConstants));
                    const XmlAttribute* stepAttribute = Attr(item, "step");
                    const float step =
                        stepAttribute != nullptr ? static_cast<float>(Evaluate(Text(stepAttribute), mConstants)) : 1.0f;
                    const double count = std::trunc(Evaluate(Text(nb), mConstants));
                    const bool whole = start == std::trunc(start) && step == std::trunc(step);
                    float number = start;
                    for (double i = 0; i < count; ++i)
                    {
                        texts.push_back(prefix + FormatRangeNumber(number, whole));
                        values.push_back(counter++);
                        number += step;
                    }
                }
                continue;
            }

            const std::string text = RequiredText(item, "text", __LINE__);
            if (text.size() > kMaxItemTextSize)
                HALX_CONTENT_RAISE("Item too long " + text);
            std::int32_t engineValue = counter;
            if (const XmlAttribute* processorValue = Attr(item, "processorvalue"))
            {
                const double number = ToNumber(Text(processorValue));
                if (number != std::trunc(number) || number < -2147483648.0 || number > 2147483647.0)
                {
                    const std::string message =
                        NodeName(item) +
                        " uses a non int discrete value, the items should be mapped to int values for the processor";
                    VLOG(kCategory, kLogError, message);
                    throw CException(descriptor.mName + message,
                                     "Velmora::WrapperLib::ContentLoader::ReadDiscreteParamAttributes", __LINE__);
                }
                engineValue = static_cast<std::int32_t>(number);
                explicitValues = true;
            }
            else if (explicitValues)
            {
                VLOG(kCategory, kLogError, NodeName(item), " uses item without specifying the value for the processor",
                     "\n", std::string(108, ' '),
                     "If you prefer to have automatic values use just never set the processor value for any of the "
                     "items and values will be starting at zero like an enumeration ");
                if (descriptor.mTransmitToEngine)
                    HALX_CONTENT_RAISE("Attribute (processorvalue) required not defined");
            }
            texts.push_back(text);
            values.push_back(engineValue);
            ++counter;
        }
    }

    const XmlAttribute* defaultItem = Attr(element, "default_item");
    if (defaultItem != nullptr && !texts.empty())
    {
        const std::int32_t item = ToInteger(Text(defaultItem));
        const auto count = static_cast<std::int32_t>(texts.size());
        if (item < 0 || item >= count)
            HALX_CONTENT_RAISE(descriptor.mName + ": default_item " + std::to_string(item) + " is out of range (" +
                               std::to_string(count) + " items)");
        const float normalized = count == 1 ? 0.0f : static_cast<float>(item) / static_cast<float>(count - 1);
        descriptor.mData.SetFloat(normalized);
        descriptor.mResetValueNorm = normalized;
    }
    else
    {
        descriptor.mData.SetFloat(0.0f);
    }
}

} // namespace Velmora::WrapperLib
