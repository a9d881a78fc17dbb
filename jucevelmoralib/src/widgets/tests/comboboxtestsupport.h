/*
 * Lets tests run the real UI builder on a piece of XML and watch what the built components do with
 * their parameters. BuildFixture owns the one Parameters object; Builder creates each controller
 * through its Generator, and every such Controller looks names, blocks and settings up there by
 * id. Tests enter the parameters, call Build, fetch widgets with Find and then check the log. The
 * builder's global services are replaced for the length of a test and put back in TearDown.
 */
#pragma once

// Parameters for the text and combo box tests: discrete parameters with value names, data
// parameters with a fixed block size, and a switch that makes the controller take a click.

#include "widgettestsupport.h"

#include "jucevelmoralib/src/dirovirarizov/uibuilder.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace ComboTest {

using Velmora::JuceVelmoraLib::IParameterController;
using Velmora::JuceVelmoraLib::IViewControlled;
using Velmora::JuceVelmoraLib::SmartComponent;

struct Parameters : WidgetTest::FakeParameterManager
{
    std::map<std::uint32_t, std::vector<std::string>> names;
    std::map<std::uint32_t, std::uint32_t> dataSize;
    std::map<std::uint32_t, std::vector<std::uint8_t>> blocks;
    // Returned by Controller::Select; true means that the controller has used up the click.
    bool takeClicks = false;

    void Discrete(std::uint32_t id, std::vector<std::string> valueNames, float value = 0.0f)
    {
        // Must come before the move below, which leaves valueNames without its entries: three
        // names have to give a count of 3.
        discrete[id] = static_cast<int>(valueNames.size());
        names[id] = std::move(valueNames);
        values[id] = value;
    }
    // The entry in dataSize is what makes the id a data parameter; the block starts as zeros.
    void Data(std::uint32_t id, std::uint32_t size)
    {
        dataSize[id] = size;
        blocks[id] = std::vector<std::uint8_t>(size, 0);
    }
};

class Controller : public WidgetTest::FakeController
{
public:
    Controller(std::uint32_t id, IViewControlled* view, Parameters& parameters)
        : FakeController(id, view, parameters)
        , mParameters(parameters)
    {
    }
    bool IsDataParam() const override { return mParameters.dataSize.count(mControllerParamId) != 0; }
    std::vector<std::string> GetDiscreteValues() const override
    {
        // Uses find, since operator[] would add an empty list for an unknown id.
        const auto it = mParameters.names.find(mControllerParamId);
        return it != mParameters.names.end() ? it->second : std::vector<std::string>();
    }
    int GetDiscreteIndex() override
    {
        const int n = GetNbDiscreteValues();
        if (n < 1)
            return 0;
        // Splits 0..1 into n equal parts. With three values, 0.5 gives 1, while 1.0 gives 3 and is
        // limited to the last index, 2.
        return std::max(0, std::min(static_cast<int>(static_cast<float>(n) * GetValue()), n - 1));
    }
    // Hands out the stored block itself, not a copy, so the pointer is good only until SetData
    // replaces the content.
    void GetData(const void*& data, std::uint32_t& size) override
    {
        auto& block = mParameters.blocks[mControllerParamId];
        data = block.data();
        size = static_cast<std::uint32_t>(block.size());
    }
    void SetData(const void* bytes, std::uint32_t size, bool notify) override
    {
        const auto* begin = static_cast<const std::uint8_t*>(bytes);
        // The block and the log are brought up to date before the view is told, so a view that
        // reads the data back gets the new bytes.
        mParameters.blocks[mControllerParamId].assign(begin, begin + size);
        mParameters.edits.push_back("data " + std::to_string(mControllerParamId) + " " + std::to_string(size));
        if (notify && mView != nullptr)
            mView->UpdateViewFromModel(mControllerParamId);
    }
    bool Select(bool rightButton) override
    {
        // Called for what the base records about the click; its result is dropped in favour of the
        // switch.
        FakeController::Select(rightButton);
        return mParameters.takeClicks;
    }

private:
    Parameters& mParameters;
};

class Generator : public Velmora::JuceVelmoraLib::IParameterControllerGenerator
{
public:
    explicit Generator(Parameters& parameters) : mParameters(parameters) {}
    IParameterController* CreateParameterController(std::uint32_t id, SmartComponent*, IViewControlled* view) override
    {
        return new Controller(id, view, mParameters);
    }
    void Rebind(IParameterController* controller, std::uint32_t id) override { controller->SetParamId(id); }

private:
    Parameters& mParameters;
};

