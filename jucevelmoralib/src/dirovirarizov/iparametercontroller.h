/*
 * Declares the interface through which a widget reads, edits and describes one parameter, and the
 * factory interface that creates such controllers. IViewControlled asks the generator for a
 * controller per bound id and passes itself as the view, so a controller can reach the binding
 * that owns it. When a binding moves to another id, it keeps the controller object and has the
 * generator rebind it.
 */
#pragma once

// The GUI library's controller of one widget parameter and the generator that makes them
// (the UI builder).

#include "basictools/math/mapping/mappingtools.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Velmora::JuceVelmoraLib {

class IViewControlled;
class SmartComponent;

class IParameterController
{
public:
    IParameterController(std::uint32_t paramId, IViewControlled* view)
        : mControllerParamId(paramId)
        , mView(view)
    {
    }
    // IViewControlled deletes controllers through a unique_ptr to this base, so the destructor has
    // to be virtual.
    virtual ~IParameterController() = default;

    virtual float GetValue() = 0;
    virtual void GetData(const void*& data, std::uint32_t& size) = 0;
    virtual std::string GetDataAsString() = 0;
    virtual bool HasName() const = 0;
    virtual bool IsDiscrete() const = 0;
    // A count of 0 is what IViewControlled::CheckParamIsDiscrete takes as "not discrete"; it does
    // not ask IsDiscrete.
    virtual int GetNbDiscreteValues() const = 0;
    virtual int GetDiscreteIndex() = 0;
    virtual bool IsResetable() const = 0;
    virtual float GetDefaultValue() = 0;
    virtual int GetProcessorParamId() const = 0;
    virtual std::string GetName() const = 0;
    virtual std::string GetDisplayName() = 0;
    virtual std::string GetValueText() = 0;
    virtual std::string GetUnitName() const = 0;
    virtual std::vector<std::string> GetDiscreteValues() const = 0;
    virtual const MappingTools::Mapping& GetMapping() const = 0;
    virtual bool IsMidiAssignable() const = 0;
    virtual bool IsMappable() const = 0;
    virtual bool IsAutomatable() const = 0;
    virtual bool MarksPresetModified() const = 0;
    virtual bool IsDataParam() const = 0;
    virtual bool BeginEdit() = 0;
    virtual bool EndEdit() = 0;
    // True when MIDI learn or a mapping mode takes the gesture.
    virtual bool Select(bool pressed) = 0;
    virtual void SetValue(float value, bool perform) = 0;
    virtual void SetData(const void* bytes, std::uint32_t size, bool perform) = 0;

    std::uint32_t GetParamId() const { return mControllerParamId; }
    // Changes the stored id and nothing else; the generator's Rebind is the call for binding to
    // another parameter.
    void SetParamId(std::uint32_t paramId) { mControllerParamId = paramId; }
    IViewControlled* GetView() const { return mView; }

protected:
    std::uint32_t mControllerParamId;
    IViewControlled* mView; // not owned
};

class IParameterControllerGenerator
{
public:
    virtual ~IParameterControllerGenerator() = default;
    // A new controller, owned by the caller.
    virtual IParameterController* CreateParameterController(std::uint32_t paramId, SmartComponent* owner,
                                                            IViewControlled* view) = 0;
    // Binds an existing controller to another parameter.
    virtual void Rebind(IParameterController* controller, std::uint32_t newParamId) = 0;
    // Optional: a generator with nothing to dump inherits the empty body.
    virtual void DumpParameters() {}
};

} // namespace Velmora::JuceVelmoraLib
