// Runs the renderer program: real renders of a MIDI file and of the demo phrase
// (length and level of the WAV it writes), and the one-line refusals of bad input.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// An exitCode of -1 means that no normal exit was seen.
struct Result {
    int exitCode = -1;
    std::string out;
    std::string err;
};

// Quotes a word for the shell. Nothing is special inside single quotes except the quote itself, so
// each one closes the string, adds an escaped quote and opens it again: it's becomes 'it'\''s'.
std::string Quote(const std::string& s) {
    std::string q = "'";
    for (char c : s)
        q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

// Reads in binary because it also serves WAV files. A file that can't be opened gives an empty
// string.
std::string ReadText(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Gives each test a fresh folder and a way to run the program in a shell. Whatever a test leaves
// in the folder is removed afterwards.
class RenderTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the folder's final name over the X characters, so this has to be a
        // writable array and not a pointer to a literal.
        char pattern[] = "/tmp/halx_render_test_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
    }
    void TearDown() override {
        // With the error code a failed clean-up is ignored instead of throwing out of TearDown.
        std::error_code ec;
        fs::remove_all(dir, ec);
    }

    // Runs the program with every argument quoted and both output streams sent to files in the
    // test's folder. Those files are read and removed before returning, so that a test can count
    // what the program itself left behind.
    Result Run(const std::vector<std::string>& args) {
        std::string cmd = Quote(HALX_RENDER_EXE);
        for (const std::string& a : args) {
            cmd += ' ';
            cmd += Quote(a);
        }
        const fs::path out = dir / "stdout.txt";
        const fs::path err = dir / "stderr.txt";
        cmd += " >";
        cmd += Quote(out.string());
        cmd += " 2>";
        cmd += Quote(err.string());
        const int status = std::system(cmd.c_str());
        Result r;
        // The status from system holds an exit code only after a normal exit. The -1 used
        // otherwise fails the tests that expect 0.
        r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        r.out = ReadText(out);
        r.err = ReadText(err);
        fs::remove(out);
        fs::remove(err);
        return r;
    }

    fs::path dir;
};

struct Wav {
    int channels = 0;
    int rate = 0;
    int bits = 0;
    int format = 0;             // 1: integer PCM, 3: float
    std::vector<double> left;   // samples of channel 0, full scale 1
};

// Reads four bytes, lowest first, as WAV stores them: 80 BB 00 00 is 48000. Going through unsigned
// char keeps a byte of 0x80 or more from being sign-extended over the others. The caller must make
// sure that at + 3 lies inside the string.
std::uint32_t U32(const std::string& b, std::size_t at) {
    return static_cast<std::uint32_t>(static_cast<unsigned char>(b[at])) |
           (static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 1])) << 8) |
           (static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 2])) << 16) |
           (static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 3])) << 24);
}
std::uint16_t U16(const std::string& b, std::size_t at) {
    return static_cast<std::uint16_t>(static_cast<unsigned char>(b[at]) |
                                      (static_cast<unsigned char>(b[at + 1]) << 8));
}

