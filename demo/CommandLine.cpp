/*
 * Turns the program's arguments into a TCommandLine and later carries its paper and preview
 * settings to the printer and the box. ParseCommandLine walks the arguments once and looks each
 * option up in two tables, whose entries check and store what was given; combinations are judged
 * only after the last argument. Errors found here are thrown as ECommandLineError, with text meant
 * for the user. A paper name can be checked only against a printer, so that waits for
 * ApplyJobPaper. The help text and the number checks use the same range constants and so agree.
 */
#include "demo/CommandLine.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <functional>
#include <iterator>
#include <string_view>
#include <utility>

#include "platform/ByteText.h"
#include "platform/Font.h"
#include "platform/PrinterSelection.h"
#include "preview/PrevBox.h"

namespace {

// Gives "1..9" for a range from 1 to 9; used in the error messages and in the help text.
std::string RangeText(TPreviewRange range)
{
    return std::to_string(range.lowest) + ".." + std::to_string(range.highest);
}

// A whole number in decimal, with an optional sign and nothing else; none otherwise.
std::optional<int> WholeNumber(std::string_view text)
{
    // std::from_chars takes a minus sign but no plus, so one plus is dropped here: "+5" is 5, and
    // "+" alone becomes empty and is refused below.
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
    }
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The number must reach the end of the text, so "12a" is refused, and a value too large for
    // int comes back as an error. Leading spaces are not skipped and fail too.
    if (text.empty() || error != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

// `value` as a number within `range`, for the option `option` whose value reads `what`.
int NumberInRange(const std::string& option, const char* what, std::string_view value, TPreviewRange range)
{
    const std::optional<int> number = WholeNumber(value);
    // Both ends of the range are allowed. Text that is no number and a number out of range get the
    // same message.
    if (!number || *number < range.lowest || *number > range.highest) {
        throw ECommandLineError(option + " " + what + ": \"" + std::string(value) + "\" is not a whole number in " +
                                RangeText(range));
    }
    return *number;
}

// Splits at exactly three commas and gives the numbers in the order left, top, right, bottom.
TPreviewSettings::TMargins MarginsFrom(const std::string& option, std::string_view value)
{
    int margins[4] = {};
    std::size_t start = 0;
    for (int side = 0; side < 4; ++side) {
        const std::size_t comma = value.find(',', start);
        const bool last = side == 3;
        // The first three parts need a comma after them and the fourth must have none. "1,2,3"
        // fails at the third part and "1,2,3,4,5" at the fourth; "1,,3,4" passes here, and its
        // empty part is refused as a number.
        if (last != (comma == std::string_view::npos)) {
            throw ECommandLineError(option + " L,T,R,B: \"" + std::string(value) +
                                    "\" is not four margins separated by commas, each in " +
                                    RangeText(kMarginHundredthsInchRange) + " hundredths of an inch");
        }
        const std::string_view part = value.substr(start, last ? std::string_view::npos : comma - start);
        margins[side] = NumberInRange(option, "L,T,R,B", part, kMarginHundredthsInchRange);
        // After the fourth part `comma` is npos and this wraps to 0, but the loop ends there and
        // `start` is not used again.
        start = comma + 1;
    }
    return {margins[0], margins[1], margins[2], margins[3]};
}

// "FACE SIZE": the face may hold spaces; the size is the last word.
TFontSetting FontFrom(const std::string& option, std::string_view value)
{
    // Splitting at the last space keeps the spaces of the face: "DejaVu Sans 12" gives "DejaVu
    // Sans" and 12.
    const std::size_t space = value.find_last_of(' ');
    const std::string_view face = space == std::string_view::npos ? std::string_view() : value.substr(0, space);
    // Catches both a value without a space ("12") and a blank face (" 12"), so `space` is a real
    // position below.
    if (face.find_first_not_of(' ') == std::string_view::npos) {
        throw ECommandLineError(option + " \"FACE SIZE\": \"" + std::string(value) +
                                "\" is not a face name followed by a size in points (" + RangeText(kFontPointsRange) +
                                ")");
    }
    const int points = NumberInRange(option, "\"FACE SIZE\" size in points", value.substr(space + 1), kFontPointsRange);
    // Spaces between face and size are dropped from the face; `face` holds some other character,
    // so the search finds one.
    return TFontSetting{std::string(face.substr(0, face.find_last_not_of(' ') + 1)), points};
}

TTextEncoding EncodingFrom(const std::string& option, std::string_view value)
{
    const std::optional<TTextEncoding> encoding = TextEncodingNamed(value);
    if (!encoding) {
        throw ECommandLineError(option + ": \"" + std::string(value) +
                                "\" is not an encoding (auto, cp932, utf-8 or euc-jp)");
    }
    return *encoding;
}

// Reads three forms: "3" is sheet 3 alone, "2-5" is both ends included, and "4-" leaves `last`
// empty, which stands for the last sheet.
TSheetRange SheetRangeFrom(const std::string& option, std::string_view value)
{
    // Builds the exception and leaves the throwing to the caller, so both places below refuse with
    // the same message.
    const auto refuse = [&] {
        return ECommandLineError(option + " FIRST-LAST: \"" + std::string(value) +
                                 "\" is not a range of sheets such as 2-5, 3 or 4- (sheets count from 1)");
    };
    // Without a dash this is the whole value. With "-3" the part before the dash is empty and is
    // refused.
    const std::size_t dash = value.find('-');
    const std::optional<int> first = WholeNumber(value.substr(0, dash));
    // WholeNumber takes a plus sign, which has no place in a sheet number, so it is refused
    // separately here and for the last sheet.
    if (!first || *first < 1 || value.starts_with('+')) {
        throw refuse();
    }
    TSheetRange range{*first, *first};
    if (dash != std::string_view::npos) {
        const std::string_view lastText = value.substr(dash + 1);
        if (lastText.empty()) {
            range.last.reset();
        } else {
            const std::optional<int> last = WholeNumber(lastText);
            // "5-2" is refused and "3-3" is one sheet. In "2--5" the second part reads as -5 and
            // fails as less than the first.
            if (!last || *last < *first || lastText.starts_with('+')) {
                throw refuse();
            }
            range.last = *last;
        }
    }
    return range;
}

// Options whose work the program's own options do, so that the queue gets them once.
constexpr std::pair<std::string_view, std::string_view> kOptionsOfOurOwn[] = {
    {"media", "--paper (-M)"},
    {"PageSize", "--paper (-M)"},
    {"PageRegion", "--paper (-M)"},
    {"landscape", "--landscape (-r)"},
    {"orientation-requested", "--landscape (-r)"},
    {"copies", "--copies (-n)"},
    {"page-ranges", "--sheets (-a)"},
};

// Checks only the form of NAME=VALUE and that the program has no option of its own for NAME;
// whether the queue knows the option is not asked here.
TJobOption JobOptionFrom(const std::string& option, std::string_view value)
{
    // The first equals sign splits, so the value may hold more of them. Without one the value is
    // empty and refused below.
    const std::size_t equals = value.find('=');
    const std::string_view name = value.substr(0, equals);
    const std::string_view optionValue =
        equals == std::string_view::npos ? std::string_view() : value.substr(equals + 1);
    const bool nameIsWord =
        !name.empty() && name.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"
                                                "0123456789-_.") == std::string_view::npos;
    // Spaces and bytes above 0x7F are allowed, control characters are not. Without the cast, a
    // signed char would make the bytes of UTF-8 text negative and so count them as control
    // characters.
    const bool valueIsText = !optionValue.empty() && std::none_of(optionValue.begin(), optionValue.end(), [](char c) {
        return static_cast<unsigned char>(c) < 0x20 || c == 0x7F;
    });
    if (!nameIsWord || !valueIsText) {
        throw ECommandLineError(option + " NAME=VALUE: \"" + std::string(value) +
                                "\" is not an option for the queue such as sides=two-sided-long-edge");
    }
    for (const auto& [ours, instead] : kOptionsOfOurOwn) {
        // Compares whole names without regard to case, so "pagesize=A4" is refused while a longer
        // name such as "media-type" goes through.
        if (name.size() == ours.size() && std::equal(name.begin(), name.end(), ours.begin(), [](char a, char b) {
                return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
            })) {
            throw ECommandLineError(option + " " + std::string(value) + ": the program sets " + std::string(ours) +
                                    " itself; use " + std::string(instead));
        }
    }
    return TJobOption{std::string(name), std::string(optionValue)};
}

// A long option that needs a value. `take` gets the option as the user typed it, for its messages,
// and either stores the value in the line or throws.
struct TValueOption {
    std::string_view name;
    std::function<void(TCommandLine&, const std::string& option, std::string_view value)> take;
};

// The table is made at the first call and kept. An option given twice overwrites its earlier
// value, except --lp-option, which adds to a list. A new entry here is found by the parser at
// once, but UsageText has to be extended by hand.
const std::vector<TValueOption>& ValueOptions()
{
    static const std::vector<TValueOption> options{
        {"--printer",
         [](TCommandLine& line, const std::string& option, std::string_view value) {
             // An empty value can arrive as "--printer=" or as an empty argument.
             if (value.empty()) {
                 throw ECommandLineError(option + " QUEUE: the queue's name is empty");
             }
             line.printerQueue = std::string(value);
         }},
        {"--output",
         [](TCommandLine& line, const std::string& option, std::string_view value) {
             // "-" passes as a path here; RequireConsistent compares the path with
             // kStandardOutputName.
             if (value.empty()) {
                 throw ECommandLineError(option + " FILE.pdf: the path is empty");
             }
             line.outputPath = std::string(value);
         }},
        {"--paper",
         [](TCommandLine& line, const std::string& option, std::string_view value) {
             // Only emptiness is refused now, since the names on offer depend on the printer;
             // OfferedPaperSize does the matching.
             if (value.empty()) {
                 throw ECommandLineError(option + " PAPER: the paper's name is empty");
             }
             line.job.paperSize = std::string(value);
         }},
        {"--copies", [](TCommandLine& line, const std::string& option,
                        std::string_view value) { line.job.copies = NumberInRange(option, "N", value, kCopiesRange); }},
        {"--sheets", [](TCommandLine& line, const std::string& option,
                        std::string_view value) { line.job.sheets = SheetRangeFrom(option, value); }},
        {"--lp-option", [](TCommandLine& line, const std::string& option,
                           std::string_view value) { line.job.queueOptions.push_back(JobOptionFrom(option, value)); }},
        {"--partition",
         [](TCommandLine& line, const std::string& option, std::string_view value) {
             line.settings.partition = NumberInRange(option, "N", value, kPartitionRange);
         }},
        {"--partition-gap",
         [](TCommandLine& line, const std::string& option, std::string_view value) {
             line.settings.partitionGapPixels = NumberInRange(option, "PX", value, kPartitionGapPixelsRange);
         }},
        {"--line-numbers",
         [](TCommandLine& line, const std::string& option, std::string_view value) {
             line.settings.lineNumberWidth = NumberInRange(option, "W", value, kLineNumberWidthRange);
         }},
        {"--tab-size",
         [](TCommandLine& line, const std::string& option, std::string_view value) {
             // Storing any number, even the one that would apply anyway, also stops the file's
             // extension from choosing; see ApplyPreviewSettings.
             line.settings.tabSize = NumberInRange(option, "N", value, kTabSizeRange);
         }},
        {"--margins", [](TCommandLine& line, const std::string& option,
                         std::string_view value) { line.settings.margins = MarginsFrom(option, value); }},
        {"--font", [](TCommandLine& line, const std::string& option,
                      std::string_view value) { line.settings.font = FontFrom(option, value); }},
        {"--encoding", [](TCommandLine& line, const std::string& option,
                          std::string_view value) { line.settings.encoding = EncodingFrom(option, value); }},
    };
    return options;
}

// A long option without a value: `set` changes the line and has nothing to check.
struct TFlagOption {
    std::string_view name;
    std::function<void(TCommandLine&)> set;
};

// --landscape and --portrait write the same field, so the later one holds. The three --no- options
// each clear their own bit of printOption and leave the others as they are.
const std::vector<TFlagOption>& FlagOptions()
{
    static const std::vector<TFlagOption> options{
        {"--print", [](TCommandLine& line) { line.mode = TRunMode::Print; }},
        {"--force", [](TCommandLine& line) { line.force = true; }},
        {"--landscape", [](TCommandLine& line) { line.job.orientation = TPaperOrientation::Landscape; }},
        {"--portrait", [](TCommandLine& line) { line.job.orientation = TPaperOrientation::Portrait; }},
        {"--form-feed", [](TCommandLine& line) { line.settings.formFeed = true; }},
        {"--no-file-name", [](TCommandLine& line) { line.settings.printOption &= ~poFileName; }},
        {"--no-time-stamp", [](TCommandLine& line) { line.settings.printOption &= ~poTimeStamp; }},
        {"--no-page-numbers", [](TCommandLine& line) { line.settings.printOption &= ~poPageNumber; }},
    };
    return options;
}

// The short options, each the same as a long one: the letters enscript, a2ps and lp agree on.
constexpr std::pair<char, std::string_view> kShortOptions[] = {
    {'P', "--printer"}, {'d', "--printer"},   {'o', "--output"},    {'n', "--copies"},   {'M', "--paper"},
    {'a', "--sheets"},  {'D', "--lp-option"}, {'r', "--landscape"}, {'R', "--portrait"},
};

// The combinations that do not go together.
void RequireConsistent(const TCommandLine& line)
{
    // Runs on the finished line, so the order of the options does not matter: "--output" may stand
    // before "--print".
    if (line.mode == TRunMode::Print) {
        if (line.files.empty()) {
            throw ECommandLineError("--print needs at least one FILE (\"-\" reads standard input)");
        }
        if (line.outputPath && line.printerQueue) {
            throw ECommandLineError("--printer and --output exclude each other: print to a queue or to a PDF file");
        }
        // The list is known to hold a file here, so this refuses two or more.
        if (line.outputPath && line.files.size() != 1) {
            throw ECommandLineError("--output writes one PDF file: give one FILE, not " +
                                    std::to_string(line.files.size()));
        }
    } else {
        if (line.outputPath) {
            throw ECommandLineError("--output goes with --print");
        }
        if (line.files.size() > 1) {
            throw ECommandLineError("the window shows one FILE, not " + std::to_string(line.files.size()) +
                                    " (several files are printed with --print)");
        }
        // At most one file is left at this point, so looking at the first is enough.
        if (!line.files.empty() && line.files.front() == "-") {
            throw ECommandLineError("the window opens a file, not standard input (\"-\" goes with --print)");
        }
    }
    // An output path without --print was refused above, so --force in the window's mode always
    // ends here.
    if (line.force && !line.outputPath) {
        throw ECommandLineError("--force goes with --output");
    }
    if (line.force && line.outputPath == kStandardOutputName) {
        throw ECommandLineError("--force has no file to replace: --output - writes to standard output");
    }
    if (line.outputPath && !line.job.queueOptions.empty()) {
        throw ECommandLineError("--lp-option goes to a print queue, not into the PDF file of --output");
    }
}

} // namespace

