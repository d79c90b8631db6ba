// Loading a text file for the preview: line ends, the NUL end, and the failures a person sees.
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "demo/TextFile.h"
#include "platform/Errors.h"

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

class LoadTextFileTest : public ::testing::Test {
protected:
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

} // namespace