// A small RIFF reader: fmt and data chunks of a PCM file.
bool ReadWav(const fs::path& p, Wav& wav) {
    // Walks the chunks after the 12-byte header and returns true at the first data chunk it can
    // decode, provided a fmt chunk came before it. Only channel 0 is kept.
    const std::string b = ReadText(p);
    if (b.size() < 12 || b.compare(0, 4, "RIFF") != 0 || b.compare(8, 4, "WAVE") != 0)
        return false;
    std::size_t at = 12;
    bool haveFormat = false;
    while (at + 8 <= b.size()) {
        const std::string id = b.substr(at, 4);
        const std::uint32_t size = U32(b, at + 4);
        const std::size_t body = at + 8;
        // A chunk that claims more bytes than the file has makes the read fail. This catches a
        // truncated file and keeps the sample loops below inside the string.
        if (body + size > b.size())
            return false;
        if (id == "fmt ") {
            wav.format = U16(b, body);
            wav.channels = U16(b, body + 2);
            wav.rate = static_cast<int>(U32(b, body + 4));
            // The bytes between the rate at 4 and the bit depth at 14 hold the byte rate and block
            // size, which no test needs.
            wav.bits = U16(b, body + 14);
            haveFormat = true;
        } else if (id == "data" && haveFormat && (wav.bits == 32 || wav.bits == 16) && wav.channels > 0) {
            // 32-bit: IEEE float; 16-bit: integer
            const std::size_t bytes = static_cast<std::size_t>(wav.bits / 8);
            const std::size_t frame = bytes * static_cast<std::size_t>(wav.channels);
            // Steps by whole frames, so the other channels are passed over and an incomplete frame
            // at the end is ignored.
            for (std::size_t f = 0; f + frame <= size; f += frame) {
                if (wav.bits == 32) {
                    const std::uint32_t u = U32(b, body + f);
                    float v;
                    // Copies the bit pattern into a float; converting the integer's value would
                    // give a different number.
                    std::memcpy(&v, &u, 4);
                    wav.left.push_back(static_cast<double>(v));
                } else {
                    // The cast to a signed type brings back the sign: 0x8000 becomes -32768 and so
                    // -1.0.
                    wav.left.push_back(static_cast<double>(static_cast<std::int16_t>(U16(b, body + f))) / 32768.0);
                }
            }
            return true;
        } else if (id == "data" && haveFormat && wav.bits == 24 && wav.channels > 0) {
            const std::size_t frame = 3u * static_cast<std::size_t>(wav.channels);
            for (std::size_t f = 0; f + frame <= size; f += frame) {
                // The three bytes are shifted to the top of 32 bits and back down as a signed
                // value, which spreads the sign bit: FF FF FF ends as -1, not 16777215.
                std::int32_t v = static_cast<std::int32_t>(static_cast<std::uint32_t>(
                                     static_cast<unsigned char>(b[body + f]) |
                                     (static_cast<unsigned char>(b[body + f + 1]) << 8) |
                                     (static_cast<unsigned char>(b[body + f + 2]) << 16))
                                 << 8) >>
                                 8;
                wav.left.push_back(static_cast<double>(v) / 8388608.0);
            }
            return true;
        }
        // RIFF pads a chunk of odd length with one byte that its size doesn't count. A chunk of 5
        // bytes thus takes 14 with its 8-byte header.
        at = body + size + (size & 1u);
    }
    return false;
}

// Root mean square over from up to, but not including, to. Past the end of the data the sum stops
// but the divisor stays the full width, so missing samples count as silence. An empty range gives
// 0.
double Rms(const std::vector<double>& x, std::size_t from, std::size_t to) {
    double s = 0.0;
    for (std::size_t i = from; i < to && i < x.size(); ++i)
        s += x[i] * x[i];
    return to > from ? std::sqrt(s / static_cast<double>(to - from)) : 0.0;
}

// High byte first, as MIDI files store numbers and the reverse of what U16 reads from a WAV: 480
// becomes 01 E0.
void Put16(std::string& s, int v) {
    s += static_cast<char>((v >> 8) & 0xFF);
    s += static_cast<char>(v & 0xFF);
}
void Put32(std::string& s, std::uint32_t v) {
    for (int k = 3; k >= 0; --k)
        s += static_cast<char>((v >> (8 * k)) & 0xFF);
}

// A format-0 Standard MIDI File of one track at 480 ticks per quarter.
std::string FormatZeroFile(const std::string& track) {
    std::string file = "MThd";
    // The header's body is 6 bytes: format 0, one track, 480 ticks per quarter.
    Put32(file, 6);
    Put16(file, 0);
    Put16(file, 1);
    Put16(file, 480);
    file += "MTrk";
    // The length comes from the finished bytes, so the track must be complete, end-of-track event
    // included, before it is wrapped.
    Put32(file, static_cast<std::uint32_t>(track.size()));
    return file + track;
}