// Throws at the first argument it cannot take. --help and --version return at once, leaving later
// arguments unread and combinations unchecked, though an error before them is still thrown. Files
// keep the order in which they were given.
TCommandLine ParseCommandLine(const std::vector<std::string>& arguments)
{
    TCommandLine line;
    bool optionsEnded = false;
    for (std::size_t at = 0; at < arguments.size(); ++at) {
        const std::string& argument = arguments[at];
        // A single "-" counts as a file, and so does an empty argument. What gets past this test
        // has at least two characters, which the reading of argument[1] below relies on.
        if (optionsEnded || argument == "-" || !argument.starts_with("-")) {
            line.files.push_back(argument);
            continue;
        }
        // Only the first "--" is a mark; a second one is taken as a file name.
        if (argument == "--") {
            optionsEnded = true;
            continue;
        }
        if (argument == "--help") {
            line.mode = TRunMode::Help;
            return line;
        }
        if (argument == "--version") {
            line.mode = TRunMode::Version;
            return line;
        }
        std::size_t equals = argument.find('=');
        std::string name = argument.substr(0, equals);
        // "-n 3" and "-n3" are "--copies 3"; "-r" is "--landscape".
        std::optional<std::string> attachedValue;
        if (!argument.starts_with("--")) {
            // The second character alone decides, so "-n3" is looked up as n.
            const auto shortOption = std::find_if(std::begin(kShortOptions), std::end(kShortOptions),
                                                  [&](const auto& entry) { return entry.first == argument[1]; });
            if (shortOption == std::end(kShortOptions)) {
                throw ECommandLineError("unknown option " + argument.substr(0, 2));
            }
            // From here on the long name stands in for the letter, so one search of the tables
            // serves both forms. `equals` is cleared because an equals sign after a letter belongs
            // to the value: "-Dsides=two-sided-long-edge" hands on everything after the D.
            name = std::string(shortOption->second);
            equals = std::string::npos;
            // Tells "-n3", a value written onto its letter, from "-rR", two flags in one argument,
            // which is refused below.
            const bool takesValue = std::any_of(ValueOptions().begin(), ValueOptions().end(),
                                                [&](const TValueOption& option) { return option.name == name; });
            if (argument.size() > 2) {
                if (!takesValue) {
                    throw ECommandLineError(argument.substr(0, 2) + " takes no value (give each option on its own)");
                }
                attachedValue = argument.substr(2);
            }
        }
        // Messages name the option as it was typed: "-n" for "-n99999", "--copies" for
        // "--copies=x".
        const std::string shown = argument.starts_with("--") ? name : argument.substr(0, 2);
        bool known = false;
        for (const TValueOption& option : ValueOptions()) {
            if (name != option.name) {
                continue;
            }
            known = true;
            // The value comes from one of three places, tried in this order: the rest of a short
            // option, the text after the equals sign, or the next argument.
            if (attachedValue) {
                option.take(line, shown, *attachedValue);
            } else if (equals != std::string::npos) {
                option.take(line, shown, std::string_view(argument).substr(equals + 1));
            } else if (at + 1 < arguments.size()) {
                // The next argument is taken whatever it looks like, so "--line-numbers -4" and
                // "-o -" work. Moving `at` on keeps the loop from reading the value again as an
                // argument.
                option.take(line, shown, arguments[++at]);
            } else {
                throw ECommandLineError(shown + " needs a value");
            }
        }
        for (const TFlagOption& option : FlagOptions()) {
            if (name != option.name) {
                continue;
            }
            // "--print=yes" is an error instead of the value being ignored. A short option cannot
            // get here with one, as its `equals` was cleared.
            if (equals != std::string::npos) {
                throw ECommandLineError(shown + " takes no value");
            }
            known = true;
            option.set(line);
        }
        // `name` ends before the equals sign, so "--foo=1" is reported as "--foo".
        if (!known) {
            throw ECommandLineError("unknown option " + name);
        }
    }
    RequireConsistent(line);
    return line;
}

