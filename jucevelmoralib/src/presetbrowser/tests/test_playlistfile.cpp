/*
 * Drives the playlist file code with real controllers, databases and files in a temporary folder.
 * Playlists go from a controller into the XML file and come back when a new controller runs its
 * complete update, so most tests compare a text listing of the controller's playlists or the raw
 * bytes of the file. The file's location is global state that the fixture sets before a controller
 * opens and clears at the end. Controllers opened with the hooks write the file after changes and
 * again when destroyed, so the scopes around them decide when the file may be edited by hand. The
 * last test kills a saving child process and checks what is left on disk.
 */
#include "presetbrowsertestutil.h"

#include "jucevelmoralib/src/presetbrowser/playlistfile.h"

#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace BrowserTest;

namespace {

// Presets in a presets folder, a controller on its database and the playlist file beside it.
class PlaylistFileTest : public ::testing::Test
{
protected:
    // Paths are made canonical because the tests compare them as plain text; a temporary folder
    // reached through a symlink would otherwise give two spellings of one preset. The third name
    // carries an apostrophe, an ampersand and angle brackets to exercise XML escaping and database
    // quoting.
    PlaylistFileTest()
    {
        fs::create_directories(dir / "presets");
        fs::create_directories(dir / "User");
        for (const char* name : {"Alpha", "Bravo", "Char'lie & <Co>"})
            paths[name] = fs::canonical(WritePreset(dir / "presets", {name, "Mine", false})).generic_string();
        PlaylistFilePaths() = {dir / "User/plugin.playlist.xml", dir / "presets"};
    }
    // Controllers are locals of the test bodies, so they are gone before this runs and their final
    // save still finds the file path. Clearing the global keeps it from leaking into the next
    // test.
    ~PlaylistFileTest() override { PlaylistFilePaths() = {}; }

    // Returns after the first update has finished, so a caller sees the playlists already loaded.
    // Destroying the result saves the file once more; close it before writing the file by hand.
    std::unique_ptr<PresetBrowserController> Open(const std::string& database = "presets/db.db3")
    {
        BrowserControllerOptions options;
        options.playlists = PlaylistFile::MakeHooks();
        auto controller = std::make_unique<PresetBrowserController>(dir / database, nullptr, Instruments(), options);
        WaitForUpdate(*controller);
        return controller;
    }
    std::string FileText() { return BtTest::ReadFile(PlaylistFilePaths().file); }
    // Flattens the playlists to lines that can be compared in one go: playlist 0 "Leads" with a
    // preset in slot 2 gives "0 Leads" and then "  2 " plus the full path. Slots with an empty
    // path are skipped, so an empty playlist gives its heading alone.
    static std::vector<std::string> Describe(PresetBrowserController& controller)
    {
        std::vector<std::string> lines;
        for (const PlaylistSummary& playlist : controller.GetPlaylists())
        {
            lines.push_back(std::to_string(playlist.idx) + " " + playlist.name);
            for (const PlaylistEntry& entry : controller.GetPlaylistEntries(playlist.idx))
                if (!entry.filePath.empty())
                    lines.push_back("  " + std::to_string(entry.idx) + " " + entry.filePath);
        }
        return lines;
    }

    TempDir dir;
    // Full path by preset name. Looking up a name the constructor did not write inserts an empty
    // path instead of failing.
    std::map<std::string, std::string> paths;
};

} // namespace

