#pragma once

// Copy and paste between numbered slots shown as copy icons: the first click picks the source,
// the second the destination; the selection goes into a parameter and the copying itself is
// left to the actions connected to "TrigCopy" and "TrigPaste".

#include "basictools/xmltools.h"
#include "jucevelmoralib/src/dirovirarizov/ismartcomponentlistener.h"
#include "jucevelmoralib/src/dirovirarizov/iviewcontrolled.h"
#include "jucevelmoralib/src/dirovirarizov/signals.h"
#include "jucevelmoralib/src/dirovirarizov/uibuildercontext.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Velmora::JuceVelmoraLib {

// What the selector needs of a copy icon widget.
class ICopyIcon
{
public:
    virtual ~ICopyIcon() = default;
    virtual void SetCopyText(const std::string& text) = 0;
    // 0 idle, 1 copying.
    virtual void SetCopyMode(int mode) = 0;
    virtual void Flash(int intervalMs) = 0;
    // The value last given to the icon's "UpdateStatus" slot.
    virtual int GetCopyStatus() const = 0;
};

class CopySelector : public DirovirarizOV::ISmartComponentListener,
                     public IViewControlled,
                     public DirovirarizOV::Signals,
                     public DirovirarizOV::Slots
{
public:
    struct Texts
    {
        std::string copy;
        std::string copied;
        std::string paste;
    };

    CopySelector(const std::string& name, IParameterControllerGenerator* generator,
                 const std::vector<std::uint32_t>& paramIds, std::size_t count, bool showOnCopy, Texts texts);

    static std::unique_ptr<CopySelector> Create(const XmlNode* node, const std::string& title,
                                                DirovirarizOV::UIBuilderContext& context);

    void AddIcon(SmartComponent* icon);
    void SetSelected(std::size_t index);
    void UpdateIconTexts();
    void OnPasteDone();

    void onSmartComponentClicked(SmartComponent* component, const juce::MouseEvent& event) override;
    void onSmartComponentDeleted(SmartComponent* component) override;
    void UpdateViewFromModel(std::uint32_t paramId) override;

    std::size_t GetSelected() const { return mSelected; }
    int GetState() const { return mState; }

private:
    IParameterController* At(std::size_t position);
    ICopyIcon* Icon(std::size_t position) const;
    bool MaskBit(std::size_t icon) const { return icon >= 1 && icon <= mMask.size() && mMask[icon - 1]; }
    void HideOthers(std::size_t keepIcon, bool keepMasked);

    std::size_t mSelected = 0;
    int mState = 0;
    std::vector<SmartComponent*> mIcons;
    Texts mTexts;
    std::size_t mCount = 0;
    std::vector<bool> mMask;
    bool mShowOnCopy = false;
    DirovirarizOV::SignalVoid mTrigCopy;
    DirovirarizOV::SignalVoid mTrigPaste;
};

} // namespace Velmora::JuceVelmoraLib
