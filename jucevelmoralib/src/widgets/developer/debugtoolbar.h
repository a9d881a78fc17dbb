#pragma once

// The developer toolbar the root view can show over the GUI: a dark strip with a component
// mover and a row of command buttons. The owner decides which buttons exist and listens to them.

#include "jucevelmoralib/src/dirovirarizov/componentmover.h"
#include "jucevelmoralib/src/dirovirarizov/idebugtoolbar.h"
#include "jucevelmoralib/src/dirovirarizov/ismartcomponentlistener.h"
#include "jucevelmoralib/src/dirovirarizov/smartcomponent.h"

#include <memory>
#include <string>
#include <vector>

namespace Velmora::JuceVelmoraLib {

class DebugToolbar : public IDebugToolbar
{
public:
    static constexpr int kFirstButtonX = 550;
    static constexpr int kButtonWidth = 100;
    static constexpr int kButtonSpacing = 2;

    DebugToolbar();
    ~DebugToolbar() override;

    // The listener of the buttons added from now on (not owned).
    void SetListener(DirovirarizOV::ISmartComponentListener* listener) override { mListener = listener; }
    SmartComponent* AddButton(const std::string& name) override;
    // Stops listening to the buttons and deletes them.
    void RemoveButtons() override;

    const std::vector<std::unique_ptr<SmartComponent>>& GetButtons() const override { return mButtons; }
    SmartComponentMover& GetComponentMover() override { return *mComponentMover; }

private:
    std::unique_ptr<SmartComponentMover> mComponentMover;
    DirovirarizOV::ISmartComponentListener* mListener = nullptr;
    std::vector<std::unique_ptr<SmartComponent>> mButtons;
};

} // namespace Velmora::JuceVelmoraLib