TEST_F(PlaylistFileTest, FileRoundTripsByteForByteThroughAFreshDatabase)
{
    std::string written;
    std::vector<std::string> before;
    {
        auto controller = Open();
        controller->UpdatePlaylist("Leads", 0, false);
        controller->SetPlaylistEntry(paths["Alpha"], 0, 0, false);
        controller->SetPlaylistEntry(paths["Char'lie & <Co>"], 0, 5, false);
        // Playlist 3 is made before playlist 1, yet the expected text lists 0, 1, 3: the file is
        // ordered by index, not by creation.
        controller->UpdatePlaylist("Empty \"one\"", 3, false);
        controller->UpdatePlaylist("Pads", 1, false);
        controller->SetPlaylistEntry(paths["Bravo"], 1, 127, false);
        // Every change has been written.
        written = FileText();
        before = Describe(*controller);
    }
    EXPECT_EQ(written, FileText()) << "the destructor's save writes the same bytes";
    // Indexes are kept with their gaps (slots 0 and 5, not 0 and 1), the presets folder is stored
    // as "/Halx V3/User", and a playlist without items still gets an element.
    EXPECT_EQ(written, "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                       "<rootnode>\n"
                       "\t<playlist idx=\"0\" name=\"Leads\">\n"
                       "\t\t<item idx=\"0\" path=\"/Halx V3/User/Mine/Alpha\"/>\n"
                       "\t\t<item idx=\"5\" path=\"/Halx V3/User/Mine/Char'lie &amp; &lt;Co&gt;\"/>\n"
                       "\t</playlist>\n"
                       "\t<playlist idx=\"1\" name=\"Pads\">\n"
                       "\t\t<item idx=\"127\" path=\"/Halx V3/User/Mine/Bravo\"/>\n"
                       "\t</playlist>\n"
                       // The printer quotes a value holding '"' with "'".
                       "\t<playlist idx=\"3\" name='Empty \"one\"'/>\n"
                       "</rootnode>\n\n");

    // A new database is filled from the file alone, and written back gives the same bytes.
    fs::remove(dir / "presets/db.db3");
    auto controller = Open();
    EXPECT_EQ(Describe(*controller), before);
    ASSERT_TRUE(PlaylistFile::SaveToFile(*controller));
    EXPECT_EQ(FileText(), written);
}

// Every browser writes the file as it goes: a file that already holds the same playlists stays
// the file it was (no new file is renamed over it); a change replaces it.
TEST_F(PlaylistFileTest, SavingWhatTheFileHoldsLeavesItAlone)
{
    // A save that renames a new file into place changes the inode even when the bytes are equal,
    // which a comparison of contents would miss.
    const auto inode = [this] {
        struct stat info{};
        return stat(PlaylistFilePaths().file.c_str(), &info) == 0 ? info.st_ino : ino_t{0};
    };
    auto controller = Open();
    controller->UpdatePlaylist("Leads", 0, false);
    controller->SetPlaylistEntry(paths["Alpha"], 0, 0, false);
    ASSERT_TRUE(PlaylistFile::SaveToFile(*controller));
    const std::string written = FileText();
    const ino_t before = inode();
    // Two failed stat calls would both give 0 and make the later equality pass without a file.
    ASSERT_NE(before, ino_t{0});

    ASSERT_TRUE(PlaylistFile::SaveToFile(*controller));
    EXPECT_EQ(inode(), before);
    EXPECT_EQ(FileText(), written);

    controller->SetPlaylistEntry(paths["Bravo"], 0, 1, false);
    ASSERT_TRUE(PlaylistFile::SaveToFile(*controller));
    EXPECT_NE(FileText(), written);
    EXPECT_NE(FileText().find("/Halx V3/User/Mine/Bravo"), std::string::npos);
}

TEST_F(PlaylistFileTest, AFileNotReadWholeNeverCleansTheDatabase)
{
    {
        auto controller = Open();
        controller->UpdatePlaylist("Leads", 0, false);
        controller->SetPlaylistEntry(paths["Alpha"], 0, 2, false);
        controller->UpdatePlaylist("Pads", 1, false);
    }
    const std::string whole = FileText();
    // What the database holds after the block above; each damaged file must leave exactly this.
    const std::vector<std::string> expected = {"0 Leads", "  2 " + paths["Alpha"], "1 Pads"};
    struct Case
    {
        const char* what;
        std::function<void()> damage;
    };
    const std::string file = PlaylistFilePaths().file;
    // The cases share one database and file. Each ends by saving the whole state again, so the
    // next one starts from an intact file.
    for (const Case& c : {
             Case{"missing file", [&] { fs::remove(file); }},
             Case{"cut short", [&] { BtTest::WriteFile(file, whole.substr(0, whole.size() / 2)); }},
             Case{"second playlist without its name",
                  [&] {
                      // Well-formed XML whose first playlist is fine: one bad element must fail
                      // the whole parse, or playlist 1 would look deleted.
                      BtTest::WriteFile(file, "<rootnode><playlist idx=\"0\" name=\"Leads\"/><playlist idx=\"1\"/>"
                                              "</rootnode>");
                  }},
             Case{"no rootnode", [&] { BtTest::WriteFile(file, "<other/>"); }},
         })
    {
        c.damage();
        SPlaylists parsed;
        EXPECT_FALSE(PlaylistFile::ParseFromFile(parsed)) << c.what;
        // The next start's complete update keeps what the database holds.
        Database(dir / "presets/db.db3").execute("UPDATE Status SET value = '0'");
        auto controller = Open();
        EXPECT_EQ(Describe(*controller), expected) << c.what;
        // Saving writes the whole state again.
        ASSERT_TRUE(PlaylistFile::SaveToFile(*controller));
        EXPECT_EQ(FileText(), whole) << c.what;
    }
}

