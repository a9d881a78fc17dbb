// The controller's preset services: the featured presets file and the init preset, path
// containment, preferences saved and applied, the modified mark of user edits, the state
// chunk through the wrapper preset manager, and a controller's reader of system-exclusive banks.
#include "wrapperlib/src/vst3/tests/controllertestsupport.h"
#include "wrapperlib/src/vst3/tests/vst3testhost.h"

#include "basictools/resources.h"
#include "jucevelmoralib/src/preset/instrumentcatalogue.h"
#include "jucevelmoralib/src/preset/tests/presettestutil.h"
#include "wrapperlib/src/presets/controllerpresetservices.h"
#include "wrapperlib/src/presets/jucebrowsertimers.h"
#include "wrapperlib/src/vst3/basecontroller.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <tuple>
#include <thread>

namespace {

using namespace Steinberg;
using namespace Velmora;
using namespace Velmora::WrapperLib;
namespace fs = std::filesystem;
using ControllerTest::OnMessageThread;
using JuceVelmoraLib::PresetData;

// Made during static initialisation, before the first test runs, and shared by the tests here.
// Products stay apart in it through their own names.
const fs::path kUserData = ControllerTest::MakeUserDataFolder("halx_presets_user_");

// Creates the missing parent folders and replaces what the file held. The temporary stream closes
// at the end of its statement, so the text is written out before the caller goes on to read it.
void Write(const fs::path& path, const std::string& text)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// A missing file reads as an empty string, so a caller sees it as a failed comparison and not as
// an error.
std::string Read(const fs::path& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), {});
}

// The paths go into the XML as they are, so they must not hold quotes, ampersands or angle
// brackets.
std::string Featured(int version, const std::vector<std::string>& paths)
{
    std::string text = "<featured version=\"" + std::to_string(version) + "\">\n";
    for (const std::string& path : paths)
        text += "  <item path=\"" + path + "\"/>\n";
    return text + "</featured>\n";
}

