/*
 * Works on groups of parameters addressed in two different ways. The copier finds a block member
 * by arithmetic on its position in one flat list of ids, while the dispatcher keeps its linked
 * members in a map keyed by parameter id. Both are listeners with signals and slots of their own,
 * both are built from an XML node by a static Create that hands ownership to the caller, and both
 * leave component clicks unused. A parameter update is ignored by the copier, whose work starts
 * from Copy and Paste, but is received by the dispatcher.
 */
#pragma once

// Copies and pastes the values (or data) of blocks of parameters chosen by selector
// parameters, and links a numbered family of parameters so that its members follow the one
// being edited.

#include "basictools/xmltools.h"
#include "jucevelmoralib/src/dirovirarizov/ismartcomponentlistener.h"
#include "jucevelmoralib/src/dirovirarizov/iviewcontrolled.h"
#include "jucevelmoralib/src/dirovirarizov/signals.h"
#include "jucevelmoralib/src/dirovirarizov/uibuildercontext.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace Velmora::JuceVelmoraLib {

class ParamCopier : public IViewControlled,
                    public DirovirarizOV::ISmartComponentListener,
                    public DirovirarizOV::Signals,
                    public DirovirarizOV::Slots
{
public:
    static constexpr std::size_t kBufferSize = 5120;
    static constexpr std::uint32_t kMaxCopiedData = 1280;

    struct Options
    {
        // Each flag is off by default, so a caller sets just the ones it wants.
        bool isData = false;
        bool reset = false;
        bool pasteInSelected = false;
        bool notEmpty = false;
    };

    // ids: the selectors, then the blocks one after the other, then the destination.
    ParamCopier(const std::string& name, IParameterControllerGenerator* generator, const std::vector<std::uint32_t>& ids,
                int selectorCount, int blockLength, Options options);

    static std::unique_ptr<ParamCopier> Create(const XmlNode* node, const std::string& title,
                                               DirovirarizOV::UIBuilderContext& context);
    // The attached ids for S selectors, block 0 from first to last, a gap between blocks and
    // the destination.
    static std::vector<std::uint32_t> BlockIds(const std::vector<std::uint32_t>& selectors, std::uint32_t first,
                                               std::uint32_t last, std::uint32_t jump, std::uint32_t destination);

    bool Copy();
    void Paste();

    void UpdateViewFromModel(std::uint32_t) override {}
    void onSmartComponentClicked(SmartComponent*, const juce::MouseEvent&) override {}

    int GetStoredEntries() const { return mStored; }

private:
    IParameterController* At(int index);
    // Blocks lie back to back after the selectors: with 2 selectors and a block length of 3,
    // member 1 of block 2 is at index 2 + 2 * 3 + 1 = 9. The arguments are not checked here, and a
    // member equal to mBlockLength would name the first member of the next block.
    IParameterController* Member(int block, int member) { return At(mSelectorCount + block * mBlockLength + member); }
    void Receive(int block, int copiedBlock);

    Options mOptions;
    int mSelectorCount = 0;
    int mBlockLength = 0;
    std::vector<float> mValues;
    struct DataEntry
    {
        // Held inline, so an entry takes the full 5120 bytes whatever size says, and copying an
        // entry copies the whole array.
        std::array<std::uint8_t, kBufferSize> bytes{};
        std::uint32_t size = 0;
    };
    std::vector<DataEntry> mData;
    int mStored = 0;

    DirovirarizOV::SignalInt mCopySignal;
    DirovirarizOV::SignalInt mPasteSignal;
    DirovirarizOV::SignalVoid mCopySignalVoid;
    DirovirarizOV::SignalVoid mPasteSignalVoid;
};

class LinkedComponentParamDispatcher : public DirovirarizOV::ISmartComponentListener,
                                       public IViewControlled,
                                       public DirovirarizOV::Signals,
                                       public DirovirarizOV::Slots
{
public:
    struct Options
    {
        bool keepDiff = false;
        bool absoluteLink = false;
        bool signalMode = false;
    };

    LinkedComponentParamDispatcher(const std::string& name, IParameterControllerGenerator* generator,
                                   const std::vector<std::uint32_t>& family, Options options);

    static std::unique_ptr<LinkedComponentParamDispatcher> Create(const XmlNode* node, const std::string& title,
                                                                  DirovirarizOV::UIBuilderContext& context);

    void SetStatus(int index, int status);
    void SourceChanged(std::uint32_t paramId, float value);
    void UpdateViewFromModel(std::uint32_t paramId) override;
    void onSmartComponentClicked(SmartComponent*, const juce::MouseEvent&) override {}

    // Being linked means having a key in mLinks; the stored float plays no part, so a value of 0
    // still counts.
    bool IsLinked(std::uint32_t paramId) const { return mLinks.count(paramId) != 0; }

private:
    IParameterController* Controller(std::uint32_t paramId);
    IParameterController* Member(int index);

    Options mOptions;
    // Signed and 64 bits wide, so that the initial -1 differs from every 32-bit parameter id,
    // 0xFFFFFFFF included.
    std::int64_t mSourceId = -1;
    std::unordered_map<std::uint32_t, float> mLinks;
    float mLastSourceValue = -1.0f;
    DirovirarizOV::Signal<void(int, float)> mUpdateParam;
};

} // namespace Velmora::JuceVelmoraLib