// The columns are lined up by hand, and the ranges are put in from the constants the parser checks
// against. An option's name and description here are plain text that nothing ties to the tables.
std::string UsageText(const std::string& programName)
{
    const std::string p = programName;
    return "Usage: " + p + " [OPTION...] [FILE]\n" + "       " + p +
           " --print [-P QUEUE | -o FILE.pdf [--force] | -o -] [OPTION...] FILE...\n"
           "\n"
           "Shows a text file as it will be printed, and prints it. Without FILE the window\n"
           "starts on the printer's paper information.\n"
           "\n"
           "  --print              print each FILE as one job without a window (no display needed);\n"
           "                       \"-\" reads standard input, named \"stdin\" in the header\n"
           "  -P, -d, --printer QUEUE\n"
           "                       the print queue (default: LPDEST, PRINTER, CUPS's default queue,\n"
           "                       else the built-in PDF printer)\n"
           "  -o, --output FILE.pdf\n"
           "                       write the one FILE to this PDF instead of a queue; \"-\" writes\n"
           "                       the PDF to standard output\n"
           "  --force              let --output replace an existing file\n"
           "\n"
           "The paper and the job, also for the window:\n"
           "  -M, --paper PAPER    paper size by name, as the printer offers them (the built-in\n"
           "                       PDF printer: A3, A4, A5, B4, B5, Letter, Legal)\n"
           "  -r, --landscape      the paper turned; -R, --portrait upright (the default)\n"
           "  -n, --copies N       N copies of the sheets (" +
           RangeText(kCopiesRange) +
           ")\n"
           "  -a, --sheets FIRST-LAST\n"
           "                       only these sheets (\"3\" one sheet, \"4-\" to the last)\n"
           "  -D, --lp-option NAME=VALUE\n"
           "                       an option for the print queue, handed on as lp -o NAME=VALUE\n"
           "                       and checked against the queue's own options; two-sided\n"
           "                       printing: -D sides=two-sided-long-edge (or two-sided-short-edge)\n"
           "\n"
           "Settings of the preview, also for the window:\n"
           "  --partition N        pages side by side on a sheet (" +
           RangeText(kPartitionRange) + ")\n" + "  --partition-gap PX   gap between those pages in printer pixels (" +
           RangeText(kPartitionGapPixelsRange) + ")\n" + "  --line-numbers W     width of the line-number field (" +
           RangeText(kLineNumberWidthRange) + "; negative fills with zeros)\n" +
           "  --tab-size N         tab stops every N columns (" + RangeText(kTabSizeRange) +
           "; 0 removes tabs); without it the\n"
           "                       file's extension chooses\n"
           "  --margins L,T,R,B    margins in hundredths of an inch (each " +
           RangeText(kMarginHundredthsInchRange) + ")\n" + "  --font \"FACE SIZE\"   font face and size in points (" +
           RangeText(kFontPointsRange) + ")\n" +
           "  --no-file-name       no file name in the sheet header\n"
           "  --no-time-stamp      no date and time in the sheet header\n"
           "  --no-page-numbers    no page numbers below the pages\n"
           "  --form-feed          a form feed (^L) ends the page\n"
           "  --encoding NAME      encoding of the files: auto (default), cp932, utf-8, euc-jp\n"
           "\n"
           "  --help               show this help\n"
           "  --version            show the version\n"
           "\n"
           "Characters without a CP932 form print as \"〓\"; their number is reported.\n"
           "Exit status: 0 when every job went out, 1 when one failed, 2 for a command-line error.\n";
}

