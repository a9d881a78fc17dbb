#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>

#include <gtest/gtest.h>

#include "updatemanager/src/jsontext.h"
#include "updatemanager/src/platform/osversion.h"
#include "updatemanager/src/platform/peversion.h"
#include "updatemanager/src/platform/registry.h"
#include "updatemanager/src/productdescription.h"
#include "updatemanager/src/scanner/scanner.h"
#include "updatemanager/src/scanner/versionfinder.h"
#include "updatemanager/tests/support/logcapture.h"
#include "updatemanager/tests/support/testcerts.h"
#include "updatemanager/tests/support/testfiles.h"

using namespace Velmora::UpdateManager;
using Velmora::Test::LogCapture;
using Velmora::Test::MakePeImage;
using Velmora::Test::TempFolder;
using Velmora::Test::WriteFile;
namespace fs = std::filesystem;

namespace
{
class ScannerTest : public ::testing::Test
{
protected:
    ScannerTest()
    {
        ::setenv("VELMORA_PROGRAMFILESX64_DIR", mFolder.File("pf64").c_str(), 1);
        ::setenv("VELMORA_PROFILE_DIR", mFolder.File("home").c_str(), 1);
    }
    ~ScannerTest() override
    {
        ::unsetenv("VELMORA_PROGRAMFILESX64_DIR");
        ::unsetenv("VELMORA_PROFILE_DIR");
        SetRegistry(nullptr);
    }

    std::string Definition(const std::string& json)
    {
        const std::string path = mFolder.File("scanner.json");
        WriteFile(path, json);
        return path;
    }

    const ProductInfo* Find(const Scanner& scanner, const std::string& id)
    {
        for (const ProductInfo& p : scanner.GetProducts())
        {
            if (p.mKey.id == id)
                return &p;
        }
        return nullptr;
    }

    TempFolder mFolder;
};
} // namespace

TEST(PeVersionTest, FixedFileInformationIsRead)
{
    TempFolder folder;
    const struct
    {
        uint16_t a, b, c, d;
        const char* text;
    } cases[] = {{2, 5, 0, 17, "2.5.0.17"}, {300, 1, 0, 0, "44.1.0.0"}, {1, 256, 65535, 7, "1.0.65535.7"}};
    for (const auto& c : cases)
    {
        WriteFile(folder.File("app.exe"), MakePeImage(c.a, c.b, c.c, c.d));
        std::string version;
        EXPECT_TRUE(ReadFileVersion(folder.File("app.exe"), version));
        EXPECT_EQ(version, c.text);
    }

    std::string version = "kept";
    WriteFile(folder.File("plain.exe"), MakePeImage(1, 2, 3, 4, false));
    EXPECT_FALSE(ReadFileVersion(folder.File("plain.exe"), version));
    WriteFile(folder.File("text.exe"), "MZ but not a PE file at all, far too short");
    EXPECT_FALSE(ReadFileVersion(folder.File("text.exe"), version));
    // Every truncation before the end of the version block is refused.
    const std::string image = MakePeImage(1, 2, 3, 4);
    const size_t versionEnd = 0x200 + 0x58 + 92;
    for (size_t size = 0; size < versionEnd; size += 3)
    {
        WriteFile(folder.File("cut.exe"), image.substr(0, size));
        ReadFileVersion(folder.File("cut.exe"), version);
    }
    EXPECT_EQ(version, "kept");
}

// The lookup follows one path through the resource tree, so a tree that fans out at
// every level costs about as much as a normal one: bounded by the entries counted.
TEST(PeVersionTest, FanOutTreeIsWalkedAlongOnePath)
{
    TempFolder folder;
    const std::string path = folder.File("app.exe");
    constexpr uint32_t kEntries = 1024;
    const struct
    {
        const char* name;
        std::string image;
        bool read;
        size_t maxVisited;
    } cases[] = {
        {"normal", MakePeImage(1, 2, 3, 4), true, 3},
        {"fan-out, readable", Velmora::Test::MakeFanOutPeImage(kEntries, true), true, kEntries + 2},
        {"fan-out, no version on the path", Velmora::Test::MakeFanOutPeImage(kEntries, false), false,
         kEntries + 2},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        WriteFile(path, c.image);
        PeFileVersion version;
        size_t visited = 0;
        EXPECT_EQ(ReadPeFileVersion(path, version, &visited), c.read);
        EXPECT_LE(visited, c.maxVisited);
        EXPECT_GE(visited, c.read ? 3u : 1u);
    }
    std::string version;
    WriteFile(path, Velmora::Test::MakeFanOutPeImage(kEntries, true));
    EXPECT_TRUE(ReadFileVersion(path, version));
    EXPECT_EQ(version, "7.8.9.10");

    // A count of entries larger than the section can hold is refused before any is read.
    std::string image = Velmora::Test::MakeFanOutPeImage(16, true);
    for (const size_t count : {size_t{0x200 + 12}, size_t{0x200 + 14}})
    {
        std::string patched = image;
        patched[count] = '\xFF';
        patched[count + 1] = '\xFF';
        WriteFile(path, patched);
        PeFileVersion info;
        size_t visited = 99;
        EXPECT_FALSE(ReadPeFileVersion(path, info, &visited));
        EXPECT_EQ(visited, 0u);
    }
}

