// Loading a text file for the preview: line ends, the NUL end, and the failures a person sees.
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "platform/Errors.h"
#include "platform/TextFile.h"

namespace {

struct LineCase {
    const char* name;
    std::string bytes;
    std::string text;
};

class TextWithCrLfLinesTest : public ::testing::TestWithParam<LineCase> {};

TEST_P(TextWithCrLfLinesTest, SplitsAtEveryLineEndAndEndsEachLineWithCrLf)
{
    EXPECT_EQ(TextWithCrLfLines(GetParam().bytes), GetParam().text);
}

using namespace std::string_literals;

INSTANTIATE_TEST_SUITE_P(Lines, TextWithCrLfLinesTest,
                         ::testing::Values(LineCase{"Empty", "", ""}, LineCase{"CrLf", "a\r\nb\r\n", "a\r\nb\r\n"},
                                           LineCase{"LoneLf", "a\nb\n", "a\r\nb\r\n"},
                                           LineCase{"LoneCr", "a\rb\r", "a\r\nb\r\n"},
                                           LineCase{"LastLineWithoutEnd", "a\r\nb", "a\r\nb\r\n"},
                                           LineCase{"MixedEnds", "a\rb\nc\r\nd", "a\r\nb\r\nc\r\nd\r\n"},
                                           // LF CR is two line ends, the second one closing an empty line.
                                           LineCase{"LfThenCr", "a\n\rb", "a\r\n\r\nb\r\n"},
                                           LineCase{"EmptyLinesKept", "\r\n\n\r", "\r\n\r\n\r\n"},
                                           LineCase{"NulEndsText", "ab\0cd\r\n"s, "ab\r\n"},
                                           LineCase{"NulAfterLineEnd", "ab\r\n\0cd"s, "ab\r\n"},
                                           LineCase{"NulFirst", "\0ab"s, ""},
                                           // Shift-JIS "表示" (0x95 0x5C 0x8E 0xA6): a trail byte 0x5C is no line end.
                                           LineCase{"DoubleByteKept", "\x95\x5C\x8E\xA6\n", "\x95\x5C\x8E\xA6\r\n"}),
                         [](const ::testing::TestParamInfo<LineCase>& info) { return std::string(info.param.name); });

// Opening must never wait: a test that blocks is ended by the alarm (its default action ends
// the program, and the test fails) well before the test driver's own limit.
class LoadTextFileTest : public ::testing::Test {
protected:
    static constexpr unsigned kWatchdogSeconds = 60;
    void SetUp() override { ::alarm(kWatchdogSeconds); }
    void TearDown() override { ::alarm(0); }

    // The message of the EFOpenError that loading `path` throws, and how long it took.
    static std::string Refusal(const std::string& path, std::int64_t maxTextBytes = kMaxTextBytes)
    {
        try {
            LoadTextFile(path, maxTextBytes);
        } catch (const EFOpenError& error) {
            return error.what();
        }
        ADD_FAILURE() << path << " was read";
        return {};
    }

    std::string PathOf(const std::string& name) const
    {
        return folder.filePath(QString::fromStdString(name)).toStdString();
    }

    std::string Write(const std::string& name, const std::string& bytes) const
    {
        const std::string path = PathOf(name);
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }

