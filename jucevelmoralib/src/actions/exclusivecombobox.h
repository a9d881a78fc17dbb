#pragma once

// Keeps several comboboxes from choosing the same value: the items chosen in one are disabled
// in all of them, except the values any number of them may share.

#include "basictools/xmltools.h"
#include "jucevelmoralib/src/dirovirarizov/ismartcomponentlistener.h"
#include "jucevelmoralib/src/dirovirarizov/iviewcontrolled.h"
#include "jucevelmoralib/src/dirovirarizov/uibuildercontext.h"

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace Velmora::JuceVelmoraLib {

// What the action needs of a combobox: its items and their disabled flags.
class IExclusiveItems
{
public:
    virtual ~IExclusiveItems() = default;
    virtual int GetExclusiveItemCount() const = 0;
    virtual void SetExclusiveItemEnabled(int item, bool enabled) = 0;
};

class ExclusiveComboboxValue : public IViewControlled, public DirovirarizOV::ISmartComponentListener
{
public:
    ExclusiveComboboxValue(const std::string& name, IParameterControllerGenerator* generator,
                           const std::vector<std::uint32_t>& paramIds, std::set<int> nonExclusive);

    static std::unique_ptr<ExclusiveComboboxValue> Create(const XmlNode* node, const std::string& title,
                                                          DirovirarizOV::UIBuilderContext& context);

    void AddCombobox(SmartComponent* combobox);
    void UpdateExclusions(std::uint32_t paramId);

    void UpdateViewFromModel(std::uint32_t paramId) override { UpdateExclusions(paramId); }
    void onSmartComponentClicked(SmartComponent*, const juce::MouseEvent&) override {}
    void onSmartComponentDeleted(SmartComponent* component) override;

private:
    std::map<std::uint32_t, int> mLastIndex;
    std::vector<SmartComponent*> mComboboxes;
    std::set<int> mNonExclusive;
};

} // namespace Velmora::JuceVelmoraLib