TEST_F(ScannerTest, FinderSets)
{
    WriteFile(mFolder.File("app.exe"), MakePeImage(2, 5, 0, 17));
    WriteFile(mFolder.File("plain.exe"), MakePeImage(0, 0, 0, 0, false));
    WriteFile(mFolder.File("empty.json"), "{\"version\": \"\"}");
    WriteFile(mFolder.File("bad.json"), "{\"version\": ");
    WriteFile(mFolder.File("good.json"), "{\"version\": \"3.1.4\"}");

    auto run = [](std::vector<std::unique_ptr<VersionFinder>> finders, std::string& version) {
        VersionFinderSet set;
        for (auto& f : finders)
            set.Add(std::move(f));
        bool exists = false;
        return set.FindVersion(version, exists);
    };
    std::string version;
    {
        std::vector<std::unique_ptr<VersionFinder>> f;
        f.push_back(std::make_unique<FileVersionFinder>(mFolder.File("missing.exe")));
        f.push_back(std::make_unique<FileVersionFinder>(mFolder.File("app.exe")));
        EXPECT_TRUE(run(std::move(f), version));
        EXPECT_EQ(version, "2.5.0.17");
    }
    {
        std::vector<std::unique_ptr<VersionFinder>> f;
        f.push_back(std::make_unique<FileVersionFinder>(mFolder.File("missing.exe")));
        EXPECT_FALSE(run(std::move(f), version));
        EXPECT_EQ(version, "not_installed");
    }
    {
        std::vector<std::unique_ptr<VersionFinder>> f;
        f.push_back(std::make_unique<FileVersionFinder>(mFolder.File("plain.exe")));
        EXPECT_FALSE(run(std::move(f), version));
        EXPECT_EQ(version, "unknown");
    }
    {
        LogCapture capture({"update_manager"}, kLogWarning);
        std::vector<std::unique_ptr<VersionFinder>> f;
        f.push_back(std::make_unique<JsonVersionFinder>(mFolder.File("bad.json")));
        f.push_back(std::make_unique<JsonVersionFinder>(mFolder.File("empty.json")));
        EXPECT_FALSE(run(std::move(f), version));
        EXPECT_EQ(version, "");
        EXPECT_TRUE(capture.Contains("Bad json syntax in file '" + mFolder.File("bad.json") + "': "));
    }
    {
        std::vector<std::unique_ptr<VersionFinder>> f;
        f.push_back(std::make_unique<JsonVersionFinder>(mFolder.File("good.json")));
        EXPECT_TRUE(run(std::move(f), version));
        EXPECT_EQ(version, "3.1.4");
    }
}

