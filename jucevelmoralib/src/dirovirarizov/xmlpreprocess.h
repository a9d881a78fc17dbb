#pragma once

// The template language of child lists in GUI descriptions: "for" loops over numbers or
// letters, "if" on a constant, and replication of template nodes with aliases through
// "array", "replace", "item" and "group". Nothing in the document changes: each copy sees its
// aliases and loop values as constants of the build context.

#include "basictools/xmltools.h"
#include "jucevelmoralib/src/dirovirarizov/uibuildercontext.h"

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace Velmora::JuceVelmoraLib::DirovirarizOV {

using PreprocessFlags = int;
constexpr PreprocessFlags kPreprocessNumberConstants = 1;
constexpr PreprocessFlags kPreprocessTiming = 2;
constexpr PreprocessFlags kPreprocessForOnly = 4;

using ChildNodeCallback = std::function<void(const XmlNode&)>;

struct AliasMapEntry
{
    std::map<std::string, std::string> aliases;
    const XmlNode* node = nullptr;
};

struct ForLoopEntry
{
    std::string name;
    std::string from;
    std::string to;
    std::string current;
    bool descending = false;
    bool inclusive = true;
};

void ForEachChildNode(const XmlNode* node, UIBuilderContext& context, ChildNodeCallback callback, PreprocessFlags flags);
void ExpandChildNodes(const XmlNode* node, UIBuilderContext& context, const std::string& nameFilter,
                      ChildNodeCallback callback, PreprocessFlags flags);
void ExpandReplaceNode(const XmlNode* node, UIBuilderContext& context, const std::string& nameFilter,
                       ChildNodeCallback callback, bool publishNumbers);
std::vector<AliasMapEntry> ReplaceNodeGetListOfAliasMap(const XmlNode* node, UIBuilderContext& context);
std::vector<ForLoopEntry> ExpandForNode(const XmlNode* forNode, UIBuilderContext& context);
bool AdvanceForLoopEntry(ForLoopEntry& entry, std::map<std::string, std::string>& constants,
                         UIBuilderContext* numberContext);

// Sets each source entry in target (resolved against target as it stands); a name missing from
// target raises CException.
void OverrideConstants(const std::map<std::string, std::string>& source, std::map<std::string, std::string>& target);

// Counts one more level of nesting (a component, an included file, a nested loop, condition or
// array body) for the scope's lifetime;
// past the context's limit it raises CException, so a deeply nested description fails cleanly
// instead of exhausting the stack.
class ExpansionDepthGuard
{
public:
    explicit ExpansionDepthGuard(UIBuilderContext& context);
    ~ExpansionDepthGuard();
    ExpansionDepthGuard(const ExpansionDepthGuard&) = delete;
    ExpansionDepthGuard& operator=(const ExpansionDepthGuard&) = delete;

private:
    UIBuilderContext& mContext;
};

// Counts one build step; past the context's bound it raises CException, so that a small
// description cannot make the host work for minutes.
void CountBuildStep(UIBuilderContext& context);

// Raises CException when one loop or replication range would produce more copies than the
// context allows (or the whole build more than its total budget).
void CheckExpansionCount(UIBuilderContext& context, long long count, const std::string& what);

} // namespace Velmora::JuceVelmoraLib::DirovirarizOV