// Finds the paper without regard to case and returns the printer's own spelling, so "a4" gives
// "A4" when that is offered. The first match wins; with none it throws and lists what the printer
// offers.
std::string OfferedPaperSize(const std::string& paperName, const std::vector<std::string>& offered,
                             const std::string& printerName)
{
    // Goes through unsigned char because std::tolower is not defined for negative values, which
    // bytes above 0x7F would be where char is signed.
    const auto lower = [](std::string text) {
        std::transform(text.begin(), text.end(), text.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        return text;
    };
    std::string list;
    for (const std::string& size : offered) {
        if (lower(size) == lower(paperName)) {
            return size;
        }
        // Gathers the names during the search, for the message in case none matches.
        list += (list.empty() ? "" : ", ") + size;
    }
    // With nothing on offer the list would be empty, so this case has its own wording.
    if (offered.empty()) {
        throw ECommandLineError("--paper " + paperName + ": printer " + printerName + " offers no choice of paper");
    }
    throw ECommandLineError("--paper " + paperName + ": printer " + printerName + " offers " + list);
}

// Changes the printer's paper only where the job asks for it. The new setting is handed over after
// the last check, so when this throws the printer keeps the paper it had.
void ApplyJobPaper(const TJobSettings& job)
{
    if (!job.paperSize && !job.orientation) {
        return;
    }
    TPrinter& printer = Printer();
    // Starts from the current paper, so giving only an orientation keeps the size, and giving only
    // a size keeps the orientation.
    TPaperSetting paper = printer.Paper();
    if (job.paperSize) {
        paper.size = OfferedPaperSize(*job.paperSize, printer.PaperSizes(), printer.Name());
    }
    if (job.orientation) {
        paper.orientation = *job.orientation;
    }
    // Without a paper size there is nothing to turn.
    if (paper.size.empty()) {
        throw ECommandLineError("--landscape: printer " + printer.Name() + " offers no choice of paper");
    }
    printer.SetPaper(paper);
}

// Touches only what the command line gave, so the box keeps its own font, margins and the rest
// otherwise. The header options and the form feed are the exception: they are set in every case.
void ApplyPreviewSettings(TPreviewBox& box, const TPreviewSettings& settings)
{
    if (settings.font) {
        // Works on a copy of the box's font, so only the face and the size change, and the box
        // gets both in one SetFont.
        TFont font = *box.GetFont();
        // The face is converted from UTF-8 to CP932 on its way to the font; an ASCII name has the
        // same bytes in both.
        font.SetName(Utf8ToCp932(settings.font->face));
        font.SetSize(settings.font->points);
        box.SetFont(&font);
    }
    if (settings.margins) {
        // The numbers are hundredths of an inch in spite of the type's name: 50 is half an inch.
        box.SetPILeftMargin(static_cast<TPercent>(settings.margins->left));
        box.SetPITopMargin(static_cast<TPercent>(settings.margins->top));
        box.SetPIRightMargin(static_cast<TPercent>(settings.margins->right));
        box.SetPIBottomMargin(static_cast<TPercent>(settings.margins->bottom));
    }
    if (settings.partition) {
        box.SetPartition(*settings.partition);
    }
    if (settings.partitionGapPixels) {
        box.SetPartitionGap(*settings.partitionGapPixels);
    }
    if (settings.lineNumberWidth) {
        box.SetLineNumber(*settings.lineNumberWidth);
    }
    if (settings.tabSize) {
        // Turned off along with setting the size, so that the given tab size holds instead of the
        // one the file's extension would choose.
        box.SetDefaultExt(false);
        box.SetTabSize(*settings.tabSize);
    }
    // Holds the whole set of header options, less those that the --no- options cleared, so it
    // replaces what the box had.
    box.SetPrintOption(settings.printOption);
    box.SetFormFeed(settings.formFeed);
}
