/*
 * Keeps folder paths in small tables of nodes, stores those tables as portable binary archives and
 * rebuilds full paths from them. A path can be spread over several records: a record's parentId
 * names the next record, and a node's parent is an index into that record's nodes. ResolveNodePath
 * follows these links through the IndexerList up to a node whose parent is -1. The loading
 * constructor and SerializeFilePathIndexer must agree field by field, since the archive is read in
 * the order it was written. The path helpers at the end bring separators and path forms into one
 * shape.
 */
#include "wrapperlib/src/actions/filepathindexer.h"

#include "basictools/clog.h"
#include "jucevelmoralib/src/preset/portablebinaryarchive.h"
#include "jucevelmoralib/src/preset/textarchive.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <set>
#include <system_error>

namespace Velmora::WrapperLib {

namespace fs = std::filesystem;
using JuceVelmoraLib::ArchiveException;
using JuceVelmoraLib::PortableBinaryIArchive;
using JuceVelmoraLib::PortableBinaryOArchive;

std::string PathNode::GetName() const
{
    // The length is bounded by the field, so a name without a terminator is not read past its end.
    return std::string(name.data(), ::strnlen(name.data(), name.size()));
}

void PathNode::SetName(const std::string& text)
{
    // Clearing the whole field supplies the terminator and removes the tail of a longer old name,
    // which operator== would otherwise compare as well. A text of 300 bytes keeps its first 259.
    name.fill('\0');
    std::memcpy(name.data(), text.data(), std::min(text.size(), kMaxPathBytes));
}

// The nodes are sized from the bucketSize member, not the parameter, so bucketSize must stay
// declared before nodes in the class: members are initialised in declaration order.
FilePathIndexer::FilePathIndexer(std::int32_t recordId, std::int32_t size)
    : id(recordId), bucketSize(size > 0 ? std::min(size, kMaxBucketSize) : kDefaultBucketSize),
      nodes(static_cast<std::size_t>(bucketSize))
{
}

namespace {

// Raises the archive's own exception type, so implausible values and broken archive data end in
// the same handler.
[[noreturn]] void Refuse(const std::string& detail)
{
    throw ArchiveException(ArchiveException::kDamagedArchive, detail);
}

} // namespace

// Reads everything into locals and assigns the members last, so an error at any point leaves the
// record with its default values. Archive errors and standard exceptions are logged here and do
// not reach the caller.
FilePathIndexer::FilePathIndexer(const std::string& bytes)
    : nodes(static_cast<std::size_t>(kDefaultBucketSize))
{
    try
    {
        PortableBinaryIArchive archive(bytes);
        archive.LoadUnsigned(4); // tracking flag
        archive.LoadUnsigned(4); // class version
        const auto loadedCount = static_cast<std::int32_t>(archive.LoadInteger(4));
        const auto loadedId = static_cast<std::int32_t>(archive.LoadInteger(4));
        const auto loadedParent = static_cast<std::int32_t>(archive.LoadInteger(4));
        const auto loadedSize = static_cast<std::int32_t>(archive.LoadInteger(4));
        // This check has to precede the allocation of loadedNodes, because the size comes from the
        // data.
        if (loadedSize < 1 || loadedSize > kMaxBucketSize)
            Refuse("bucket size " + std::to_string(loadedSize) + " out of range 1.." + std::to_string(kMaxBucketSize));
        // IsUsedNode compares with count alone, so a count within the table is what keeps later
        // accesses to nodes in range.
        if (loadedCount < 0 || loadedCount > loadedSize)
            Refuse("count " + std::to_string(loadedCount) + " outside bucket size " + std::to_string(loadedSize));
        if (loadedId < -1 || loadedParent < -1)
            Refuse("negative record id " + std::to_string(loadedId) + " or parent id " + std::to_string(loadedParent));
        if (loadedId >= 0 && loadedParent == loadedId)
            Refuse("record " + std::to_string(loadedId) + " is its own parent");
        const std::uint64_t elements = archive.LoadUnsigned(8);
        if (elements != static_cast<std::uint64_t>(loadedSize))
            Refuse("node count " + std::to_string(elements) + " differs from bucket size " + std::to_string(loadedSize));
        archive.LoadUnsigned(4); // item version
        std::vector<PathNode> loadedNodes(static_cast<std::size_t>(loadedSize));
        for (std::size_t n = 0; n < loadedNodes.size(); ++n)
        {
            // The class information of the node type is stored once, ahead of the first element,
            // and not repeated for the others.
            if (n == 0)
            {
                archive.LoadUnsigned(4); // tracking flag of the node class
                archive.LoadUnsigned(4); // class version of the node class
            }
            PathNode& node = loadedNodes[n];
            node.parent = static_cast<std::int32_t>(archive.LoadInteger(4));
            for (char& c : node.name)
                c = static_cast<char>(archive.LoadInteger(1));
            if (std::memchr(node.name.data(), '\0', node.name.size()) == nullptr)
                Refuse("name of node " + std::to_string(n) + " has no terminator");
            if (node.parent < -1)
                Refuse("node " + std::to_string(n) + " has parent " + std::to_string(node.parent));
        }
        // Nothing from here on can throw, so the members change together or not at all.
        count = loadedCount;
        id = loadedId;
        parentId = loadedParent;
        bucketSize = loadedSize;
        nodes = std::move(loadedNodes);
    }
    catch (const ArchiveException& error)
    {
        VLOG("parameters", kLogError,
             "[FILE PATH INDEXER]: Unable to deserialize indexer data, boost exception: ", error.what());
    }
    catch (const std::exception& error)
    {
        VLOG("parameters", kLogError,
             "[FILE PATH INDEXER]: Unable to deserialize indexer data, boost exception: ", error.what());
    }
}

int FilePathIndexer::FindPath(const std::string& path) const
{
    // Spares the scan for a text that cannot fit the field.
    if (path.size() > kPathNodeNameSize)
        return -1;
    // The scan covers the whole table and not just the first count nodes, so a caller that needs a
    // node in use must check the result with IsUsedNode.
    for (std::size_t n = 0; n < nodes.size(); ++n)
        if (nodes[n].GetName() == path)
            return static_cast<int>(n);
    return -1;
}

std::string SerializeFilePathIndexer(const FilePathIndexer& record)
{
    std::string out;
    PortableBinaryOArchive archive(out);
    archive.SaveUnsigned(0); // tracking flag
    archive.SaveUnsigned(0); // class version
    archive.SaveInteger(record.count);
    archive.SaveInteger(record.id);
    archive.SaveInteger(record.parentId);
    archive.SaveInteger(record.bucketSize);
    archive.SaveUnsigned(record.nodes.size()); // collection size
    archive.SaveUnsigned(0);                   // item version
    for (std::size_t n = 0; n < record.nodes.size(); ++n)
    {
        if (n == 0)
        {
            archive.SaveUnsigned(0); // tracking flag of the node class
            archive.SaveUnsigned(0); // class version of the node class
        }
        archive.SaveInteger(record.nodes[n].parent);
        // Going through signed char gives the same number whether plain char is signed or not:
        // byte 0xC3 is written as -61 on every platform.
        for (char c : record.nodes[n].name)
            archive.SaveInteger(static_cast<signed char>(c));
    }
    return out;
}

// Null entries in the list are skipped, and with duplicate ids the first record wins. The list
// keeps ownership of the result.
FilePathIndexer* FindIndexer(const IndexerList& list, std::int32_t id)
{
    for (const auto& record : list)
        if (record != nullptr && record->id == id)
            return record.get();
    return nullptr;
}

// Builds the path from the leaf towards the root. Say record 2 has parentId 1 and its node 0 is
// Kicks with parent 3, and node 3 of record 1 is D:/Samples with parent -1: the first pass gives
// Kicks, the second D:/Samples/Kicks. On failure outPath stays empty.
int ResolveNodePath(const IndexerList& list, const FilePathIndexer& start, std::int32_t node, std::string& outPath)
{
    outPath.clear();
    const FilePathIndexer* record = &start;
    if (!record->IsUsedNode(node))
        return kSamplePathNotInIndexer;
    fs::path relative;
    std::set<std::int32_t> visited{record->id};
    for (;;)
    {
        const PathNode& current = record->nodes[static_cast<std::size_t>(node)];
        // The first name is taken alone, because appending an empty path would leave a trailing
        // separator.
        relative = relative.empty() ? fs::path(current.GetName()) : fs::path(current.GetName()) / relative;
        if (current.parent == -1)
        {
            if (current.IsFree())
                return kSamplePathNotInIndexer;
            outPath = relative.generic_string();
            return kSampleOk;
        }
        // The node names a parent, but its record has no parent record to look in.
        if (record->parentId == -1)
            return kSampleBadNodeDependency;
        // Each pass must add a new record id, so the walk ends even when records refer to each
        // other in a circle.
        if (!visited.insert(record->parentId).second)
        {
            VLOG_LOC("internal", kLogError, "Parent chain of indexer ", start.id, " loops through indexer ",
                     record->parentId);
            return kSampleBadNodeDependency;
        }
        const FilePathIndexer* parent = FindIndexer(list, record->parentId);
        if (parent == nullptr)
            return kSampleIndexerNotFound;
        record = parent;
        // The parent index counts in the new record's table, so it has to be checked again there
        // before the next pass uses it.
        node = current.parent;
        if (!record->IsUsedNode(node))
            return kSamplePathNotInIndexer;
    }
}

// A root record has depth 0, and a chain 3 to 2 to 1 gives record 3 depth 2. If two records name
// each other as parent, the walk stops at the repeated id and gives 1.
int GetIndexerDepth(const IndexerList& list, const FilePathIndexer& record)
{
    int depth = 0;
    std::set<std::int32_t> visited{record.id};
    const FilePathIndexer* current = &record;
    while (current->parentId != -1)
    {
        const FilePathIndexer* parent = FindIndexer(list, current->parentId);
        if (parent == nullptr || !visited.insert(parent->id).second)
            break;
        ++depth;
        current = parent;
    }
    return depth;
}

std::string WidePathToGenericUtf8(const std::string& path)
{
    std::string out = path;
    // Replacing single bytes is correct in UTF-8, where the backslash byte does not occur inside a
    // multi-byte character.
    std::replace(out.begin(), out.end(), '\\', '/');
    return out;
}

std::string NormalizePath(const std::string& path)
{
    if (path.empty())
        return path;
    // Works on the text alone without touching the disk: /a/b/../c/ becomes /a/c/ here and /a/c
    // after the loop.
    std::string out = fs::path(WidePathToGenericUtf8(path)).lexically_normal().generic_string();
    while (out.size() > 1 && out.back() == '/')
        out.pop_back();
    return out;
}

std::string WeaklyCanonicalPath(const std::string& path)
{
    if (path.empty())
        return path;
    std::error_code error;
    // The error_code overload reports file system errors without throwing; the lexical form then
    // serves as the result.
    const fs::path canonical = fs::weakly_canonical(fs::path(WidePathToGenericUtf8(path)), error);
    if (error)
        return NormalizePath(path);
    return NormalizePath(canonical.generic_string());
}

bool IsAbsolutePath(const std::string& path)
{
    // The rule is that of the platform the code runs on: C:/x is absolute on Windows but relative
    // on POSIX systems.
    return fs::path(WidePathToGenericUtf8(path)).is_absolute();
}

} // namespace Velmora::WrapperLib
