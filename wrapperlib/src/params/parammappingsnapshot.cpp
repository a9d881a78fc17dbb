// The audio side of the mapping: the snapshot that the message thread publishes and the
// computation of mapped values over it, bounded and without allocation.

#include "wrapperlib/src/params/parammappingmgr.h"

#include <algorithm>

namespace Velmora::WrapperLib {

// --- the audio side's snapshot ------------------------------------------------------------

const MappingSnapshot::Source* MappingSnapshot::FindSource(std::int32_t id) const
{
    // The binary search needs mSources in ascending id order, which BuildSnapshot gets by walking
    // the ordered mMappables.
    const auto it = std::lower_bound(mSources.begin(), mSources.end(), id,
                                     [](const Source& source, std::int32_t key) { return source.mId < key; });
    return it != mSources.end() && it->mId == id ? &*it : nullptr;
}

// Needs mValues sorted by id without duplicates, as BuildSnapshot leaves it. If the id is absent,
// value is left untouched.
bool MappingSnapshot::FindValue(std::int32_t id, float& value) const
{
    const auto it = std::lower_bound(mValues.begin(), mValues.end(), id,
                                     [](const auto& entry, std::int32_t key) { return entry.first < key; });
    if (it == mValues.end() || it->first != id)
        return false;
    value = it->second;
    return true;
}

// Flattens the mapping into arrays: a source owns a range of mTargets, and a target owns a range
// of mPairs. The reader then needs only indices and searches, with no access to the manager's
// maps.
std::unique_ptr<MappingSnapshot> ParamMappingMgr::BuildSnapshot()
{
    auto snapshot = std::make_unique<MappingSnapshot>();
    snapshot->mBaseValues = mBaseValues;
    // With nothing to map, the snapshot still carries the base values but has no sources, so
    // computing over it yields no results.
    if (mParamManager == nullptr || mMappables.empty() || mWorkingSlot > 2)
        return snapshot;
    std::vector<std::int32_t> valueIds;
    std::vector<IdPair> pairs;
    for (const auto& [sourceId, info] : mMappables) // ordered by id
    {
        MappingSnapshot::Source source;
        source.mId = sourceId;
        // Ranges are stored as offsets, because the vectors still grow and may move their
        // elements.
        source.mFirstTarget = static_cast<std::uint32_t>(snapshot->mTargets.size());
        for (std::int32_t n = 0; n < info.mMappingCount; ++n)
        {
            std::int32_t target = -1;
            if (!FindMappedParam(sourceId, info, target, n))
                continue;
            // A target is stored with its full set of pairs, not just the one for this source,
            // since its value is the sum over the sources that modulate it.
            GetAllMappablesAndAmountsForMapped(target, pairs);
            MappingSnapshot::Target entry;
            entry.mId = target;
            entry.mMappable = DescriptorOf(target).mMappable;
            entry.mFirstPair = static_cast<std::uint32_t>(snapshot->mPairs.size());
            entry.mPairCount = static_cast<std::uint32_t>(pairs.size());
            snapshot->mPairs.insert(snapshot->mPairs.end(), pairs.begin(), pairs.end());
            snapshot->mTargets.push_back(entry);
            valueIds.push_back(target);
            for (const auto& [pairSource, amount] : pairs)
            {
                if (pairSource != -1)
                    valueIds.push_back(pairSource);
                if (amount != -1)
                    valueIds.push_back(amount);
            }
        }
        source.mTargetCount = static_cast<std::uint32_t>(snapshot->mTargets.size()) - source.mFirstTarget;
        // A source without targets is left out, so FindSource gives null for it and the
        // computation ends at once.
        if (source.mTargetCount != 0)
            snapshot->mSources.push_back(source);
    }
    // One parameter can appear as target, source and amount, so ids are sorted and made unique
    // before their values are read. FindValue depends on this order.
    std::sort(valueIds.begin(), valueIds.end());
    valueIds.erase(std::unique(valueIds.begin(), valueIds.end()), valueIds.end());
    snapshot->mValues.reserve(valueIds.size());
    for (std::int32_t id : valueIds)
        snapshot->mValues.emplace_back(id, ValueOf(id));
    return snapshot;
}

void ParamMappingMgr::PublishSnapshot()
{
    std::unique_ptr<MappingSnapshot> fresh = BuildSnapshot();
    // Room is made before the exchange: if the allocation throws, the published snapshot is still
    // in place, and the push_back after the exchange cannot fail and lose the old pointer.
    mRetiredSnapshots.reserve(mRetiredSnapshots.size() + 1);
    if (MappingSnapshot* old = mSnapshot.exchange(fresh.release()))
        mRetiredSnapshots.push_back(old);
    ++mSnapshotCount;
    FreeRetiredSnapshots();
}

// Deletes replaced snapshots except the one announced by the audio side, which stays in the list
// until a later call. There is a single announcement pointer, so this supports one reader at a
// time.
void ParamMappingMgr::FreeRetiredSnapshots()
{
    MappingSnapshot* inUse = mSnapshotInUse.load();
    for (auto it = mRetiredSnapshots.begin(); it != mRetiredSnapshots.end();)
    {
        if (*it == inUse)
        {
            ++it;
            continue;
        }
        delete *it;
        it = mRetiredSnapshots.erase(it);
    }
}

namespace {

// Appends only within the existing capacity, so it never allocates. The caller must reserve
// beforehand; a list with no capacity refuses the first item.
template <class T>
bool PushBounded(std::vector<T>& list, const T& item)
{
    if (list.size() >= list.capacity())
        return false;
    list.push_back(item);
    return true;
}

// One computation of the audio side over a snapshot; base values it sets or adds go to the
// caller's scratch list, so the snapshot stays untouched.
class SnapshotComputation
{
public:
    using IdValue = ParamMappingMgr::IdValue;

