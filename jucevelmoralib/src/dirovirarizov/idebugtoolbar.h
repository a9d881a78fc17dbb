#pragma once

// The developer toolbar as the root view sees it: a strip with a component mover and a row of
// command buttons. Its buttons are widgets, so the widgets layer makes it and registers its
// maker here at load time.

#include "jucevelmoralib/src/dirovirarizov/ismartcomponentlistener.h"
#include "jucevelmoralib/src/dirovirarizov/smartcomponent.h"

#include <memory>
#include <string>
#include <vector>

namespace Velmora::JuceVelmoraLib {

class SmartComponentMover;

class IDebugToolbar : public SmartComponent
{
public:
    using Maker = std::unique_ptr<IDebugToolbar> (*)();

    explicit IDebugToolbar(const std::string& name) : SmartComponent(name) {}

    // The listener of the buttons added from now on (not owned).
    virtual void SetListener(DirovirarizOV::ISmartComponentListener* listener) = 0;
    virtual SmartComponent* AddButton(const std::string& name) = 0;
    // Stops listening to the buttons and deletes them.
    virtual void RemoveButtons() = 0;
    virtual const std::vector<std::unique_ptr<SmartComponent>>& GetButtons() const = 0;
    virtual SmartComponentMover& GetComponentMover() = 0;

    // Replaces the maker; returns true (for a load-time registration).
    static bool SetMaker(Maker maker);
    // A new toolbar from the maker; throws when none is registered.
    static std::unique_ptr<IDebugToolbar> Make();
};

} // namespace Velmora::JuceVelmoraLib
