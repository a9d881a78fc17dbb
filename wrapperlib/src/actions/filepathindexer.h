#pragma once

// The sample path index: records of folder paths that sample references point into, so that a
// preset finds its samples on another machine. A record lives as the value of an indexer data
// parameter, serialised with the portable binary archive.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Velmora::WrapperLib {

// Bytes of a node's name field, terminator included.
constexpr std::size_t kPathNodeNameSize = 260;
// The one length limit of a folder or sample path kept in a node or sent to the engine: it must
// fit a 260-byte field with its terminating zero.
constexpr std::size_t kMaxPathBytes = kPathNodeNameSize - 1;
constexpr std::int32_t kDefaultBucketSize = 16;
// Larger tables are refused when loading: nothing uses more than kMaxUsedNodes nodes, and an
// outside value must not decide how much memory is taken.
constexpr std::int32_t kMaxBucketSize = 1024;
constexpr std::int32_t kMaxUsedNodes = 16;

// Result codes of sample operations shared with the samples manager.
enum SampleResultCode : int
{
    kSampleOk = 0,
    kSampleNotASampleParam = 1,
    kSampleIndexerNotFound = 2,
    kSamplePathNotInIndexer = 3,
    kSampleFolderMissing = 4,
    kSampleFolderIsFile = 5,
    kSampleFileMissing = 6,
    kSampleBadFileName = 7,
    kSampleBadNodeDependency = 8,
    kSampleNone = 9,
    kSamplePathTooLong = 10
};

struct PathNode
{
    std::int32_t parent = 0; // a zeroed node
    std::array<char, kPathNodeNameSize> name{};

    std::string GetName() const;
    // Clears the field and copies at most kMaxPathBytes bytes.
    void SetName(const std::string& text);
    bool IsFree() const { return name[0] == '\0'; }
    bool operator==(const PathNode& other) const { return parent == other.parent && name == other.name; }
};

class FilePathIndexer
{
public:
    // count 0, parentId -1; a bucket size <= 0 gives kDefaultBucketSize nodes, one above
    // kMaxBucketSize gives kMaxBucketSize.
    FilePathIndexer(std::int32_t id, std::int32_t bucketSize);
    // Loads a serialised record. Damaged or implausible data (bad archive, bucket size out of
    // range, count beyond the table, a name without terminator, a negative or self parent) is
    // logged under "parameters" and leaves the empty record with id -1.
    explicit FilePathIndexer(const std::string& bytes);
    FilePathIndexer(const FilePathIndexer&) = default;
    FilePathIndexer& operator=(const FilePathIndexer&) = default;
    virtual ~FilePathIndexer() = default;

    // Index of the first node (used or not) whose name is exactly path; -1 when none or when
    // the path is longer than the field. FindPath("") gives the first free node.
    int FindPath(const std::string& path) const;
    bool IsUsedNode(std::int32_t node) const { return node >= 0 && node < count; }

    std::int32_t count = 0;
    std::int32_t id = -1;
    std::int32_t parentId = -1;
    std::int32_t bucketSize = kDefaultBucketSize;
    std::vector<PathNode> nodes;
};

using IndexerList = std::vector<std::unique_ptr<FilePathIndexer>>;

std::string SerializeFilePathIndexer(const FilePathIndexer& record);

// The record with that id, or null.
FilePathIndexer* FindIndexer(const IndexerList& list, std::int32_t id);
// Folder of node `node` of `record` through its parent chain: kSampleOk with the path, or 2, 3
// or 8. A chain that comes back to a record it has passed is refused with 8.
int ResolveNodePath(const IndexerList& list, const FilePathIndexer& record, std::int32_t node, std::string& outPath);
// Number of parent links to a root record (missing records and loops end the walk).
int GetIndexerDepth(const IndexerList& list, const FilePathIndexer& record);

// Path helpers (UTF-8, '/' separators; '\' is read as a separator too).
std::string WidePathToGenericUtf8(const std::string& path);
// Lexical normal form; a trailing separator is dropped (except for the root itself).
std::string NormalizePath(const std::string& path);
// Canonical form of the longest existing leading part, followed by the normalised rest.
std::string WeaklyCanonicalPath(const std::string& path);
bool IsAbsolutePath(const std::string& path);

} // namespace Velmora::WrapperLib
