/*
 * Implements plug-in parameters: a common base with name, value and listener list, a plain
 * internal kind, and a host-visible kind that keeps a normalized 0..1 value. Names, units, item
 * lists and mappings are looked up in process-wide tables under a lock, so equal ones share
 * storage and a parameter holds pointers to them. SetValueAndNotify stores a value, passes it to
 * the concrete SetValue, then calls the listeners with whatever GetValue returns. Discrete
 * parameters convert between normalized value, item index and text through the item list,
 * continuous ones through the mapping. The listener list has no lock, so callers must not register
 * and notify from different threads at once.
 */
#include "wrapperlib/src/params/baseparameter.h"

#include "basictools/clog.h"
#include "basictools/numbertools.h"
#include "wrapperlib/src/params/paramdescriptor.h"

#include <base/source/fstring.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <tuple>

namespace Velmora::WrapperLib {

namespace {

constexpr std::size_t kMaxTextUnits = 127; // String128 without its terminator

// Copies at most 127 UTF-16 units and the terminator.
void CopyToString128(const std::u16string& text, Steinberg::Vst::String128 target)
{
    const std::size_t count = std::min(text.size(), kMaxTextUnits);
    for (std::size_t i = 0; i < count; ++i)
        target[i] = static_cast<Steinberg::Vst::TChar>(text[i]);
    target[count] = 0;
}

// The text must be non-null and end in a zero unit, because nothing else stops the count.
std::size_t Length16(const Steinberg::Vst::TChar* text)
{
    std::size_t length = 0;
    while (text[length] != 0)
        ++length;
    return length;
}

// The process's list equal to names: item lists repeat over parameters and instances. The lists
// are never destroyed: a host may destroy an instance from an exit handler or a static destructor.
const std::vector<std::string>* ShareValueNames(const std::vector<std::string>& names)
{
    static std::mutex& mutex = *new std::mutex;
    static auto& lists = *new std::set<std::vector<std::string>>;
    const std::lock_guard<std::mutex> lock(mutex);
    // When an equal list is already present, insert returns that element. Set nodes do not move
    // when others are added and nothing is erased here, so the address stays good for as long as
    // the process runs.
    return &*lists.insert(names).first;
}

} // namespace

std::u16string Utf8ToUtf16(const std::string& text)
{
    // Names are mostly ASCII: each byte is its code unit.
    if (std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
        return std::u16string(text.begin(), text.end());
    std::u16string result;
    result.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size())
    {
        const auto c = static_cast<unsigned char>(text[i]);
        char32_t code = 0xFFFD;
        std::size_t length = 1;
        if (c < 0x80)
            code = c;
        else if ((c >> 5) == 0x6)
            length = 2, code = c & 0x1F;
        else if ((c >> 4) == 0xE)
            length = 3, code = c & 0x0F;
        else if ((c >> 3) == 0x1E)
            length = 4, code = c & 0x07;
        else
            length = 0;
        // A sequence cut off by the end of the text fails here, before the loop below could read
        // past the last byte. For the bytes E2 82 AC the loop goes from 0x2 to 0x82 to 0x20AC.
        bool valid = length > 0 && i + length <= text.size();
        for (std::size_t k = 1; valid && k < length; ++k)
        {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if ((next >> 6) != 0x2)
                valid = false;
            else
                code = (code << 6) | (next & 0x3F);
        }
        if (!valid || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        {
            // Just the lead byte is consumed, so decoding resumes at the very next byte and
            // readable text after a broken sequence survives: E2 41 gives U+FFFD and then 'A'.
            result.push_back(u'\xFFFD');
            i += 1;
            continue;
        }
        if (code >= 0x10000)
        {
            // Code points above 0xFFFF need a surrogate pair. U+1F600 leaves 0xF600, whose upper
            // part 0x3D gives D83D and whose lower ten bits 0x200 give DE00.
            code -= 0x10000;
            result.push_back(static_cast<char16_t>(0xD800 + (code >> 10)));
            result.push_back(static_cast<char16_t>(0xDC00 + (code & 0x3FF)));
        }
        else
            result.push_back(static_cast<char16_t>(code));
        i += length;
    }
    return result;
}

namespace {

// The process's text equal to text: parameter names and units repeat over instances. The texts
// are never destroyed, so a reference to one stays valid for the life of the process.
const std::string* ShareText(const std::string& text)
{
    static std::mutex& mutex = *new std::mutex;
    static auto& texts = *new std::set<std::string, std::less<>>;
    const std::lock_guard<std::mutex> lock(mutex);
    return &*texts.insert(text).first;
}

// The process's mapping equal to mapping: host parameters repeat a few ranges and curves over
// thousands of parameters and every instance. Never destroyed, like the texts.
const MappingTools::Mapping* ShareMapping(const MappingTools::Mapping& mapping)
{
    using Key = std::tuple<std::uint32_t, std::uint32_t, int, int, const MappingTools::IPotardMapping*>;
    // The limits are compared by bit pattern, which gives the map a strict order even for NaN. The
    // price is that 0.0 and -0.0 make separate entries.
    const auto bits = [](float value) {
        std::uint32_t b = 0;
        std::memcpy(&b, &value, sizeof b);
        return b;
    };
    // The curve counts by its address, so two curve objects that behave alike still give two
    // entries.
    const Key key{bits(mapping.GetMin()), bits(mapping.GetMax()), mapping.GetPrecision(),
                  mapping.GetFineTunePrecision(), mapping.GetCurve()};
    static std::mutex& mutex = *new std::mutex;
    static auto& mappings = *new std::map<Key, MappingTools::Mapping>;
    const std::lock_guard<std::mutex> lock(mutex);
    return &mappings.try_emplace(key, mapping).first->second;
}

} // namespace

// --- BaseParameter -------------------------------------------------------------------------

BaseParameter::BaseParameter(std::uint32_t id, const std::string& name, bool isDiscrete,
                             const std::vector<std::string>& valueNames, const std::string& unitName,
                             const ParamValue& value, float defaultValue)
    : mId(id)
    , mDefaultValue(defaultValue)
    , mIsDiscrete(isDiscrete)
    , mName(ShareText(name))
    , mValueNames(ShareValueNames(valueNames))
    , mUnitName(ShareText(unitName))
    , mValue(value)
{
}

// Duplicates are kept, so a listener added twice is called twice and needs two removals. The list
// does not own its listeners: each must be removed before it is destroyed.
void BaseParameter::AddListener(IParamListener* listener)
{
    mListeners.push_back(listener);
}

bool BaseParameter::RemoveListener(IParamListener* listener)
{
    // Null is turned away first, since slots emptied during a running loop are null and would
    // match the search. Of several equal registrations the earliest goes.
    const auto found = listener == nullptr ? mListeners.end() : std::find(mListeners.begin(), mListeners.end(), listener);
    if (found == mListeners.end())
    {
        VLOG("internal", kLogWarning, "could not find listener to remove ", VLOG_LOCATION_PARTS);
        return false;
    }
    // Erasing during a loop would shift later entries onto visited indexes. With A, B, C, if A
    // removed itself at index 0, B would move there and the loop would go on with C, leaving B
    // out.
    if (mNotifyDepth > 0)
        *found = nullptr;
    else
        mListeners.erase(found);
    return true;
}

std::vector<IParamListener*> BaseParameter::GetListeners() const
{
    std::vector<IParamListener*> listeners;
    for (IParamListener* listener : mListeners)
        if (listener != nullptr)
            listeners.push_back(listener);
    return listeners;
}

// Calls each listener by index, because a callback may add listeners and make the vector
// reallocate, which would invalidate iterators. The value source is asked again before each call.
// The depth is a counter and not a flag, since a callback may notify the same parameter again.
template <class ValueSource>
void BaseParameter::RunListenerLoop(std::int32_t originCode, ValueSource valueSource)
{
    // Registrations made during the loop lie past `count` and wait for the next loop; removed
    // ones are null until the outermost loop ends.
    const std::size_t count = mListeners.size();
    ++mNotifyDepth;
    try
    {
        for (std::size_t i = 0; i < count && i < mListeners.size(); ++i)
        {
            IParamListener* listener = mListeners[i];
            if (listener != nullptr)
                listener->OnParamValueChanged(mId, valueSource(), originCode);
        }
    }
    catch (...)
    {
        // The depth must drop on this path too. Otherwise the parameter would look as if it were
        // still notifying, and removed entries would stay in the list as null for good.
        --mNotifyDepth;
        CompactListeners();
        throw;
    }
    --mNotifyDepth;
    CompactListeners();
}

void BaseParameter::CompactListeners()
{
    // An inner loop must leave the nulls in place, because the outer loops still hold indexes into
    // the list.
    if (mNotifyDepth == 0)
        mListeners.erase(std::remove(mListeners.begin(), mListeners.end(), nullptr), mListeners.end());
}

void BaseParameter::NotifyListeners(std::int32_t originCode)
{
    // GetValue runs once per listener, so if one callback changes the parameter, the listeners
    // after it receive the new value.
    RunListenerLoop(originCode, [this] { return GetValue(); });
}

void BaseParameter::NotifyChange(const ParamValue* value, std::int32_t originCode)
{
    // Every listener gets the caller's pointer, which must therefore stay valid until the last
    // callback returns.
    RunListenerLoop(originCode, [value] { return value; });
}

void BaseParameter::SetName(const std::string& name)
{
    // GetName hands out this very string, so it can come back as the argument. Going on would make
    // a needless private copy of a shared text.
    if (&name == mName)
        return;
    // The shared text must not be edited, as other parameters point to it. The private string is
    // reused by later renames, so a reference taken from GetName after the first rename shows the
    // later names too.
    if (mRename == nullptr)
        mRename = std::make_unique<std::string>(name);
    else
        *mRename = name;
    mName = mRename.get();
}

void BaseParameter::SetValueAndNotify(const ParamValue& value, std::int32_t originCode)
{
    // This assignment is what changes an InternalParam, whose SetValue does nothing. For a
    // VstParam, GetValue later overwrites mValue with the stored normalized value: passing 1.5
    // makes the listeners hear 1.0, and passing NaN makes them hear the previous value.
    mValue = value;
    SetValue(value, originCode);
    NotifyListeners(originCode);
}

// --- InternalParam -------------------------------------------------------------------------

InternalParam::InternalParam(std::uint32_t id, const ParamDescriptor& descriptor)
    : BaseParameter(id, descriptor.mDisplayName, descriptor.mIsDiscrete, descriptor.mDiscreteValues,
                    descriptor.mUnitName, descriptor.mData,
                    descriptor.mData.IsFloat() ? descriptor.mData.GetFloat() : 0.0f)
{
}

InternalParam::InternalParam(std::uint32_t id, const std::string& name, bool isDiscrete,
                             const std::vector<std::string>& valueNames, const std::string& unitName,
                             const ParamValue& value, float defaultValue)
    : BaseParameter(id, name, isDiscrete, valueNames, unitName, value, defaultValue)
{
}

// --- VstParam ------------------------------------------------------------------------------

std::int32_t NormalizedToDiscreteIndex(float value, std::int32_t count)
{
    if (count < 1)
        return 0;
    // With 4 items, 0.5 gives 2, 0.99 gives 3.96 and so 3, and 1.0 gives 4, which is limited to
    // the last index 3.
    const float scaled = static_cast<float>(count) * value;
    std::int32_t index = std::numeric_limits<std::int32_t>::min();
    // Converting a float outside the int32 range is undefined in C++, so such values keep the
    // minimum set above and end as index 0. That covers NaN and both infinities.
    if (std::isfinite(scaled) && scaled > -2147483648.0f && scaled < 2147483648.0f)
        index = static_cast<std::int32_t>(scaled);
    return std::max(std::min(index, count - 1), 0);
}

VstParam::VstParam(std::uint32_t id, bool isDiscrete, const std::string& name, const std::string& unitName,
                   float defaultValue, std::int32_t flags, const std::vector<std::string>& valueNames,
                   std::int32_t unitId, const MappingTools::Mapping& mapping)
    : BaseParameter(id, name, isDiscrete, valueNames, unitName, ParamValue(defaultValue), defaultValue)
    , mMapping(ShareMapping(mapping))
    , mDefaultNormalized(static_cast<double>(defaultValue))
    , mFlags(flags)
    , mUnitId(unitId)
{
    // The current value starts within 0..1, while the default reported to the host is kept as
    // given.
    Store(std::clamp(static_cast<double>(defaultValue), 0.0, 1.0));
}

// One mutex serves all parameters of the process. It is not recursive and SetName takes it, so a
// caller that holds it must not call SetName.
std::mutex& VstParam::InfoMutex()
{
    static std::mutex& mutex = *new std::mutex;
    return mutex;
}

Steinberg::Vst::ParameterInfo VstParam::getInfo() const
{
    Steinberg::Vst::ParameterInfo info{};
    info.id = mId;
    const std::u16string title = Utf8ToUtf16(*mName);
    CopyToString128(title, info.title);
    CopyToString128(title, info.shortTitle);
    CopyToString128(Utf8ToUtf16(*mUnitName), info.units);
    info.stepCount = StepCount();
    info.defaultNormalizedValue = mDefaultNormalized;
    info.unitId = mUnitId;
    info.flags = mFlags;
    return info;
}

std::int32_t VstParam::StepCount() const
{
    // Five names give 4 steps. An empty list would give -1 and is raised to 0, the count by which
    // VST marks a continuous parameter.
    return std::max<std::int32_t>(static_cast<std::int32_t>(mValueNames->size()) - 1, 0);
}

// Both copies are written here and nowhere else, which keeps them equal. The plain one serves
// getNormalized, and the atomic one serves other threads through the acquiring load in
// GetSharedNormalized.
void VstParam::Store(Steinberg::Vst::ParamValue value)
{
    mNormalized = value;
    mShared.store(value, std::memory_order_release);
}

bool VstParam::setNormalized(Steinberg::Vst::ParamValue value)
{
    // NaN compares false with everything, so clamp would let it through to be stored.
    if (std::isnan(value))
        return false;
    value = std::clamp(value, 0.0, 1.0);
    // The comparison follows the clamp, so 1.7 counts as unchanged when the value is already 1.0.
    if (value == mNormalized)
        return false;
    Store(value);
    return true;
}

const ParamValue* VstParam::GetValue()
{
    // Writes to the parameter even though it looks like a read. The returned pointer refers to
    // this member, so the next call overwrites what an earlier caller is still looking at.
    mValue.SetFloat(static_cast<float>(getNormalized()));
    return &mValue;
}

void VstParam::SetValue(const ParamValue& value, std::int32_t originCode)
{
    const double normalized = static_cast<double>(value.GetFloat());
    // The result of setNormalized is dropped, so SetValueAndNotify calls the listeners even when
    // the value did not change.
    if (originCode > 1)
        setNormalized(normalized);
    else if (!std::isnan(normalized))
        Store(std::clamp(normalized, 0.0, 1.0));
}

void VstParam::SetName(const std::string& name)
{
    // The host's description reads the name under the same lock.
    const std::lock_guard<std::mutex> lock(InfoMutex());
    BaseParameter::SetName(name);
}

Steinberg::Vst::ParamValue VstParam::toPlain(Steinberg::Vst::ParamValue valueNormalized) const
{
    if (mIsDiscrete)
    {
        const auto count = static_cast<std::int32_t>(mValueNames->size());
        if (count <= 0)
            return 0.0;
        // Discrete plain values are item indexes: with 5 items, 0.5 gives 2.5 and so index 2.
        return NormalizedToDiscreteIndex(static_cast<float>(valueNormalized), count);
    }
    return static_cast<double>(mMapping->NormalizedToValue(static_cast<float>(valueNormalized)));
}

Steinberg::Vst::ParamValue VstParam::toNormalized(Steinberg::Vst::ParamValue plainValue) const
{
    if (mIsDiscrete)
    {
        const float steps = static_cast<float>(static_cast<std::int64_t>(mValueNames->size()) - 1);
        // A single item would mean dividing by zero, and an empty list would give -1 steps.
        if (steps == 0.0f || mValueNames->empty())
            return 0.0;
        // Index k of n items becomes k / (n - 1), and toPlain multiplies by n, giving k + k / (n -
        // 1), which truncates back to k. With 5 items, index 2 gives 0.5 and index 4 gives 1.0.
        // The result is not clamped, so an index past the end gives more than 1.
        return static_cast<double>(static_cast<float>(static_cast<std::int64_t>(plainValue)) / steps);
    }
    return static_cast<double>(mMapping->ValueToNormalized(static_cast<float>(plainValue)));
}

void VstParam::toString(Steinberg::Vst::ParamValue valueNormalized, Steinberg::Vst::String128 string) const
{
    if (string == nullptr)
        return;
    // Clears the whole buffer, so the text is empty if no item is written below and no earlier
    // text remains after a short one.
    std::fill(string, string + 128, Steinberg::Vst::TChar(0));
    const double plain = toPlain(valueNormalized);
    if (mIsDiscrete)
    {
        const auto index = static_cast<std::size_t>(plain);
        // Fails just when there are no items, because toPlain then returns 0 and otherwise keeps
        // the index in range.
        if (index < mValueNames->size())
            CopyToString128(Utf8ToUtf16((*mValueNames)[index]), string);
        return;
    }
    const float magnitude = std::fabs(static_cast<float>(plain));
    // Larger values show fewer decimals: 123.4 gives 123, 12.34 gives 12.3, 1.234 gives 1.23 and
    // 0.1234 gives 0.123. The choice is made before rounding, so 9.999 prints as 10.00.
    const int decimals = magnitude >= 100.0f ? 0 : magnitude >= 10.0f ? 1 : magnitude >= 1.0f ? 2 : 3;
    char text[128] = {};
    Velmora::SnprintfC(text, sizeof(text), "%.*lf", decimals, plain);
    CopyToString128(Utf8ToUtf16(text), string);
}

// The inverse of toString. On false, valueNormalized keeps what the caller had in it.
bool VstParam::fromString(const Steinberg::Vst::TChar* string, Steinberg::Vst::ParamValue& valueNormalized) const
{
    if (string == nullptr)
        return false;
    if (!mIsDiscrete)
    {
        const Steinberg::String text(reinterpret_cast<const Steinberg::char16*>(string));
        double plain = 0.0;
        const ClassicNumberScope classic; // the host's text reads with a decimal point
        if (!text.scanFloat(plain))
            return false;
        valueNormalized = toNormalized(plain);
        return true;
    }
    const std::size_t length = Length16(string);
    if (length == 0)
        return false;
    // Names are tried before indexes, so an item called "2" wins over the item at index 2. The
    // match is exact, including case, and of two equal names the first is chosen.
    for (std::size_t index = 0; index < mValueNames->size(); ++index)
    {
        const std::string& name = (*mValueNames)[index];
        if (name.size() != length)
            continue;
        bool same = true;
        // Going through unsigned char keeps a byte above 0x7F from being sign-extended into a
        // different unit where char is signed.
        for (std::size_t k = 0; k < length && same; ++k)
            same = string[k] == static_cast<Steinberg::Vst::TChar>(static_cast<unsigned char>(name[k]));
        if (same)
        {
            valueNormalized = toNormalized(static_cast<double>(index));
            return true;
        }
    }
    // A decimal item index (at most 127 characters). Texts that are not plain ASCII digits
    // cannot be one.
    std::string ascii;
    for (std::size_t k = 0; k < length && k < kMaxTextUnits; ++k)
    {
        if (string[k] > 0x7F)
            return false;
        ascii.push_back(static_cast<char>(string[k]));
    }
    long long number = 0;
    // Reading skips leading blanks and stops at the first character that is not part of the
    // number, so "3 dB" reads as 3.
    if (std::sscanf(ascii.c_str(), "%lld", &number) != 1)
        return false;
    // A negative index names no item.
    if (number < 0 || number > StepCount())
        return false;
    // With 5 items, "4" gives 1.0 and "5" has already been refused. With no items StepCount is 0,
    // so "0" is accepted and gives 0.0.
    valueNormalized = toNormalized(static_cast<double>(number));
    return true;
}

} // namespace Velmora::WrapperLib