// Each row sets up its own presets folder and checks two results: the path returned and the text
// left in the shared file. With the product at version 3, a shared version 2 is overwritten, while
// a shared 3 or 9 stays. The listed presets are not created on disk, so an item is chosen by its
// path and not by whether its file exists.
TEST(FeaturedPresets, VersionFirstMatchingItemAndTheFactoryFallback)
{
    struct Case
    {
        const char* what;
        // An empty optional means that the file is not written at all, which is a different case
        // from a file without items.
        std::optional<std::string> productCopy;
        std::optional<std::string> sharedCopy;
        std::vector<std::string> factoryFiles; // in "Halx V3/Factory/Factory"
        std::string expected;
        bool sharedBecomesProductCopy;
    } cases[] = {
        {"no shared copy: the product's is copied", Featured(3, {"Halx V3/Factory/Pads/Glass"}), std::nullopt, {},
         "Halx V3/Factory/Pads/Glass", true},
        {"a lower shared version is replaced", Featured(3, {"Halx V3/Factory/Pads/New"}),
         Featured(2, {"Halx V3/Factory/Pads/Old"}), {}, "Halx V3/Factory/Pads/New", true},
        {"an equal shared version is kept", Featured(3, {"Halx V3/Factory/Pads/New"}),
         Featured(3, {"Halx V3/Factory/Pads/Kept"}), {}, "Halx V3/Factory/Pads/Kept", false},
        {"a higher shared version is kept", Featured(3, {"Halx V3/Factory/Pads/New"}),
         Featured(9, {"Halx V3/Factory/Pads/Kept"}), {}, "Halx V3/Factory/Pads/Kept", false},
        {"the first item of the product wins; the whole first component is compared", std::nullopt,
         Featured(1, {"Other/Factory/A/B", "Halx V3 Pro/Factory/A/B", "Halx V3/User/Mine/First",
                      "Halx V3/Factory/A/Second"}),
         {}, "Halx V3/User/Mine/First", false},
        {"the database's form, with a leading separator, names the same file", std::nullopt,
         Featured(1, {"/Other/Factory/A/B", "//Halx V3/Factory/A/Twice", "/Halx V3/Factory/Keys/Init"}), {},
         "Halx V3/Factory/Keys/Init", false},
        {"an item leading out of the presets folder is refused", std::nullopt,
         Featured(1, {"Halx V3/../../etc/passwd", "Halx V3/Factory/A/Safe"}), {}, "Halx V3/Factory/A/Safe", false},
        {"no item: the first file of the Factory pack, not a hidden one", std::nullopt, Featured(1, {"Other/x/y/z"}),
         {".hidden", "Init"}, "Halx V3/Factory/Factory/Init", false},
        {"no item and no Factory pack", std::nullopt, Featured(1, {}), {}, "", false},
        {"a shared copy that does not parse", std::nullopt, std::string("<featured"), {"Init"}, "", false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        PresetTest::TempDir dir;
        const fs::path presets = dir.Path();
        if (c.productCopy)
            Write(presets / "Halx V3" / "presets.featured.xml", *c.productCopy);
        if (c.sharedCopy)
            Write(presets / "presets.featured.xml", *c.sharedCopy);
        // These files serve the fallback. In the last row Init is present and the result is still
        // empty: a shared file that does not parse ends the search instead of falling back.
        for (const std::string& name : c.factoryFiles)
            Write(presets / "Halx V3/Factory/Factory" / name, "x");
        EXPECT_EQ(FindInitPresetPath("Halx V3", presets.string(), "presets.featured.xml"), c.expected);
        // The text the shared file must hold afterwards: the product's when it was copied over,
        // otherwise the shared text from before. Null means neither applies and nothing is
        // compared. A row that sets sharedBecomesProductCopy must also give a productCopy, as it
        // is dereferenced here.
        const std::string* kept = c.sharedBecomesProductCopy ? &*c.productCopy : (c.sharedCopy ? &*c.sharedCopy : nullptr);
        if (kept != nullptr)
        {
            EXPECT_EQ(Read(presets / "presets.featured.xml"), *kept);
        }
    }
    EXPECT_EQ(FindInitPresetPath("", "/nowhere", "presets.featured.xml"), "");
}

TEST(FeaturedPresets, RelativePathsStayInsideTheirFolder)
{
    PresetTest::TempDir dir;
    fs::create_directories(fs::path(dir.Path()) / "in");
    // This link makes "out/passwd" look harmless as text while it resolves to a file under /etc,
    // so a check of the components alone would accept it.
    fs::create_symlink("/etc", fs::path(dir.Path()) / "in" / "out");
    fs::create_symlink(fs::path(dir.Path()) / "in", fs::path(dir.Path()) / "in" / "loop");
    const std::string folder = dir.Path() + "/in";
    // Nothing exists under this path, so containment does not depend on the file being there.
    EXPECT_TRUE(IsContainedRelativePath(folder, "Halx V3/Factory/Pads/Glass"));
    EXPECT_TRUE(IsContainedRelativePath(folder, "loop/x")) << "a link that stays inside";
    // Besides paths that leave the folder, forms that are not plain are refused even where they
    // would stay inside: "a/./b", "a//b" and a backslash.
    for (const char* bad : {"", "/etc/passwd", "a/../../b", "..", "a/./b", "a//b", "a\\b", "out/passwd"})
        EXPECT_FALSE(IsContainedRelativePath(folder, bad)) << bad;
}

TEST(FeaturedPresets, TheInitPresetFileIsReadOrRefused)
{
    PresetTest::TempDir dir;
    PresetData preset;
    preset.mId.mName = "Glass";
    preset.mId.mPack = "Pads";
    preset.mValues["Level"] = 0.3f;
    ASSERT_TRUE(PresetData::WritePresetFile(dir.Path() + "/Halx V3/Factory/Pads/Glass", preset));
    // Begins like a serialised archive and then breaks off into garbage, so the failure comes
    // while the contents are being read, not from a missing file.
    Write(fs::path(dir.Path()) / "Halx V3/Factory/Pads/Broken", "22 serialization::archive 10 garbage");
    PresetData read;
    EXPECT_TRUE(ReadInitPresetFile("Halx V3/Factory/Pads/Glass", dir.Path(), read));
    EXPECT_EQ(read.mId.mName, "Glass");
    EXPECT_EQ(read.mValues.at("Level"), 0.3f);
    // One record goes through the three failing reads. Its name must still be "Before" at the end,
    // which shows that a failed read leaves the caller's data as it was.
    PresetData untouched;
    untouched.mId.mName = "Before";
    EXPECT_FALSE(ReadInitPresetFile("Halx V3/Factory/Pads/Broken", dir.Path(), untouched));
    EXPECT_FALSE(ReadInitPresetFile("Halx V3/Factory/Pads/Missing", dir.Path(), untouched));
    EXPECT_FALSE(ReadInitPresetFile("", dir.Path(), untouched));
    EXPECT_EQ(untouched.mId.mName, "Before");
}

// The file read once is read again as soon as it changes: rewritten in place with its size and
// modification time kept, replaced, or damaged.
TEST(FeaturedPresets, AChangedInitPresetFileIsReadAgain)
{
    PresetTest::TempDir dir;
    const std::string relative = "Halx V3/Factory/Pads/Glass";
    const std::string path = dir.Path() + "/" + relative;
    // An ASSERT inside the lambda leaves the lambda and not the test, so after a failed write the
    // later checks still run.
    const auto write = [&](float level) {
        PresetData preset;
        preset.mId.mName = "Glass";
        preset.mId.mPack = "Pads";
        preset.mValues["Level"] = level;
        ASSERT_TRUE(PresetData::WritePresetFile(path, preset));
    };
    // Reads through the function under test and gives -1 when the record has no Level, a value
    // that none of the writes uses.
    const auto level = [&] {
        PresetData read;
        EXPECT_TRUE(ReadInitPresetFile(relative, dir.Path(), read));
        return read.mValues.count("Level") != 0 ? read.mValues.at("Level") : -1.0f;
    };
    write(0.3f);
    EXPECT_EQ(level(), 0.3f);
    // The second read finds the file unchanged and must give the same value, whether or not the
    // reader keeps what it read.
    EXPECT_EQ(level(), 0.3f);

    // In place, same size, the old modification time put back.
    std::string text;
    {
        std::ifstream in(path, std::ios::binary);
        text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // The 0.7 version is written just to collect its bytes. The file then goes back to 0.3 and is
    // read once more, so 0.3 is the last value the reader has seen before the change in place.
    write(0.7f);
    std::string changed;
    {
        std::ifstream in(path, std::ios::binary);
        changed.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // The trick needs both versions to have the same length. Otherwise the overwrite would change
    // the size or leave old bytes at the end, and the test would prove less.
    ASSERT_EQ(changed.size(), text.size());
    write(0.3f);
    EXPECT_EQ(level(), 0.3f);
    struct stat before{};
    ASSERT_EQ(::stat(path.c_str(), &before), 0);
    {
        // Opening for both input and output does not truncate, so the bytes are replaced within
        // the same file and its size stays as it was.
        std::fstream out(path, std::ios::binary | std::ios::in | std::ios::out);
        out.write(changed.data(), static_cast<std::streamsize>(changed.size()));
    }
    // Puts back the access and modification times taken before the overwrite. Size and
    // modification time now match the old file, so a reader that compared just those two would
    // still answer 0.3. The status change time is not restored, since this call cannot set it.
    const timespec times[2] = {before.st_atim, before.st_mtim};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
    EXPECT_EQ(level(), 0.7f);

    write(0.3f);
    EXPECT_EQ(level(), 0.3f) << "replaced";
    // The path has been read with success several times by now, so a value remembered from before
    // must not hide the damage.
    Write(path, "22 serialization::archive 10 garbage");
    PresetData untouched;
    EXPECT_FALSE(ReadInitPresetFile(relative, dir.Path(), untouched)) << "damaged";
}

// --- a controller with the services ---------------------------------------------------------

std::string Contents(const std::string& instance, const std::string& extra = std::string())
{
    // The instance name goes into the processor node, and extra lands at the end of the internal
    // section, so it must consist of whole param elements. Prefs and GUI Zoom are the two
    // parameters marked for the preferences file, one from each section. Level is not marked and
    // serves as the counterexample.
    return R"(<?xml version="1.0" encoding="utf-8"?>
<rootnode version="1.0.0">
  <processor instance=")" + instance + R"(" libname="halcyonxProcessor" libpath="unused" libpath64="../x86_64-linux"/>
  <vst>
    <param name="Level" defaultvalnorm="0.25"/>
    <param name="Prefs" defaultvalnorm="0.5" savedinpreffile="1" processor_paramname="DONT_TRANSMIT_TO_ENGINE"/>
  </vst>
  <internal>
    <param name="PluginEnabled" processor_paramname="DONT_TRANSMIT_TO_ENGINE" defaultvalnorm="1"/>
    <param name="MIDI Assign" processor_paramname="DONT_TRANSMIT_TO_ENGINE" defaultvalnorm="0" notsetmodified="1"/>
    <param name="CurrentParamIdSelectedForMidiCCAssignment" processor_paramname="DONT_TRANSMIT_TO_ENGINE" defaultvalnorm="-1"/>
    <param name="MIDI Channel" processor_paramname="DONT_TRANSMIT_TO_ENGINE"><item text="All"/><item from="1" to="16"/></param>
    <param name="ParamIdMidiAssignmentChanged" datasize="24" notsetmodified="1" processor_paramname="DONT_TRANSMIT_TO_ENGINE"/>
    <param name="CPU" defaultvalnorm="0" notsetmodified="1"/>
    <param name="Link" defaultvalnorm="0.5"/>
    <param name="GUI Zoom" defaultvalnorm="0.5" savedinpreffile="1" processor_paramname="DONT_TRANSMIT_TO_ENGINE"/>
    <param name="PresetLoading" defaultvalnorm="0" notsetmodified="1"/>
    <param name="StateSynchronisation" defaultvalnorm="0" processor_paramname="DONT_TRANSMIT_TO_ENGINE" notsetmodified="1"/>
)" + extra + R"(  </internal>
</rootnode>
)";
}

// The contents file in <user data>/<name>/res: preferences go to <user data>/<name>/tmp.
struct Product
{
    // Must run before the controller is initialised, because it writes the files and registers the
    // folder where they are looked up. An empty gui leaves the GUI file out. Each product in these
    // tests has its own name, so the file names stay distinct as resource paths are added.
    explicit Product(const std::string& name, const std::string& gui = std::string(),
                     const std::string& extra = std::string())
    {
        mFolder = kUserData / name / "res";
        fs::create_directories(mFolder);
        Write(mFolder / (name + ".xml"), Contents(name, extra));
        if (!gui.empty())
            Write(mFolder / (name + "_gui.xml"), gui);
        Resources::GetInstance()->AddNewResourcesPath(mFolder.string() + "/");
        auto* descriptions = InstrumentParamDescArray::GetInstance();
        // The descriptions are process-wide, so the first entry is emptied to keep a previous
        // test's parameters out of this product. The size check avoids asking for an entry that is
        // not there yet.
        if (descriptions->Size() > 0)
            descriptions->At(0) = InstrumentParamDesc();
        mName = name;
    }
    fs::path mFolder;
    std::string mName;
};

class ServicedController : public BaseController
{
public:
    explicit ServicedController(const std::string& name)
    {
        InitFileNames(name + ".xml");
        auto services = std::make_unique<ControllerPresetServices>(*this);
        // The plain pointer is taken before ownership moves to the controller. It is valid as long
        // as the controller keeps these services.
        mServices = services.get();
        SetServices(std::move(services));
    }
    ControllerPresetServices* mServices = nullptr;
};

// Looks the name up in slot 0. An unknown name is recorded as a failure but does not stop the
// test, which then goes on with whatever is in index, at first 0.
std::uint32_t IdOf(BaseController& c, const std::string& name)
{
    std::uint32_t index = 0;
    EXPECT_TRUE(c.GetParamDescProxy().GetParamIdFromName(0, name, index)) << name;
    return index;
}

std::string Chunk(BaseController& c)
{
    // The stream is reference counted, so it is released and not deleted. Its bytes are copied out
    // before that.
    auto* stream = new PluginTest::ByteStream();
    EXPECT_EQ(c.getState(stream), kResultOk);
    std::string bytes = stream->mBytes;
    stream->release();
    return bytes;
}

tresult Restore(BaseController& c, const std::string& chunk)
{
    auto* stream = new PluginTest::ByteStream(chunk);
    const tresult result = c.setState(stream);
    stream->release();
    return result;
}

// Two controllers run one after the other on the same product. The first changes two values and
// terminates, and the second must start with them.
TEST(ControllerPresetServicesTest, PreferencesAreSavedAtTheEndAndAppliedAtTheNextStart)
{
    Product product("prefs");
    auto* host = new PluginTest::HostApplication();
    {
        ServicedController c(product.mName);
        ASSERT_EQ(c.initialize(host), kResultOk);
        const std::uint32_t prefs = IdOf(c, "Prefs");
        const std::uint32_t zoom = IdOf(c, "GUI Zoom");
        OnMessageThread([&] {
            // The first argument tells where a value comes from. With 3 it counts as coming from
            // the engine side, and such values are saved as preferences too.
            c.SetParamFromX(3, prefs, ParamValue(0.8f));
            c.SetParamFromX(3, zoom, ParamValue(0.75f));
        });
        EXPECT_EQ(c.terminate(), kResultOk);
    }
    // The preferences file is found through the folder of the MIDI learn path. It is read after
    // terminate, since that is when it is written.
    const std::string file = Read(fs::path(BaseController::GetUserMidiLearnPath()).parent_path() / "plugin.pref.xml");
    EXPECT_NE(file.find("Prefs"), std::string::npos) << file;
    EXPECT_NE(file.find("GUI Zoom"), std::string::npos) << file;
    EXPECT_EQ(file.find("Level"), std::string::npos) << "only values kept in the preferences file";
    {
        ServicedController c(product.mName);
        ASSERT_EQ(c.initialize(host), kResultOk);
        // The empty call gives work already queued on the message thread its turn before the
        // values are read.
        OnMessageThread([] {});
        EXPECT_NEAR(c.getParamNormalized(IdOf(c, "Prefs")), 0.8, 1e-6);
        EXPECT_NEAR(c.GetInternalValue(IdOf(c, "GUI Zoom")).GetFloat(), 0.75f, 1e-6);
        EXPECT_NEAR(c.getParamNormalized(IdOf(c, "Level")), 0.25, 1e-6);
        c.terminate();
    }
    host->release();
}

// Checks which changes count as edits, then sends the mark and the preset's id through a saved
// chunk. Both go in with one value and are reset or altered before the restore, so the result can
// be traced to the chunk.
TEST(ControllerPresetServicesTest, UserEditsMarkThePresetModifiedAndTheStateKeepsIt)
{
    Product product("modified");
    auto* host = new PluginTest::HostApplication();
    ServicedController c(product.mName);
    ASSERT_EQ(c.initialize(host), kResultOk);
    PresetManager* manager = c.GetPresetManager();
    ASSERT_NE(manager, nullptr);
    const std::uint32_t level = IdOf(c, "Level");
    const std::uint32_t link = IdOf(c, "Link");
    // The same parameter is changed twice with different origins: 3 leaves the preset unmodified,
    // 0 marks it. The origin decides, not the change of value.
    OnMessageThread([&] { c.SetParamFromX(3, level, ParamValue(0.6f)); });
    EXPECT_FALSE(c.IsPresetModified()) << "a value from the engine side is no edit";
    OnMessageThread([&] { c.SetParamFromX(0, level, ParamValue(0.7f)); });
    EXPECT_TRUE(manager->mState.mModified) << "the host's or user's edit";
    EXPECT_TRUE(c.IsPresetModified());

    JuceVelmoraLib::PresetDataId id;
    id.mName = "Warm";
    id.mPack = "Pads";
    // The id is put straight into the manager's state, which gives the chunk a name to carry
    // without loading a preset.
    manager->mState.mPreset.mId = id;
    const std::string chunk = Chunk(c);
    EXPECT_NE(chunk.find("__STATE__RESERVED__MODIFIED 1 1"), std::string::npos);
    EXPECT_EQ(chunk.find("PresetLoading"), std::string::npos) << "the loading states are the running instance's";

    // Values out of range in a chunk are clamped.
    PresetData record;
    {
        // The chunk is parsed, edited and written again, so the entries not touched here remain as
        // the controller saved them.
        std::istringstream text(chunk);
        PresetData::LoadFromStream(record, text);
    }
    // Level 4.0 must come back as 1.0 and Link -2.0 as 0.0. One is a host parameter and the other
    // an internal one, so both ways of applying a value are covered.
    record.mValues["Level"] = 4.0f;
    record.mValues["Link"] = -2.0f;
    record.mStrings["__STATE__RESERVED__MODIFIED"] = "0";
    std::ostringstream out;
    PresetData::SaveToStream(out, record);
    // The live mark and id are cleared first. "Warm" can then come from the chunk alone, and a
    // mark that is still down afterwards shows that applying values does not count as an edit.
    manager->mState.mModified = false;
    manager->mState.mPreset.mId = JuceVelmoraLib::PresetDataId();
    ASSERT_EQ(Restore(c, out.str()), kResultOk);
    EXPECT_NEAR(c.getParamNormalized(level), 1.0, 1e-6);
    EXPECT_NEAR(c.GetInternalValue(link).GetFloat(), 0.0f, 1e-6);
    EXPECT_EQ(c.GetCurrentPresetId().mName, "Warm");
    EXPECT_FALSE(c.IsPresetModified());
    // The two states differ after a successful restore: no preset is loading any more, but the
    // restored state is still being applied.
    EXPECT_FALSE(c.mServices->IsLoadingPreset());
    EXPECT_TRUE(c.IsApplyingState()) << "held until the audio component confirms";
    c.terminate();
    host->release();
}

// The instruments of the GUI description's database node must be in the catalogue, spelled
// exactly; they are the browser's instruments.
TEST(ControllerPresetServicesTest, TheDatabaseInstrumentsAreCheckedAgainstTheCatalogue)
{
    struct Case
    {
        const char* name;
        const char* gui;
        bool starts;
        // The list expected after a successful start. A database node without the attribute, and
        // no database node at all, both give "Halx". The row with a space after the comma fails
        // because " Halx V3" is not the catalogue's spelling.
        std::vector<std::string> instruments;
    } cases[] = {
        {"dbnames", R"(<rootnode><database instruments="Halx,Halx V3"/></rootnode>)", true, {"Halx", "Halx V3"}},
        {"dbspace", R"(<rootnode><database instruments="Halx, Halx V3"/></rootnode>)", false, {}},
        {"dbunknown", R"(<rootnode><database instruments="Nothing"/></rootnode>)", false, {}},
        {"dbown", R"(<rootnode><database/></rootnode>)", true, {"Halx"}},
        {"dbnone", R"(<rootnode/>)", true, {"Halx"}},
    };
    auto* host = new PluginTest::HostApplication();
    for (const Case& k : cases)
    {
        SCOPED_TRACE(k.name);
        Product product(k.name, k.gui);
        ServicedController c(product.mName);
        EXPECT_EQ(c.initialize(host), k.starts ? kResultOk : kResultFalse);
        // The services are examined just when the start succeeded. Terminate runs in both cases,
        // so a controller whose initialize failed must accept it too.
        if (k.starts)
        {
            EXPECT_EQ(c.mServices->GetDatabaseInstruments(), k.instruments);
            EXPECT_TRUE(c.GetPresetManager()->HasPresetBrowserController());
        }
        c.terminate();
    }
    host->release();
}

// The slot instrument lists of the contents file name the catalogue's instruments.
TEST(ControllerPresetServicesTest, SlotInstrumentItemsMustMatchTheCatalogue)
{
    // The first list is valid in both runs and just the second one varies, so the failing run
    // shows that the check does not stop at the first slot. "Halx V3" is accepted as a database
    // instrument in the test above, yet it is refused here beside processor value 7, where "Halx"
    // passes.
    const auto slots = [](const std::string& second) {
        return R"(    <param name="SlotChoice1" processor_paramname="DONT_TRANSMIT_TO_ENGINE" notsetmodified="1">
      <item text="" processorvalue="0"/><item text="Halx" processorvalue="7"/>
    </param>
    <param name="SlotChoice2" processor_paramname="DONT_TRANSMIT_TO_ENGINE" notsetmodified="1">
      <item text="" processorvalue="0"/><item text=")" + second + R"(" processorvalue="7"/>
    </param>
)";
    };
    auto* host = new PluginTest::HostApplication();
    for (const auto& [name, item, starts] : std::vector<std::tuple<std::string, std::string, bool>>{
             {"slotsgood", "Halx", true}, {"slotsbad", "Halx V3", false}})
    {
        SCOPED_TRACE(name);
        Product product(name, std::string(), slots(item));
        ServicedController c(product.mName);
        EXPECT_EQ(c.initialize(host), starts ? kResultOk : kResultFalse);
        c.terminate();
    }
    host->release();
}

// A preset chosen in the browser goes through the loader's preload poll to the manager's load.
TEST(ControllerPresetServicesTest, ABrowserLoadRunsThroughTheLoaderToTheParameters)
{
    Product product("browserload");
    auto* host = new PluginTest::HostApplication();
    ServicedController c(product.mName);
    ASSERT_EQ(c.initialize(host), kResultOk);
    PresetManager* manager = c.GetPresetManager();
    ASSERT_NE(manager, nullptr);
    ASSERT_TRUE(manager->HasPresetBrowserController()) << "created on the database of the presets folder";
    EXPECT_EQ(c.mServices->GetDatabasePath(), JuceVelmoraLib::GetPresetsFolder() + "/db.db3");
    PresetData preset;
    preset.mId.mName = "Chosen";
    preset.mId.mPack = "Mine";
    // The preset carries the product's own instrument index, so it belongs to the instrument that
    // loads it.
    preset.mId.mInstrumentIndex = JuceVelmoraLib::GetProductInstrumentIndex();
    preset.mValues["Level"] = 0.9f;
    const std::string path = JuceVelmoraLib::GetPresetsFolder() + "/Chosen";
    ASSERT_TRUE(PresetData::WritePresetFile(path, preset));
    const std::uint32_t level = IdOf(c, "Level");
    const std::uint32_t loading = IdOf(c, "PresetLoading");
    // True means that the load was accepted, not that it is finished. The values arrive later from
    // the loader's timer, hence the wait below.
    OnMessageThread([&] { EXPECT_TRUE(manager->GetPresetBrowserController().LoadPresetFile(0, path)); });
    // The loader's timer writes the controller on the message thread: it is read there too.
    const auto chosen = [&] {
        bool loaded = false;
        OnMessageThread([&] { loaded = c.GetCurrentPresetId().mName == "Chosen"; });
        return loaded;
    };
    // Looks every 10 ms for up to 10 seconds on a clock that does not jump. Running out of time is
    // no failure in itself: the name check after the loop reports it.
    const auto start = std::chrono::steady_clock::now();
    while (!chosen() && std::chrono::steady_clock::now() - start < std::chrono::seconds(10))
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // The results are read in a single call on the message thread, so the loader's timer cannot
    // change the controller between two checks.
    OnMessageThread([&] {
        EXPECT_EQ(c.GetCurrentPresetId().mName, "Chosen");
        EXPECT_NEAR(c.getParamNormalized(level), 0.9, 1e-6);
        EXPECT_FALSE(c.IsPresetModified());
        EXPECT_FALSE(manager->IsPresetLoading());
        EXPECT_EQ(c.GetInternalValue(loading).GetFloat(), 0.0f);
    });
    c.terminate();
    host->release();
}

// A state restored without a browser controller is reported, and leaves no loading state
// behind: the loading statuses are down and the audio component's values are taken again.
TEST(ControllerPresetServicesTest, EveryExitOfARestoreClearsTheLoadingState)
{
    Product product("nobrowser");
    auto* host = new PluginTest::HostApplication();
    ServicedController c(product.mName);
    ASSERT_EQ(c.initialize(host), kResultOk);
    PresetManager* manager = c.GetPresetManager();
    ASSERT_NE(manager, nullptr);
    const std::uint32_t level = IdOf(c, "Level");
    const std::uint32_t loading = IdOf(c, "PresetLoading");
    // The chunk is taken at 0.6 and the value is then moved to 0.2. Reading 0.6 after the restore
    // therefore proves that the chunk's values were applied, although the restore as a whole
    // fails.
    OnMessageThread([&] { c.SetParamFromX(3, level, ParamValue(0.6f)); });
    const std::string chunk = Chunk(c);
    OnMessageThread([&] { c.SetParamFromX(3, level, ParamValue(0.2f)); });
    // Without a browser controller the restore reports failure, but this happens after the values
    // have gone in.
    manager->SetPresetBrowserController(nullptr);
    EXPECT_EQ(Restore(c, chunk), kResultFalse);
    OnMessageThread([] {});
    EXPECT_NEAR(c.getParamNormalized(level), 0.6, 1e-6) << "the values were applied before the failure";
    // A successful restore leaves this state up until the audio component confirms. On the failing
    // path it must already be down, or the controller would stay in it.
    EXPECT_FALSE(c.IsApplyingState());
    EXPECT_FALSE(manager->IsPresetLoading());
    EXPECT_FALSE(manager->IsPreloadPending());
    EXPECT_EQ(c.GetInternalValue(loading).GetFloat(), 0.0f);
    EXPECT_EQ(c.GetStateSyncStep(), 5) << "the audio component is released too";
    c.terminate();
    host->release();
}

// A controller that reads system-exclusive banks of one preset each: its reader reaches the
// preset manager, whose import enters the bank into the browser's database.
TEST(ControllerPresetServicesTest, TheControllersBankReaderImportsIntoTheDatabase)
{
    class OnePresetBanks final : public ISysExPresetImporter
    {
    public:
        // The comparison becomes the count: 1 for a .syx file and 0 for another extension. The
        // file is not opened, so the bank path used below does not have to exist.
        std::size_t ReadFile(const std::filesystem::path& file) override { return file.extension() == ".syx"; }
        std::string GetPresetName(std::size_t) override { return "Lead"; }
        std::vector<std::pair<std::string, float>> GetFloatValues(std::size_t) override { return {{"Level", 0.4f}}; }
        std::vector<std::pair<std::string, std::string>> GetDataValues(std::size_t) override { return {}; }
    };
    class SysExController final : public ServicedController
    {
    public:
        using ServicedController::ServicedController;
        ISysExPresetImporter* GetSysExPresetImporter() override { return &mReader; }
        // As a member of the derived class, the reader is destroyed before the base part and its
        // services, so these must not call it while they are being destroyed.
        OnePresetBanks mReader;
    };

    Product product("sysex");
    auto* host = new PluginTest::HostApplication();
    {
        // The plain controller has its own scope and is gone before the second one starts on the
        // same product.
        ServicedController plain(product.mName);
        ASSERT_EQ(plain.initialize(host), kResultOk);
        ASSERT_NE(plain.GetPresetManager(), nullptr);
        EXPECT_FALSE(plain.GetPresetManager()->SupportsSysExImport()) << "the plug-in's controller has no reader";
        plain.terminate();
    }
    SysExController c(product.mName);
    ASSERT_EQ(c.initialize(host), kResultOk);
    PresetManager* manager = c.GetPresetManager();
    ASSERT_NE(manager, nullptr);
    EXPECT_TRUE(manager->SupportsSysExImport());
    std::vector<PresetData> presets;
    OnMessageThread([&] {
        manager->ImportSysExFile("/banks/Strings.syx", presets, "Strings");
        // The two names are derived. The preset's position comes before its name, so "Lead"
        // becomes "01 Lead", and the pack name "Strings" gets the ending "_Sysex". This assertion
        // leaves just the lambda when it fails, but it protects the access to presets[0].
        ASSERT_EQ(presets.size(), 1u);
        EXPECT_EQ(presets[0].mId.mName, "01 Lead");
        JuceVelmoraLib::PresetBrowserAccess* access = manager->GetPresetBrowserAccess();
        ASSERT_NE(access, nullptr);
        EXPECT_TRUE(access->PresetNameExists("01 Lead"));
        EXPECT_TRUE(access->PackExists("Strings_Sysex"));
        // The preset must also have a file path, so the import is more than a name in the
        // database.
        EXPECT_FALSE(access->GetPresetFilePath(presets[0].mId).empty());
    });
    c.terminate();
    host->release();
}

} // namespace

