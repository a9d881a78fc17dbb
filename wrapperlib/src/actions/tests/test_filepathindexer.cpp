#include "jucevelmoralib/src/preset/portablebinaryarchive.h"
#include "wrapperlib/src/actions/filepathindexer.h"
#include "wrapperlib/src/velmoraprocessor/contentloader.h"
#include "wrapperlib/tests/wrappertestsupport.h"

#include <gtest/gtest.h>

using namespace Velmora::WrapperLib;
using Velmora::JuceVelmoraLib::PortableBinaryOArchive;

namespace {

// The fields of a serialised record, written in the record's layout; tests change one field
// to build damaged input.
struct RawRecord
{
    std::int64_t count = 1;
    std::int64_t id = 0;
    std::int64_t parentId = -1;
    std::int64_t bucketSize = 2;
    std::uint64_t elements = 2;
    std::vector<std::pair<std::int64_t, std::string>> nodes{{-1, "/samples"}, {-1, ""}};
    bool terminate = true;
    std::size_t truncateTo = std::string::npos;

    std::string Bytes() const
    {
        std::string out;
        PortableBinaryOArchive archive(out);
        archive.SaveUnsigned(0);
        archive.SaveUnsigned(0);
        archive.SaveInteger(count);
        archive.SaveInteger(id);
        archive.SaveInteger(parentId);
        archive.SaveInteger(bucketSize);
        archive.SaveUnsigned(elements);
        archive.SaveUnsigned(0);
        for (std::size_t n = 0; n < nodes.size(); ++n)
        {
            if (n == 0)
            {
                archive.SaveUnsigned(0);
                archive.SaveUnsigned(0);
            }
            archive.SaveInteger(nodes[n].first);
            std::string name = nodes[n].second;
            name.resize(kPathNodeNameSize, terminate ? '\0' : 'x');
            for (char c : name)
                archive.SaveInteger(static_cast<signed char>(c));
        }
        return truncateTo == std::string::npos ? out : out.substr(0, truncateTo);
    }
};

FilePathIndexer MakeRecord(std::int32_t id, std::int32_t parentId, std::vector<std::pair<std::int32_t, std::string>> nodes,
                           std::int32_t bucketSize = 16)
{
    FilePathIndexer record(id, bucketSize);
    record.parentId = parentId;
    for (std::size_t n = 0; n < nodes.size(); ++n)
    {
        record.nodes[n].parent = nodes[n].first;
        record.nodes[n].SetName(nodes[n].second);
    }
    record.count = static_cast<std::int32_t>(nodes.size());
    return record;
}

} // namespace

TEST(FilePathIndexerTest, RoundTripKeepsEveryField)
{
    FilePathIndexer record = MakeRecord(1, 0, {{-1, "/home/u/Samples"}, {3, "Caf\xC3\xA9/Kicks"}, {0, "a/b"}}, 20);
    record.nodes[7].SetName("beyond the count");
    const FilePathIndexer loaded(SerializeFilePathIndexer(record));
    EXPECT_EQ(loaded.count, 3);
    EXPECT_EQ(loaded.id, 1);
    EXPECT_EQ(loaded.parentId, 0);
    EXPECT_EQ(loaded.bucketSize, 20);
    ASSERT_EQ(loaded.nodes.size(), 20u);
    EXPECT_EQ(loaded.nodes, record.nodes);
    EXPECT_EQ(loaded.nodes[1].GetName(), "Caf\xC3\xA9/Kicks");
    EXPECT_EQ(SerializeFilePathIndexer(loaded), SerializeFilePathIndexer(record));
}

TEST(FilePathIndexerTest, EmptyRecordMatchesTheDescriptionReadersDefault)
{
    for (int size : {-1, 0, 3, 16})
        EXPECT_EQ(SerializeFilePathIndexer(FilePathIndexer(-1, size)), MakeEmptyFilePathIndexerBytes(size)) << size;
    EXPECT_EQ(FilePathIndexer(4, 0).nodes.size(), 16u);
    EXPECT_EQ(FilePathIndexer(4, -1).bucketSize, 16);
}

TEST(FilePathIndexerTest, DamagedRecordsAreRefusedWithALogLine)
{
    WrapperTest::LogCapture log;
    struct Case
    {
        const char* what;
        RawRecord raw;
        const char* logged;
    };
    std::vector<Case> cases;
    auto add = [&](const char* what, auto change, const char* logged) {
        RawRecord raw;
        change(raw);
        cases.push_back({what, raw, logged});
    };
    add("count above bucket size", [](RawRecord& r) { r.count = 3; }, "count 3 outside bucket size 2");
    add("negative count", [](RawRecord& r) { r.count = -1; }, "count -1");
    add("name without terminator", [](RawRecord& r) { r.terminate = false; }, "has no terminator");
    add("huge bucket size", [](RawRecord& r) { r.bucketSize = 1 << 30; r.elements = 1u << 30; }, "bucket size 1073741824");
    add("bucket size 0", [](RawRecord& r) { r.bucketSize = 0; r.elements = 0; r.nodes.clear(); r.count = 0; }, "bucket size 0");
    add("element count differs", [](RawRecord& r) { r.elements = 5; }, "node count 5");
    add("own parent", [](RawRecord& r) { r.parentId = 0; }, "is its own parent");
    add("node parent below -1", [](RawRecord& r) { r.nodes[1].first = -7; }, "has parent -7");
    add("truncated", [](RawRecord& r) { r.truncateTo = 300; }, "input stream error");
    for (const Case& c : cases)
    {
        log.Clear();
        const FilePathIndexer record(c.raw.Bytes());
        EXPECT_EQ(record.id, -1) << c.what;
        EXPECT_EQ(record.count, 0) << c.what;
        EXPECT_EQ(record.bucketSize, 16) << c.what;
        EXPECT_EQ(record.nodes.size(), 16u) << c.what;
        EXPECT_TRUE(log.Contains("[FILE PATH INDEXER]: Unable to deserialize indexer data")) << c.what;
        EXPECT_TRUE(log.Contains(c.logged)) << c.what << "\n" << log.All();
    }
    const FilePathIndexer good(RawRecord().Bytes());
    EXPECT_EQ(good.id, 0);
    EXPECT_EQ(good.nodes[0].GetName(), "/samples");
}

