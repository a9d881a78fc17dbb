/*
 * Declares two listeners that link parameters by reacting to their changes. Both are entered
 * through UpdateViewFromModel and share the state and the synchronising code of ViewLinked; the
 * derived class adds a parameter whose value above 0 turns linking on. Configure has to run once
 * after construction, as both CreateVL methods do, for the attributes it reads to take effect.
 */
#pragma once

// Keeps a list of parameters in step while linking is on: all equal, in increasing order, or
// in increasing order of discrete index; linking switched by a slot or a controlling parameter.

#include "basictools/xmltools.h"
#include "jucevelmoralib/src/dirovirarizov/ismartcomponentlistener.h"
#include "jucevelmoralib/src/dirovirarizov/iviewcontrolled.h"
#include "jucevelmoralib/src/dirovirarizov/signals.h"
#include "jucevelmoralib/src/dirovirarizov/uibuildercontext.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Velmora::JuceVelmoraLib {

// In each mode the parameter that changed is the source; the two increasing modes write only to
// parameters that would break the order.
enum SynchronousMode : int
{
    e_sync_notified = 0,
    e_sync_increasing = 1,
    e_sync_discrete_increasing = 2
};

class ViewLinked : public DirovirarizOV::ISmartComponentListener, public IViewControlled, public DirovirarizOV::Slots
{
public:
    // Answers true while a preset is being loaded.
    using PresetLoadingQuery = std::function<bool()>;

    ViewLinked(const std::string& name, IParameterControllerGenerator* generator,
               const std::vector<std::uint32_t>& paramIds, PresetLoadingQuery presetLoading, SynchronousMode mode);

    static std::unique_ptr<ViewLinked> CreateVL(const XmlNode* node, const std::string& title,
                                                PresetLoadingQuery presetLoading,
                                                DirovirarizOV::UIBuilderContext& context);
    static std::unique_ptr<ViewLinked> Create(const XmlNode* node, const std::string& title,
                                              DirovirarizOV::UIBuilderContext& context);
    static SynchronousMode GetSynchronousModeFromXml(const XmlNode* node);

    void UpdateViewFromModel(std::uint32_t paramId) override;
    // A number above 0 switches linking on, 0 or less switches it off.
    virtual void SetActive(int active);
    bool IsActive() const { return mActive; }
    void onSmartComponentClicked(SmartComponent*, const juce::MouseEvent&) override {}

protected:
    // Reads the attributes after construction (affinity, discrete check, reset list).
    void Configure(const XmlNode* node, bool startAsUnlinked);
    void Synchronise(std::uint32_t paramId);
    IParameterController* Controller(std::uint32_t paramId);

    // True while Synchronise writes, so that changes caused by its own writes are ignored.
    bool mBusy = false;
    // The order has a meaning: in the increasing modes the values must rise along this list.
    std::vector<std::uint32_t> mLinkedIds;
    // False with the "min" affinity, where linking starts from the smallest value instead of the
    // first parameter.
    bool mInOrderAffinity = true;
    // One flag for each position in mLinkedIds; both must keep the same size.
    std::vector<bool> mResetOnUnlink;
    PresetLoadingQuery mPresetLoading;
    SynchronousMode mMode = e_sync_notified;
    bool mActive = true;
};

class ViewLinkedControlled : public ViewLinked
{
public:
    ViewLinkedControlled(const std::string& name, IParameterControllerGenerator* generator,
                         const std::vector<std::uint32_t>& paramIds, std::uint32_t controlId,
                         PresetLoadingQuery presetLoading, SynchronousMode mode);

    static std::unique_ptr<ViewLinkedControlled> CreateVL(const XmlNode* node, const std::string& title,
                                                          PresetLoadingQuery presetLoading,
                                                          DirovirarizOV::UIBuilderContext& context);
    static std::unique_ptr<ViewLinkedControlled> Create(const XmlNode* node, const std::string& title,
                                                        DirovirarizOV::UIBuilderContext& context);

    void UpdateViewFromModel(std::uint32_t paramId) override;

private:
    // Has an entry in the base class, but is kept out of mLinkedIds.
    std::uint32_t mControlId;
};

} // namespace Velmora::JuceVelmoraLib