TEST_F(ScannerTest, RegistryFinder)
{
    fs::create_directories(mFolder.File("reg/bin"));
    WriteFile(mFolder.File("reg/bin/app.exe"), MakePeImage(4, 0, 2, 1));
    WriteFile(mFolder.File("reg/app.exe"), MakePeImage(4, 0, 1, 0));
    auto registry = std::make_shared<MapRegistry>();
    const std::wstring folder = Utf8ToWide(mFolder.File("reg"));
    registry->SetString(RegistryHive::LocalMachine, L"SOFTWARE\\Velmora\\Halx", L"InstallDir", folder);
    registry->SetString(RegistryHive::CurrentUser, L"SOFTWARE\\Velmora\\Halx", L"Expand", folder, kRegExpandSz);
    registry->SetString(RegistryHive::CurrentUser, L"SOFTWARE\\Velmora\\Own", L"Dir", folder, kRegSz, false);
    SetRegistry(registry);

    const struct
    {
        const wchar_t* key;
        const wchar_t* file;
        const wchar_t* sub;
        bool found;
        const char* version;
        bool exists;
    } cases[] = {
        {L"hkey_local_machine\\SOFTWARE\\Velmora\\Halx\\InstallDir", L"app.exe", L"", true, "4.0.1.0", true},
        {L"HKEY_LOCAL_MACHINE\\SOFTWARE\\Velmora\\Halx\\InstallDir", L"app.exe", L"bin", true, "4.0.2.1", true},
        {L"HKEY_LOCAL_MACHINE\\SOFTWARE\\Velmora\\Halx\\InstallDir", L"other.exe", L"", false, "", false},
        {L"HKEY_CURRENT_USER\\SOFTWARE\\Velmora\\Halx\\Expand", L"app.exe", L"", false, "", false},
        {L"HKEY_CURRENT_USER\\SOFTWARE\\Velmora\\Own\\Dir", L"app.exe", L"", true, "4.0.1.0", true},
        {L"HKEY_USERS\\SOFTWARE\\Velmora\\Halx\\InstallDir", L"app.exe", L"", false, "", false},
    };
    LogCapture capture({"external"}, kLogError);
    for (const auto& c : cases)
    {
        RegKeyVersionFinder finder(c.key, c.file, c.sub);
        std::string version;
        bool exists = true;
        EXPECT_EQ(finder.FindVersion(version, exists), c.found) << WideToUtf8(c.key);
        EXPECT_EQ(version, c.version) << WideToUtf8(c.key);
        EXPECT_EQ(exists, c.exists) << WideToUtf8(c.key);
    }
    EXPECT_TRUE(capture.Contains("Reg Key is none of {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE, HKEY_CLASSES_ROOT}\n "
                                 "The registrykey could not be resolved."));

    // Without a registry nothing is found.
    SetRegistry(nullptr);
    RegKeyVersionFinder finder(cases[0].key, L"app.exe", L"");
    std::string version;
    bool exists = true;
    EXPECT_FALSE(finder.FindVersion(version, exists));
    EXPECT_FALSE(exists);
}

