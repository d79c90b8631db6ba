// The program's command line: every option in and out of its range, files and the modes,
// and the combinations that are refused; then the settings as the component receives them.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "demo/CommandLine.h"
#include "platform/ByteText.h"
#include "platform/PrinterSelection.h"
#include "platform/ScriptedPrinter.h"
#include "preview/PrevBox.h"

namespace {

using TArguments = std::vector<std::string>;

// One row of the table of accepted lines. The arguments are handed to the parser as they stand,
// without a program name in front, and the check looks only at the fields its row is about.
struct AcceptedCase {
    const char* name;
    TArguments arguments;
    // Runs on the parsed line inside the loop's try block. An ASSERT_ in a check leaves only that
    // lambda, so the rows after it are still tested.
    std::function<void(const TCommandLine&)> check;
};

// Parses each row's arguments and hands the result to the row's own check. A refusal is caught and
// reported as a failure of that row, so the whole table runs even when one row breaks.
TEST(CommandLine, AcceptedLinesGiveTheirValues)
{
    // Rows that give the same option twice cover both ends of its range in one line: each value
    // has to be accepted, and the later one is what the check sees. In "--partition 1
    // --partition=256" a parser refusing 1 would fail the row, although only 256 is compared.
    const AcceptedCase cases[] = {
        {"no argument: the window as designed",
         {},
         [](const TCommandLine& line) {
             // With neither a mode option nor a file the window is the mode, and the list of files
             // may stay empty; --print, in contrast, is refused without a file.
             EXPECT_EQ(line.mode, TRunMode::Window);
             EXPECT_TRUE(line.files.empty());
             // Fields that no option has touched convert to false, so this one line covers all
             // eight of them; a failure does not tell which one was set.
             EXPECT_FALSE(line.settings.partition || line.settings.partitionGapPixels ||
                          line.settings.lineNumberWidth || line.settings.tabSize || line.settings.margins ||
                          line.settings.font || line.printerQueue || line.outputPath);
             // Not empty like the fields above: 7 has the bits of all three printed items set, and
             // the --no- options in the rows below take bits away from it.
             EXPECT_EQ(line.settings.printOption, 7);
             EXPECT_EQ(line.settings.encoding, TTextEncoding::Auto);
         }},
        {"a file for the window",
         {"notes.txt"},
         [](const TCommandLine& line) {
             EXPECT_EQ(line.mode, TRunMode::Window);
             EXPECT_EQ(line.files, TArguments{"notes.txt"});
         }},
        {"--help wins over what follows",
         {"--help", "--partition", "0"},
         [](const TCommandLine& line) { EXPECT_EQ(line.mode, TRunMode::Help); }},
        {"--version", {"--version"}, [](const TCommandLine& line) { EXPECT_EQ(line.mode, TRunMode::Version); }},
        {"--print with files and standard input",
         {"--print", "a.txt", "-", "b.txt"},
         [](const TCommandLine& line) {
             EXPECT_EQ(line.mode, TRunMode::Print);
             // "-" is kept in the list like any other name and in its place among the files, so
             // standard input can come between two of them.
             EXPECT_EQ(line.files, (TArguments{"a.txt", "-", "b.txt"}));
         }},
        {"--printer",
         {"--print", "--printer", "office", "a.txt"},
         [](const TCommandLine& line) { EXPECT_EQ(line.printerQueue, "office"); }},
        {"--output with --force, the value after =",
         {"--print", "--output=out.pdf", "--force", "a.txt"},
         [](const TCommandLine& line) {
             // A long option takes its value after "=" as well as from the next argument.
             EXPECT_EQ(line.outputPath, "out.pdf");
             EXPECT_TRUE(line.force);
         }},
        {"--partition at both ends",
         {"--partition", "1", "--partition=256"},
         [](const TCommandLine& line) { EXPECT_EQ(line.settings.partition, 256); }},
        {"--partition-gap at both ends",
         {"--partition-gap", "1024", "--partition-gap", "0"},
         [](const TCommandLine& line) { EXPECT_EQ(line.settings.partitionGapPixels, 0); }},
        {"--line-numbers negative",
         {"--line-numbers", "-8"},
         [](const TCommandLine& line) { EXPECT_EQ(line.settings.lineNumberWidth, -8); }},
        {"--line-numbers positive",
         {"--line-numbers", "+8"},
         [](const TCommandLine& line) { EXPECT_EQ(line.settings.lineNumberWidth, 8); }},
        {"--tab-size 0 and 32",
         {"--tab-size", "32", "--tab-size=0"},
         [](const TCommandLine& line) { EXPECT_EQ(line.settings.tabSize, 0); }},
        {"--margins",
         {"--margins", "0,50,100,7"},
         [](const TCommandLine& line) {
             // Checked before the dereferences below. The four values differ, so two sides taken
             // in the wrong order would show, and 0 and 100 are the two ends of the range.
             ASSERT_TRUE(line.settings.margins);
             EXPECT_EQ(line.settings.margins->left, 0);
             EXPECT_EQ(line.settings.margins->top, 50);
             EXPECT_EQ(line.settings.margins->right, 100);
             EXPECT_EQ(line.settings.margins->bottom, 7);
         }},
        {"--font with a face of several words",
         {"--font", "ＭＳ 明朝 Extra 10"},
         [](const TCommandLine& line) {
             ASSERT_TRUE(line.settings.font);
             // The size is what follows the last space and the face is everything before it,
             // spaces included. The face is still UTF-8 here; the component test further down
             // expects it in code page 932.
             EXPECT_EQ(line.settings.font->face, "ＭＳ 明朝 Extra");
             EXPECT_EQ(line.settings.font->points, 10);
         }},
        {"--font at both ends of the size",
         {"--font=IPAGothic 1", "--font", "IPAGothic 999"},
         [](const TCommandLine& line) { EXPECT_EQ(line.settings.font->points, 999); }},
        {"the three --no- options clear their bits",
         {"--no-file-name", "--no-page-numbers"},
         [](const TCommandLine& line) { EXPECT_EQ(line.settings.printOption, poTimeStamp); }},
        {"--no-time-stamp",
         {"--no-time-stamp"},
         [](const TCommandLine& line) { EXPECT_EQ(line.settings.printOption, poFileName | poPageNumber); }},
        {"--encoding in any case",
         {"--encoding", "EUC-JP"},
         [](const TCommandLine& line) { EXPECT_EQ(line.settings.encoding, TTextEncoding::EucJp); }},
        {"-- ends the options",
         {"--print", "--", "--partition", "-"},
         [](const TCommandLine& line) {
             // After "--" even the name of an option is a file, so "--partition" neither asks for
             // a value nor changes a setting.
             EXPECT_EQ(line.files, (TArguments{"--partition", "-"}));
         }},
        {"the peers' short options with their values apart or attached",
         {"--print", "-P", "office", "-n3", "-M", "a3", "-r", "-a", "2-5", "-D", "sides=two-sided-long-edge",
          "-Dnumber-up=2", "a.txt"},
         [](const TCommandLine& line) {
             EXPECT_EQ(line.printerQueue, "office");
             // "-n3" carries its value attached, while "-P office" takes it from the next
             // argument; both forms are mixed in this row.
             EXPECT_EQ(line.job.copies, 3);
             EXPECT_EQ(line.job.paperSize, "a3");
             EXPECT_EQ(line.job.orientation, TPaperOrientation::Landscape);
             ASSERT_TRUE(line.job.sheets);
             EXPECT_EQ(line.job.sheets->first, 2);
             EXPECT_EQ(line.job.sheets->last, 5);
             // Each -D adds an entry instead of replacing the one before it, and the order of the
             // command line is kept. Only the first "=" matters to these two values, which
             // separates name from value.
             EXPECT_EQ(line.job.queueOptions,
                       (std::vector<TJobOption>{{"sides", "two-sided-long-edge"}, {"number-up", "2"}}));
         }},
        {"the long forms, the last orientation winning",
         {"--print", "--printer=q", "--copies=999", "--paper", "Letter", "--landscape", "--portrait", "--sheets=4-",
          "--lp-option", "Duplex=DuplexTumble", "--form-feed", "a.txt"},
         [](const TCommandLine& line) {
             EXPECT_EQ(line.printerQueue, "q");
             EXPECT_EQ(line.job.copies, 999);
             // --landscape followed by --portrait is not refused as a contradiction; the later one
             // simply replaces the earlier.
             EXPECT_EQ(line.job.orientation, TPaperOrientation::Portrait);
             ASSERT_TRUE(line.job.sheets);
             EXPECT_EQ(line.job.sheets->first, 4);
             // "4-" has a first sheet and no last one. The open end stays unset instead of being
             // given a number, as the parser has no count of sheets to put there.
             EXPECT_FALSE(line.job.sheets->last) << "to the last sheet";
             EXPECT_TRUE(line.settings.formFeed);
         }},
        {"-d names the queue as lp does, one sheet alone",
         {"--print", "-d", "q", "-a", "3", "a.txt"},
         [](const TCommandLine& line) {
             EXPECT_EQ(line.printerQueue, "q");
             EXPECT_EQ(line.job.sheets->first, 3);
             // A single number is stored as a range whose ends are equal: "3" gives first 3 and
             // last 3.
             EXPECT_EQ(line.job.sheets->last, 3);
         }},
        {"-o - is standard output",
         {"--print", "-o", "-", "-"},
         [](const TCommandLine& line) {
             // The two "-" of this line are told apart by their place: the one after -o is the
             // output path, the other is a file to read.
             EXPECT_EQ(line.outputPath, "-");
             EXPECT_EQ(line.files, TArguments{"-"});
         }},
        {"without them: one copy of every sheet, the printer's paper, form feeds as characters",
         {"--print", "a.txt"},
         [](const TCommandLine& line) {
             EXPECT_EQ(line.job.copies, 1);
             // Left unset, not filled in with a default: no range, no paper name and no
             // orientation, which keeps "not asked for" distinct from each value that could be
             // given.
             EXPECT_FALSE(line.job.sheets || line.job.paperSize || line.job.orientation);
             EXPECT_TRUE(line.job.queueOptions.empty());
             EXPECT_FALSE(line.settings.formFeed);
         }},
        {"the window takes the job's choices too",
         {"-M", "B5", "-r", "-n", "2", "-a", "1-2", "--form-feed", "notes.txt"},
         [](const TCommandLine& line) {
             // The options for the job do not need --print, unlike --output, which the table of
             // refused lines shows to be an error without it.
             EXPECT_EQ(line.mode, TRunMode::Window);
             EXPECT_EQ(line.job.paperSize, "B5");
             EXPECT_EQ(line.job.copies, 2);
         }},
        {"options after the file",
         {"notes.txt", "--partition", "2"},
         [](const TCommandLine& line) {
             // A file does not end the options; only "--" does.
             EXPECT_EQ(line.files, TArguments{"notes.txt"});
             EXPECT_EQ(line.settings.partition, 2);
         }},
    };
    for (const AcceptedCase& testCase : cases) {
        // Adds the row's name to each failure reported in this round of the loop, including those
        // raised inside the check.
        SCOPED_TRACE(testCase.name);
        try {
            testCase.check(ParseCommandLine(testCase.arguments));
        } catch (const ECommandLineError& error) {
            // Without this handler a single refused line would leave the test and the rows after
            // it would not run. The message says why the parser refused it.
            ADD_FAILURE() << "refused: " << error.what();
        }
    }
}

// One row of the table of refused lines. It has no name of its own: the test builds one from the
// arguments.
struct RefusedCase {
    TArguments arguments;
    // The whole message: it names the option and what it takes.
    const char* message;
};

// Expects every row to throw ECommandLineError with exactly the message given, so a change to the
// wording of an error has to be made here too.
TEST(CommandLine, RefusedLinesNameTheOptionAndItsRange)
{
    // Numbers are tried just past both ends of a range, such as 0 and 257 for 1..256, next to the
    // accepted table's 1 and 256. An error in a value names the option as it was typed ("-n N" or
    // "--copies N"). An error in one margin quotes that number alone, "101", while a wrong count
    // of margins quotes the whole value. "--partition=" has a value, the empty one, and so fails
    // as a number; "--partition" at the end of the line has none and fails for that.
    const RefusedCase cases[] = {
        {{"--partition", "0"}, "--partition N: \"0\" is not a whole number in 1..256"},
        {{"--partition", "257"}, "--partition N: \"257\" is not a whole number in 1..256"},
        {{"--partition", "2x"}, "--partition N: \"2x\" is not a whole number in 1..256"},
        {{"--partition="}, "--partition N: \"\" is not a whole number in 1..256"},
        {{"--partition-gap", "-1"}, "--partition-gap PX: \"-1\" is not a whole number in 0..1024"},
        {{"--partition-gap", "1025"}, "--partition-gap PX: \"1025\" is not a whole number in 0..1024"},
        {{"--line-numbers", "-9"}, "--line-numbers W: \"-9\" is not a whole number in -8..8"},
        {{"--line-numbers", "9"}, "--line-numbers W: \"9\" is not a whole number in -8..8"},
        {{"--tab-size", "-1"}, "--tab-size N: \"-1\" is not a whole number in 0..32"},
        {{"--tab-size", "33"}, "--tab-size N: \"33\" is not a whole number in 0..32"},
        {{"--margins", "1,2,3,101"}, "--margins L,T,R,B: \"101\" is not a whole number in 0..100"},
        {{"--margins", "-1,2,3,4"}, "--margins L,T,R,B: \"-1\" is not a whole number in 0..100"},
        {{"--margins", "1,2,3"},
         "--margins L,T,R,B: \"1,2,3\" is not four margins separated by commas, each in 0..100 hundredths of an inch"},
        {{"--margins", "1,2,3,4,5"},
         "--margins L,T,R,B: \"1,2,3,4,5\" is not four margins separated by commas, each in 0..100 hundredths of an "
         "inch"},
        {{"--font", "IPAGothic 0"}, "--font \"FACE SIZE\" size in points: \"0\" is not a whole number in 1..999"},
        {{"--font", "IPAGothic 1000"}, "--font \"FACE SIZE\" size in points: \"1000\" is not a whole number in 1..999"},
        {{"--font", "12"}, "--font \"FACE SIZE\": \"12\" is not a face name followed by a size in points (1..999)"},
        {{"--font", "IPAGothic twelve"},
         "--font \"FACE SIZE\" size in points: \"twelve\" is not a whole number in 1..999"},
        {{"--encoding", "latin1"}, "--encoding: \"latin1\" is not an encoding (auto, cp932, utf-8 or euc-jp)"},
        {{"--partition"}, "--partition needs a value"},
        {{"--print=yes", "a.txt"}, "--print takes no value"},
        {{"--colour", "red"}, "unknown option --colour"},
        {{"-x"}, "unknown option -x"},
        {{"--print"}, "--print needs at least one FILE (\"-\" reads standard input)"},
        {{"--print", "--output", "o.pdf", "--printer", "q", "a.txt"},
         "--printer and --output exclude each other: print to a queue or to a PDF file"},
        {{"--print", "--output", "o.pdf", "a.txt", "b.txt"}, "--output writes one PDF file: give one FILE, not 2"},
        {{"--output", "o.pdf", "a.txt"}, "--output goes with --print"},
        {{"--print", "--force", "a.txt"}, "--force goes with --output"},
        {{"a.txt", "b.txt"}, "the window shows one FILE, not 2 (several files are printed with --print)"},
        {{"-"}, "the window opens a file, not standard input (\"-\" goes with --print)"},
        {{"--print", "--printer", "", "a.txt"}, "--printer QUEUE: the queue's name is empty"},
        {{"--print", "-n", "0", "a.txt"}, "-n N: \"0\" is not a whole number in 1..999"},
        {{"--print", "--copies=1000", "a.txt"}, "--copies N: \"1000\" is not a whole number in 1..999"},
        {{"--print", "-a", "0-2", "a.txt"},
         "-a FIRST-LAST: \"0-2\" is not a range of sheets such as 2-5, 3 or 4- (sheets count from 1)"},
        {{"--print", "--sheets", "5-2", "a.txt"},
         "--sheets FIRST-LAST: \"5-2\" is not a range of sheets such as 2-5, 3 or 4- (sheets count from 1)"},
        {{"--print", "-a", "-3", "a.txt"},
         "-a FIRST-LAST: \"-3\" is not a range of sheets such as 2-5, 3 or 4- (sheets count from 1)"},
        {{"--print", "-M", "", "a.txt"}, "-M PAPER: the paper's name is empty"},
        {{"--print", "-D", "sides", "a.txt"},
         "-D NAME=VALUE: \"sides\" is not an option for the queue such as sides=two-sided-long-edge"},
        {{"--print", "-D", "a b=c", "a.txt"},
         "-D NAME=VALUE: \"a b=c\" is not an option for the queue such as sides=two-sided-long-edge"},
        {{"--print", "-D", "media=A3", "a.txt"}, "-D media=A3: the program sets media itself; use --paper (-M)"},
        {{"--print", "--lp-option", "Copies=2", "a.txt"},
         "--lp-option Copies=2: the program sets copies itself; use --copies (-n)"},
        {{"--print", "-D", "sides=two-sided-long-edge", "-o", "x.pdf", "a.txt"},
         "--lp-option goes to a print queue, not into the PDF file of --output"},
        {{"--print", "-o", "-", "--force", "a.txt"},
         "--force has no file to replace: --output - writes to standard output"},
        {{"--print", "-rR", "a.txt"}, "-r takes no value (give each option on its own)"},
        {{"--print", "-o"}, "-o needs a value"},
    };
    for (const RefusedCase& testCase : cases) {
        // Each argument gets its own brackets, so that an empty one or one with a space can be
        // seen in a failure: the row with the empty paper name reads " [--print] [-M] [] [a.txt]".
        std::string shown;
        for (const std::string& argument : testCase.arguments) {
            shown += " [" + argument + "]";
        }
        SCOPED_TRACE(shown);
        try {
            ParseCommandLine(testCase.arguments);
            // Reached only when the parser did not throw. The failure is not fatal, so the loop
            // goes on to the next row.
            ADD_FAILURE() << "accepted";
        } catch (const ECommandLineError& error) {
            // Turning what() into a std::string makes this a comparison of the texts; two const
            // char pointers would be compared by address.
            EXPECT_EQ(std::string(error.what()), testCase.message);
        }
    }
}

// Searches the usage text for each option together with its short forms and its placeholder, so an
// option renamed in the help alone, or left out of it, is noticed. Neither the order nor the
// descriptions are checked.
TEST(CommandLine, TheUsageNamesEveryOption)
{
    // The program's name is passed in by the caller and has to appear in the first line, which the
    // last check of this test looks at.
    const std::string usage = UsageText("printpreview");
    for (const char* option : {"--print",
                               "-P, -d, --printer QUEUE",
                               "-o, --output FILE.pdf",
                               "--force",
                               "-M, --paper PAPER",
                               "-r, --landscape",
                               "-R, --portrait",
                               "-n, --copies N",
                               "-a, --sheets FIRST-LAST",
                               "-D, --lp-option NAME=VALUE",
                               "sides=two-sided-long-edge",
                               "--partition N",
                               "--partition-gap PX",
                               "--line-numbers W",
                               "--tab-size N",
                               "--margins L,T,R,B",
                               "--font \"FACE SIZE\"",
                               "--no-file-name",
                               "--no-time-stamp",
                               "--no-page-numbers",
                               "--form-feed",
                               "--encoding NAME",
                               "--help",
                               "--version"}) {
        // The search stops at the first place the text occurs, so a short entry such as "--print"
        // is also found inside "--printer"; the longer entries, with their placeholders, are the
        // stricter ones.
        EXPECT_NE(usage.find(option), std::string::npos) << option;
    }
    EXPECT_TRUE(usage.starts_with("Usage: printpreview "));
}

// The settings reach the component through its setters, on the scripted printer.
class CommandLineSettings : public ::testing::Test {
protected:
    // SetPrinter hands back the printer it replaces, which is kept here until TearDown. The
    // scripted printer is in place before a test body creates its box.
    void SetUp() override { previous_ = SetPrinter(std::make_unique<TScriptedPrinter>()); }
    // The boxes are local to the test bodies and are gone by now, so none of them outlives the
    // scripted printer that is replaced here.
    void TearDown() override { SetPrinter(std::move(previous_)); }

