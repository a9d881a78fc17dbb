#pragma once

// The name-to-creator table of the non-visual elements of an "actions" section (layouts,
// animators, tabbed groups, dispatchers, managers), with small stand-ins that the libraries
// of those classes replace by registering under the same names; and the narrow interfaces
// through which the builder sets a tabbed group's controllers and default page.

#include "basictools/xmltools.h"
#include "jucevelmoralib/src/dirovirarizov/ismartcomponentlistener.h"
#include "jucevelmoralib/src/dirovirarizov/signals.h"
#include "jucevelmoralib/src/dirovirarizov/uibuildercontext.h"

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace Velmora::JuceVelmoraLib::DirovirarizOV {

using ListenerCreator = std::function<std::unique_ptr<ISmartComponentListener>(
    const XmlNode* element, const std::string& title, UIBuilderContext& context)>;

class ListenerRegistry
{
public:
    static ListenerRegistry& Instance();

    // Replaces any creator of that element name.
    void Register(const std::string& elementName, ListenerCreator creator);
    bool Has(const std::string& elementName) const;
    // The new listener, or null when no creator has that name.
    std::unique_ptr<ISmartComponentListener> Create(const std::string& elementName, const XmlNode* element,
                                                    const std::string& title, UIBuilderContext& context) const;
    // Back to the stand-ins only (tests).
    void ResetToStandIns();

    // The parameter-driven tabbed group kinds are registered under these names.
    static constexpr const char* kTabbedGroupControlled = "tabbed_group:controlled";
    static constexpr const char* kResizableTabbedGroupControlled = "resizable_tabbed_group:controlled";

private:
    ListenerRegistry();
    void RegisterStandIns();

    mutable std::mutex mMutex;
    std::map<std::string, ListenerCreator> mCreators;
};

// A listener that only carries a name and empty signal and slot registries.
class StandInListener : public ISmartComponentListener, public Signals, public Slots
{
public:
    explicit StandInListener(const std::string& name) : ISmartComponentListener(name) {}
    void onSmartComponentClicked(SmartComponent*, const juce::MouseEvent&) override {}
};

// A control that can switch a tabbed group's page (a toggle button).
class IToggleControl
{
public:
    virtual ~IToggleControl() = default;
};

// What the builder needs of a tabbed group to give it its controllers and default page.
class ITabbedGroup
{
public:
    virtual ~ITabbedGroup() = default;
    virtual void AddConnection(IToggleControl* control, SmartComponent* page, SmartComponent* pageOff) = 0;
    virtual std::size_t GetConnectionCount() const = 0;
    virtual SmartComponent* GetConnectionPage(std::size_t index) const = 0;
    virtual SmartComponent* GetConnectionOffPage(std::size_t index) const = 0;
    virtual bool IsSetActiveOnShow() const = 0;
    // The single button of a one-connection group on or off.
    virtual void SetSingleToggleState(bool on) = 0;
    // The group's own page switch (parameter-driven kinds override it) and the plain one.
    virtual void SetActiveTab(int index, bool notify) = 0;
    virtual void SetActiveTabBase(int index, bool notify) { SetActiveTab(index, notify); }
    virtual void CheckParameterItems() {}
    // The "tabbed_group" attributes besides controllers and default.
    virtual void ReadAttributes(const XmlNode* /*element*/, const std::string& /*title*/, UIBuilderContext& /*context*/) {}
};

// The stand-in tabbed group: records its connections and the page switches asked of it.
class StandInTabbedGroup : public StandInListener, public ITabbedGroup
{
public:
    using StandInListener::StandInListener;

    struct Connection
    {
        IToggleControl* control;
        SmartComponent* page;
        SmartComponent* pageOff;
    };

    void AddConnection(IToggleControl* control, SmartComponent* page, SmartComponent* pageOff) override
    {
        mConnections.push_back({control, page, pageOff});
    }
    std::size_t GetConnectionCount() const override { return mConnections.size(); }
    SmartComponent* GetConnectionPage(std::size_t index) const override { return mConnections.at(index).page; }
    SmartComponent* GetConnectionOffPage(std::size_t index) const override { return mConnections.at(index).pageOff; }
    bool IsSetActiveOnShow() const override { return mSetActiveOnShow; }
    void SetSingleToggleState(bool on) override { mSingleToggleState = on ? 1 : 0; }
    void SetActiveTab(int index, bool notify) override;
    void ReadAttributes(const XmlNode* element, const std::string& title, UIBuilderContext& context) override;

    const std::vector<Connection>& GetConnections() const { return mConnections; }
    int GetActiveTab() const { return mActiveTab; }
    int GetSingleToggleState() const { return mSingleToggleState; }

private:
    std::vector<Connection> mConnections;
    bool mSetActiveOnShow = false;
    int mActiveTab = -1;
    int mSingleToggleState = -1;
};

} // namespace Velmora::JuceVelmoraLib::DirovirarizOV
