/*
 * Parameters listed in a widget's XML element are matched to its named roles, and the tests read
 * back which id and which list position each role received. Build turns an element into
 * attributes, adds the role names and constructs the widget, whose base class does the matching or
 * throws. Later tests change ids through a slot, using the list position and not the role number.
 * An id of -1 stands for an unbound role throughout.
 */
#include "guitestsupport.h"

#include "basictools/cexception.h"
#include "jucevelmoralib/src/dirovirarizov/iviewcontrolledwithparamlist.h"
#include "jucevelmoralib/src/dirovirarizov/parametersattributes.h"

#include <boost/any.hpp>

namespace {

using Velmora::CException;
using Velmora::JuceVelmoraLib::IParameterController;
using Velmora::JuceVelmoraLib::IParameterControllerGenerator;
using Velmora::JuceVelmoraLib::IViewControlled;
using namespace Velmora::JuceVelmoraLib::DirovirarizOV;
using ::testing::HasSubstr;

class Generator : public IParameterControllerGenerator
{
public:
    IParameterController* CreateParameterController(std::uint32_t id, SmartComponent*, IViewControlled* view) override
    {
        return new GuiTest::InertParameterController(id, view);
    }
    // The existing controller is kept and given the new id, so pointers to it stay valid.
    void Rebind(IParameterController* controller, std::uint32_t id) override { controller->SetParamId(id); }
};

// The position in this list is the role number used below: gate is 0, pitch 1 and velocity 2.
const std::vector<std::string> kRoles = {"gate", "pitch", "velocity"};

// A widget with three roles whose parameters come from its element, like the builder gives them.
class RoleWidget : public SmartComponent, public IViewControlledWithParamList
{
public:
    // SmartComponent comes first among the bases, so it is fully constructed by the time this is
    // passed to the parameter list base.
    RoleWidget(IParameterControllerGenerator* generator, ParamListAttributes attributes)
        : SmartComponent("roles")
        , IViewControlledWithParamList(generator, this, std::move(attributes))
    {
    }
    void UpdateViewFromModel(std::uint32_t) override {}
    std::vector<std::int32_t> Ids() const { return mParamIdByRole; }
    // An unbound role also reads 0 here, so an index means something only beside an id that is not
    // -1.
    std::vector<std::uint64_t> Indexes() const { return mParamIdxByRole; }
};

class ParamList : public GuiTest::LoggedTest
{
protected:
    std::unique_ptr<RoleWidget> Build(const std::string& xml, bool defaultUnderFirstRole = false)
    {
        GuiTest::XmlFragment fragment(xml);
        ParametersAttributes parameters = GetParametersAttributes(fragment.Root(), "roles", context);
        // The id is copied out before the record is moved from on the next line.
        const std::int32_t defaultId = parameters.id;
        ParamListAttributes attributes(std::move(parameters));
        if (defaultUnderFirstRole && defaultId >= 0)
        {
            // The id and its title go in at the same place, because the two lists are matched by
            // position. Parameters already listed move back by one.
            attributes.ids.insert(attributes.ids.begin(), static_cast<std::uint32_t>(defaultId));
            attributes.titles.insert(attributes.titles.begin(), kRoles[0]);
        }
        attributes.roleNames.insert(attributes.roleNames.begin(), kRoles.begin(), kRoles.end());
        return std::make_unique<RoleWidget>(&generator, std::move(attributes));
    }