    // Owns the printer that was selected before the test, for as long as the test runs.
    std::unique_ptr<TPrinter> previous_;
};

// Runs a parsed command line through ApplyPreviewSettings and reads the values back from the box,
// then does the same with an empty command line to see that the box keeps its own defaults.
TEST_F(CommandLineSettings, EveryOptionSetsItsProperty)
{
    // The null argument leaves the box without an owner; it lives and ends with this function.
    TPreviewBox box(nullptr);
    const TCommandLine line =
        ParseCommandLine({"--partition", "3", "--partition-gap", "40", "--line-numbers", "-5", "--tab-size", "4",
                          "--margins", "80,90,81,95", "--font", "ＭＳ 明朝 10", "--no-time-stamp"});
    ApplyPreviewSettings(box, line.settings);
    EXPECT_EQ(box.GetPartition(), 3);
    EXPECT_EQ(box.GetPartitionGap(), 40);
    EXPECT_EQ(box.GetLineNumber(), -5);
    // The line has no option for DefaultExt itself. It is on in an untouched box, as the second
    // half of the test shows, so its being off here comes from the tab size.
    EXPECT_FALSE(box.GetDefaultExt()) << "--tab-size turns DefaultExt off";
    EXPECT_EQ(box.GetTabSize(), 4);
    // Four different margins, so that a value handed to the wrong side's setter is caught.
    EXPECT_EQ(box.GetPILeftMargin(), 80);
    EXPECT_EQ(box.GetPITopMargin(), 90);
    EXPECT_EQ(box.GetPIRightMargin(), 81);
    EXPECT_EQ(box.GetPIBottomMargin(), 95);
    // The command line's face is UTF-8 and the box's font holds it in code page 932, so the
    // expected name is converted before the comparison.
    EXPECT_EQ(box.GetFont()->Name(), Utf8ToCp932("ＭＳ 明朝"));
    EXPECT_EQ(box.GetFont()->Size(), 10);
    // --no-time-stamp takes away one bit; the other two must arrive unchanged.
    EXPECT_EQ(box.GetPrintOption(), poFileName | poPageNumber);

    // Without options, only PrintOption is given: all three items, as the window sets them.
    TPreviewBox untouched(nullptr);
    ApplyPreviewSettings(untouched, ParseCommandLine({}).settings);
    EXPECT_EQ(untouched.GetPrintOption(), 7);
    EXPECT_TRUE(untouched.GetDefaultExt());
    // One column and, below, 12 points are the box's own defaults. The first half used 3 and 10,
    // so a value applied by mistake would be seen here.
    EXPECT_EQ(untouched.GetPartition(), 1);
    EXPECT_EQ(untouched.GetFont()->Size(), 12);
}

// Looks up a paper name in a printer's list and checks the refusal of one that is not there, then
// follows --form-feed from the command line into a box.
TEST_F(CommandLineSettings, ThePaperIsFoundAmongThePrintersSizesWithoutRegardToCase)
{
    const std::vector<std::string> offered{"A4", "Letter", "B5"};
    // The result is the printer's own spelling from the list, "Letter", and not the "letter" that
    // was asked for.
    EXPECT_EQ(OfferedPaperSize("letter", offered, "q"), "Letter");
    EXPECT_EQ(OfferedPaperSize("b5", offered, "q"), "B5");
    try {
        OfferedPaperSize("A0", offered, "q");
        ADD_FAILURE() << "accepted";
    } catch (const ECommandLineError& error) {
        // The message names the printer that was passed in and lists its sizes in the order they
        // were given.
        EXPECT_EQ(std::string(error.what()), "--paper A0: printer q offers A4, Letter, B5");
    }
    const TCommandLine line = ParseCommandLine({"--form-feed"});
    TPreviewBox box(nullptr);
    // Read before the settings are applied as well, so the check after them shows a change and not
    // a default.
    EXPECT_FALSE(box.GetFormFeed());
    ApplyPreviewSettings(box, line.settings);
    EXPECT_TRUE(box.GetFormFeed());
}

} // namespace