// A format-0 file at 480 ticks per quarter and 120 bpm: A4 from 0.25 s to 1 s, E5 from 0.5 s to 1 s.
std::string SmallMidiFile() {
    std::string track;
    // Writes the ticks since the previous event, then the message. All but the last byte of the
    // delta have the top bit set: 240 becomes 81 70 and 480 becomes 83 60.
    auto event = [&](int delta, std::initializer_list<int> bytes) {
        // delta below 16384: one or two bytes of variable length
        if (delta >= 128)
            track += static_cast<char>(0x80 | (delta >> 7));
        track += static_cast<char>(delta & 0x7F);
        for (int b : bytes)
            track += static_cast<char>(b);
    };
    event(0, {0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20});   // 500000 us per quarter
    // At 120 bpm 480 ticks last 0.5 s. The deltas 240, 240 and 480 add up to 960 ticks, so the
    // notes start at 0.25 s and 0.5 s and both end at 1 s.
    event(240, {0x90, 69, 100});
    event(240, {0x90, 76, 90});
    event(480, {0x80, 69, 0});
    event(0, {0x80, 76, 0});
    event(0, {0xFF, 0x2F, 0x00});
    return FormatZeroFile(track);
}

void WriteFile(const fs::path& p, const std::string& bytes) {
    std::ofstream out(p, std::ios::binary);
    out << bytes;
}

// Counts line ends, so a message without a final newline would count as 0.
int Lines(const std::string& s) {
    int n = 0;
    for (char c : s)
        n += c == '\n';
    return n;
}