TEST(FilePathIndexerTest, FindPathMatchesWholeNamesOnly)
{
    const FilePathIndexer record = MakeRecord(0, -1, {{-1, "/a/b"}, {-1, "/a/bc"}});
    EXPECT_EQ(record.FindPath("/a/bc"), 1);
    EXPECT_EQ(record.FindPath("/a/b"), 0);
    EXPECT_EQ(record.FindPath("/a"), -1);
    EXPECT_EQ(record.FindPath(""), 2);
    EXPECT_EQ(record.FindPath(std::string(261, 'a')), -1);
}

TEST(FilePathIndexerTest, NodePathsResolveThroughTheParentChain)
{
    IndexerList list;
    list.push_back(std::make_unique<FilePathIndexer>(MakeRecord(0, -1, {{-1, "/root"}, {-1, "/other"}})));
    list.push_back(std::make_unique<FilePathIndexer>(MakeRecord(1, 0, {{1, "pack"}, {5, "bad parent node"}})));
    list.push_back(std::make_unique<FilePathIndexer>(MakeRecord(2, 1, {{0, "kicks/909"}})));
    list.push_back(std::make_unique<FilePathIndexer>(MakeRecord(3, -1, {{0, "no parent record"}})));
    list.push_back(std::make_unique<FilePathIndexer>(MakeRecord(4, 9, {{0, "missing parent"}})));
    list.push_back(std::make_unique<FilePathIndexer>(MakeRecord(5, 6, {{0, "loop a"}})));
    list.push_back(std::make_unique<FilePathIndexer>(MakeRecord(6, 5, {{0, "loop b"}})));
    struct Case
    {
        std::int32_t record;
        std::int32_t node;
        int code;
        const char* path;
    };
    const Case cases[] = {{2, 0, kSampleOk, "/other/pack/kicks/909"},
                          {0, 0, kSampleOk, "/root"},
                          {0, 2, kSamplePathNotInIndexer, ""},
                          {0, -1, kSamplePathNotInIndexer, ""},
                          {1, 1, kSamplePathNotInIndexer, ""},
                          {3, 0, kSampleBadNodeDependency, ""},
                          {4, 0, kSampleIndexerNotFound, ""},
                          {5, 0, kSampleBadNodeDependency, ""}};
    WrapperTest::LogCapture log;
    for (const Case& c : cases)
    {
        std::string path;
        EXPECT_EQ(ResolveNodePath(list, *list[static_cast<std::size_t>(c.record)], c.node, path), c.code)
            << c.record << "/" << c.node;
        EXPECT_EQ(path, c.path);
    }
    EXPECT_TRUE(log.Contains("loops through indexer"));
    EXPECT_EQ(GetIndexerDepth(list, *list[2]), 2);
    EXPECT_EQ(GetIndexerDepth(list, *list[4]), 0);
    EXPECT_EQ(GetIndexerDepth(list, *list[5]), 1);
}

TEST(FilePathIndexerTest, PathHelpers)
{
    EXPECT_EQ(NormalizePath("a\\b/./c/../d/"), "a/b/d");
    EXPECT_EQ(NormalizePath("/"), "/");
    EXPECT_EQ(WidePathToGenericUtf8("C:\\x\\y"), "C:/x/y");
    EXPECT_TRUE(IsAbsolutePath("/x"));
    EXPECT_FALSE(IsAbsolutePath("x/y"));
}

TEST(FilePathIndexerTest, MutatedBytesNeverBreakTheRecordsInvariants)
{
    WrapperTest::LogCapture log;
    FilePathIndexer record = MakeRecord(1, 0, {{-1, "/root"}, {0, "child"}}, 4);
    const std::string valid = SerializeFilePathIndexer(record);
    std::uint32_t seed = 12345;
    auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return seed >> 8;
    };
    IndexerList list;
    for (int round = 0; round < 3000; ++round)
    {
        std::string bytes = valid;
        const int flips = 1 + static_cast<int>(next() % 4);
        for (int f = 0; f < flips; ++f)
            bytes[next() % bytes.size()] = static_cast<char>(next());
        if (next() % 8 == 0)
            bytes.resize(next() % bytes.size());
        auto loaded = std::make_unique<FilePathIndexer>(bytes);
        ASSERT_EQ(loaded->nodes.size(), static_cast<std::size_t>(loaded->bucketSize)) << round;
        ASSERT_GE(loaded->count, 0) << round;
        ASSERT_LE(loaded->count, loaded->bucketSize) << round;
        for (const PathNode& node : loaded->nodes)
            ASSERT_LT(node.GetName().size(), kPathNodeNameSize) << round;
        list.push_back(std::move(loaded));
        if (list.size() > 4)
            list.erase(list.begin());
        for (const auto& candidate : list)
            for (std::int32_t n = -1; n <= candidate->count; ++n)
            {
                std::string path;
                ResolveNodePath(list, *candidate, n, path); // ends, whatever the links
            }
    }
}