TEST_F(PlaylistFileTest, StoredPathsResolveInEveryForm)
{
    const std::string outside = WritePreset(dir / "elsewhere", {"Far", "Mine", false});
    const std::string far = fs::canonical(outside).generic_string();
    EXPECT_EQ(PlaylistFile::StoredPath(paths["Alpha"]), "/Halx V3/User/Mine/Alpha");
    EXPECT_EQ(PlaylistFile::StoredPath(far), far);
    // The folder itself and a folder that only starts like it are kept whole.
    const std::string prefix = fs::canonical(dir / "presets").generic_string();
    EXPECT_EQ(PlaylistFile::StoredPath(prefix), prefix);
    // Swapping the prefix without checking for a separator would turn "presets2/x" into "/Halx
    // V3/User2/x", a path in a different folder.
    EXPECT_EQ(PlaylistFile::StoredPath(prefix + "2/x"), prefix + "2/x");

    struct Case
    {
        std::string stored;
        std::string resolved;
    };
    // Backslashes and a missing leading slash resolve to the same preset as the usual form, while
    // an absolute path from elsewhere comes back unchanged.
    for (const Case& c : {
             Case{"/Halx V3/User/Mine/Alpha", paths["Alpha"]},
             Case{"\\Halx V3\\User\\Mine\\Alpha", paths["Alpha"]},
             Case{"Halx V3/User/Mine/Bravo", paths["Bravo"]},
             Case{far, far},
         })
        EXPECT_EQ(PlaylistFile::ResolveStoredPath(c.stored), c.resolved) << c.stored;

    // A preset outside the presets folder survives a round trip through the file.
    {
        auto controller = Open();
        ASSERT_GT(controller->AddOrUpdatePreset(PresetDataId{}, far, 0, true), -1);
    }
    // Written after the controller's block has closed, since its destructor would save over this
    // text. The index "007" is read as 7, and slot 3 names a preset that does not exist, so it is
    // absent from the result.
    BtTest::WriteFile(PlaylistFilePaths().file,
                      "<rootnode><playlist idx=\"007\" name=\"Mixed\"><item idx=\"1\" path=\"" + far
                          + "\"/><item idx=\"2\" path=\"\\Halx V3\\User\\Mine\\Bravo\"/>"
                            "<item idx=\"3\" path=\"/Halx V3/User/Mine/Gone\"/></playlist></rootnode>");
    // Resetting the status makes the next Open run a complete update, which reads the file. It is
    // done while no controller is open on the database.
    Database(dir / "presets/db.db3").execute("UPDATE Status SET value = '0'");
    auto controller = Open();
    EXPECT_EQ(Describe(*controller),
              (std::vector<std::string>{"7 Mixed", "  1 " + far, "  2 " + paths["Bravo"]}));
}

TEST_F(PlaylistFileTest, CleaningFollowsTheFileBySlot)
{
    auto controller = Open();
    controller->UpdatePlaylist("Keep", 0, false);
    controller->SetPlaylistEntry(paths["Alpha"], 0, 3, false);
    controller->SetPlaylistEntry(paths["Bravo"], 0, 4, false);
    controller->UpdatePlaylist("Gone", 4, false);
    SPlaylists parsed;
    // Alpha sits in slot 2 here but in slot 3 in the database. Matching goes by slot, so slot 3 is
    // removed although its preset is listed, and slot 2 is not added: cleaning only takes away.
    parsed.playlists.push_back({0, "Keep", {{2, "/Halx V3/User/Mine/Alpha"}, {4, "/Halx V3/User/Mine/Bravo"}}});
    fs::remove(paths["Bravo"]);
    PlaylistFile::CleaningPlaylistDB(*controller, parsed);
    // Slot 3 is not in the file, slot 4's file is gone, playlist 4 is not in the file.
    EXPECT_EQ(Describe(*controller), (std::vector<std::string>{"0 Keep"}));
}

