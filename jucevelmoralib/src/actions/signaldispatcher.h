#pragma once

// Routes one incoming signal to the slots of an ordered list of targets: by an index carried in
// the call, to every target, with a fixed index added, through an And/Or of several inputs,
// through an index table, or with the payload dropped.

#include "basictools/xmltools.h"
#include "jucevelmoralib/src/dirovirarizov/ismartcomponentlistener.h"
#include "jucevelmoralib/src/dirovirarizov/signals.h"
#include "jucevelmoralib/src/dirovirarizov/uibuildercontext.h"

#include <boost/any.hpp>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Velmora::JuceVelmoraLib {

class SignalDispatcher : public DirovirarizOV::ISmartComponentListener, public DirovirarizOV::Slots
{
public:
    struct DispatchTarget
    {
        DirovirarizOV::Slots* slots = nullptr; // null for a placeholder
        std::string title;
        std::string slotName;
        int signature = -1;
        boost::any function; // std::function of the signature, taken at registration
    };

    SignalDispatcher(const std::string& name, const std::string& kind, int nbGeneratedSlots,
                     std::vector<std::string> arguments);

    void AddTarget(DirovirarizOV::Slots* slots, const std::string& title, const std::string& slotName);
    // Checks the configuration for the kind, takes the targets' slot functions and registers the
    // dispatch slots; once, after the last target.
    void RegisterDispatchSlot();

    static std::unique_ptr<SignalDispatcher> Create(const XmlNode* node, const std::string& title,
                                                    DirovirarizOV::UIBuilderContext& context);
    // The "arguments" text split at every comma, one leading comma skipped.
    static std::vector<std::string> SplitArguments(const std::string& text);

    void onSmartComponentClicked(SmartComponent*, const juce::MouseEvent&) override {}

    const std::string& GetKind() const { return mKind; }
    const std::vector<DispatchTarget>& GetTargets() const { return mTargets; }

private:
    template <class Sig>
    void ConnectChildren();
    template <class Sig, class... Args>
    void CallTarget(const DispatchTarget& target, Args&&... args) const;
    template <class Sig, class... Args>
    void CallAll(Args&&... args) const;
    void CheckNoArguments() const;
    void CheckAtMostOneTarget() const;
    void CheckArguments() const;
    void Fail(const std::string& message, int line) const;
    void LogicInput(int input, int value, bool isAnd);
    // The table entry at the index: false when the call is dropped.
    bool Reindex(int index, int& value) const;

    std::string mKind;
    int mNbGeneratedSlots = 0;
    std::vector<std::string> mArguments;
    std::vector<DispatchTarget> mTargets;
    std::vector<std::int32_t> mLogicStates;
};

} // namespace Velmora::JuceVelmoraLib
