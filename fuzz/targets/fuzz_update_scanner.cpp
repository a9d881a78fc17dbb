// The updater's scanner inputs: the first byte picks which of three files the rest of the input
// replaces (the scanner definition, an executable's PE version resource, a JSON version file);
// the other two keep the good files this target writes at start. The scanner then loads the
// definition and looks for every product it lists, which reads the other two files.
#include "fuzz/fuzzdriver.h"
#include "updatemanager/src/platform/peversion.h"
#include "updatemanager/src/scanner/scanner.h"
#include "updatemanager/src/scanner/versionfinder.h"
#include "updatemanager/tests/support/testfiles.h"

#include <boost/property_tree/json_parser.hpp>
#include <boost/property_tree/ptree.hpp>

#include <stdlib.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

using namespace Velmora::UpdateManager;

namespace {

namespace fs = std::filesystem;
namespace pt = boost::property_tree;

// Each run puts three files into one temporary folder, one of them taken from the input, and
// drives the PE version readers and then the scanner over them. LLVMFuzzerInitialize has to come
// first: it makes the folder, points two environment variables at it, fills gPaths and gGood, and
// registers seeds built from the same good contents. LLVMFuzzerTestOneInput then relies on that
// state. A Kind value is at once the index into both arrays and the leading byte of a seed, so
// renumbering the kinds changes what stored inputs mean.
enum Kind : std::uint8_t
{
    kDefinition = 0,
    kExecutable = 1,
    kVersionFile = 2,
    // Has to stay last: it sizes gPaths and gGood and is the divisor that maps the first input
    // byte to a kind.
    kKinds
};

std::string gFolder;
std::string gPaths[kKinds];
std::string gGood[kKinds];
// Counts the runs that got past IsLoaded(); a low total at exit shows that few inputs reached the
// product scan.
long gLoaded = 0;

void WriteBytes(const std::string& path, const char* data, std::size_t size)
{
    // Truncating matters because the same paths are written again on every run: a shorter input
    // must not keep the tail of the previous file. The stream closes when the function returns,
    // before any reader opens the path.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(data, static_cast<std::streamsize>(size));
}

std::string Json(const pt::ptree& tree)
{
    std::ostringstream out;
    pt::write_json(out, tree, false);
    return out.str();
}

pt::ptree Text(const std::string& text)
{
    pt::ptree node;
    node.put_value(text);
    return node;
}

pt::ptree Rule(const std::string& kind, const std::string& path)
{
    pt::ptree rule;
    // With '\0' as separator the kind is taken as one key; the default separator would split a
    // kind containing a dot into nested nodes.
    rule.put_child(pt::ptree::path_type(kind, '\0'), Text(path));
    return rule;
}

// A definition that names both files, through a macro, placeholders and per-platform rules.
std::string MakeDefinition()
{
    pt::ptree root;
    root.put("version", "7");
    root.put("self.sku", "updater");
    pt::ptree macro;
    macro.put("type", "soft");
    macro.put("properties.folder", "apps");
    pt::ptree macroRules;
    // Children with an empty key are what write_json prints as a JSON array, so this makes "rules"
    // a list with one rule object.
    macroRules.push_back({"", Rule("file", "<user>/<folder>/../app.exe")});
    macro.put_child("rules", macroRules);
    root.put_child("macros.velmora", macro);

    pt::ptree scanner;
    pt::ptree halx;
    halx.put("sku", "halx");
    halx.put("name", "Halx");
    halx.put("macro", "velmora");
    // Here the default dot separator is wanted: this becomes an "install_dir" object with a
    // "linux" member, matching the platform name handed to the Scanner.
    halx.put("install_dir.linux", "<user>/<folder>");
    halx.put("uninstaller", "<user>/uninstall <name>.exe");
    halx.put("uninstaller_min_version", "1.2");
    scanner.push_back({"", halx});
    pt::ptree twelve;
    twelve.put("product_id", 12);
    twelve.put("name", "Twelve");
    pt::ptree rules;
    rules.push_back({"", Rule("json", "<user>/version.json")});
    pt::ptree regkey;
    pt::ptree strings;
    strings.push_back({"", Text("HKEY_LOCAL_MACHINE\\Software\\Halx\\Path")});
    strings.push_back({"", Text("app.exe")});
    regkey.put_child("regkey", strings);
    rules.push_back({"", regkey});
    twelve.put_child("rules_linux", rules);
    scanner.push_back({"", twelve});
    root.put_child("scanner", scanner);
    return Json(root);
}

std::string MakeVersionFile()
{
    pt::ptree root;
    root.put("version", "3.0.1");
    root.put("product", "Halx");
    return Json(root);
}

void AddSeed(Kind kind, const std::string& bytes)
{
    // The prefix is the byte LLVMFuzzerTestOneInput takes off again, so a seed of kind 2 replaces
    // the version file with exactly these bytes.
    const std::string seed = std::string(1, static_cast<char>(kind)) + bytes;
    HalxFuzz::AddSeed(seed.data(), seed.size());
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    char pattern[] = "/tmp/halx-fuzz-scanner-XXXXXX";
    // mkdtemp writes the final name over the X characters, which is why the pattern is a writable
    // local array and is copied to gFolder only afterwards.
    if (::mkdtemp(pattern) == nullptr)
        return 1;
    gFolder = pattern;
    ::setenv("VELMORA_PROFILE_DIR", gFolder.c_str(), 1);
    ::setenv("VELMORA_PROGRAMDATA_DIR", gFolder.c_str(), 1);
    gPaths[kDefinition] = gFolder + "/scanner.json";
    gPaths[kExecutable] = gFolder + "/app.exe";
    gPaths[kVersionFile] = gFolder + "/version.json";
    gGood[kDefinition] = MakeDefinition();
    gGood[kExecutable] = Velmora::Test::MakePeImage(3, 0, 1, 17);
    gGood[kVersionFile] = MakeVersionFile();
    for (int kind = 0; kind < kKinds; ++kind)
        AddSeed(static_cast<Kind>(kind), gGood[kind]);
    AddSeed(kExecutable, Velmora::Test::MakeFanOutPeImage(16, true));
    AddSeed(kExecutable, Velmora::Test::MakeFanOutPeImage(16, false));
    for (const char* word : {"\"scanner\"", "\"rules\"", "\"rules_linux\"", "\"macro\"", "\"macros\"", "\"file\"",
                             "\"json\"", "\"regkey\"", "\"version\"", "\"properties\"", "<user>", "<data>", "<name>",
                             "<sku>", "MZ", "PE\0\0", ".rsrc", "VS_VERSION_INFO", "\xBD\x04\xEF\xFE"})
        HalxFuzz::AddDictionaryWord(word);
    HalxFuzz::AtFinish([] {
        // The overload with an error code keeps a failed removal from throwing while the process
        // is finishing.
        std::error_code ignored;
        fs::remove_all(gFolder, ignored);
    });
    std::atexit([] { std::fprintf(stderr, "fuzz_update_scanner: %ld definitions loaded\n", gLoaded); });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    // Any byte value is usable: 7 gives 7 % 3 = 1 and replaces the executable. An input of one
    // byte is valid too and makes the chosen file empty.
    const int replaced = data[0] % kKinds;
    // All three files are written on every run, so a damaged file from the previous input cannot
    // influence this one and a result can be repeated from its input alone.
    for (int kind = 0; kind < kKinds; ++kind)
    {
        if (kind == replaced)
            WriteBytes(gPaths[kind], reinterpret_cast<const char*>(data) + 1, size - 1);
        else
            WriteBytes(gPaths[kind], gGood[kind].data(), gGood[kind].size());
    }
    // The PE readers are called directly as well, so they see the executable even when the
    // definition doesn't load or has no rule that leads to it. Their results are not checked; the
    // run is only about getting through the bytes.
    PeFileVersion fixed;
    std::size_t visited = 0;
    ReadPeFileVersion(gPaths[kExecutable], fixed, &visited);
    std::string version;
    ReadFileVersion(gPaths[kExecutable], version);

    Scanner scanner(gPaths[kDefinition], "linux");
    if (!scanner.IsLoaded())
        return 0;
    ++gLoaded;
    const std::vector<ProductInfo> products = scanner.GetProducts();
    for (const ProductInfo& product : products)
        scanner.ScanProduct(product.mKey);
    // The updater's own entry is scanned separately, through GetSelf(), after the listed products.
    scanner.ScanProduct(scanner.GetSelf());
    return 0;
}
