#pragma once

// The GUI vocabulary: every name a GUI description is matched against, generated from
// tools/vocabgen/vocabulary.txt, and the 64-bit DJB2 hash on which the component and listener
// factories dispatch.

#include "jucevelmoralib/vocabulary_generated.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace Velmora::JuceVelmoraLib::Vocabulary {

// Start value 5381; h = h * 33 + byte, each byte taken as a signed 8-bit value, modulo 2^64.
constexpr std::uint64_t Djb2(std::string_view text)
{
    std::uint64_t h = 5381;
    for (char c : text)
        h = h * 33u + static_cast<std::uint64_t>(static_cast<std::int64_t>(static_cast<signed char>(c)));
    return h;
}

template <std::size_t N, std::size_t M>
constexpr bool HashesAreDistinct(const std::array<std::string_view, N>& first, const std::array<std::string_view, M>& second)
{
    std::array<std::uint64_t, N + M> hashes{};
    for (std::size_t i = 0; i < N; ++i)
        hashes[i] = Djb2(first[i]);
    for (std::size_t i = 0; i < M; ++i)
        hashes[N + i] = Djb2(second[i]);
    for (std::size_t i = 0; i < N + M; ++i)
        for (std::size_t j = i + 1; j < N + M; ++j)
            if (hashes[i] == hashes[j])
                return false;
    return true;
}

// The DJB2 hash of each element name, in the order of ElementNames::kAll.
inline constexpr auto kElementNameHashes = [] {
    std::array<std::uint64_t, ElementNames::kAll.size()> hashes{};
    for (std::size_t i = 0; i < hashes.size(); ++i)
        hashes[i] = Djb2(ElementNames::kAll[i]);
    return hashes;
}();

// Whether the component factory builds the name as an element of the vocabulary (by its rules
// in the component registry): the name's hash is an element name's.
constexpr bool IsElementName(std::string_view name)
{
    const std::uint64_t hash = Djb2(name);
    for (std::uint64_t elementHash : kElementNameHashes)
        if (elementHash == hash)
            return true;
    return false;
}

static_assert(ElementNames::kAll.size() == 122 && ListenerNames::kAll.size() == 31);
static_assert(HashesAreDistinct(ElementNames::kAll, ListenerNames::kAll),
              "two factory names share a DJB2 hash; the factories could not tell them apart");

// The easing code of a name: its position in the easing names, 0 when none matches.
inline int EasingCodeFromName(std::string_view name)
{
    for (std::size_t i = 0; i < EasingNames::kAll.size(); ++i)
        if (EasingNames::kAll[i] == name)
            return static_cast<int>(i);
    return 0;
}

} // namespace Velmora::JuceVelmoraLib::Vocabulary
