#include "guitestsupport.h"

#include "basictools/cexception.h"
#include "src/tests/xdisplay.h"

#include <X11/Xlib.h>
#include <X11/Xproto.h>

namespace GuiTest {

namespace {
XErrorHandler gDefaultXErrorHandler = nullptr;

// A window of another test program may vanish while the toolkit walks the window tree.
int TolerantXErrorHandler(Display* display, XErrorEvent* event)
{
    if (event->error_code == BadWindow && event->request_code == X_QueryTree)
        return 0;
    return gDefaultXErrorHandler != nullptr ? gDefaultXErrorHandler(display, event) : 0;
}

// JUCE's GUI objects exist for the whole test run. A bare Xvfb has no window manager, so the
// atoms a window manager would create are made first (and kept by an open connection, opened
// before the toolkit's own), else the toolkit's property calls on desktop windows fail. A
// display that DISPLAY names but that does not open fails the run: the tests that need it would
// otherwise skip or run without it unnoticed.
class JuceEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        mDisplay = TestDisplay::Open();
        if (mDisplay == nullptr && TestDisplay::Named())
            ADD_FAILURE() << TestDisplay::Missing();
        if (mDisplay != nullptr)
        {
            gDefaultXErrorHandler = XSetErrorHandler(TolerantXErrorHandler);
            for (const char* name : {"WM_PROTOCOLS", "WM_TAKE_FOCUS", "WM_DELETE_WINDOW", "_NET_WM_PING", "WM_CHANGE_STATE",
                                     "WM_STATE", "_NET_WM_WINDOW_TYPE", "_NET_WM_STATE", "_NET_WM_STATE_HIDDEN",
                                     "_NET_WM_STATE_ABOVE"})
                XInternAtom(mDisplay, name, False);
            XSync(mDisplay, False);
        }
        mInit = std::make_unique<juce::ScopedJuceInitialiser_GUI>();
    }
    void TearDown() override
    {
        mInit.reset();
        if (mDisplay != nullptr)
            XCloseDisplay(mDisplay);
    }

private:
    Display* mDisplay = nullptr;
    std::unique_ptr<juce::ScopedJuceInitialiser_GUI> mInit;
};
[[maybe_unused]] ::testing::Environment* const kJuceEnvironment =
    ::testing::AddGlobalTestEnvironment(new JuceEnvironment);
} // namespace

std::string NoDesktop()
{
    return TestDisplay::Named() ? std::string() : TestDisplay::Missing();
}

void LoggedTest::SetUp()
{
    Velmora::CLog::DestroyInstance();
    BtTest::WriteFile(mDir / "log.conf", "internal debug\ndescription debug\ngui debug\ngui_event info\n");
    {
        BtTest::CoutCapture quiet;
        Velmora::CLog::GetInstance()->Configure(mDir / "log.conf", "");
    }
    Velmora::CLog::GetInstance()->SetOutput(&mSink);
}

void LoggedTest::TearDown()
{
    Velmora::CLog::GetInstance()->SetOutput(nullptr);
    Velmora::CLog::DestroyInstance();
}

std::vector<std::string> LoggedTest::MessagesWith(const std::string& text) const
{
    std::vector<std::string> found;
    for (const std::string& message : mSink.Messages())
        if (message.find(text) != std::string::npos)
            found.push_back(message);
    return found;
}

XmlFragment::XmlFragment(const std::string& text)
    : mText(text)
{
    mText.push_back('\0');
    mDocument.parse<0>(mText.data());
}

void BuildChildren(SmartComponent& parent, Velmora::XmlNode* node, UIBuilderContext& context)
{
    for (Velmora::XmlNode* child = node->first_node(); child != nullptr; child = child->next_sibling())
    {
        if (child->type() != rapidxml::node_element || std::string(child->name()) == "graphics")
            continue;
        const Velmora::XmlAttribute* title = child->first_attribute("title");
        auto component = std::make_unique<SmartComponent>(title != nullptr ? title->value() : "unnamed");
        parent.addAndMakeVisible(component.get());
        SmartComponent::GetSmartComponentAttribute(child, component.get(), &context);
        SmartComponent* built = component.release();
        parent.AddSmartChild(built);
        context.mComponents[built->GetName()] = built;
        BuildChildren(*built, child, context);
        built->UpdateAfterChildrenLoading();
    }
}

juce::uint32 Pixel(const juce::Image& image, int x, int y)
{
    return image.getPixelAt(x, y).getARGB();
}

juce::Image PaintToImage(juce::Component& component)
{
    juce::Image image(juce::Image::ARGB, component.getWidth(), component.getHeight(), true);
    juce::Graphics graphics(image);
    component.paintEntireComponent(graphics, true);
    return image;
}

void WritePng(const std::string& path, int width, int height, juce::Colour colour)
{
    juce::Image image(juce::Image::ARGB, width, height, false);
    image.clear(image.getBounds(), colour);
    juce::File file(path);
    file.deleteFile();
    juce::FileOutputStream stream(file);
    juce::PNGImageFormat().writeImageToStream(image, stream);
}

} // namespace GuiTest