// Folder names outside the basic plane, and names that try to leave the registry folder.
TEST_F(ScannerTest, RegistryFolderTextAndJoin)
{
    const std::string emojiFolder = mFolder.File("Synths \xF0\x9F\x8E\xB9 Halx"); // U+1F3B9
    fs::create_directories(emojiFolder + "/bin");
    WriteFile(emojiFolder + "/bin/app.exe", MakePeImage(5, 1, 0, 3));
    fs::create_directories(mFolder.File("reg"));
    WriteFile(mFolder.File("reg/app.exe"), MakePeImage(4, 0, 1, 0));
    WriteFile(mFolder.File("outside.exe"), MakePeImage(6, 6, 6, 6));

    auto registry = std::make_shared<MapRegistry>();
    registry->SetString(RegistryHive::LocalMachine, L"SOFTWARE\\Velmora\\Emoji", L"Dir", Utf8ToWide(emojiFolder));
    // The same text as raw UTF-16LE, as the system stores it.
    RegistryValue raw;
    raw.mType = kRegSz;
    const auto put = [&raw](uint16_t unit) {
        raw.mData.push_back(static_cast<uint8_t>(unit & 0xFF));
        raw.mData.push_back(static_cast<uint8_t>(unit >> 8));
    };
    for (const std::string& piece : {mFolder.File("Synths "), std::string(), std::string(" Halx")})
    {
        if (piece.empty())
            put(0xD83C), put(0xDFB9);
        for (char c : piece)
            put(static_cast<uint8_t>(c));
    }
    put(0);
    registry->SetValue(RegistryHive::LocalMachine, L"SOFTWARE\\Velmora\\Raw", L"Dir", raw);
    // A lone surrogate ends the text: what is left names no folder.
    RegistryValue lone = raw;
    lone.mData[2 * mFolder.File("Synths ").size() + 2] = 0x41; // the low half becomes 'A'
    lone.mData[2 * mFolder.File("Synths ").size() + 3] = 0;
    registry->SetValue(RegistryHive::LocalMachine, L"SOFTWARE\\Velmora\\Lone", L"Dir", lone);
    registry->SetString(RegistryHive::LocalMachine, L"SOFTWARE\\Velmora\\Halx", L"Dir",
                        Utf8ToWide(mFolder.File("reg")));
    SetRegistry(registry);

    const std::wstring absoluteOutside = Utf8ToWide(mFolder.File("outside.exe"));
    const struct
    {
        const wchar_t* key;
        const wchar_t* file;
        const wchar_t* sub;
        const char* version;
        bool exists;
    } cases[] = {
        {L"HKEY_LOCAL_MACHINE\\SOFTWARE\\Velmora\\Emoji\\Dir", L"app.exe", L"bin", "5.1.0.3", true},
        {L"HKEY_LOCAL_MACHINE\\SOFTWARE\\Velmora\\Raw\\Dir", L"app.exe", L"bin", "5.1.0.3", true},
        {L"HKEY_LOCAL_MACHINE\\SOFTWARE\\Velmora\\Lone\\Dir", L"app.exe", L"bin", "", false},
        // An absolute sub-folder or file name follows the registry folder.
        {L"HKEY_LOCAL_MACHINE\\SOFTWARE\\Velmora\\Emoji\\Dir", L"app.exe", L"/bin", "5.1.0.3", true},
        {L"HKEY_LOCAL_MACHINE\\SOFTWARE\\Velmora\\Halx\\Dir", L"/app.exe", L"", "4.0.1.0", true},
        {L"HKEY_LOCAL_MACHINE\\SOFTWARE\\Velmora\\Halx\\Dir", absoluteOutside.c_str(), L"",
         "", false},
        // ".." never leaves it.
        {L"HKEY_LOCAL_MACHINE\\SOFTWARE\\Velmora\\Halx\\Dir", L"outside.exe", L"..", "", false},
        {L"HKEY_LOCAL_MACHINE\\SOFTWARE\\Velmora\\Halx\\Dir", L"../outside.exe", L"", "", false},
        {L"HKEY_LOCAL_MACHINE\\SOFTWARE\\Velmora\\Halx\\Dir", L"outside.exe", L"x\\..", "", false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(WideToUtf8(c.key) + " " + WideToUtf8(c.sub) + " " + WideToUtf8(c.file));
        RegKeyVersionFinder finder(c.key, c.file, c.sub);
        std::string version;
        bool exists = !c.exists;
        EXPECT_EQ(finder.FindVersion(version, exists), *c.version != '\0');
        EXPECT_EQ(version, c.version);
        EXPECT_EQ(exists, c.exists);
    }
}

TEST_F(ScannerTest, DefinitionFile)
{
    fs::create_directories(mFolder.File("pf64/Halx"));
    WriteFile(mFolder.File("pf64/Halx/halx.exe"), MakePeImage(3, 0, 1, 2));
    WriteFile(mFolder.File("pf64/Halx/uninstall Halx.exe"), "");
    LogCapture capture({"update_manager"}, kLogInfo);
    const std::string path = Definition(R"({
  "version": "7",
  "self": {"sku": "updater"},
  "macros": {
    "velmora": {"type": "soft", "get_resources": "false", "properties": {"folder": "Halx", "x": "1"},
                "rules": [{"file": "<pf64>/<folder>/halx.exe"}]}
  },
  "scanner": [
    {"sku": "halx", "name": "Halx", "macro": "velmora", "properties": {"x": "2"},
     "install_dir": {"windows": "<pf64>/<folder>", "mac": "/Applications"},
     "uninstaller": "<pf64>/<folder>/uninstall <name>.exe"},
    {"product_id": 12, "sku": "both", "name": "Both"},
    {"product_id": 12, "name": "Twelve", "install_dir": "/x/<pf64>", "rules": [{"json": "<user>/v.json"}]},
    {"sku": "nameless"},
    {"sku": "m", "name": "Unknown macro", "macro": "nothere"},
    {"sku": "halx", "name": "Halx again", "rules": [{}, {"regkey": ["HKEY_LOCAL_MACHINE\\a\\b"]}, {"zip": "x"}]}
  ]
})");
    Scanner scanner(path, "windows");
    ASSERT_TRUE(scanner.IsLoaded());
    EXPECT_EQ(scanner.GetVersion(), "7");
    EXPECT_EQ(scanner.GetSelf(), (ProductKey{"updater", "soft"}));
    ASSERT_EQ(scanner.GetProducts().size(), 3u);

    const ProductInfo* twelve = Find(scanner, "12");
    ASSERT_NE(twelve, nullptr);
    EXPECT_EQ(twelve->mKey.type, "soft");
    EXPECT_EQ(twelve->mInstallDir, "/x/<pf64>"); // a macro only at the start
    EXPECT_TRUE(twelve->mGetResources);

    EXPECT_TRUE(capture.Contains("Bad scanner definition for product 'Both': product requires product_id (int) OR "
                                 "sku (string)."));
    EXPECT_TRUE(capture.Contains("Bad scanner definition for product '': No such node (name)"));
    EXPECT_TRUE(capture.Contains("Scanner definition file: Unknown macro nothere"));
    EXPECT_TRUE(capture.Contains("Duplicate product in scanner file! sku: halx type: soft"));
    EXPECT_TRUE(capture.Contains("Missing a string in RegkeyVersionFinder definition in json 'regkey'"));
    EXPECT_TRUE(capture.Contains("Could not add Unknown Rule 'zip'"));
    // The duplicates share one set: the macro's rule and nothing of the second entry.
    EXPECT_EQ(scanner.GetRuleCount({"halx", "soft"}), 1u);

    ProductInfo halx = scanner.ScanProduct({"halx", "soft"});
    if (halx.mName != "Halx")
        halx = scanner.ScanProduct({"halx", "soft"}); // the unstable sort may put either first
    EXPECT_EQ(halx.mVersion, "3.0.1.2");
    EXPECT_FALSE(halx.mGetResources);
    EXPECT_EQ(halx.mProperties.get<std::string>("x"), "2");
    EXPECT_EQ(halx.mProperties.get<std::string>("folder"), "Halx");
    if (halx.mName == "Halx")
    {
        EXPECT_EQ(halx.mInstallDir, mFolder.File("pf64") + "/Halx");
        EXPECT_EQ(halx.mUninstaller, mFolder.File("pf64") + "/Halx/uninstall Halx.exe");
        EXPECT_TRUE(halx.mUninstallerUsable);
    }
    EXPECT_TRUE(capture.Contains("Searching for halx, Found "));

    const ProductInfo missing = scanner.ScanProduct({"nope", "soft"});
    EXPECT_EQ(missing.mVersion, "not_installed");
    EXPECT_EQ(missing.mName, "");
    EXPECT_EQ(scanner.ScanProduct({"12", "soft"}).mVersion, "not_installed");
}