// At 48000 Hz the notes start at samples 12000 and 24000 and end at 48000. The silence check stops
// at 11900 because the engine gets a note before the block it falls in, so it may sound slightly
// ahead of sample 12000.
TEST_F(RenderTest, RendersAMidiFileToAWavOfTheRightLength) {
    // The space in the names also checks that paths reach the program in one piece.
    const fs::path midi = dir / "two notes.mid";
    WriteFile(midi, SmallMidiFile());
    const fs::path wavPath = dir / "two notes.wav";
    const Result r = Run({"--midi", midi.string(), "--out", wavPath.string(), "--rate", "48000", "--tail", "0.5"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_NE(r.out.find(wavPath.string()), std::string::npos) << r.out;

    Wav wav;
    ASSERT_TRUE(ReadWav(wavPath, wav));
    EXPECT_EQ(wav.channels, 2);
    EXPECT_EQ(wav.rate, 48000);
    EXPECT_EQ(wav.bits, 32);
    EXPECT_EQ(wav.format, 3);
    EXPECT_NE(r.out.find("32-bit float"), std::string::npos) << r.out;
    EXPECT_EQ(wav.left.size(), 72000u);   // 1 s of notes and 0.5 s of tail
    // Silence before the first note, sound while the notes are held, decay after their release.
    EXPECT_LT(Rms(wav.left, 0, 11900), 1e-5);
    // From 0.3 s to 1 s, which begins just after the first note and ends with the release of both.
    const double held = Rms(wav.left, 14400, 48000);
    EXPECT_GT(held, 0.01);
    // The last 0.05 s of the file, 0.45 s after the release, must be quieter than the held notes.
    EXPECT_LT(Rms(wav.left, 69600, 72000), held);
    EXPECT_LT(Rms(wav.left, 0, 48000), 1.0);
}

// With no options but the output, this also covers the default rate and tail.
TEST_F(RenderTest, RendersTheDemoPhraseWithoutAMidiFile) {
    const fs::path wavPath = dir / "demo.wav";
    const Result r = Run({"--out", wavPath.string()});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    Wav wav;
    ASSERT_TRUE(ReadWav(wavPath, wav));
    EXPECT_EQ(wav.rate, 44100);
    EXPECT_EQ(wav.left.size(), 20u * 44100u);   // 18 s of phrase, 2 s of tail
    // Every bar sounds.
    for (int bar = 0; bar < 9; ++bar) {
        // A bar lasts 2 s, and the window is its first second. Bar 8 is the closing pair of notes,
        // which starts at 16 s.
        const auto from = static_cast<std::size_t>(bar * 2 * 44100);
        EXPECT_GT(Rms(wav.left, from, from + 44100), 0.005) << "bar " << bar;
    }
}

// One note from the start, held for `ticks` at 480 ticks per quarter and 120 bpm.
std::string OneNoteFile(int key, int velocity, int ticks) {
    std::string track;
    // Zero bytes are added as single characters here and below, because a string literal appended
    // with += ends at its first zero.
    track += '\0';
    track += "\xFF\x51\x03\x07\xA1\x20";
    track += '\0';
    track += '\x90';
    track += static_cast<char>(key);
    track += static_cast<char>(velocity);
    // The delta always takes two bytes: 1800 becomes 8E 08. A leading 0x80 for fewer than 128
    // ticks is still a valid delta.
    track += static_cast<char>(0x80 | (ticks >> 7));   // ticks below 16384
    track += static_cast<char>(ticks & 0x7F);
    track += '\x80';
    track += static_cast<char>(key);
    track += '\0';
    track += '\0';
    track += "\xFF\x2F";
    track += '\0';
    return FormatZeroFile(track);
}

// The demo opens with a chord of three notes under a line note, all from its first beat: the
// opening is well above its lowest chord note alone (events out of time order once held all
// but that one back to the chord's release).
TEST_F(RenderTest, TheDemoOpensWithItsWholeChord) {
    const fs::path demoPath = dir / "demo.wav";
    ASSERT_EQ(Run({"--out", demoPath.string()}).exitCode, 0);
    const fs::path midi = dir / "lowest.mid";
    // The same key, velocity and length as the lowest note of the demo's first chord: 1800 ticks
    // are 3.75 beats, or 1.875 s.
    WriteFile(midi, OneNoteFile(57, 70, 1800));
    const fs::path lowestPath = dir / "lowest.wav";
    ASSERT_EQ(Run({"--midi", midi.string(), "--out", lowestPath.string()}).exitCode, 0);
    Wav demo, lowest;
    ASSERT_TRUE(ReadWav(demoPath, demo));
    ASSERT_TRUE(ReadWav(lowestPath, lowest));
    // From 0.1 s to 0.8 s all four opening notes are held; the line note is released first, at
    // 0.875 s.
    const auto from = static_cast<std::size_t>(0.1 * 44100), to = static_cast<std::size_t>(0.8 * 44100);
    EXPECT_GT(Rms(demo.left, from, to), 1.5 * Rms(lowest.left, from, to));
}

// A loud sustained chord: the float file keeps what lies above full scale, the integer
// formats clip it and say so.
std::string LoudChordFile() {
    std::string track;
    track += '\0';
    track += "\xFF\x51\x03\x07\xA1\x20";
    // Twelve keys at full velocity, all with a delta of 0, so they start together.
    for (int key : {36, 43, 48, 52, 55, 60, 64, 67, 72, 76, 79, 84}) {
        track += '\0';
        track += '\x90';
        track += static_cast<char>(key);
        track += '\x7F';
    }
    // 2 s later (1920 ticks = 0x8F 0x00), all off
    bool first = true;
    for (int key : {36, 43, 48, 52, 55, 60, 64, 67, 72, 76, 79, 84}) {
        // Deltas count from the previous event, so only the first note-off carries the 2 s. The
        // others follow with 0 and fall at the same moment.
        if (first) {
            track += "\x8F";
            track += '\0';
        } else {
            track += '\0';
        }
        first = false;
        track += '\x80';
        track += static_cast<char>(key);
        track += '\0';
    }
    track += '\0';
    track += "\xFF\x2F";
    track += '\0';
    return FormatZeroFile(track);
}

// Renders one chord in all three formats and uses the peak printed for the float file to decide
// what the integer runs have to report. How loud the engine plays the chord therefore isn't fixed
// by the test.
TEST_F(RenderTest, FloatByDefaultAndClippingOfIntegerFormatsReported) {
    const fs::path midi = dir / "loud.mid";
    WriteFile(midi, LoudChordFile());
    const fs::path floatPath = dir / "loud.wav";
    const Result f = Run({"--midi", midi.string(), "--out", floatPath.string(), "--tail", "0.5"});
    ASSERT_EQ(f.exitCode, 0) << f.err;
    Wav wav;
    ASSERT_TRUE(ReadWav(floatPath, wav));
    ASSERT_EQ(wav.format, 3);
    double peak = 0.0;
    for (double v : wav.left)
        peak = std::max(peak, std::fabs(v));
    // Rules out a silent render, which would make the clipping checks below say nothing.
    ASSERT_GT(peak, 0.01);
    EXPECT_EQ(f.out.find("clipped"), std::string::npos) << f.out;
    EXPECT_NE(f.out.find("peak "), std::string::npos) << f.out;

    for (const char* format : {"int16", "int24"}) {
        const fs::path intPath = dir / (std::string(format) + ".wav");
        const Result r = Run({"--midi", midi.string(), "--out", intPath.string(), "--tail", "0.5", "--format", format});
        ASSERT_EQ(r.exitCode, 0) << format << ": " << r.err;
        // Cuts "int" off the option's value: int16 must show up in the report as "16-bit".
        EXPECT_NE(r.out.find(std::string(format).substr(3) + "-bit"), std::string::npos) << r.out;
        // A peak above full scale is reported as clipped, one at or below it is not.
        const std::size_t at = f.out.find("peak ");
        // Skips the five characters of "peak "; strtod then reads the number and stops before "
        // dBFS".
        const double db = std::strtod(f.out.c_str() + at + 5, nullptr);
        // The peak is printed to one decimal, so a printed 0.0 may lie on either side of full
        // scale. In that case neither outcome is demanded.
        if (db > 0.05) {
            EXPECT_NE(r.out.find(", clipped"), std::string::npos) << format << ": " << r.out;
        } else if (db < -0.05) {
            EXPECT_EQ(r.out.find("clipped"), std::string::npos) << format << ": " << r.out;
        }
    }
}

#if HALX_RENDER_HAS_VST3
// The demo through the VST3 bundle: the same length, every bar sounds.
TEST_F(RenderTest, RendersTheDemoThroughThePluginBundle) {
    const fs::path wavPath = dir / "demo-plugin.wav";
    const Result r = Run({"--plugin", HALX_RENDER_BUNDLE_DIR, "--out", wavPath.string()});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    Wav wav;
    ASSERT_TRUE(ReadWav(wavPath, wav));
    EXPECT_EQ(wav.rate, 44100);
    // The same length as through the engine, which holds only if the plug-in's latency is rendered
    // in addition and then cut from the start.
    EXPECT_EQ(wav.left.size(), 20u * 44100u);
    EXPECT_LT(Rms(wav.left, 0, 16), 1e-3);
    // Every bar sounds, the first one too (its notes come in the first block after activation).
    for (int bar = 0; bar < 9; ++bar) {
        const auto from = static_cast<std::size_t>(bar * 2 * 44100);
        EXPECT_GT(Rms(wav.left, from, from + 44100), 0.005) << "bar " << bar;
    }
    // A bundle that doesn't exist must be refused by name, with a non-zero exit.
    const Result bad = Run({"--plugin", (dir / "absent.vst3").string(), "--out", wavPath.string()});
    EXPECT_NE(bad.exitCode, 0);
    EXPECT_NE(bad.err.find("cannot load the plug-in"), std::string::npos) << bad.err;
}
#endif

// Each case is one bad command line that must fail with a single line on stderr, print nothing on
// stdout and leave an earlier output file as it was.
TEST_F(RenderTest, BadInputGivesOneLineAndANonZeroExit) {
    const fs::path text = dir / "notes.mid";
    WriteFile(text, "this is not a MIDI file\n");
    const fs::path empty = dir / "empty.mid";
    WriteFile(empty, "");
    const fs::path quiet = dir / "quiet.mid";
    {
        // A file without its note messages: only tempo and end of track.
        std::string track;
        track += '\0';
        track += "\xFF\x51\x03\x07\xA1\x20";
        track += '\0';
        track += "\xFF\x2F";
        track += '\0';
        WriteFile(quiet, FormatZeroFile(track));
    }
    const fs::path good = dir / "good.mid";
    WriteFile(good, SmallMidiFile());
    const fs::path keep = dir / "keep.wav";
    // Most cases name this file as their output. Its text is compared after every run, so a case
    // that replaced or emptied it would be noticed.
    WriteFile(keep, "earlier file");

    // what labels the case in a failure message, args is the command line, and says is a piece of
    // text the error line must contain.
    struct Case {
        std::string what;
        std::vector<std::string> args;
        std::string says;
    };
    const std::vector<Case> cases = {
        {"missing MIDI file", {"--midi", (dir / "absent.mid").string(), "--out", keep.string()}, "not found"},
        {"text as MIDI", {"--midi", text.string(), "--out", keep.string()}, "not a readable Standard MIDI File"},
        {"empty MIDI", {"--midi", empty.string(), "--out", keep.string()}, "not a readable Standard MIDI File"},
        {"folder as MIDI", {"--midi", dir.string(), "--out", keep.string()}, "folder"},
        {"MIDI without notes", {"--midi", quiet.string(), "--out", keep.string()}, "no notes"},
        {"output folder missing", {"--midi", good.string(), "--out", (dir / "no/such/out.wav").string()},
         "does not exist"},
        {"output is a folder", {"--midi", good.string(), "--out", dir.string()}, "folder"},
        {"output where no file can be made", {"--midi", good.string(), "--out", "/proc/halx_render.wav"},
         "cannot write"},
        {"missing engine", {"--out", (dir / "x.wav").string(), "--engine", (dir / "absent.so").string()},
         "cannot load the engine"},
        {"no output", {"--midi", good.string()}, "--out"},
        {"unknown option", {"--out", keep.string(), "--loud"}, "unknown argument"},
        {"option without value", {"--out"}, "needs a value"},
        {"bad rate", {"--out", keep.string(), "--rate", "fast"}, "--rate"},
        {"rate out of range", {"--out", keep.string(), "--rate", "1000000"}, "--rate"},
        {"unknown format", {"--out", keep.string(), "--format", "int8"}, "--format"},
    };
    for (const Case& c : cases) {
        const Result r = Run(c.args);
        EXPECT_NE(r.exitCode, 0) << c.what;
        EXPECT_EQ(Lines(r.err), 1) << c.what << ": " << r.err;
        // rfind from position 0 can only match at the very start, so this tests for the program's
        // prefix.
        EXPECT_EQ(r.err.rfind("halx_render: ", 0), 0u) << c.what << ": " << r.err;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << c.what << ": " << r.err;
        EXPECT_EQ(r.out, "") << c.what;
        EXPECT_EQ(ReadText(keep), "earlier file") << c.what;
    }
    // The missing engine is noticed only after the output has been opened, so this shows that a
    // failure at that stage doesn't leave a WAV file.
    EXPECT_FALSE(fs::exists(dir / "x.wav"));
    // Nothing but the inputs and the kept file is left in the folder.
    int files = 0;
    for (const auto& e : fs::directory_iterator(dir)) {
        (void)e;
        ++files;
    }
    // The four MIDI inputs and keep.wav. A temporary file left by any of the failed runs would
    // raise the count.
    EXPECT_EQ(files, 5);
}

TEST_F(RenderTest, UnwritableFolderIsRefused) {
    // Root may write to a folder whatever its permission bits say, so the refusal could not be
    // provoked.
    if (geteuid() == 0)
        GTEST_SKIP() << "permissions do not bind root";
    const fs::path locked = dir / "locked";
    fs::create_directory(locked);
    // Read and execute without write: the folder can be entered and listed, but no file can be
    // created in it.
    fs::permissions(locked, fs::perms::owner_read | fs::perms::owner_exec);
    const Result r = Run({"--out", (locked / "out.wav").string()});
    // Write permission comes back before the checks, so TearDown can clear the folder even when
    // one of them fails.
    fs::permissions(locked, fs::perms::owner_all);
    EXPECT_NE(r.exitCode, 0);
    EXPECT_EQ(Lines(r.err), 1) << r.err;
    EXPECT_NE(r.err.find("cannot write"), std::string::npos) << r.err;
    // The refusal must not leave a temporary file behind either.
    EXPECT_TRUE(fs::is_empty(locked));
}

} // namespace
