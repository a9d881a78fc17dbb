/*
 * Converts velocity curve points to a rapidxml document and back. Format and Write both go through
 * Build, so the text and the saved file hold the same elements. Read walks the children of the
 * root and turns attribute text into floats, reporting structural problems as a ReadResult and bad
 * numbers as exceptions.
 */
#include "jucevelmoralib/src/widgets/tolvane1/velocitycurvefile.h"

#include "basictools/numbertools.h"
#include "basictools/xmltools.h"

#include <cstdio>
#include <fstream>
#include <iterator>

#include <rapidxml/rapidxml_print.hpp>

namespace Velmora::JuceVelmoraLib::VelocityCurveFile {

namespace {

std::string PrintF(float value)
{
    // The longest finite float takes 47 characters with "%f" (sign, 39 digits, point, six
    // decimals), so it fits with its terminator.
    char text[64];
    Velmora::SnprintfC(text, sizeof text, "%f", static_cast<double>(value));
    return text;
}

// The document is built into the caller's storage (rapidxml keeps pointers into it).
void Build(XmlDocument& document, const CurvePoints& points)
{
    XmlNode* root = XmlTools::CreateDocument(&document);
    for (const auto& [x, y] : points)
    {
        XmlNode* point = XmlTools::AppendNode(&document, "velocity-curve-point", root);
        XmlTools::AppendAttribute(&document, point, "x", PrintF(x));
        XmlTools::AppendAttribute(&document, point, "y", PrintF(y));
    }
}

} // namespace

ReadResult Read(const std::string& path, CurvePoints& points)
{
    points.clear();
    // The document and the buffer must both outlive the loop below, because parsed nodes and
    // values can point into them.
    XmlDocument document;
    std::string buffer;
    XmlNode* root = nullptr;
    try
    {
        root = XmlTools::OpenRootNode(path, document, buffer, false);
    }
    catch (const rapidxml::parse_error&)
    {
        return ReadResult::NoDocument;
    }
    if (root == nullptr)
        return ReadResult::NoDocument;
    for (XmlNode* point = root->first_node("velocity-curve-point"); point != nullptr;
         point = point->next_sibling("velocity-curve-point"))
    {
        const XmlAttribute* x = point->first_attribute("x");
        const XmlAttribute* y = point->first_attribute("y");
        if (x == nullptr || y == nullptr)
        {
            // Drops the points already read, so a file whose third point lacks "y" gives none
            // instead of two.
            points.clear();
            return ReadResult::MissingAttribute;
        }
        // The explicit lengths make this independent of whether the parser terminated the values.
        // If Stof throws, the points read before stay in the caller's vector.
        points.emplace_back(Stof(std::string(x->value(), x->value_size())),
                            Stof(std::string(y->value(), y->value_size())));
    }
    return ReadResult::Read;
}

std::string Format(const CurvePoints& points)
{
    XmlDocument document;
    Build(document, points);
    std::string text;
    rapidxml::print(std::back_inserter(text), document, 0);
    return text;
}

bool Write(const std::string& path, const CurvePoints& points)
{
    XmlDocument document;
    Build(document, points);
    return XmlTools::SaveDocument(path, &document);
}

} // namespace Velmora::JuceVelmoraLib::VelocityCurveFile
