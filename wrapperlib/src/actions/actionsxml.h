#pragma once

// Reading of parameter actions files: the build context with its constants, the child walk
// with "for" and "if" expansion, and the reader that builds a GUI slot's actions.

#include "basictools/xmltools.h"
#include "wrapperlib/src/actions/iparamaction.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Velmora::WrapperLib {

class SamplesManager;

struct ActionBuildContext
{
    std::map<std::string, std::string> mStringConstants;
    std::map<std::string, double> mNumberConstants;
    std::string mResourcesFolder;
};

enum ActionPreprocessFlags : unsigned
{
    kPreprocessNumberConstants = 1, // loop values are number constants too
    kPreprocessForOnly = 4          // "array", "replace" and "group" are refused
};

// The constant's value when text is exactly a constant name; otherwise text with every
// constant name inside it replaced by its value (longer names first).
std::string ResolveConstants(const std::string& text, const std::map<std::string, std::string>& constants);

// Calls callback for every child element of node in document order, expanding "for" (src,
// from, to and numbered further variables, inclusive) and "if" (constant) children. Errors
// raise CException.
void ForEachActionChild(const XmlNode& node, ActionBuildContext& context,
                        const std::function<void(const XmlNode&)>& callback, unsigned flags);

// Value of a required attribute; CException "Attribute (name) required not defined".
std::string RequiredAttribute(const XmlNode& node, const char* name);
// Value of an optional attribute, or null.
const char* OptionalAttribute(const XmlNode& node, const char* name);

// The actions of one GUI slot. Owned by the controller's slot record; the actions are deleted
// (and so unregistered) in reverse order of creation.
struct SlotParamActions
{
    SlotParamActions();
    ~SlotParamActions();
    SlotParamActions(const SlotParamActions&) = delete;
    SlotParamActions& operator=(const SlotParamActions&) = delete;
    void Clear();

    std::vector<std::unique_ptr<IParamAction>> mActions;
    std::unique_ptr<SamplesManager> mSamplesManager;
};

// Reads one actions file and appends what it builds to out. Returns false without a file
// (nothing logged); a malformed file, a missing "rootnode" or a refused action element is
// logged ("[XML] Error on parse file " + path + " : " + text) and raised again; the actions
// built before the failing element stay in out.
// instrumentIndex is the slot's catalogue index (the samples manager's folder is named after it).
bool ReadParamActionsFile(const std::string& path, std::uint32_t slot, IParamActionHost& host,
                          std::int32_t instrumentIndex, SlotParamActions& out);

// The path of a slot's actions file: slot 0 the given product path ("<stem>_actions.xml"),
// slots 1 and 2 "<instrument>_actions.xml" found in the resources folders; empty when none.
std::string FindParamActionsFile(std::uint32_t slot, const std::string& productActionsPath,
                                 const std::string& instrumentName);

} // namespace Velmora::WrapperLib