    SnapshotComputation(const MappingSnapshot& snapshot, std::vector<IdValue>& out, std::vector<IdValue>& bases)
        : mSnapshot(snapshot)
        , mOut(out)
        , mBases(bases)
    {
    }

    bool Overflowed() const { return mOverflow; }

    // Computes the targets of one source and follows those that are sources themselves. Depths 0
    // to 8 are processed and deeper calls return, which ends mappings that form a loop.
    void Compute(std::int32_t sourceId, float value, int depth)
    {
        const MappingSnapshot::Source* source = mSnapshot.FindSource(sourceId);
        if (source == nullptr || depth > 8)
            return;
        for (std::uint32_t t = 0; t < source->mTargetCount && !mOverflow; ++t)
        {
            const MappingSnapshot::Target& target = mSnapshot.mTargets[source->mFirstTarget + t];
            const auto* pairs = mSnapshot.mPairs.data() + target.mFirstPair;
            float base = 0.0f;
            bool direct = false;
            // A pair without an amount (-1) means the source sets the target directly instead of
            // modulating it.
            for (std::uint32_t p = 0; p < target.mPairCount; ++p)
                direct = direct || (pairs[p].first == sourceId && pairs[p].second == -1);
            if (direct)
            {
                // A direct source replaces the base; a modulating one leaves it as it is and only
                // changes the sum on top.
                SetBase(target.mId, value);
                base = value;
            }
            else
                base = GetOrAddBase(target.mId, Value(target.mId, sourceId, value));
            float sum = 0.0f;
            for (std::uint32_t p = 0; p < target.mPairCount; ++p)
            {
                const auto [pairSource, amount] = pairs[p];
                // An amount of 0.5 is neutral, lower values subtract and higher ones add. With
                // base 0.4, source 0.5 and amount 0.75 the term is 0.5 * 0.25 * 2 = 0.25, so the
                // target becomes 0.65.
                if (pairSource != -1 && amount != -1)
                    sum += Value(pairSource, sourceId, value) * (Value(amount, sourceId, value) - 0.5f) * 2.0f;
            }
            const float targetValue = std::clamp(base + sum, 0.0f, 1.0f);
            Emit(target.mId, targetValue);
            // Direct sources receive the base, not the modulated value, so they stay in step with
            // the unmodulated setting.
            for (std::uint32_t p = 0; p < target.mPairCount; ++p)
                if (pairs[p].first != -1 && pairs[p].second == -1)
                    Emit(pairs[p].first, base);
            if (target.mMappable)
                Compute(target.mId, targetValue, depth + 1);
        }
    }

private:
    // The source being changed reads its new value; everything else the published one.
    float Value(std::int32_t id, std::int32_t sourceId, float sourceValue) const
    {
        if (id == sourceId)
            return sourceValue;
        float value = 0.0f;
        // An id that is not in the snapshot reads as 0.
        return mSnapshot.FindValue(id, value) ? value : 0.0f;
    }
    IdValue* FindBase(std::int32_t id)
    {
        for (IdValue& entry : mBases)
            if (entry.first == id)
                return &entry;
        return nullptr;
    }
    const IdValue* FindPublishedBase(std::int32_t id) const
    {
        for (const IdValue& entry : mSnapshot.mBaseValues)
            if (entry.first == id)
                return &entry;
        return nullptr;
    }
    // Looks in the scratch list first, as it holds bases set during this computation, then in the
    // published ones. Only if both lack the id is the given value added.
    float GetOrAddBase(std::int32_t id, float value)
    {
        if (const IdValue* entry = FindBase(id))
            return entry->second;
        if (const IdValue* entry = FindPublishedBase(id))
            return entry->second;
        mOverflow = mOverflow || !PushBounded(mBases, IdValue(id, value));
        return value;
    }
    void SetBase(std::int32_t id, float value)
    {
        // The published base is never changed; the scratch entry takes precedence over it in
        // GetOrAddBase.
        if (IdValue* entry = FindBase(id))
            entry->second = value;
        else
            mOverflow = mOverflow || !PushBounded(mBases, IdValue(id, value));
    }
    // Once the overflow flag is set, nothing more is pushed. An id reached by several paths is
    // listed more than once, in order of computation.
    void Emit(std::int32_t id, float value) { mOverflow = mOverflow || !PushBounded(mOut, IdValue(id, value)); }