TEST_F(ScannerTest, MissingAndBrokenDefinitions)
{
    LogCapture capture({"update_manager"}, kLogWarning);
    Scanner none("", "windows");
    EXPECT_FALSE(none.IsLoaded());
    EXPECT_TRUE(capture.Lines().empty());

    Scanner absent(mFolder.File("absent.json"), "windows");
    EXPECT_FALSE(absent.IsLoaded());
    EXPECT_TRUE(capture.Contains("Could not find scanner definition file: " + mFolder.File("absent.json")));

    Scanner broken(Definition("{ not json"), "windows");
    EXPECT_FALSE(broken.IsLoaded());
    EXPECT_TRUE(capture.Contains(" Caught exception while parsing json file " + mFolder.File("scanner.json") + ": "));

    Scanner noScanner(Definition("{\"version\": \"1\"}"), "windows");
    EXPECT_TRUE(noScanner.IsLoaded());
    EXPECT_TRUE(capture.Contains("'scanner' node not found in scanner definition file: "));
}

// Nesting is measured before parsing: a crafted file is refused with the usual failure,
// never by running the parser's recursion out of stack.
TEST_F(ScannerTest, DeeplyNestedJsonIsRefused)
{
    const auto nested = [](size_t depth, const std::string& inner) {
        return std::string(depth, '[') + inner + std::string(depth, ']');
    };
    const std::string deepest = "{\"version\": \"1\", \"scanner\": " + nested(Velmora::kMaxJsonDepth - 1, "") + "}";
    const struct
    {
        const char* name;
        std::string text;
        bool loaded;
    } definitions[] = {
        {"100,000 brackets", "{\"scanner\": " + nested(100000, "") + "}", false},
        {"unclosed brackets", std::string(100000, '['), false},
        {"objects", std::string(5000, '{') + "\"a\":1" + std::string(5000, '}'), false},
        {"deepest allowed", deepest, true},
        {"brackets in a string", "{\"version\": \"" + std::string(1000, '[') + "\\\"{\", \"scanner\": []}", true},
    };
    for (const auto& c : definitions)
    {
        SCOPED_TRACE(c.name);
        LogCapture capture({"update_manager"}, kLogError);
        Scanner scanner(Definition(c.text), "windows");
        EXPECT_EQ(scanner.IsLoaded(), c.loaded);
        EXPECT_EQ(capture.Contains(" Caught exception while parsing json file " + mFolder.File("scanner.json") +
                                   ": nesting deeper than 64 levels"),
                  !c.loaded);
    }

    // A version file nested a million deep.
    WriteFile(mFolder.File("deep.json"), "{\"version\": " + nested(1000000, "\"1.0\"") + "}");
    LogCapture capture({"update_manager"}, kLogWarning);
    JsonVersionFinder finder(mFolder.File("deep.json"));
    std::string version = "kept";
    bool exists = false;
    EXPECT_FALSE(finder.FindVersion(version, exists));
    EXPECT_TRUE(exists);
    EXPECT_TRUE(capture.Contains("Bad json syntax in file '" + mFolder.File("deep.json") + "': "));
    EXPECT_TRUE(capture.Contains("nesting deeper than 64 levels"));
}

