/*
 * Builds the toolbar's filter menu from the controller's bank and type names and turns the chosen
 * entry into a column selection. ShowTypeMenu numbers the entries and passes both name lists to
 * the menu callback, which gives them to RunTypeChoice so the number is decoded against the lists
 * it was made from. mFilterMode keeps the last kind of filter chosen and decides which entry is
 * ticked when the menu opens again.
 */
#include "jucevelmoralib/src/presetbrowser/screens/simplebrowsertoolbarpreset.h"

#include "jucevelmoralib/src/dirovirarizov/jucestring.h"
#include "jucevelmoralib/src/dirovirarizov/uibuilder.h"
#include "jucevelmoralib/src/preset/instrumentcatalogue.h"
#include "jucevelmoralib/src/presetbrowser/presetbrowsercontroller.h"
#include "jucevelmoralib/src/presetbrowser/screens/toolbarseams.h"
#include "jucevelmoralib/src/widgets/buttons/button.h"

#include <stdexcept>

namespace Velmora::JuceVelmoraLib {

using namespace DirovirarizOV;

std::unique_ptr<SmartComponent> SimpleBrowserToolbarPreset::Create(const XmlNode* node, const std::string& name,
                                                                   UIBuilderContext& context)
{
    IPresetManager* manager = context.mBuilder != nullptr ? context.mBuilder->GetPresetManager() : nullptr;
    if (manager == nullptr)
        throw std::runtime_error("The preset Browser Controller hasn't been created yet");
    return std::make_unique<SimpleBrowserToolbarPreset>(name, manager, ReadAttributes(node, context),
                                                        context.mSlotIndex, context.mBuilder);
}

void SimpleBrowserToolbarPreset::ShowTypeMenu()
{
    PresetBrowserController& controller = Controller();
    const std::vector<std::string> banks = controller.GetPackNamesFor(2, 2, kHalxInstrumentIndex);
    const std::vector<std::string> types = controller.GetTypeNames(2, std::string(), 2, kHalxInstrumentIndex);
    const std::vector<std::string> selectedBanks = controller.GetBanksColumn().GetSelectedItems();
    const std::vector<std::string> selectedTypes = controller.GetTypesColumn().GetSelectedItems();
    const std::string bank = selectedBanks.empty() ? std::string() : selectedBanks.front();
    const std::string type = selectedTypes.empty() ? std::string() : selectedTypes.front();

    juce::PopupMenu menu;
    // With no banks and no types there is nothing to narrow by, so ALL is ticked whatever the
    // stored mode.
    menu.addItem(kItemAll, "ALL", true, mFilterMode == 0 || (banks.empty() && types.empty()));
    menu.addSeparator();
    juce::PopupMenu bankMenu;
    for (std::size_t i = 0; i < banks.size(); ++i)
        bankMenu.addItem(2 + static_cast<int>(i), ToJuceString(banks[i]), true, mFilterMode == 1 && banks[i] == bank);
    juce::PopupMenu typeMenu;
    // Banks and types share one range of ids because a single callback receives them. With 3 banks
    // the banks take 2 to 4 and the first type gets 5.
    const int firstType = 2 + static_cast<int>(banks.size());
    for (std::size_t i = 0; i < types.size(); ++i)
        typeMenu.addItem(firstType + static_cast<int>(i), ToJuceString(types[i]), true,
                         mFilterMode == 2 && types[i] == type);
    menu.addSubMenu("Banks", bankMenu);
    menu.addSubMenu("Types", typeMenu);

    if (mTypeButton != nullptr)
        mTypeButton->SetState(true);
    // The toolbar may be gone when the menu answers; the pointer then reads null and the callback
    // stops. The lists are captured by value because the locals end with this method.
    juce::Component::SafePointer<SimpleBrowserToolbarPreset> alive(this);
    PresetScreenSeams::Get().showMenu(menu, mTypeButton, [alive, banks, types](int result) {
        if (alive == nullptr)
            return;
        // The button is released before the result is looked at, so a dismissed menu (result 0)
        // resets it too.
        if (alive->mTypeButton != nullptr)
            alive->mTypeButton->SetState(false);
        alive->Safely("SimpleBrowserToolbarPreset::ShowTypeMenu", [&] { alive->RunTypeChoice(result, banks, types); });
    });
}

void SimpleBrowserToolbarPreset::RunTypeChoice(int id, const std::vector<std::string>& banks,
                                               const std::vector<std::string>& types)
{
    if (id <= 0)
        return;
    PresetBrowserController& controller = Controller();
    const int bank = id - 2;
    // With 3 banks, id 6 gives bank 4, which is out of range, and type 1, the second type.
    const int type = bank - static_cast<int>(banks.size());
    if (id == kItemAll)
    {
        controller.GetBanksColumn().SetSelectedItems({}, false);
        controller.GetTypesColumn().SetSelectedItems({}, false);
        mFilterMode = 0;
    }
    else if (bank >= 0 && bank < static_cast<int>(banks.size()))
    {
        controller.GetBanksColumn().SetSelectedItems({banks[static_cast<std::size_t>(bank)]}, false);
        controller.GetTypesColumn().SetSelectedItems({}, false);
        mFilterMode = 1;
    }
    else if (type >= 0 && type < static_cast<int>(types.size()))
    {
        controller.GetTypesColumn().SetSelectedItems({types[static_cast<std::size_t>(type)]}, false);
        controller.GetBanksColumn().SetSelectedItems({}, false);
        mFilterMode = 2;
    }
    else
        return;
    // Filtering runs once, after one column is set and the other cleared; an id that fits neither
    // list has returned before this.
    controller.filterResultList(true, false);
}

} // namespace Velmora::JuceVelmoraLib