    Generator generator;
    UIBuilderContext context;
};

TEST_F(ParamList, RolesBindByTitleInAnyOrder)
{
    struct Case
    {
        std::string xml;
        bool defaultUnderFirstRole;
        std::vector<std::int32_t> ids;
        std::vector<std::uint64_t> indexes;
    };
    const Case cases[] = {
        // XML order differs from the role order; the index keeps the XML position.
        {"<w><multiple_params param='7' title='velocity'/><multiple_params param='5' title='gate'/>"
         "<multiple_params param='6' title='pitch'/></w>",
         false, {5, 6, 7}, {1, 2, 0}},
        // Optional roles left out stay unbound.
        {"<w><params><multiple_params param='9' title='pitch'/></params></w>", false, {-1, 9, -1}, {0, 0, 0}},
        // Only the element's own parameter, added under the first role.
        {"<w param='4'/>", true, {4, -1, -1}, {0, 0, 0}},
        // A role named twice keeps the later parameter.
        {"<w><multiple_params param='1' title='gate'/><multiple_params param='2' title='gate'/></w>", false,
         {2, -1, -1}, {1, 0, 0}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.xml);
        const auto widget = Build(c.xml, c.defaultUnderFirstRole);
        EXPECT_EQ(widget->Ids(), c.ids);
        EXPECT_EQ(widget->Indexes(), c.indexes);
        for (std::size_t k = 0; k < kRoles.size(); ++k)
        {
            // The index of an unbound role is 0, which may belong to another role: in the second
            // case gate is unbound and position 0 holds pitch. Following it would compare the
            // wrong id.
            if (c.ids[k] < 0)
                continue;
            EXPECT_EQ(widget->GetParamIdFromIdx(widget->GetParamIdxOfRole(k)), static_cast<std::uint32_t>(c.ids[k]));
        }
    }
}

TEST_F(ParamList, BadTitlesAndCountsFailTheElement)
{
    // Titles are matched by exact case, so Gate does not stand for gate.
    const std::pair<std::string, std::string> cases[] = {
        {"<w><multiple_params param='1' title='Gate'/></w>", "roles : unsupported parameter Gate"},
        // An untitled parameter would shift the roles after it.
        {"<w><multiple_params param='1'/><multiple_params param='2' title='pitch'/></w>",
         "roles : every parameter needs a title"},
    };
    for (const auto& [xml, text] : cases)
    {
        SCOPED_TRACE(xml);
        try
        {
            Build(xml);
            ADD_FAILURE() << "built";
        }
        catch (const CException& error)
        {
            EXPECT_THAT(error.what(), HasSubstr(text));
        }
    }
    try
    {
        struct Unowned : IViewControlledWithParamList
        {
            using IViewControlledWithParamList::IViewControlledWithParamList;
            void UpdateViewFromModel(std::uint32_t) override {}
        };
        // A count of 2 is passed with three role names, which must be refused. There is no owning
        // component here, and the message starts with the class name instead of a component's.
        Unowned binding(&generator, nullptr, 2, kRoles, {1}, {"gate"});
        ADD_FAILURE() << "built";
    }
    catch (const CException& error)
    {
        EXPECT_THAT(error.what(), HasSubstr("IViewControlledWithParamList : param count and param name incompatible"));
    }
}

TEST_F(ParamList, RecordIsFreedAlsoWhenConstructionThrows)
{
    ParamListAttributes attributes;
    attributes.roleNames = kRoles;
    attributes.titles = {"nope"};
    attributes.ids = {3};
    // The title matches no role, so construction fails after the record has been moved into the
    // constructor's parameter. The caller's lists must be empty even though no widget came into
    // being.
    EXPECT_THROW(RoleWidget(&generator, std::move(attributes)), CException);
    EXPECT_TRUE(attributes.roleNames.empty() && attributes.titles.empty() && attributes.ids.empty());
}

TEST_F(ParamList, RequiredRoleNamesTheComponentOnly)
{
    const auto widget = Build("<w><multiple_params param='3' title='pitch'/></w>");
    // Pitch is role 1 and is bound, so it passes; role 0 has no parameter and throws.
    EXPECT_NO_THROW(widget->CheckRequiredParam(1, "Keys"));
    try
    {
        widget->CheckRequiredParam(0, "Keys");
        ADD_FAILURE() << "no error";
    }
    catch (const CException& error)
    {
        const std::string text = error.what();
        // The gap before the full stop belongs to the expected text: the message names the
        // component and leaves the role out.
        EXPECT_THAT(text, HasSubstr("Keys: Missing required parameter ."));
        EXPECT_THAT(text, ::testing::Not(HasSubstr("gate")));
    }
    // The owner-only form checks the first role.
    EXPECT_THROW(widget->CheckRequiredParam("Keys"), CException);
    const auto gated = Build("<w><multiple_params param='4' title='gate'/></w>");
    EXPECT_NO_THROW(gated->CheckRequiredParam("Keys"));
}

TEST_F(ParamList, ReplacedIdMovesOnlyItsRole)
{
    // Role "gate" is unbound with index 0, like the bound "velocity": only the bound one follows.
    const auto widget = Build("<w><multiple_params param='8' title='velocity'/><multiple_params param='6' title='pitch'/></w>");
    SignalSlotEntry entry;
    ASSERT_TRUE(widget->GetSlot("SetParamIdForIndex", entry));
    // Index 0 is the list position of velocity, whose id changes from 8 to 40. Gate also stores
    // index 0 but has no id, so it must stay at -1.
    boost::any_cast<std::function<void(int, int)>>(entry.mValue)(0, 40);
    EXPECT_EQ(widget->Ids(), (std::vector<std::int32_t>{-1, 6, 40}));
    boost::any_cast<std::function<void(int, int)>>(entry.mValue)(1, 41);
    EXPECT_EQ(widget->Ids(), (std::vector<std::int32_t>{-1, 41, 40}));
    // No role has 5 as its index or its id, so nothing moves.
    widget->OnParamIdChanged(5, 99);
    EXPECT_EQ(widget->Ids(), (std::vector<std::int32_t>{-1, 41, 40}));
}

} // namespace
