/*
 * Replaces the parameter side of a host with in-memory fakes and gives widget tests their
 * fixtures, input events and logs. Controllers read and write one shared FakeParameterManager and
 * note their edits there as text lines, which WritesInsideGestures and Performs later examine.
 * Values travel the other way through SetFromHost, which stores a value and then notifies the
 * registered views. WidgetFixture gives a test its own resource folder and fresh singletons, while
 * FakeParamBuilder builds a whole interface from XML text with the same fake controllers.
 */
#include "widgettestsupport.h"

#include "basictools/resources.h"
#include "jucevelmoralib/src/velmoraimagemanager.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

namespace WidgetTest {

using namespace Velmora::JuceVelmoraLib::DirovirarizOV;

// The value is stored first because the views read it back when notified. Every registered view is
// called, whatever its parameter, and nothing goes into edits, so a host change is not mistaken
// for a widget's write. Views must not create or destroy controllers during the call, as that
// changes the list being walked.
void FakeParameterManager::SetFromHost(std::uint32_t id, float value)
{
    values[id] = value;
    for (IViewControlled* view : views)
        view->UpdateViewFromModel(id);
}

FakeController::FakeController(std::uint32_t id, IViewControlled* view, FakeParameterManager& manager)
    : InertParameterController(id, view)
    , mManager(manager)
{
    // A view is added once per controller, so one with two controllers is listed, and notified,
    // twice.
    if (view != nullptr)
        mManager.views.push_back(view);
}

FakeController::~FakeController()
{
    // A destroyed widget hears nothing more.
    auto& views = mManager.views;
    // Removes a single entry, matching the single one added by the constructor; a view with
    // another controller stays registered. A null view was not added and is not found.
    const auto it = std::find(views.begin(), views.end(), mView);
    if (it != views.end())
        views.erase(it);
}

int FakeController::GetNbDiscreteValues() const
{
    // Uses find, as operator[] would add an entry and is not available in a const method. An
    // unlisted parameter has 0 discrete values.
    const auto it = mManager.discrete.find(mControllerParamId);
    return it != mManager.discrete.end() ? it->second : 0;
}

std::string FakeController::GetName() const
{
    const auto it = mManager.names.find(mControllerParamId);
    // Without a configured name, parameter 7 is called param7.
    return it != mManager.names.end() ? it->second : "param" + std::to_string(mControllerParamId);
}

std::vector<std::string> FakeController::GetDiscreteValues() const
{
    const auto it = mManager.items.find(mControllerParamId);
    return it != mManager.items.end() ? it->second : std::vector<std::string>{};
}

std::string FakeController::GetValueText()
{
    char text[32];
    // Two fixed decimals, so 0.5 reads 0.50 and tests can compare the text exactly.
    std::snprintf(text, sizeof text, "%.2f", static_cast<double>(GetValue()));
    return text;
}

const Velmora::MappingTools::Mapping& FakeController::GetMapping() const
{
    const auto found = mManager.mappings.find(mControllerParamId);
    // Returns a reference into the manager's table or to the controller's own mapping, so it must
    // not be kept beyond either.
    return found != mManager.mappings.end() ? found->second : mMapping;
}

bool FakeController::BeginEdit()
{
    // Parameter 7 gives the line "begin 7". Nesting is not checked here but afterwards, by
    // WritesInsideGestures.
    mManager.edits.push_back("begin " + std::to_string(mControllerParamId));
    return true;
}

bool FakeController::EndEdit()
{
    mManager.edits.push_back("end " + std::to_string(mControllerParamId));
    return true;
}

bool FakeController::Select(bool rightButton)
{
    mManager.touches.push_back(rightButton ? "right" : "left");
    return false;
}

void FakeController::GetData(const void*& data, std::uint32_t& size)
{
    // operator[] creates an empty block for an unknown parameter, so the size is then 0. The
    // pointer refers to the manager's string and holds until that block is next changed.
    const std::string& block = mManager.data[mControllerParamId];
    data = block.data();
    size = static_cast<std::uint32_t>(block.size());
}

void FakeController::SetData(const void* bytes, std::uint32_t size, bool notify)
{
    mManager.data[mControllerParamId].assign(static_cast<const char*>(bytes), size);
    // Only the size is logged, so 16 bytes for parameter 7 give "data 7 16"; the content is found
    // in the manager's data.
    mManager.edits.push_back("data " + std::to_string(mControllerParamId) + " " + std::to_string(size));
    if (notify && mView != nullptr)
        mView->UpdateViewFromModel(mControllerParamId);
}

// Logs a line such as "perform 7 0.5000" even if the value is unchanged. The value is stored
// before the notification so that the view reads the new one, and only this controller's own view
// is told, unlike in SetFromHost.
void FakeController::SetValue(float value, bool notify)
{
    char text[64];
    std::snprintf(text, sizeof text, "perform %u %.4f", mControllerParamId, static_cast<double>(value));
    mManager.edits.emplace_back(text);
    mManager.values[mControllerParamId] = value;
    if (notify && mView != nullptr)
        mView->UpdateViewFromModel(mControllerParamId);
}

IParameterController* FakeGenerator::CreateParameterController(std::uint32_t id, SmartComponent*, IViewControlled* view)
{
    // The caller receives a raw pointer and has to delete it; until then the view stays registered
    // with the manager.
    return new FakeController(id, view, mManager);
}

::testing::AssertionResult WritesInsideGestures(const std::vector<std::string>& edits)
{
    // Holds the ids with an open edit. "begin 3", "perform 3 0.5000", "end 3" passes; the same
    // perform before the begin or after the end fails. Lines starting with data are let through
    // anywhere.
    std::set<std::string> open;
    for (const std::string& edit : edits)
    {
        std::istringstream words(edit);
        std::string verb, id;
        words >> verb >> id;
        if (verb == "begin")
        {
            // insert reports false when the id is already there, which means a second begin before
            // the end.
            if (!open.insert(id).second)
                return ::testing::AssertionFailure() << "begin inside an open edit: " << edit;
        }
        else if (verb == "end")
        {
            if (open.erase(id) == 0)
                return ::testing::AssertionFailure() << "end without begin: " << edit;
        }
        else if (verb == "perform" && open.count(id) == 0)
            return ::testing::AssertionFailure() << "write outside a gesture: " << edit;
    }
    // The id shown is the first in text order, so 10 comes before 9; it need not be the oldest.
    if (!open.empty())
        return ::testing::AssertionFailure() << open.size() << " gestures left open, first " << *open.begin();
    // An empty log succeeds too, so a test that expects writes has to check Performs as well.
    return ::testing::AssertionSuccess();
}

std::vector<std::string> Performs(const std::vector<std::string>& edits)
{
    std::vector<std::string> writes;
    // Searching backwards from position 0 can only match at the start, which makes this a prefix
    // test.
    for (const std::string& edit : edits)
        if (edit.rfind("perform ", 0) == 0)
            writes.push_back(edit);
    return writes;
}

// The log is captured by reference and must outlive the connection; the name is copied. A failed
// ASSERT leaves only this function, and the caller goes on.
void Record(SmartComponent& component, const std::string& signalName, std::vector<std::string>& log)
{
    SignalSlotEntry entry;
    ASSERT_TRUE(component.GetSignal(signalName, entry)) << signalName;
    // The type tag selects the cast, and a tag that does not fit the stored pointer makes any_cast
    // throw. Lines look like name, name(3), name(0.500) or name(3,0.500).
    switch (entry.mType)
    {
    case e_void_void:
        boost::any_cast<SignalVoid*>(entry.mValue)->connect([&log, signalName] { log.push_back(signalName); });
        break;
    case e_void_int:
        boost::any_cast<SignalInt*>(entry.mValue)->connect(
            [&log, signalName](int v) { log.push_back(signalName + "(" + std::to_string(v) + ")"); });
        break;
    case e_void_double:
        boost::any_cast<SignalDouble*>(entry.mValue)->connect([&log, signalName](double v) {
            char text[32];
            std::snprintf(text, sizeof text, "%.3f", v);
            log.push_back(signalName + "(" + text + ")");
        });
        break;
    case e_void_int_float:
        boost::any_cast<SignalIntFloat*>(entry.mValue)->connect([&log, signalName](int id, float v) {
            char text[48];
            std::snprintf(text, sizeof text, "%d,%.3f", id, static_cast<double>(v));
            log.push_back(signalName + "(" + text + ")");
        });
        break;
    case e_void_string:
        boost::any_cast<SignalString*>(entry.mValue)->connect(
            [&log, signalName](const std::string& v) { log.push_back(signalName + "(" + v + ")"); });
        break;
    default:
        // An unhandled signature fails the test, since an empty log could pass for a silent
        // signal.
        FAIL() << "signature not recorded: " << signalName;
    }
}

// Press and current position are the same, so the event is a single click with no drag offset.
juce::MouseEvent MouseAt(juce::Component& component, float x, float y, juce::ModifierKeys mods)
{
    juce::MouseInputSource source = juce::Desktop::getInstance().getMainMouseSource();
    const juce::Point<float> position(x, y);
    return juce::MouseEvent(source, position, mods, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, &component, &component,
                            juce::Time::getCurrentTime(), position, juce::Time::getCurrentTime(), 1, false);
}

void WidgetFixture::SetUp()
{
    // The base comes first, as mDir is used below.
    LoggedTest::SetUp();
    // The singletons outlive a test, so images and paths left by an earlier one are dropped before
    // the new folder is registered.
    Velmora::JuceVelmoraLib::VelmoraImageManager::DestroyInstance();
    Velmora::Resources::DestroyInstance();
    // The trailing slash is needed because file names are simply appended to mRes.
    mRes = mDir / "res/";
    std::filesystem::create_directories(mRes);
    Velmora::Resources::GetInstance()->AddNewResourcesPath(mRes);
    // Components built with this context get controllers that write to the fixture's manager.
    mContext.mParamControllerGenerator = &mGenerator;
}

void WidgetFixture::TearDown()
{
    Velmora::JuceVelmoraLib::VelmoraImageManager::DestroyInstance();
    Velmora::Resources::DestroyInstance();
    LoggedTest::TearDown();
}

void WidgetFixture::Png(const std::string& relative, int width, int height,
                        const std::function<juce::Colour(int, int)>& pixel)
{
    const juce::File file(mRes + relative);
    file.getParentDirectory().createDirectory();
    juce::Image image(juce::Image::ARGB, width, height, true);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixelAt(x, y, pixel(x, y));
    // A FileOutputStream continues at the end of an existing file, so without the deletion a
    // second image would land behind the first.
    file.deleteFile();
    juce::FileOutputStream stream(file);
    juce::PNGImageFormat png;
    ASSERT_TRUE(stream.openedOk() && png.writeImageToStream(image, stream)) << relative;
}

void WidgetFixture::Png(const std::string& relative, int width, int height, juce::Colour colour)
{
    Png(relative, width, height, [colour](int, int) { return colour; });
}

void SaveReferenceIn(const std::string& folder, const juce::Image& image, const std::string& fileName)
{
    const juce::File file = juce::File(folder).getChildFile("reference").getChildFile(fileName);
    file.getParentDirectory().createDirectory();
    file.deleteFile();
    juce::FileOutputStream stream(file);
    juce::PNGImageFormat png;
    // No assertion here: if the file cannot be opened, no image is written and the test is not
    // affected.
    if (stream.openedOk())
        png.writeImageToStream(image, stream);
}

Velmora::JuceVelmoraLib::DirovirarizOV::UIBuilderServices StubLookAndFeelServices()
{
    using Velmora::JuceVelmoraLib::DirovirarizOV::UIBuilderContext;
    using Velmora::JuceVelmoraLib::DirovirarizOV::UIBuilderServices;
    // A copy taken before the shared services are overwritten; the caller assigns it back to undo
    // the stubs.
    const UIBuilderServices saved = UIBuilderServices::Get();
    // Returning true lets the build go on as if a look and feel had been loaded.
    UIBuilderServices::Get().initLookAndFeel = [](Velmora::XmlNode*, UIBuilderContext&) { return true; };
    UIBuilderServices::Get().setSkin = [](const std::string&) {};
    return saved;
}

FakeParamBuilder::FakeParamBuilder(SmartComponent* root, FakeParameterManager& parameters,
                                   Velmora::JuceVelmoraLib::IPresetManager* presetManager)
    : UIBuilder(presetManager, nullptr, root, 0)
    , mFakeGenerator(parameters)
{
}

IParameterController* FakeParamBuilder::CreateParameterController(std::uint32_t id, SmartComponent* owner,
                                                                  IViewControlled* view)
{
    return mFakeGenerator.CreateParameterController(id, owner, view);
}

std::uint32_t FakeParamBuilder::GetParamIdFromName(const std::string&, const std::string& text, bool&)
{
    // Accepts p followed by one to eight digits: p12 gives 12 and p007 gives 7. The length limit
    // keeps the number at 99999999 or below, so stoul cannot overflow. Other text, a lone p
    // included, gives 0xFFFFFFFF.
    const bool digits = text.size() > 1 && text.size() < 10 && text[0] == 'p' &&
                        std::all_of(text.begin() + 1, text.end(), [](char c) { return c >= '0' && c <= '9'; });
    return digits ? static_cast<std::uint32_t>(std::stoul(text.substr(1))) : 0xFFFFFFFFu;
}

bool FakeParamBuilder::BuildText(const std::string& folder, const std::string& xml)
{
    const std::filesystem::path file = std::filesystem::path(folder) / "gui/editor_gui.xml";
    std::filesystem::create_directories(file.parent_path());
    {
        // The inner block closes the stream, so the text is on disk before BuildUI opens the file.
        std::ofstream out(file, std::ios::binary);
        out << xml;
    }
    return BuildUI(file.string(), "", false);
}

juce::MouseEvent MouseFrom(juce::Component& component, juce::Point<float> down, juce::Point<float> now,
                           juce::ModifierKeys mods)
{
    juce::MouseInputSource source = juce::Desktop::getInstance().getMainMouseSource();
    const juce::Time time = juce::Time::getCurrentTime();
    // The event takes the current position before the press position. A press at (10, 10) and a
    // current point of (10, 40) make a drag of 30 down.
    return juce::MouseEvent(source, now, mods, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, &component, &component, time, down, time,
                            1, false);
}

} // namespace WidgetTest
