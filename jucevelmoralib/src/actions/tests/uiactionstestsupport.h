#pragma once

#include "jucevelmoralib/src/dirovirarizov/tests/guitestsupport.h"

#include "basictools/cexception.h"
#include "jucevelmoralib/src/dirovirarizov/ismartcomponentlistener.h"
#include "jucevelmoralib/src/dirovirarizov/iviewcontrolled.h"
#include "jucevelmoralib/src/dirovirarizov/signals.h"

#include <boost/any.hpp>

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace ActionsTest {

using namespace Velmora::JuceVelmoraLib;
using namespace Velmora::JuceVelmoraLib::DirovirarizOV;

// A listener with one slot of each signature the dispatchers use; every call is recorded as
// "title:slot(args)" in a shared journal.
class Recorder : public ISmartComponentListener, public Slots
{
public:
    Recorder(const std::string& title, std::vector<std::string>& journal);
    void onSmartComponentClicked(SmartComponent*, const juce::MouseEvent&) override {}

private:
    void Note(const std::string& text) { mJournal.push_back(GetListenerName() + ":" + text); }
    std::vector<std::string>& mJournal;
};

// Calls a named slot of that signature; false when it is missing or of another signature.
template <class Sig, class... Args>
bool CallSlot(Slots& slots, const std::string& name, Args&&... args)
{
    SignalSlotEntry entry;
    if (!slots.GetSlot(name, entry))
        return false;
    const auto* function = boost::any_cast<std::function<Sig>>(&entry.mValue);
    if (function == nullptr)
        return false;
    (*function)(std::forward<Args>(args)...);
    return true;
}

// Parameters held in memory: a normalized value, a number of discrete values (0: continuous)
// and a data block each. Writes with notification reach the view, as the controllers do.
class ParamStore : public IParameterControllerGenerator
{
public:
    struct Param
    {
        float value = 0.0f;
        int discreteCount = 0;
        std::vector<std::uint8_t> data;
        std::vector<std::string> names;
        int valueWrites = 0;
        int dataWrites = 0;
    };

    IParameterController* CreateParameterController(std::uint32_t id, SmartComponent*, IViewControlled* view) override;
    void Rebind(IParameterController* controller, std::uint32_t id) override { controller->SetParamId(id); }

    std::map<std::uint32_t, Param> params;
};

// Log lines of the GUI categories and "parameters" recorded per test.
class ActionsLoggedTest : public GuiTest::LoggedTest
{
protected:
    void SetUp() override;
};

// The CException text of a call, empty when it throws none.
std::string ErrorOf(const std::function<void()>& body);

} // namespace ActionsTest