    QTemporaryDir folder;
};

TEST_F(LoadTextFileTest, ReadsTheWholeFileInBinary)
{
    std::string bytes;
    for (int line = 0; line < 20000; ++line) {
        bytes += "\x93\xFA\x96\x7B\x8C\xEA line " + std::to_string(line) + "\n";
    }
    const std::string path = Write("long.txt", bytes);
    const AnsiString text = LoadTextFile(path);
    EXPECT_EQ(text, TextWithCrLfLines(bytes));
    EXPECT_EQ(text.size(), bytes.size() + 20000);
}

TEST_F(LoadTextFileTest, AFileThatCannotBeOpenedNamesTheFile)
{
    struct Case {
        std::string path;
        const char* reason;
    };
    const std::string folderPath = folder.path().toStdString();
    const Case cases[] = {{PathOf("missing.txt"), "No such file or directory"}, {folderPath, "Is a directory"}};
    for (const Case& c : cases) {
        try {
            LoadTextFile(c.path);
            ADD_FAILURE() << "no failure for " << c.path;
        } catch (const EFOpenError& error) {
            EXPECT_EQ(std::string(error.what()), "ファイル " + c.path + " は開けません\n" + c.reason);
        }
    }
}

TEST_F(LoadTextFileTest, RefusesAFileLongerThanThirtyTwoBitOffsetsHold)
{
    // A sparse file of 2^31 bytes costs no disk; the size alone refuses it before reading.
    const std::string path = PathOf("huge.txt");
    {
        const int descriptor = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ASSERT_GE(descriptor, 0);
        ASSERT_EQ(::ftruncate(descriptor, kMaxTextBytes + 1), 0);
        ::close(descriptor);
    }
    try {
        LoadTextFile(path);
        ADD_FAILURE() << "a file of 2^31 bytes was read";
    } catch (const EFOpenError& error) {
        const std::string message = error.what();
        EXPECT_NE(message.find(path), std::string::npos) << message;
        EXPECT_NE(message.find("大きすぎます"), std::string::npos) << message;
        EXPECT_NE(message.find("2147483648"), std::string::npos) << message;
    }
}

// Named pipes, sockets and devices are refused by kind at once, also through a symbolic link,
// before a byte is read: a pipe without a writer would block, /dev/zero never ends.
TEST_F(LoadTextFileTest, RefusesEveryFileThatIsNotARegularOneAtOnce)
{
    const std::string fifo = PathOf("pipe");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0) << std::strerror(errno);

    const std::string socketPath = PathOf("socket");
    const int socketDescriptor = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(socketDescriptor, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    ASSERT_LT(socketPath.size(), sizeof(address.sun_path));
    std::memcpy(address.sun_path, socketPath.c_str(), socketPath.size() + 1);
    ASSERT_EQ(::bind(socketDescriptor, reinterpret_cast<const sockaddr*>(&address), sizeof(address)), 0)
        << std::strerror(errno);

    struct Case {
        std::string path;
        std::string link;
        const char* kind;
    };
    const std::vector<Case> cases = {
        {fifo, "", "a named pipe (FIFO)"},
        {fifo, PathOf("pipe-link.txt"), "a named pipe (FIFO)"},
        {socketPath, "", "a socket"},
        {"/dev/zero", PathOf("zero.txt"), "a character device"},
        {"/dev/urandom", PathOf("random.txt"), "a character device"},
        {"/dev/null", "", "a character device"},
    };
    for (const Case& c : cases) {
        std::string opened = c.path;
        if (!c.link.empty()) {
            ASSERT_EQ(::symlink(c.path.c_str(), c.link.c_str()), 0) << std::strerror(errno);
            opened = c.link;
        }
        const auto start = std::chrono::steady_clock::now();
        const std::string message = Refusal(opened);
        const auto seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        EXPECT_EQ(message, "ファイル " + opened + " は開けません\nNot a regular file: " + c.kind);
        EXPECT_LT(seconds, 2.0) << opened;
    }
    ::close(socketDescriptor);
}

// A file may hold more than its size said when it was opened (it grows, or it is one of the
// kernel's files, whose size is 0): the limit holds for what is read.
TEST_F(LoadTextFileTest, AFileThatGrowsPastTheLimitWhileReadIsRefused)
{
    struct stat status {};
    ASSERT_EQ(::stat("/proc/self/maps", &status), 0);
    ASSERT_TRUE(S_ISREG(status.st_mode));
    ASSERT_EQ(status.st_size, 0);
    const std::string message = Refusal("/proc/self/maps", 64);
    EXPECT_NE(message.find("/proc/self/maps"), std::string::npos) << message;
    EXPECT_NE(message.find("大きすぎます: ファイルの長さ 65 バイト"), std::string::npos) << message;
    EXPECT_NE(message.find("64 バイトまで"), std::string::npos) << message;

    // Within the limit, every byte past the size given at opening is read.
    const AnsiString version = LoadTextFile("/proc/version");
    EXPECT_EQ(version.rfind("Linux version ", 0), 0U) << version;
    EXPECT_EQ(version.substr(version.size() - 2), "\r\n");

    // A text that grows past the limit by its CR LF line ends is refused too.
    const std::string lines = Write("lines.txt", std::string(40, '\n'));
    const std::string grown = Refusal(lines, 64);
    EXPECT_NE(grown.find("行末を CR LF にしたテキストの長さ 80 バイト"), std::string::npos) << grown;
    // The CR LF that ends a last line without one counts: 63 bytes become 65.
    const std::string lastLine = Write("last.txt", std::string(63, 'a'));
    const std::string ended = Refusal(lastLine, 64);
    EXPECT_NE(ended.find("行末を CR LF にしたテキストの長さ 65 バイト"), std::string::npos) << ended;
    EXPECT_EQ(LoadTextFile(lastLine, 65), std::string(63, 'a') + "\r\n");
}

TEST_F(LoadTextFileTest, ReadingStopsAtTheFirstNulOfALargeSparseFile)
{
    // 2^31 - 1 bytes, all NUL, cost no disk; the text ends at byte 0.
    const std::string path = PathOf("sparse.txt");
    {
        const int descriptor = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ASSERT_GE(descriptor, 0);
        ASSERT_EQ(::ftruncate(descriptor, kMaxTextBytes), 0);
        ::close(descriptor);
    }
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(LoadTextFile(path), "");
    EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 2.0);

