/*
 * Exercises version parsing, status decisions, confirmation files, installer runs and archive
 * extraction against real files in a temporary folder. Tests of the install thread fill in an
 * Installer record, push its pointer onto the thread's mRequests queue and poll mFinished until
 * the same pointer comes back; only then do they read the record's status and the files the run
 * left behind. Other tests call Evaluate, Init, RunInstaller or ExtractZip directly, without the
 * thread. The thread is a singleton shared through GetInstance, and the fixture ends it after each
 * test.
 */
#include <chrono>
#include <filesystem>
#include <thread>

#include <gtest/gtest.h>

#include "updatemanager/src/installer.h"
#include "updatemanager/src/installthread.h"
#include "updatemanager/src/productstatus.h"
#include "updatemanager/tests/support/logcapture.h"
#include "updatemanager/tests/support/testcerts.h"
#include "updatemanager/tests/support/testfiles.h"

using namespace Velmora::UpdateManager;
using Velmora::Test::LogCapture;
using Velmora::Test::Md5;
using Velmora::Test::ReadFile;
using Velmora::Test::TempFolder;
using Velmora::Test::WriteFile;
using Velmora::Test::WriteScript;
namespace fs = std::filesystem;

namespace
{
// Packs four version parts into one number, 16 bits each, with the first part on top, so comparing
// two numbers compares the versions part by part. Nothing is masked: an argument above 65535 would
// spill into the part before it.
constexpr uint64_t V(uint64_t a, uint64_t b, uint64_t c, uint64_t d)
{
    return (a << 48) | (b << 32) | (c << 16) | d;
}

// Hands one record to the install thread and waits (bounded) for it to return.
bool RunOnInstallThread(Installer& installer)
{
    // The queues carry plain pointers, so the record has to stay alive until it is popped from
    // mFinished. Results left over from earlier requests must be drained first, because the first
    // pointer popped decides the answer.
    InstallThread* thread = InstallThread::GetInstance();
    if (!thread->mRequests.Push(&installer))
        return false;
    // 3000 rounds of 10 ms give the thread about 30 seconds before the helper gives up with false.
    for (int i = 0; i < 3000; ++i)
    {
        Installer* done = nullptr;
        if (thread->mFinished.Pop(done))
            return done == &installer;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

// GoogleTest builds a new fixture object for each test, so every test starts with its own mFolder
// and no files from another one.
class InstallerTest : public ::testing::Test
{
protected:
    // TearDown runs before the fixture's members are destroyed, so the thread is ended while
    // mFolder still exists.
    void TearDown() override { InstallThread::DestroyInstance(); }

    // A record whose installer file holds the content and whose expected
    // checksum is that content's.
    void Prepare(Installer& installer, const std::string& name, const std::string& content)
    {
        installer.mKey = {"halx", "soft"};
        installer.mInstallerPath = mFolder.File(name);
        WriteFile(installer.mInstallerPath.string(), content);
        // A test that rewrites the file afterwards must set this checksum again, or the record no
        // longer matches its file and is refused.
        installer.mExpectedChecksum = Md5(content);
        // The thread acts on a record with this status; one that arrives as
        // kStatusInstallerAvailable or kStatusUpToDate is handed back as it came.
        installer.mStatus = kStatusInstallInProgress;
    }

    // Shell text that writes each argument it receives in brackets to args.txt and then ends with
    // the given code. The brackets show where one argument stops: a single "-x" gives "[-x]",
    // while "a b" split in two would give "[a][b]".
    std::string InstallerScript(int exitCode) const
    {
        return "for a in \"$@\"; do printf '[%s]' \"$a\"; done > '" + mFolder.File("args.txt") + "'\nexit " +
               std::to_string(exitCode) + "\n";
    }

    TempFolder mFolder;
};
} // namespace

TEST(ProductStatusTest, VersionNumbers)
{
    // At least two parts are needed, missing ones count as 0 and a fifth is ignored. A sign is
    // accepted and the value wraps to 16 bits, so "-1.0" gives 65535 in the first part. One bad
    // part, such as 65536, an empty one, a letter or a trailing space, makes the whole text 0.
    const struct
    {
        const char* text;
        // 0 is the result for text that is no version, but also for a real "0.0"; the number alone
        // cannot tell them apart.
        uint64_t number;
    } cases[] = {
        {"1.4.2.306", V(1, 4, 2, 306)},
        {"2.0", V(2, 0, 0, 0)},
        {"2.0.0.0", V(2, 0, 0, 0)},
        {"0.0", 0},
        {"1.2", V(1, 2, 0, 0)},
        {"1.2.3.4.5", V(1, 2, 3, 4)},
        {"65535.0", V(65535, 0, 0, 0)},
        {"+3.1", V(3, 1, 0, 0)},
        {"-1.0", V(65535, 0, 0, 0)},
        {"-0.1", V(0, 1, 0, 0)},
        {"65536.0", 0},
        {"1..2", 0},
        {"1.2.x", 0},
        {"1.2 ", 0},
        {"not_installed", 0},
        {"unknown", 0},
        {"", 0},
        {"7", 0},
        {"1.2.3.x", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ParseVersion(c.text), c.number) << c.text;
    EXPECT_LT(ParseVersion("1.2.0.9"), ParseVersion("1.2.1"));
}

// Plain numbers are used instead of the constants, which ties each name to its numeric value. 15
// is the last number with a name; 16 and -1 lie just outside the range and must give the fallback
// text.
TEST(ProductStatusTest, StatusNames)
{
    EXPECT_EQ(GetStatusName(0), "unknown");
    EXPECT_EQ(GetStatusName(4), "download in progress");
    EXPECT_EQ(GetStatusName(14), "latest update doesn't support this OS");
    EXPECT_EQ(GetStatusName(15), "error");
    EXPECT_EQ(GetStatusName(16), "<error state unknown>");
    EXPECT_EQ(GetStatusName(-1), "<error state unknown>");
}

// The versions are judged first: an installed version at or above the latest is up to date, and a
// latest version that does not parse gives unknown, even with a confirmed file on disk. Only when
// an update is due do the file and its confirmation choose between needed, available and paused.
TEST_F(InstallerTest, StatusDecisions)
{
    const std::string file = mFolder.File("setup.exe");
    const std::string confirm = file + ".confirm";
    // The file is 1000 bytes long, so a recorded "1000" confirms it. With "1001" the download
    // counts as paused, to be resumed from byte 1000.
    const std::string content(1000, 'x');
    const struct
    {
        const char* installed;
        const char* latest;
        bool file;
        const char* confirmSize; // nullptr: no confirmation file
        int status;
        uint64_t downloaded;
        // Whether the confirmation file is there after the decision. It is deleted when it was
        // consulted and did not fit, and stays when the versions alone settled the status.
        bool confirmKept;
    } cases[] = {
        {"1.2.0", "1.2", false, nullptr, kStatusUpToDate, 0, false},
        {"2.0", "1.9", true, "1000", kStatusUpToDate, 0, true},
        {"not_installed", "1.0.0.1", false, nullptr, kStatusUpdateNeeded, 0, false},
        {"1.0", "1.2.x", true, "1000", kStatusUnknown, 0, true},
        {"1.0", "", false, nullptr, kStatusUnknown, 0, false},
        {"1.0", "1.1", true, "1000", kStatusInstallerAvailable, 0, true},
        {"1.0", "1.1", true, "1001", kStatusDownloadPaused, 1000, false},
        {"1.0", "1.1", true, nullptr, kStatusDownloadPaused, 1000, false},
        {"1.0", "1.1", true, "garbage{", kStatusDownloadPaused, 1000, false},
    };
    for (const auto& c : cases)
    {
        // Files from the previous row would otherwise take part in this row's decision; fs::remove
        // does not fail when there is nothing to remove.
        fs::remove(file);
        fs::remove(confirm);
        if (c.file)
            WriteFile(file, content);
        if (c.confirmSize != nullptr)
        {
            // The marker "garbage{" is written as it stands, to give text that is not JSON. Other
            // values are wrapped, so 1000 becomes {"size": "1000"} with the size as a string.
            const std::string text = std::string(c.confirmSize) == "garbage{"
                                         ? std::string("garbage{")
                                         : "{\"size\": \"" + std::string(c.confirmSize) + "\"}";
            WriteFile(confirm, text);
        }
        Installer installer;
        // Init settles the status by itself here; no separate call to Evaluate follows.
        installer.Init({"halx", "soft"}, "http://127.0.0.1/setup.exe", file, {}, kStatusUnknown, c.installed,
                       c.latest);
        EXPECT_TRUE(installer.mPrepared);
        EXPECT_EQ(installer.mStatus, c.status) << c.installed << " -> " << c.latest;
        EXPECT_EQ(installer.mDownloadedSize, c.downloaded) << c.installed << " -> " << c.latest;
        EXPECT_EQ(fs::exists(confirm), c.confirmKept) << c.installed << " -> " << c.latest;
    }
}

// Versions 1.0 and 2.0 would normally lead to a new status, yet a running download keeps its own.
// The size starts at 77 so that the reset to 0 can be seen.
TEST_F(InstallerTest, DownloadInProgressIsLeftAloneButTheResumeSizeIsReset)
{
    Installer installer;
    installer.mInstallerPath = mFolder.File("setup.exe");
    installer.mStatus = kStatusDownloadInProgress;
    installer.mDownloadedSize = 77;
    installer.Evaluate("1.0", "2.0");
    EXPECT_EQ(installer.mStatus, kStatusDownloadInProgress);
    EXPECT_EQ(installer.mDownloadedSize, 0u);
}

// The recorded size 0 equals the real size 0, so matching sizes alone are not enough. The empty
// file is treated as a paused download and its confirmation is deleted.
TEST_F(InstallerTest, EmptyInstallerWithConfirmationIsNotConfirmed)
{
    Installer installer;
    installer.mInstallerPath = mFolder.File("setup.exe");
    WriteFile(installer.mInstallerPath.string(), "");
    WriteFile(installer.GetConfirmFilePath().string(), "{\"size\": \"0\"}");
    installer.mStatus = kStatusUnknown;
    installer.Evaluate("1.0", "2.0");
    EXPECT_EQ(installer.mStatus, kStatusDownloadPaused);
    EXPECT_FALSE(fs::exists(installer.GetConfirmFilePath()));
}

TEST_F(InstallerTest, LargeRecordedSizeConfirms)
{
    // A sparse file of 5,000,000,000 bytes.
    Installer installer;
    // 5,000,000,000 does not fit in 32 bits and would be cut to 705,032,704 there, so the
    // comparison has to be made in 64 bits.
    installer.mInstallerPath = mFolder.File("big.exe");
    WriteFile(installer.mInstallerPath.string(), "");
    fs::resize_file(installer.mInstallerPath, 5000000000ull);
    // The size is a JSON number here and a string in the other tests; both forms have to be
    // accepted.
    WriteFile(installer.GetConfirmFilePath().string(), "{\"size\": 5000000000}");
    installer.mStatus = kStatusUnknown;
    installer.Evaluate("1.0", "2.0");
    EXPECT_EQ(installer.mStatus, kStatusInstallerAvailable);
}

TEST_F(InstallerTest, ConfirmFileByteForByte)
{
    Installer installer;
    installer.mInstallerPath = mFolder.File("setup");
    WriteFile(installer.mInstallerPath.string(), "12345");

    // The checksum is recorded as passed in, without being compared with the file: this one is not
    // the digest of "12345". The size is taken from the file itself, 5 bytes.
    installer.WriteConfirmFile("0123456789abcdef0123456789abcdef", ".zip");
    EXPECT_EQ(ReadFile(installer.GetConfirmFilePath().string()),
              "{\n"
              "    \"size\": \"5\",\n"
              "    \"checksum\": \"0123456789abcdef0123456789abcdef\",\n"
              "    \"extension\": \".zip\"\n"
              "}\n");
    EXPECT_EQ(Installer::ReadConfirmedExtension(installer.mInstallerPath), ".zip");

    // Empty checksum and extension: the file's own.
    installer.mInstallerPath = mFolder.File("setup.exe");
    WriteFile(installer.mInstallerPath.string(), "12345");
    installer.WriteConfirmFile("", "");
    EXPECT_EQ(ReadFile(installer.GetConfirmFilePath().string()),
              "{\n    \"size\": \"5\",\n    \"checksum\": \"" + Md5("12345") +
                  "\",\n    \"extension\": \".exe\"\n}\n");

    // A folder that does not exist.
    installer.mInstallerPath = mFolder.File("missing/setup.exe");
    // The missing folder must surface as an exception. If the call returns normally, ADD_FAILURE
    // marks the test as failed, since an empty catch path would otherwise let it pass.
    try
    {
        installer.WriteConfirmFile("x", ".exe");
        ADD_FAILURE() << "no error raised";
    }
    catch (const std::exception& e)
    {
        EXPECT_NE(std::string(e.what()).find("cannot open file"), std::string::npos) << e.what();
    }
}

TEST_F(InstallerTest, ConfirmedExtension)
{
    // setup.exe itself is never created: the answer comes from the path and the confirmation file
    // beside it. A missing confirmation, an empty extension and unreadable JSON all fall back to
    // the extension in the path.
    const fs::path path = mFolder.File("setup.exe");
    EXPECT_EQ(Installer::ReadConfirmedExtension(path), ".exe"); // no confirmation
    WriteFile(path.string() + ".confirm", "{\"extension\": \"\"}");
    EXPECT_EQ(Installer::ReadConfirmedExtension(path), ".exe");
    WriteFile(path.string() + ".confirm", "not json");
    EXPECT_EQ(Installer::ReadConfirmedExtension(path), ".exe");
    WriteFile(path.string() + ".confirm", "{\"extension\": \".zip\"}");
    EXPECT_EQ(Installer::ReadConfirmedExtension(path), ".zip");
    EXPECT_EQ(Installer::ReadConfirmedExtension(mFolder.File("noext")), "");
}

TEST_F(InstallerTest, CommandLines)
{
    using Args = std::vector<std::string>;
    // The path is put in quotes whether or not it contains a space, and empty arguments add no
    // element. The parentheses around Args{...} keep the macro from splitting the list at its
    // comma.
    EXPECT_EQ(Installer::BuildCommandLine("/a b/setup.exe", true, ""), (Args{"\"/a b/setup.exe\"", "/VERYSILENT"}));
    EXPECT_EQ(Installer::BuildCommandLine("/a/setup.exe", false, "-x"), (Args{"\"/a/setup.exe\"", "-x"}));
    // A path that already has quotes does not get a second pair, and the silent switch comes
    // before the caller's own arguments.
    EXPECT_EQ(Installer::BuildCommandLine("\"/a/setup.exe\"", true, "-x"),
              (Args{"\"/a/setup.exe\"", "/VERYSILENT", "-x"}));
}

TEST_F(InstallerTest, InstallerRunsAndIsJudgedByItsExitCode)
{
    // The capture is created before the first GetInstance call, so that the thread's start message
    // is caught as well. It spans both rounds, which is why the silent and the normal message can
    // be checked together at the end.
    LogCapture capture({"install"}, kLogInfo);
    // Exit code 0 is paired with a silent run without arguments, and 1 with a normal run given
    // "-x", so two rounds cover both results and both kinds of command line.
    for (int exitCode : {0, 1})
    {
        Installer installer;
        Prepare(installer, "setup folder/setup.sh", "");
        fs::create_directories(mFolder.File("setup folder"));
        WriteScript(installer.mInstallerPath.string(), InstallerScript(exitCode));
        // The script replaced the content that Prepare had hashed, so the digest is taken again
        // from the bytes on disk.
        installer.mExpectedChecksum = Md5(ReadFile(installer.mInstallerPath.string()));
        installer.mSilent = exitCode == 0;
        installer.mArguments = exitCode == 0 ? "" : "-x";

        ASSERT_TRUE(RunOnInstallThread(installer));
        EXPECT_EQ(installer.mStatus, exitCode == 0 ? kStatusInstallComplete : kStatusError);
        EXPECT_EQ(ReadFile(mFolder.File("args.txt")), exitCode == 0 ? "[/VERYSILENT]" : "[-x]");
        // The arguments are cleared and the progress goes back to -1 after a failed run as well as
        // after a successful one.
        EXPECT_TRUE(installer.mArguments.empty());
        EXPECT_DOUBLE_EQ(installer.mProgress, -1.0);
    }
    EXPECT_TRUE(capture.Contains("Open silent installer " + mFolder.File("setup folder/setup.sh")));
    EXPECT_TRUE(capture.Contains("Open installer " + mFolder.File("setup folder/setup.sh")));
    EXPECT_TRUE(capture.Contains("Start install thread"));
}

TEST_F(InstallerTest, ModifiedInstallerNeverRuns)
{
    // Same size as the verified download, other content.
    LogCapture capture({"install"}, kLogInfo);
    Installer installer;
    Prepare(installer, "setup.sh", "");
    const std::string good = "#!/bin/sh\nexit 0\n";
    const std::string evil = "#!/bin/sh\ntouch '" + mFolder.File("ran") + "'\n";
    WriteScript(installer.mInstallerPath.string(), evil.substr(0, 0) + evil);
    // The expected digest belongs to the good script padded with '#' up to the length of the other
    // one. That one must be the longer of the two, because the count is unsigned; its touch line
    // makes sure of that.
    installer.mExpectedChecksum = Md5(good + std::string(evil.size() - good.size(), '#'));
    WriteFile(installer.mInstallerPath.string() + ".confirm",
              "{\"size\": \"" + std::to_string(evil.size()) + "\", \"extension\": \".sh\"}");

    ASSERT_TRUE(RunOnInstallThread(installer));
    EXPECT_EQ(installer.mStatus, kStatusError);
    // The script's only effect is to create this file, so its absence shows that it was not
    // started.
    EXPECT_FALSE(fs::exists(mFolder.File("ran")));
    EXPECT_TRUE(capture.Contains("is expected; it is not run"));

    // Without an expected checksum nothing runs either.
    installer.mExpectedChecksum.clear();
    // The first run left kStatusError, so the status has to be set again for the thread to act on
    // the record.
    installer.mStatus = kStatusInstallInProgress;
    ASSERT_TRUE(RunOnInstallThread(installer));
    EXPECT_EQ(installer.mStatus, kStatusError);
    EXPECT_FALSE(fs::exists(mFolder.File("ran")));
}

TEST_F(InstallerTest, MissingInstallerAndOtherStatuses)
{
    LogCapture capture({"install"}, kLogInfo);
    Installer installer;
    installer.mInstallerPath = mFolder.File("gone & \"x\".exe");
    // No expected checksum is set, which would by itself give kStatusError. The missing file is
    // noticed first and leads back to kStatusUpdateNeeded, so that the installer can be fetched
    // again.
    installer.mStatus = kStatusInstallInProgress;
    ASSERT_TRUE(RunOnInstallThread(installer));
    EXPECT_EQ(installer.mStatus, kStatusUpdateNeeded);
    // In the message, & is doubled and a quote gets an & in front, so the name gone & "x".exe
    // appears as gone && &"x&".exe.
    EXPECT_TRUE(capture.Contains("\"" + mFolder.File("gone && &\"x&\".exe") + "\" does not exist"));

    // A record that is not waiting for installation still travels through both queues and returns
    // with its status unchanged, so the caller gets an answer for it too.
    installer.mStatus = kStatusInstallerAvailable;
    ASSERT_TRUE(RunOnInstallThread(installer));
    EXPECT_EQ(installer.mStatus, kStatusInstallerAvailable);
}

TEST_F(InstallerTest, ArchivesAreExtractedByTheirConfirmedExtension)
{
    const std::string zip = Velmora::Test::MakeZip({{"a.txt", "alpha"}, {"sub/b.txt", "beta"}});

    // Named without ".zip", confirmed as ".zip": extracted, with folders kept.
    Installer installer;
    // Prepare hashes the archive bytes, so the checksum passes and the extension alone decides
    // between unpacking and running.
    Prepare(installer, "download", zip);
    installer.mTargetDir = mFolder.File("target");
    fs::create_directories(installer.mTargetDir);
    WriteFile(installer.mInstallerPath.string() + ".confirm", "{\"extension\": \".zip\"}");
    ASSERT_TRUE(RunOnInstallThread(installer));
    EXPECT_EQ(installer.mStatus, kStatusInstallComplete);
    EXPECT_EQ(ReadFile(mFolder.File("target/a.txt")), "alpha");
    EXPECT_EQ(ReadFile(mFolder.File("target/sub/b.txt")), "beta");

    // ".ZIP" is no archive: it is run as a program (and is not one).
    Installer upper;
    Prepare(upper, "PACK.ZIP", zip);
    ASSERT_TRUE(RunOnInstallThread(upper));
    EXPECT_EQ(upper.mStatus, kStatusError);
    EXPECT_FALSE(fs::exists(mFolder.File("a.txt")));

    // An entry whose content does not match its CRC fails the extraction.
    std::string corrupt = zip;
    // Five bytes are swapped for five, which keeps the offsets and lengths in the archive valid
    // and breaks only the CRC. This relies on the entry being stored uncompressed, since find must
    // see "alpha" in the raw bytes.
    corrupt.replace(corrupt.find("alpha"), 5, "alphX");
    Installer broken;
    // The digest is made from the damaged bytes, so the file passes the checksum and the failure
    // has to come from the extraction.
    Prepare(broken, "broken.zip", corrupt);
    broken.mTargetDir = mFolder.File("target2");
    fs::create_directories(broken.mTargetDir);
    ASSERT_TRUE(RunOnInstallThread(broken));
    EXPECT_EQ(broken.mStatus, kStatusError);
}

// Entries that name a place outside the target are discarded; the rest is installed.
TEST_F(InstallerTest, ArchiveEntriesOutsideTheTargetAreDiscarded)
{
    LogCapture capture({"install"}, kLogWarning);
    const fs::path outside = mFolder.File("outside");
    fs::create_directories(outside);
    // The target lies two levels down, so an entry such as "../escaped.txt" would land in box,
    // still inside the temporary folder, where the search at the end would find it.
    const std::string target = mFolder.File("box/target");
    fs::create_directories(target);
    // The entry "link/through-link.txt" has a harmless-looking name but would be written to the
    // outside folder, so the links on disk have to be considered and not just the text of the
    // name.
    fs::create_directory_symlink(outside, target + "/link"); // a link already in the target
    // Parent steps are covered with slashes and with backslashes, at the start and after a folder,
    // along with an absolute path, a home shortcut and a drive letter.
    const std::vector<std::string> unsafe = {
        "../escaped.txt",   "sub/../../escaped2.txt", "../box/escaped3.txt", "..",
        "..\\escaped4.txt", "sub\\..\\..\\escaped5.txt", mFolder.File("absolute.txt"),
        "~/home.txt",        "C:/drive.txt",            "link/through-link.txt",
    };
    std::vector<std::pair<std::string, std::string>> entries = {{"first.txt", "one"}};
    for (const std::string& name : unsafe)
        entries.emplace_back(name, "evil");
    entries.emplace_back("sub/dir/last.txt", "two");
    // Only a path part that is exactly ".." is a step upwards; "..file" is an ordinary name and
    // must be kept.
    entries.emplace_back("sub/..file", "dots in a name are fine");

    Installer installer;
    Prepare(installer, "pack.zip", Velmora::Test::MakeZip(entries));
    installer.mTargetDir = target;
    ASSERT_TRUE(RunOnInstallThread(installer));
    // Discarded entries do not turn the result into an error.
    EXPECT_EQ(installer.mStatus, kStatusInstallComplete);
    EXPECT_EQ(ReadFile(target + "/first.txt"), "one");
    EXPECT_EQ(ReadFile(target + "/sub/dir/last.txt"), "two");
    EXPECT_EQ(ReadFile(target + "/sub/..file"), "dots in a name are fine");
    for (const std::string& name : unsafe)
        EXPECT_TRUE(capture.Contains("Discarded archive entry \"" + name + "\"")) << name;

    // Nothing was written anywhere but in the target.
    EXPECT_TRUE(fs::is_empty(outside));
    std::vector<std::string> written;
    // The iterator does not follow folder links by default, so files behind target/link would be
    // listed under outside and not mistaken for files in the target.
    for (const auto& item : fs::recursive_directory_iterator(mFolder.Path()))
    {
        // rfind with position 0 tests whether the path starts with the target. The slash at the
        // end keeps a neighbour such as box/target2 from counting as inside.
        if (item.is_regular_file() && item.path().string().rfind(target + "/", 0) != 0)
            written.push_back(item.path().string());
    }
    // The archive itself is the one file expected outside the target.
    EXPECT_EQ(written, (std::vector<std::string>{installer.mInstallerPath.string()}));
}

// The file that was checked is the file that runs: replacing it after the check
// changes nothing.
TEST_F(InstallerTest, FileReplacedAfterTheCheckIsNotUsed)
{
    const std::string good = "#!/bin/sh\ntouch '" + mFolder.File("good-ran") + "'\n";
    const std::string evil = "#!/bin/sh\ntouch '" + mFolder.File("evil-ran") + "'\n";
    Installer installer;
    Prepare(installer, "setup.sh", good);
    const std::string path = installer.mInstallerPath.string();

    VerifiedFile file;
    std::string error;
    ASSERT_TRUE(file.Open(path, Md5(good), error)) << error;
    // After Open the file can be read, written and executed by its owner, and group and others
    // have no rights at all.
    EXPECT_EQ(fs::status(path).permissions() & fs::perms::all, fs::perms::owner_all);
    // The first ten characters are the line "#!/bin/sh" with its line break; what remains is the
    // touch command.
    WriteScript(path + ".new", evil.substr(10));
    // The rename points the path at a new file, while the one opened before keeps its old content.
    // RunInstaller gets both the path and the open file and must take the content from the latter,
    // so file has to stay open until the call returns.
    fs::rename(path + ".new", path);
    EXPECT_TRUE(installer.RunInstaller(path, true, &file));
    EXPECT_TRUE(fs::exists(mFolder.File("good-ran")));
    EXPECT_FALSE(fs::exists(mFolder.File("evil-ran")));

    // An archive likewise: the checked one is unpacked.
    const std::string zip = Velmora::Test::MakeZip({{"a.txt", "checked"}});
    Installer archive;
    Prepare(archive, "pack.zip", zip);
    // The test does not create this folder, so the extraction also has to cope with a target that
    // is not there yet.
    archive.mTargetDir = mFolder.File("unpacked");
    VerifiedFile checked;
    ASSERT_TRUE(checked.Open(archive.mInstallerPath, Md5(zip), error)) << error;
    WriteFile(archive.mInstallerPath.string() + ".new", Velmora::Test::MakeZip({{"a.txt", "swapped"}}));
    fs::rename(archive.mInstallerPath.string() + ".new", archive.mInstallerPath);
    EXPECT_TRUE(archive.ExtractZip(archive.mInstallerPath.string(), &checked));
    EXPECT_EQ(ReadFile(mFolder.File("unpacked/a.txt")), "checked");

    // What cannot be checked is refused: another digest, a link, a folder.
    const struct
    {
        const char* name;
        std::string path;
        std::string md5;
    } refused[] = {
        {"other digest", path, Md5(good)},
        {"no digest", path, ""},
        {"link", mFolder.File("link.sh"), Md5(evil)},
        {"folder", mFolder.Path(), Md5("")},
        {"missing", mFolder.File("none.sh"), Md5("")},
    };
    fs::create_symlink(path, mFolder.File("link.sh"));
    for (const auto& c : refused)
    {
        SCOPED_TRACE(c.name);
        VerifiedFile other;
        EXPECT_FALSE(other.Open(c.path, c.md5, error));
        EXPECT_FALSE(other.IsOpen());
        EXPECT_FALSE(error.empty());
    }
}

TEST_F(InstallerTest, QueuedRequestsRunInOrder)
{
    Installer first;
    Installer second;
    Prepare(first, "one.sh", "");
    // Both scripts append to the same file, so its lines show the order in which they ran,
    // independently of the order in which the records come back.
    WriteScript(first.mInstallerPath.string(), "echo one >> '" + mFolder.File("order.txt") + "'\n");
    first.mExpectedChecksum = Md5(ReadFile(first.mInstallerPath.string()));
    Prepare(second, "two.sh", "");
    WriteScript(second.mInstallerPath.string(), "echo two >> '" + mFolder.File("order.txt") + "'\n");
    second.mExpectedChecksum = Md5(ReadFile(second.mInstallerPath.string()));

    InstallThread* thread = InstallThread::GetInstance();
    // Both requests are queued before any result is fetched, so the second has to wait its turn
    // behind the first.
    ASSERT_TRUE(thread->mRequests.Push(&first));
    ASSERT_TRUE(thread->mRequests.Push(&second));
    std::vector<Installer*> done;
    // The loop sleeps only when nothing is ready, and ends early once both records are back.
    for (int i = 0; i < 3000 && done.size() < 2; ++i)
    {
        Installer* record = nullptr;
        if (thread->mFinished.Pop(record))
            done.push_back(record);
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(done, (std::vector<Installer*>{&first, &second}));
    EXPECT_EQ(ReadFile(mFolder.File("order.txt")), "one\ntwo\n");
}

TEST_F(InstallerTest, FullFinishedQueueKeepsTheResult)
{
    InstallThread* thread = InstallThread::GetInstance();
    // The queues hold plain pointers; unique_ptr keeps each record at a fixed address while the
    // vector grows.
    std::vector<std::unique_ptr<Installer>> records;
    auto push = [&] {
        records.push_back(std::make_unique<Installer>());
        records.back()->mStatus = kStatusUpToDate; // not worked on, only returned
        return thread->mRequests.Push(records.back().get());
    };
    for (size_t i = 0; i < InstallThread::Queue::Capacity(); ++i)
        ASSERT_TRUE(push());
    // An empty request queue means that the thread has taken the last record, so there is room for
    // the next push. Each wait is limited to about 15 seconds.
    for (int i = 0; i < 3000 && !thread->mRequests.IsEmpty(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // The finished queue now holds 32; the 33rd result waits for room instead
    // of being dropped.
    ASSERT_TRUE(push());
    for (int i = 0; i < 3000 && !thread->mRequests.IsEmpty(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    std::vector<Installer*> done;
    for (int i = 0; i < 3000 && done.size() < records.size(); ++i)
    {
        // Sleeping before each round of pops gives the thread time to hand over the result it was
        // holding, once there is room again.
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        Installer* record = nullptr;
        while (thread->mFinished.Pop(record))
            done.push_back(record);
    }
    ASSERT_EQ(done.size(), records.size());
    // The held result comes out last, so waiting for room does not change the order.
    EXPECT_EQ(done.back(), records.back().get());
}

TEST(SpscRingTest, CapacityAndOrder)
{
    // A ring declared with 33 holds 32 values: the 33rd push is refused, and the values already
    // stored stay intact and in order.
    SpscRing<int, 33> ring;
    for (int i = 0; i < 32; ++i)
        ASSERT_TRUE(ring.Push(i));
    EXPECT_FALSE(ring.Push(99));
    int value = -1;
    for (int i = 0; i < 32; ++i)
    {
        ASSERT_TRUE(ring.Pop(value));
        EXPECT_EQ(value, i);
    }
    // Pop on an empty ring returns false at once instead of waiting, which is what lets the
    // polling loops above sleep and try again.
    EXPECT_FALSE(ring.Pop(value));
    EXPECT_TRUE(ring.IsEmpty());
}