TEST_F(PlaylistFileTest, AKillBetweenTheDatabaseAndTheFileLosesNothingSaved)
{
    { auto controller = Open(); }
    // A child process changes the playlists and saves after each change until it is killed;
    // it reports each finished save through a pipe.
    int pipeEnds[2];
    ASSERT_EQ(pipe(pipeEnds), 0);
    const pid_t child = fork();
    ASSERT_NE(child, -1);
    // The child stays in this branch until the signal or _exit ends it, so it never runs the rest
    // of the test or the fixture's destructor on the shared folder.
    if (child == 0)
    {
        close(pipeEnds[0]);
        BrowserControllerOptions options;
        // No hooks are set in these options, so the explicit SaveToFile below is what writes the
        // file, and a number sent through the pipe stands for a save that has returned.
        PresetBrowserController controller(dir / "presets/db.db3", nullptr, Instruments(), options);
        WaitForUpdate(controller);
        for (int i = 0;; ++i)
        {
            // Indexes wrap so the loop can run on: i = 130 renames playlist 30 and fills its slot
            // 2. The long name makes the file larger.
            controller.UpdatePlaylist("List " + std::to_string(i % 100) + std::string(200, 'x'), i % 100, false);
            controller.SetPlaylistEntry(paths["Alpha"], i % 100, i % 128, false);
            if (PlaylistFile::SaveToFile(controller))
            {
                const int done = i;
                if (write(pipeEnds[1], &done, sizeof done) != sizeof done)
                    _exit(1);
            }
        }
    }
    // With the parent's copy of the write end closed, read returns 0 if the child dies early, and
    // the assertion fails instead of blocking forever.
    close(pipeEnds[1]);
    int last = -1;
    for (int received = 0; received < 40; ++received)
        ASSERT_EQ(read(pipeEnds[0], &last, sizeof last), static_cast<ssize_t>(sizeof last));
    // The kill lands while the next save writes: as soon as the file or a file beside it moves.
    const std::string file = PlaylistFilePaths().file;
    const auto size = fs::file_size(file);
    // A missing file also counts as writing, because the error overload of file_size returns a
    // value that differs from the size taken. Names starting with a dot are the temporary files of
    // a save.
    const auto writing = [&] {
        std::error_code error;
        if (fs::file_size(file, error) != size)
            return true;
        for (const fs::directory_entry& entry : fs::directory_iterator(dir / "User", error))
            if (entry.path().filename().string().front() == '.')
                return true;
        return false;
    };
    // Bounds the busy wait; when it runs out the child is killed anyway and the checks below still
    // hold.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!writing() && std::chrono::steady_clock::now() < deadline)
    {
    }
    kill(child, SIGKILL);
    int status = 0;
    // Once the child is reaped nothing writes to the folder any more, so the checks see a final
    // state.
    waitpid(child, &status, 0);
    close(pipeEnds[0]);
    ASSERT_TRUE(WIFSIGNALED(status));

    // Whatever the moment of the kill, the file is whole and holds every save reported.
    SPlaylists parsed;
    ASSERT_TRUE(PlaylistFile::ParseFromFile(parsed));
    // Saves count from 0 and indexes wrap at 100: last = 39 demands 40 playlists, last = 250
    // demands 100. The child may have saved more than was read, hence at least.
    ASSERT_GE(parsed.playlists.size(), static_cast<size_t>(std::min(last + 1, 100)));
    for (const fs::directory_entry& entry : fs::directory_iterator(dir / "User"))
    {
        const std::string name = entry.path().filename().string();
        // A kill in mid-save may leave a temporary file behind, which is accepted; any other name
        // is not.
        EXPECT_TRUE(name == "plugin.playlist.xml" || (name.front() == '.' && name.ends_with(".tmp"))) << name;
    }
}