    // A NUL in mid-file ends the text there, whatever follows.
    const std::string tail = Write("tail.txt", std::string("ab\ncd\0ef\n", 10) + std::string(200000, 'x'));
    EXPECT_EQ(LoadTextFile(tail), "ab\r\ncd\r\n");
}

// Pieces cut anywhere give the text of the whole, a CR LF pair split between two pieces
// included, so the file can be read piece by piece.
TEST(CrLfLines, PiecesCutAnywhereGiveTheTextOfTheWhole)
{
    const std::string bytes = std::string("a\r\nb\rc\nd\r\r\n\n\x95\x5C\re\0f\n", 20);
    const AnsiString whole = TextWithCrLfLines(bytes);
    ASSERT_EQ(whole, "a\r\nb\r\nc\r\nd\r\n\r\n\r\n\x95\x5C\r\ne\r\n");
    for (std::size_t cut = 0; cut <= bytes.size(); ++cut) {
        for (std::size_t second = cut; second <= bytes.size(); ++second) {
            TCrLfLines lines;
            AnsiString text;
            lines.Add(std::string_view(bytes).substr(0, cut), &text);
            lines.Add(std::string_view(bytes).substr(cut, second - cut), &text);
            lines.Add(std::string_view(bytes).substr(second), &text);
            lines.Finish(&text);
            EXPECT_EQ(text, whole) << cut << " " << second;
            EXPECT_EQ(lines.TextBytes(), static_cast<std::int64_t>(whole.size()));
            EXPECT_EQ(lines.BytesTaken(), 16);
        }
    }
}

// A long text whose lines end in CR LF goes over many bytes at a time: a lone CR, a lone LF or
// a NUL is found at every place of such a run, in one piece or in two cut anywhere around it.
TEST(CrLfLines, ALoneLineEndOrNulIsFoundAnywhereInALongRun)
{
    std::string regular;
    while (regular.size() < 70) {
        regular += "\x93\xFA\x96\x7B" "abc\r\n";
    }
    ASSERT_EQ(TextWithCrLfLines(regular), regular);
    for (std::size_t at = 0; at < regular.size(); ++at) {
        if (regular[at] == '\r' || regular[at] == '\n') {
            continue;
        }
        const std::string before = regular.substr(0, at);
        const std::string after = regular.substr(at + 1);
        const bool lineOpen = !before.empty() && before.back() != '\n';
        const struct {
            char byte;
            std::string text;
        } stops[] = {{'\r', before + "\r\n" + after}, {'\n', before + "\r\n" + after},
                     {'\0', before + (lineOpen ? "\r\n" : "")}};
        for (const auto& stop : stops) {
            std::string bytes = regular;
            bytes[at] = stop.byte;
            EXPECT_EQ(TextWithCrLfLines(bytes), stop.text) << at << " " << int{stop.byte};
            for (std::size_t cut = at > 20 ? at - 20 : 0; cut <= std::min(bytes.size(), at + 20); ++cut) {
                TCrLfLines lines;
                AnsiString text;
                lines.Add(std::string_view(bytes).substr(0, cut), &text);
                lines.Add(std::string_view(bytes).substr(cut), &text);
                lines.Finish(&text);
                EXPECT_EQ(text, stop.text) << at << " " << int{stop.byte} << " cut " << cut;
            }
        }
    }
}

