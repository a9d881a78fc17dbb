/*
 * Checks the file drop target against real file system entries and through direct calls of its
 * drag methods. The fixture creates a file, a folder, a pipe, a socket and links in one directory,
 * and the tests build targets from small XML fragments through the registry. They cover the
 * wildcard translation, which drags are welcome, the look during a hover, the order of the
 * signals, the painted colour and the errors for bad patterns.
 */
#include "../../tests/widgettestsupport.h"

#include "jucevelmoralib/src/dirovirarizov/componentregistry.h"
#include "jucevelmoralib/src/widgets/filedrop/filedroptarget.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace {

using namespace Velmora::JuceVelmoraLib;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

class FileDropTest : public WidgetTest::WidgetFixture
{
protected:
    void SetUp() override
    {
        WidgetFixture::SetUp();
        mFolder = std::filesystem::path(mDir / "drop");
        // The folder, pipe, socket and links share the .wav ending, so a difference in the results
        // comes from the kind of entry and not from its extension.
        std::filesystem::create_directories(mFolder / "folder.wav");
        std::ofstream(mFolder / "a.wav") << "x";
        // The upper-case ending lets a lower-case "*.aif" show that matching ignores case.
        std::ofstream(mFolder / "b.AIF") << "x";
        ASSERT_EQ(::mkfifo((mFolder / "fifo.wav").c_str(), 0600), 0);
        mSocket = ::socket(AF_UNIX, SOCK_STREAM, 0);
        ASSERT_GE(mSocket, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const std::string socketPath = (mFolder / "socket.wav").string();
        // The strict comparison leaves room for a final zero byte, which the value-initialised
        // address already holds after the copy.
        ASSERT_LT(socketPath.size(), sizeof address.sun_path);
        std::copy(socketPath.begin(), socketPath.end(), address.sun_path);
        // Binding is what creates the socket's entry in the folder.
        ASSERT_EQ(::bind(mSocket, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        std::filesystem::create_symlink(mFolder / "a.wav", mFolder / "link.wav");
        // This link tells apart the checks that follow links from the one that looks at the link
        // itself.
        std::filesystem::create_symlink(mFolder / "fifo.wav", mFolder / "linktofifo.wav");
    }
    void TearDown() override
    {
        // TearDown also runs when an assertion in SetUp fails, possibly before the socket was
        // opened; -1 marks that case.
        if (mSocket >= 0)
            ::close(mSocket);
        WidgetFixture::TearDown();
    }
    // Builds through the registry, so the element name is tested as well. Returns null when the
    // component is of another type, which callers check before use.
    std::unique_ptr<FileDropTarget> Make(const std::string& attributes)
    {
        GuiTest::XmlFragment fragment("<filedroptarget " + attributes + "/>");
        auto component =
            DirovirarizOV::ComponentRegistry::Instance().Create("filedroptarget", fragment.Root(), "drop", mContext);
        std::unique_ptr<FileDropTarget> target(dynamic_cast<FileDropTarget*>(component.get()));
        EXPECT_NE(target, nullptr);
        // Ownership passes to target only if the cast succeeded. Otherwise component keeps the
        // object and deletes it; without the release both pointers would delete it.
        if (target != nullptr)
            component.release();
        return target;
    }
    // Returns the message of the exception thrown by the build, or "accepted" if there was none.
    // The built target is dropped at once.
    std::string Refusal(const std::string& attributes)
    {
        GuiTest::XmlFragment fragment("<filedroptarget " + attributes + "/>");
        try
        {
            FileDropTarget::Create(fragment.Root(), "drop", mContext);
        }
        catch (const std::exception& error)
        {
            return error.what();
        }
        return "accepted";
    }
    juce::String Path(const std::string& name) const { return juce::String((mFolder / name).string()); }

    std::filesystem::path mFolder;
    int mSocket = -1;
};

TEST(FileDropPatterns, WildcardsBecomeAnchoredAlternatives)
{
    EXPECT_EQ(FileDropTarget::WildcardToRegex("*.wav;*.aif"), ".*\\.wav|.*\\.aif");
    // The "?" turns into a dot, while each bracket, "+", "^", "$", "/" and backslash gains a
    // backslash. The C++ literals double every backslash once more.
    EXPECT_EQ(FileDropTarget::WildcardToRegex("a?(1)[x]+^$/\\"), "a.\\(1\\)\\[x\\]\\+\\^\\$\\/\\\\");
    EXPECT_EQ(FileDropTarget::WildcardToRegex("plain-name_1"), "plain-name_1");
}

TEST_F(FileDropTest, KindsAndPatternsDecideWhatIsOffered)
{
    // Columns: file, folder, fifo, socket, link to a file, link to a fifo, missing path.
    const char* const names[] = {"a.wav", "folder.wav", "fifo.wav", "socket.wav", "link.wav", "linktofifo.wav",
                                 "missing.wav"};
    // By default only the file and the link to it pass, as the file test follows links. With
    // accept-file off and folders not enabled, nothing is accepted and the path is not even
    // examined. With both kinds on, the missing path passes, since no check finds it to be another
    // kind.
    const struct
    {
        std::string attributes;
        std::string expected; // one letter per column: y accepted, n refused
    } cases[] = {
        {"", "ynnnynn"},
        {"accept-file='0' accept-folder='1'", "nynnnnn"},
        {"accept-file='0'", "nnnnnnn"},
        // With both kinds only devices, pipes and sockets are refused; a link is a link.
        {"accept-folder='1'", "yynnyyy"},
        {"accept-folder='1' wildcard='*.WAV'", "yynnyyy"},
        {"accept-folder='1' wildcard='a.wav'", "nnnnnnn"},
        {"accept-folder='1' regex='.*/(a|folder)\\.wav'", "yynnnnn"},
        {"accept-folder='1' regex='a\\.wav'", "nnnnnnn"},
    };
    for (const auto& c : cases)
    {
        auto target = Make(c.attributes);
        ASSERT_NE(target, nullptr);
        std::string got;
        for (const char* name : names)
            got += target->isInterestedInFileDrag(juce::StringArray(Path(name))) ? 'y' : 'n';
        EXPECT_EQ(got, c.expected) << c.attributes;
    }
}

TEST_F(FileDropTest, CountsAndWildcardListsDecideMultipleDrags)
{
    // Both entries are regular files, so the default refuses them for their count alone. With
    // '*.wav' the second path fails and takes the first down with it.
    const juce::StringArray two{Path("a.wav"), Path("b.AIF")};
    const struct
    {
        std::string attributes;
        bool accepted;
    } cases[] = {
        {"", false},
        {"accept-multiple='1'", true},
        {"accept-multiple='1' wildcard='*.wav'", false},
        {"accept-multiple='1' wildcard='*.wav;*.aif'", true},
        {"accept-multiple='1' accept-folder='1' accept-file='0'", false},
    };
    for (const auto& c : cases)
    {
        auto target = Make(c.attributes);
        ASSERT_NE(target, nullptr);
        EXPECT_EQ(target->isInterestedInFileDrag(two), c.accepted) << c.attributes;
    }
}

TEST_F(FileDropTest, ADragShowsItsLookAndGivesBackWhatWasShownWhenItEntered)
{
    auto target = Make("fg-color-drag='80FF0000' drag-text='Drop here'");
    ASSERT_NE(target, nullptr);
    target->setSize(100, 40);
    target->SetText("Samples");
    target->SetForegroundColour(juce::Colour(0x20000000u));
    target->UpdateAfterChildrenLoading();
    // A slot sets another text after loading; the next drag must give that one back.
    target->SetText("Loaded: kick.wav");
    const juce::StringArray files(Path("a.wav"));
    target->fileDragEnter(files, 5, 5);
    EXPECT_EQ(target->GetText(), "Drop here");
    EXPECT_EQ(target->GetForegroundColour(), juce::Colour(0x80FF0000u));
    target->fileDragExit(files);
    EXPECT_EQ(target->GetText(), "Loaded: kick.wav");
    EXPECT_EQ(target->GetForegroundColour(), juce::Colour(0x20000000u));

    // With no drag attributes the hover shows an empty text and a transparent colour. This target
    // ends its hover with a drop rather than an exit, which must restore the text just the same.
    auto blank = Make("");
    blank->SetText("Samples");
    blank->fileDragEnter(files, 1, 1);
    EXPECT_EQ(blank->GetText(), "") << "an empty drag text blanks the text";
    EXPECT_EQ(blank->GetForegroundColour(), juce::Colour(0x00000000u));
    blank->filesDropped(files, 1, 1);
    EXPECT_EQ(blank->GetText(), "Samples");
}

TEST_F(FileDropTest, ADropFiresEachPathThenVoidThenTheJoinedList)
{
    auto target = Make("accept-multiple='1'");
    ASSERT_NE(target, nullptr);
    // All three signals share one log, so the order between them is checked along with their
    // values.
    std::vector<std::string> log;
    for (const char* signal : {"FileDropped", "FileDroppedVoid", "MultipleFilesDropped"})
        WidgetTest::Record(*target, signal, log);
    target->fileDragEnter({"a", "b", "c"}, 0, 0);
    // These paths need not exist: filesDropped passes them on without looking at the disk.
    target->filesDropped({"a", "b", "c"}, 0, 0);
    EXPECT_THAT(log, ElementsAre("FileDropped(a)", "FileDropped(b)", "FileDropped(c)", "FileDroppedVoid",
                                 "MultipleFilesDropped(a;b;c)"));
    EXPECT_FALSE(target->IsHovered());
}

TEST_F(FileDropTest, PaintsTheDragColourOverItsBackgroundAtTwoSizes)
{
    for (int scale : {1, 2})
    {
        GuiTest::XmlFragment fragment("<filedroptarget x='0' y='0' w='120' h='40' bg-color='FF202830' fg-color-drag='802060FF' drag-text='Drop'/>");
        auto component =
            DirovirarizOV::ComponentRegistry::Instance().Create("filedroptarget", fragment.Root(), "drop", mContext);
        // ReadAttributes does not read the position, size or background colour, so the same node
        // is passed on here for the general attributes.
        SmartComponent::GetSmartComponentAttribute(fragment.Root(), component.get(), &mContext);
        auto* target = dynamic_cast<FileDropTarget*>(component.get());
        ASSERT_NE(target, nullptr);
        target->setSize(120 * scale, 40 * scale);
        const juce::Image idle = GuiTest::PaintToImage(*target);
        target->fileDragEnter(juce::StringArray(Path("a.wav")), 1, 1);
        const juce::Image hovered = GuiTest::PaintToImage(*target);
        WidgetTest::SaveReference(hovered, "filedrop_hover_" + std::to_string(120 * scale) + ".png");
        EXPECT_EQ(GuiTest::Pixel(idle, 3, 3), 0xFF202830u);
        const juce::Colour tinted(GuiTest::Pixel(hovered, 3, 3));
        // Half-opaque blue FF over the background's blue 30 gives about 152, above the limit of
        // 128. The background alone would stay at 48.
        EXPECT_GT(tinted.getBlue(), 0x80) << "the drag colour lies over the background";
        target->fileDragExit(juce::StringArray(Path("a.wav")));
        EXPECT_EQ(GuiTest::Pixel(GuiTest::PaintToImage(*target), 3, 3), 0xFF202830u);
    }
}

// Covers both patterns given at once, an unclosed group, an unfinished repeat count, a reversed
// range and a value that is no boolean. The checks stop before the regex library's own words,
// which differ between implementations.
TEST_F(FileDropTest, BadPatternsAreBuildErrors)
{
    EXPECT_THAT(Refusal("wildcard='*.wav' regex='.*'"),
                HasSubstr("filedroptarget: pattern and regex are mutually exclusive."));
    EXPECT_THAT(Refusal("regex='(a'"), HasSubstr("Bad regex in filedroptarget: \"(a\" : "));
    EXPECT_THAT(Refusal("wildcard='a{2'"), HasSubstr("Bad wildcard in filedroptarget: \"a{2\" : "));
    EXPECT_THAT(Refusal("regex='[z-a]'"), HasSubstr("Bad regex in filedroptarget: \"[z-a]\" : "));
    EXPECT_THAT(Refusal("accept-file='maybe'"), ::testing::Not(HasSubstr("accepted")));
}

} // namespace
