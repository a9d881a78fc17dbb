#pragma once

// Answers a request for the position of the last point over several envelope editors, so that
// a zoom can fit them all.

#include "basictools/xmltools.h"
#include "jucevelmoralib/src/dirovirarizov/ismartcomponentlistener.h"
#include "jucevelmoralib/src/dirovirarizov/signals.h"
#include "jucevelmoralib/src/dirovirarizov/uibuildercontext.h"

#include <memory>
#include <string>
#include <vector>

namespace Velmora::JuceVelmoraLib {

// What the action needs of an envelope editor (an owner of draggable points).
class ILastPointOwner
{
public:
    virtual ~ILastPointOwner() = default;
    virtual double GetLastPointPosition() const = 0;
};

class MultiEnvAutoZoom : public DirovirarizOV::Signals,
                         public DirovirarizOV::Slots,
                         public DirovirarizOV::ISmartComponentListener
{
public:
    explicit MultiEnvAutoZoom(const std::string& name);

    static std::unique_ptr<MultiEnvAutoZoom> Create(const XmlNode* node, const std::string& title,
                                                    DirovirarizOV::UIBuilderContext& context);

    void AddEditor(SmartComponent* editor);
    void OnLastPtPositionAsked();

    void onSmartComponentClicked(SmartComponent*, const juce::MouseEvent&) override {}
    void onSmartComponentDeleted(SmartComponent* component) override;

private:
    std::vector<SmartComponent*> mEditors;
    DirovirarizOV::SignalDouble mSendLastPtPosition;
};

} // namespace Velmora::JuceVelmoraLib