// A definition may name anything as a version file: what is not a regular file of bounded size
// (a device that never ends, a pipe without a writer, a huge file) is refused without being read.
TEST_F(ScannerTest, VersionFileThatIsNoRegularFileIsNotRead)
{
    const std::string fifo = mFolder.File("pipe.json");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string big = mFolder.File("big.json");
    WriteFile(big, "{\"version\": \"1.0\", \"pad\": \"" + std::string(JsonVersionFinder::kMaxSize, 'x') + "\"}");
    WriteFile(mFolder.File("small.json"), "{\"version\": \"1.0\"}");
    const struct
    {
        const char* name;
        std::string path;
        bool found;
    } cases[] = {
        {"endless device", "/dev/zero", false},
        {"pipe", fifo, false},
        {"folder", mFolder.File(""), false},
        {"larger than the bound", big, false},
        {"small file", mFolder.File("small.json"), true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        JsonVersionFinder finder(c.path);
        std::string version;
        bool exists = false;
        EXPECT_EQ(finder.FindVersion(version, exists), c.found);
        EXPECT_TRUE(exists);
        EXPECT_EQ(version, c.found ? "1.0" : "");
    }
}

TEST(ScannerMacroTest, Placeholders)
{
    ProductInfo record({"halx", "soft"}, "Halx", "1.0");
    record.mProperties.put("dir", "Velmora");
    record.mProperties.add("twice", "a");
    record.mProperties.add("twice", "b");
    EXPECT_EQ(Scanner::ExpandPlaceholders("<dir>/<name>/<sku>-<product_id>.<type>", record),
              "Velmora/Halx/halx-halx.soft");
    EXPECT_EQ(Scanner::ExpandPlaceholders("<twice><unknown><name", record), "<twice><unknown><name");
    EXPECT_EQ(Scanner::ExpandPlaceholders("a>b<name>", record), "a>bHalx");
    record.mName = "<name>";
    EXPECT_EQ(Scanner::ExpandPlaceholders("<name>", record), "<name>"); // not expanded again
    EXPECT_EQ(Scanner::ExpandMacros("<nope>/x"), "<nope>/x");
    EXPECT_EQ(Scanner::ExpandMacros("<pf64"), "<pf64");
}

TEST(ProductDescriptionTest, PlatformRange)
{
    const struct
    {
        OsVersion os;
        const char* min;
        const char* max;
        bool supported;
    } cases[] = {
        {{6, 1, 0}, "", "", true},
        {{6, 1, 0}, "10.0", "", false},
        {{6, 1, 0}, "6.1", "", true},
        {{10, 0, 0}, "6.1", "", true},
        {{10, 0, 0}, "", "6.3", false},
        {{6, 1, 5}, "", "6.1", true},
        {{6, 1, 1}, "", "6.1.1", true},
        {{6, 1, 2}, "", "6.1.1", false},
        {{6, 1, 0}, "6.1beta", "", true},
        {{10, 0, 0}, "6..1", "", false},
        {{10, 0, 0}, "x", "", false},
        {{10, 0, 0}, "", "x.1", false},
        {{10, 0, 0}, "99999999999999999999999", "", false},
        {{10, 0, 0}, "65542.0", "", true}, // cut to 16 bits: 6.0
    };
    for (const auto& c : cases)
    {
        SetOsVersionProvider(std::make_shared<FixedOsVersion>(c.os));
        ProductDescription d;
        d.mPlatformMinVersion = c.min;
        d.mPlatformMaxVersion = c.max;
        EXPECT_EQ(d.IsPlatformSupported(), c.supported) << c.os.mMajor << "." << c.os.mMinor << " [" << c.min << ", "
                                                        << c.max << "]";
    }
    SetOsVersionProvider(nullptr);
}
