// GUI descriptions through the real builder, with every widget the library registers: each input
// is written as a description file and built below a root component, which is then painted once.
// The builder reads files (includes are found beside the description). Parameters "p<N>" are id N
// of a fake parameter store.
#include "basictools/clog.h"
#include "fuzz/fuzzdriver.h"
#include "jucevelmoralib/src/dirovirarizov/uibuilder.h"
#include "jucevelmoralib/src/dirovirarizov/vocabulary.h"
#include "jucevelmoralib/src/widgets/tests/widgettestsupport.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

using namespace Velmora;
using namespace Velmora::JuceVelmoraLib;
using namespace Velmora::JuceVelmoraLib::DirovirarizOV;

namespace {

class Quiet : public CLog::Output
{
public:
    void Write(const std::string&) override {}
};

class Builder : public UIBuilder
{
public:
    Builder(SmartComponent* root, WidgetTest::FakeParameterManager& parameters)
        : UIBuilder(nullptr, nullptr, root, 0)
        , mGenerator(parameters)
    {
    }
    IParameterController* CreateParameterController(std::uint32_t id, SmartComponent* owner, IViewControlled* view) override
    {
        return mGenerator.CreateParameterController(id, owner, view);
    }
    void Rebind(IParameterController* controller, std::uint32_t id) override { controller->SetParamId(id); }
    std::uint32_t GetParamIdFromName(const std::string&, const std::string& text, bool&) override
    {
        if (text.size() < 2 || text.size() > 5 || text[0] != 'p')
            return 0xFFFFFFFFu;
        std::uint32_t id = 0;
        for (std::size_t i = 1; i < text.size(); ++i)
        {
            if (text[i] < '0' || text[i] > '9')
                return 0xFFFFFFFFu;
            id = id * 10 + static_cast<std::uint32_t>(text[i] - '0');
        }
        return id;
    }

private:
    WidgetTest::FakeGenerator mGenerator;
};

Quiet gQuiet;
std::filesystem::path gFolder;
std::string gFile;

void AddSeedFile(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    if (!text.empty())
        HalxFuzz::AddSeed(text.data(), text.size());
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // JUCE's desktop takes ":0.0" when no display is named, anyone's server or none: a name
    // that names no display keeps the run headless.
    if (const char* display = std::getenv("DISPLAY"); display == nullptr || *display == '\0')
        setenv("DISPLAY", ":", 1);
    // Shut down at the end of the run, before JUCE's own static objects are destroyed.
    juce::initialiseJuce_GUI();
    HalxFuzz::AtFinish([] { juce::shutdownJuce_GUI(); });
    CLog::GetInstance()->SetOutput(&gQuiet);
    char pattern[] = "/tmp/halx_fuzz_gui_XXXXXX";
    if (::mkdtemp(pattern) == nullptr)
        std::exit(2);
    gFolder = pattern;
    std::filesystem::create_directories(gFolder / "gui");
    gFile = (gFolder / "gui" / "editor_gui.xml").string();
    std::atexit([] {
        std::error_code ignored;
        std::filesystem::remove_all(gFolder, ignored);
    });
    // Without the bundle's look and feel and skins: the description alone is under test.
    static const UIBuilderServices saved = WidgetTest::StubLookAndFeelServices();
    (void)saved;
    AddSeedFile(HALX_FUZZ_GUI_SEED);
    for (std::string_view name : Vocabulary::ElementNames::kAll)
        HalxFuzz::AddDictionaryWord(("<" + std::string(name) + " ").c_str());
    for (std::string_view name : Vocabulary::ListenerNames::kAll)
        HalxFuzz::AddDictionaryWord(("<" + std::string(name) + " ").c_str());
    for (const char* word : {"<rootnode>", "</rootnode>", "<components>", "</components>", "<constants>",
                             "<for src=\"I\" from=\"0\" to=\"3\">", "</for>", "<include file=\"", "<resolutions>",
                             "<resolution ", "<predefined-style ", "<lookandfeel>", "<actions>", "<connect ",
                             "param=\"p1\"", "title=\"", "x=\"", "y=\"", "w=\"", "h=\"", "\"1/0\"", "\"-1\"",
                             "\"1e39\"", "\"nan\"", "<multiple_params ", "type=\"", "img-path=\"", "/>"})
        HalxFuzz::AddDictionaryWord(word);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    {
        std::ofstream file(gFile, std::ios::binary | std::ios::trunc);
        file.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    WidgetTest::FakeParameterManager parameters;
    auto root = std::make_unique<SmartComponent>("root");
    root->setSize(400, 300);
    try
    {
        auto builder = std::make_unique<Builder>(root.get(), parameters);
        if (builder->BuildUI(gFile, "", false))
        {
            const int w = root->getWidth();
            const int h = root->getHeight();
            // A small picture is enough to run every paint and layout path.
            if (w > 0 && h > 0 && static_cast<long long>(w) * h <= 4'000'000)
            {
                juce::Image image(juce::Image::ARGB, std::min(w, 512), std::min(h, 512), true);
                juce::Graphics graphics(image);
                root->paintEntireComponent(graphics, true);
            }
        }
        builder.reset();
    }
    catch (...)
    {
        // A refused description is the builder's answer; only crashes and reports are findings.
    }
    root.reset();
    return 0;
}