// The file's bytes and its text are never held at once: the peak grows by the text and a
// buffer of fixed size.
TEST_F(LoadTextFileTest, PeakMemoryIsTheTextAndAFixedBuffer)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer's shadow memory and quarantine change the peak";
#else
    constexpr std::size_t kLineCount = 400000;
    std::string bytes;
    bytes.reserve(kLineCount * 80);
    for (std::size_t line = 0; line < kLineCount; ++line) {
        bytes.append(78, static_cast<char>('a' + line % 26));
        bytes += "\r\n";
    }
    const std::string path = Write("large.txt", bytes);
    const std::size_t fileBytes = bytes.size();
    std::string().swap(bytes);

    const auto statusKilobytes = [](const char* field) {
        std::ifstream status("/proc/self/status");
        std::string line;
        while (std::getline(status, line)) {
            if (line.rfind(field, 0) == 0) {
                return std::stol(line.substr(std::strlen(field)));
            }
        }
        return -1L;
    };
    // Writing 5 sets the peak back to the resident size of now.
    if (!std::ofstream("/proc/self/clear_refs").write("5", 1)) {
        GTEST_SKIP() << "the peak memory cannot be reset here";
    }
    const long peakBefore = statusKilobytes("VmHWM:");
    ASSERT_GT(peakBefore, 0);
    const AnsiString text = LoadTextFile(path);
    const long peakAfter = statusKilobytes("VmHWM:");
    ASSERT_EQ(text.size(), fileBytes);
    const long grownKilobytes = peakAfter - peakBefore;
    EXPECT_LE(grownKilobytes, static_cast<long>(fileBytes / 1024) + 4096) << "peak grew by " << grownKilobytes << " kB";
#endif
}

} // namespace

// Standard input is read once, as it comes, into the same text a file of the same bytes gives,
// ending at the first NUL; the limit holds for what it yields.
TEST_F(LoadTextFileTest, AStreamGivesTheTextOfAFileWithTheSameBytes)
{
    const std::string bytes = "\x93\xFA\x96\x7B\r\nsecond\rthird\nlast\0after the NUL"s;
    int pipeEnds[2];
    ASSERT_EQ(::pipe(pipeEnds), 0);
    ASSERT_EQ(::write(pipeEnds[1], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    ::close(pipeEnds[1]);
    EXPECT_EQ(ReadTextStream(pipeEnds[0], "標準入力"), LoadTextFile(Write("same.txt", bytes)));
    ::close(pipeEnds[0]);

    ASSERT_EQ(::pipe(pipeEnds), 0);
    const std::string lines(40, '\n');
    ASSERT_EQ(::write(pipeEnds[1], lines.data(), lines.size()), static_cast<ssize_t>(lines.size()));
    ::close(pipeEnds[1]);
    try {
        ReadTextStream(pipeEnds[0], "標準入力", 64);
        ADD_FAILURE() << "a text over the limit was read";
    } catch (const EFOpenError& error) {
        EXPECT_EQ(std::string(error.what()).rfind("標準入力は大きすぎます: 行末を CR LF にしたテキストの長さ", 0), 0U)
            << error.what();
    }
    ::close(pipeEnds[0]);
}