namespace {

// The browser's change watch wakes nothing while no editor shows; its update polling and
// deferred load run either way.
TEST(JuceBrowserTimersTest, TheChangeWatchRunsOnlyWhileAnEditorShows)
{
    // Sets up JUCE's message manager for this thread. It is declared before the timers so that it
    // outlives them.
    juce::ScopedJuceInitialiser_GUI juce;
    using Velmora::WrapperLib::JuceBrowserTimers;
    JuceBrowserTimers timers;
    // The steps build on each other and their order matters: a row states what is armed after its
    // own action and those before it. watchArmed stands for timer 0 and pollArmed for timer 1.
    struct Step
    {
        const char* what;
        std::function<void()> action;
        bool watchArmed;
        bool pollArmed;
    };
    // Timer 0 has two uses, told apart by the interval. At 100 ms it polls and is armed at once,
    // while at kWatchMs it is the watch and waits for an editor. Timer 1 is not affected by
    // SetWatching.
    const Step steps[] = {
        {"the update's polling runs without an editor", [&] { timers.startTimer(0, 100); }, true, false},
        {"the watch that follows it waits", [&] { timers.startTimer(0, JuceBrowserTimers::kWatchMs); }, false, false},
        {"a deferred load runs", [&] { timers.startTimer(1, 300); }, false, true},
        {"an editor shows: the watch runs", [&] { timers.SetWatching(true); }, true, true},
        {"the editor goes: the watch waits again", [&] { timers.SetWatching(false); }, false, true},
        {"stopped", [&] { timers.stopTimer(1); }, false, false},
    };
    for (const Step& step : steps)
    {
        step.action();
        EXPECT_EQ(timers.IsArmed(0), step.watchArmed) << step.what;
        EXPECT_EQ(timers.IsArmed(1), step.pollArmed) << step.what;
    }
    // A waiting watch keeps the interval it was asked for, though nothing is armed. That is what
    // lets SetWatching(true) start it again without another startTimer.
    EXPECT_EQ(timers.GetInterval(0), JuceBrowserTimers::kWatchMs) << "the model still sees its watch set";

    // An editor that opens gets the first look after its first paint, not within its opening;
    // the watch then goes on at its own pace.
    timers.SetWatching(true);
    // The armed interval can differ from the requested one: right after an editor opens it is the
    // shorter wait for the first look.
    EXPECT_EQ(timers.GetArmedInterval(0), JuceBrowserTimers::kFirstLookMs);
    // Runs the message loop past the first look, with 300 ms to spare. The callback in that time
    // must rearm the timer at kWatchMs, which the next line checks.
    juce::MessageManager::getInstance()->runDispatchLoopUntil(JuceBrowserTimers::kFirstLookMs + 300);
    EXPECT_EQ(timers.GetArmedInterval(0), JuceBrowserTimers::kWatchMs);
    timers.SetWatching(false);
    EXPECT_FALSE(timers.IsArmed(0));
}

} // namespace
