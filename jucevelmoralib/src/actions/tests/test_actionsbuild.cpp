/*
 * Builds complete XML descriptions through a UIBuilder and checks that the actions come out
 * connected, or that the build fails with the expected message. The fixture registers the UI
 * actions in the shared registry, and Build writes a gui.xml with three labels, Src, A and B,
 * followed by the actions under test. The builder subclass supplies inert parameter controllers
 * and a simple naming scheme, so no real parameter model is needed.
 */
#include "uiactionstestsupport.h"

#include "jucevelmoralib/src/actions/paramcopier.h"
#include "jucevelmoralib/src/actions/signaldispatcher.h"
#include "jucevelmoralib/src/actions/uiactions.h"
#include "jucevelmoralib/src/dirovirarizov/listenerfactory.h"
#include "jucevelmoralib/src/dirovirarizov/smartcomponent.h"
#include "jucevelmoralib/src/dirovirarizov/uibuilder.h"

#include <fstream>

namespace {

using namespace ActionsTest;
using ::testing::HasSubstr;

// Parameters "p<N>" are id N.
class ActionsBuilder : public UIBuilder
{
public:
    explicit ActionsBuilder(SmartComponent* root) : UIBuilder(nullptr, nullptr, root, 0) {}
    IParameterController* CreateParameterController(std::uint32_t id, SmartComponent*, IViewControlled* view) override
    {
        return new GuiTest::InertParameterController(id, view);
    }
    void Rebind(IParameterController* controller, std::uint32_t id) override { controller->SetParamId(id); }
    std::uint32_t GetParamIdFromName(const std::string&, const std::string& text, bool&) override
    {
        // "p10" gives 10, while a lone "p" or a text with another first letter gives 0xFFFFFFFF.
        // The length is tested first because stoi throws on an empty string.
        return text.size() > 1 && text[0] == 'p' ? static_cast<std::uint32_t>(std::stoi(text.substr(1))) : 0xFFFFFFFFu;
    }
};

class ActionsBuild : public ActionsLoggedTest
{
protected:
    void SetUp() override
    {
        ActionsLoggedTest::SetUp();
        // JUCE has to be initialised before a test creates its first component.
        mInit = std::make_unique<juce::ScopedJuceInitialiser_GUI>();
        RegisterUIActions(ListenerRegistry::Instance());
    }
    void TearDown() override
    {
        // The registry is shared through Instance() and outlives the test, so what SetUp
        // registered is taken out again here.
        ListenerRegistry::Instance().ResetToStandIns();
        mInit.reset();
        ActionsLoggedTest::TearDown();
    }
    bool Build(ActionsBuilder& builder, const std::string& actions)
    {
        const std::string path = mDir / "gui.xml";
        // The stream is a temporary, so it is flushed and closed at the end of this statement,
        // before BuildUI reads the file.
        std::ofstream(path, std::ios::binary)
            << "<rootnode><components x='0' y='0' w='800' h='600'>" << Label("Src") << Label("A") << Label("B")
            << "</components><actions>" << actions << "</actions></rootnode>";
        return builder.BuildUI(path, "", false);
    }
    static std::string Label(const std::string& title)
    {
        return "<label title='" + title + "' x='0' y='0' w='10' h='10'/>";
    }

    std::unique_ptr<juce::ScopedJuceInitialiser_GUI> mInit;
};

TEST_F(ActionsBuild, DispatcherBuiltAndConnectedByTitle)
{
    SmartComponent root("root");
    root.setSize(800, 600);
    // Declared after root and therefore destroyed before it, so the root outlives the builder that
    // points to it.
    ActionsBuilder builder(&root);
    ASSERT_TRUE(Build(builder, "<signal_dispatcher title='disp' slot_transfered='SignalAllString'>"
                               "<target title='A' slot='SetText'/><target title='B' slot='SetText'/></signal_dispatcher>"
                               "<connect title='c' src='Src' signal='TextChanged' dest='disp' slot='SignalAllString'/>"
                               "<param_copier title='copier' selectors_count='1'><multiple_params param='p1'/>"
                               "<multiple_params param='p10'/><multiple_params param='p11'/>"
                               "<multiple_params param='p20'/></param_copier>"))
        << builder.GetLastError();
    EXPECT_NE(dynamic_cast<SignalDispatcher*>(builder.FindListener("disp")), nullptr);
    EXPECT_NE(dynamic_cast<ParamCopier*>(builder.FindListener("copier")), nullptr);
    // The connect action ties TextChanged of Src to the dispatcher, whose SignalAllString slot
    // passes the text to SetText of both labels.
    builder.FindComponent("Src")->SetText("hello");
    EXPECT_EQ(builder.FindComponent("A")->GetText(), "hello");
    EXPECT_EQ(builder.FindComponent("B")->GetText(), "hello");
}

TEST_F(ActionsBuild, DescriptionErrorsFailTheBuild)
{
    // Each pair holds the actions and a part of the expected error. The first case clashes with
    // label A, which Build always adds; the copier case names two selectors but supplies one
    // parameter.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"<signal_dispatcher title='A' slot_transfered='SignalAllVoid'/>", "Name already used for component A."},
        {"<signal_dispatcher title='d' slot_transfered='SignalAllVoid'/>"
         "<signal_dispatcher title='d' slot_transfered='SignalAllVoid'/>",
         "ComponentListener d already found."},
        // An action can only name the actions before it.
        {"<signal_dispatcher title='first' slot_transfered='SignalAllVoid'><target title='second' slot='SignalAllVoid'/>"
         "</signal_dispatcher><signal_dispatcher title='second' slot_transfered='SignalAllVoid'/>",
         "The SignalDispatcher target component second has not been found."},
        {"<param_copier title='pc' selectors_count='2'><multiple_params param='p1'/></param_copier>",
         "[ParamCopier] invalid number of parameters :1"},
        {"<data_dispatcher title='dd' param='p1'><block/></data_dispatcher>", "[DATA DISPATCHER] Unknown node block"},
    };
    for (const auto& [actions, message] : cases)
    {
        SCOPED_TRACE(actions);
        // A fresh root and builder for each case keep the names of one description from clashing
        // with those of the next.
        SmartComponent root("root");
        root.setSize(800, 600);
        ActionsBuilder builder(&root);
        EXPECT_FALSE(Build(builder, actions));
        EXPECT_THAT(builder.GetLastError(), HasSubstr(message));
    }
}

} // namespace