// Parameters named "p<N>" are id N.
class Builder : public Velmora::JuceVelmoraLib::DirovirarizOV::UIBuilder
{
public:
    Builder(SmartComponent* root, Parameters& parameters,
            Velmora::JuceVelmoraLib::IMidiAssignmentManager* midiAssignmentManager = nullptr)
        : UIBuilder(nullptr, midiAssignmentManager, root, 0)
        , mGenerator(parameters)
    {
    }
    IParameterController* CreateParameterController(std::uint32_t id, SmartComponent* owner, IViewControlled* view) override
    {
        return mGenerator.CreateParameterController(id, owner, view);
    }
    void Rebind(IParameterController* controller, std::uint32_t id) override { controller->SetParamId(id); }
    // "p12" gives 12. Names that don't start with "p", and a lone "p", give 0xFFFFFFFF; after the
    // "p" there must be digits, or stoi throws.
    std::uint32_t GetParamIdFromName(const std::string&, const std::string& text, bool&) override
    {
        return text.size() > 1 && text[0] == 'p' ? static_cast<std::uint32_t>(std::stoi(text.substr(1))) : 0xFFFFFFFFu;
    }

private:
    Generator mGenerator;
};

// A fixture that builds GUI descriptions with the real builder and registry.
class BuildFixture : public WidgetTest::WidgetFixture
{
protected:
    using UIBuilderServices = Velmora::JuceVelmoraLib::DirovirarizOV::UIBuilderServices;

    void SetUp() override
    {
        WidgetFixture::SetUp();
        // Copied before the hooks are replaced, because the services are shared by the whole
        // process and would otherwise leak into later tests.
        mSaved = UIBuilderServices::Get();
        UIBuilderServices::Get().initLookAndFeel = [](Velmora::XmlNode*,
                                                      Velmora::JuceVelmoraLib::DirovirarizOV::UIBuilderContext&) {
            return true;
        };
        UIBuilderServices::Get().setSkin = [](const std::string&) {};
    }
    void TearDown() override
    {
        // The builder goes before the root component, to which it was given a plain pointer.
        mBuilder.reset();
        mRoot.reset();
        UIBuilderServices::Get() = mSaved;
        WidgetFixture::TearDown();
    }
    // Builds the components (wrapped in the description's root and components nodes) and the
    // actions.
    bool Build(const std::string& components, const std::string& actions = {})
    {
        const std::string xml = "<rootnode><components x=\"0\" y=\"0\" w=\"400\" h=\"300\">" + components +
                                "</components><actions>" + actions + "</actions></rootnode>";
        const std::string file = mDir / "gui/editor_gui.xml";
        std::filesystem::create_directories(std::filesystem::path(file).parent_path());
        // The stream is a temporary that closes at the end of this statement, so the file is
        // complete before BuildUI reads it.
        std::ofstream(file, std::ios::binary) << xml;
        // Each build starts from an empty root.
        mBuilder.reset();
        // Replacing the root deletes the previous one, so pointers from an earlier Find must not
        // be used after another Build.
        mRoot = std::make_unique<SmartComponent>("root");
        mRoot->setSize(400, 300);
        mBuilder = std::make_unique<Builder>(mRoot.get(), mParameters, mMidiAssignmentManager);
        return mBuilder->BuildUI(file, "", false);
    }
    std::string LastError() const { return mBuilder ? mBuilder->GetLastError() : std::string(); }
    // Needs a Build first, as there is no builder before. A component of another type than T gives
    // null.
    template <class T>
    T* Find(const std::string& name)
    {
        return dynamic_cast<T*>(mBuilder->FindComponent(name));
    }

    // Lets posted messages (the editor's change and key notifications) arrive.
    static void Pump() { juce::MessageManager::getInstance()->runDispatchLoopUntil(5); }

    // Declared before everything that refers to it, so it is destroyed last.
    Parameters mParameters;
    Generator mComboGenerator{mParameters};
    std::unique_ptr<SmartComponent> mRoot;
    std::unique_ptr<Builder> mBuilder;
    UIBuilderServices mSaved;
    // Passed on by Build, so a test that needs one has to set it beforehand.
    Velmora::JuceVelmoraLib::IMidiAssignmentManager* mMidiAssignmentManager = nullptr;
};

} // namespace ComboTest