    const MappingSnapshot& mSnapshot;
    std::vector<IdValue>& mOut;
    std::vector<IdValue>& mBases;
    bool mOverflow = false;
};

} // namespace

// Returns false if no snapshot could be held or a list was full. A source without targets is a
// success with empty lists. The capacity of both lists, reserved by the caller, limits the number
// of results.
bool ParamMappingMgr::ComputeMappedValues(std::int32_t sourceId, float value, std::vector<IdValue>& outValues,
                                          std::vector<IdValue>& baseValues)
{
    // Clearing keeps the capacity, which PushBounded relies on.
    outValues.clear();
    baseValues.clear();
    // Hold the snapshot: announce it, then check it is still the published one.
    MappingSnapshot* snapshot = mSnapshot.load();
    bool held = false;
    for (int attempt = 0; attempt < 4 && !held; ++attempt)
    {
        // The store must precede the second load. If the pointer is unchanged, a publisher that
        // swaps it later will see the announcement and keep the snapshot. If it changed, the old
        // one may already be deleted, so the newer one is tried, up to four times in all.
        mSnapshotInUse.store(snapshot);
        MappingSnapshot* again = mSnapshot.load();
        held = again == snapshot;
        snapshot = again;
    }
    if (!held || snapshot == nullptr)
    {
        mSnapshotInUse.store(nullptr);
        return false;
    }
    SnapshotComputation computation(*snapshot, outValues, baseValues);
    computation.Compute(sourceId, value, 0);
    // From here on the snapshot may be deleted by the message thread, so only the computation's
    // own overflow flag is read afterwards.
    mSnapshotInUse.store(nullptr);
    if (computation.Overflowed())
    {
        // A partial result is dropped, so the caller never applies only some of the mapped values.
        outValues.clear();
        return false;
    }
    return true;
}

} // namespace Velmora::WrapperLib
