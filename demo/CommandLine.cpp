#include "demo/CommandLine.h"

#include <charconv>
#include <functional>
#include <string_view>

#include "platform/ByteText.h"
#include "platform/Font.h"
#include "preview/PrevBox.h"

namespace {

std::string RangeText(TPreviewRange range)
{
    return std::to_string(range.lowest) + ".." + std::to_string(range.highest);
}

// A whole number in decimal, with an optional sign and nothing else; none otherwise.
std::optional<int> WholeNumber(std::string_view text)
{
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
    }
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

// `value` as a number within `range`, for the option `option` whose value reads `what`.
int NumberInRange(const std::string& option, const char* what, std::string_view value, TPreviewRange range)
{
    const std::optional<int> number = WholeNumber(value);
    if (!number || *number < range.lowest || *number > range.highest) {
        throw ECommandLineError(option + " " + what + ": \"" + std::string(value) + "\" is not a whole number in " +
                                RangeText(range));
    }
    return *number;
}

TPreviewSettings::TMargins MarginsFrom(const std::string& option, std::string_view value)
{
    int margins[4] = {};
    std::size_t start = 0;
    for (int side = 0; side < 4; ++side) {
        const std::size_t comma = value.find(',', start);
        const bool last = side == 3;
        if (last != (comma == std::string_view::npos)) {
            throw ECommandLineError(option + " L,T,R,B: \"" + std::string(value) +
                                    "\" is not four margins separated by commas, each in " +
                                    RangeText(kMarginHundredthsInchRange) + " hundredths of an inch");
        }
        const std::string_view part = value.substr(start, last ? std::string_view::npos : comma - start);
        margins[side] = NumberInRange(option, "L,T,R,B", part, kMarginHundredthsInchRange);
        start = comma + 1;
    }
    return {margins[0], margins[1], margins[2], margins[3]};
}

// "FACE SIZE": the face may hold spaces; the size is the last word.
TFontSetting FontFrom(const std::string& option, std::string_view value)
{
    const std::size_t space = value.find_last_of(' ');
    const std::string_view face = space == std::string_view::npos ? std::string_view() : value.substr(0, space);
    if (face.find_first_not_of(' ') == std::string_view::npos) {
        throw ECommandLineError(option + " \"FACE SIZE\": \"" + std::string(value) +
                                "\" is not a face name followed by a size in points (" + RangeText(kFontPointsRange) +
                                ")");
    }
    const int points = NumberInRange(option, "\"FACE SIZE\" size in points", value.substr(space + 1), kFontPointsRange);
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

struct TValueOption {
    std::string_view name;
    std::function<void(TCommandLine&, const std::string& option, std::string_view value)> take;
};

const std::vector<TValueOption>& ValueOptions()
{
    static const std::vector<TValueOption> options{
        {"--printer",
         [](TCommandLine& line, const std::string& option, std::string_view value) {
             if (value.empty()) {
                 throw ECommandLineError(option + " QUEUE: the queue's name is empty");
             }
             line.printerQueue = std::string(value);
         }},
        {"--output",
         [](TCommandLine& line, const std::string& option, std::string_view value) {
             if (value.empty()) {
                 throw ECommandLineError(option + " PATH.pdf: the path is empty");
             }
             line.outputPath = std::string(value);
         }},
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

struct TFlagOption {
    std::string_view name;
    std::function<void(TCommandLine&)> set;
};

const std::vector<TFlagOption>& FlagOptions()
{
    static const std::vector<TFlagOption> options{
        {"--print", [](TCommandLine& line) { line.mode = TRunMode::Print; }},
        {"--force", [](TCommandLine& line) { line.force = true; }},
        {"--no-file-name", [](TCommandLine& line) { line.settings.printOption &= ~poFileName; }},
        {"--no-time-stamp", [](TCommandLine& line) { line.settings.printOption &= ~poTimeStamp; }},
        {"--no-page-numbers", [](TCommandLine& line) { line.settings.printOption &= ~poPageNumber; }},
    };
    return options;
}

// The combinations that do not go together.
void RequireConsistent(const TCommandLine& line)
{
    if (line.mode == TRunMode::Print) {
        if (line.files.empty()) {
            throw ECommandLineError("--print needs at least one FILE (\"-\" reads standard input)");
        }
        if (line.outputPath && line.printerQueue) {
            throw ECommandLineError("--printer and --output exclude each other: print to a queue or to a PDF file");
        }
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
        if (!line.files.empty() && line.files.front() == "-") {
            throw ECommandLineError("the window opens a file, not standard input (\"-\" goes with --print)");
        }
    }
    if (line.force && !line.outputPath) {
        throw ECommandLineError("--force goes with --output");
    }
}

} // namespace

TCommandLine ParseCommandLine(const std::vector<std::string>& arguments)
{
    TCommandLine line;
    bool optionsEnded = false;
    for (std::size_t at = 0; at < arguments.size(); ++at) {
        const std::string& argument = arguments[at];
        if (optionsEnded || argument == "-" || !argument.starts_with("-")) {
            line.files.push_back(argument);
            continue;
        }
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
        const std::size_t equals = argument.find('=');
        const std::string name = argument.substr(0, equals);
        bool known = false;
        for (const TValueOption& option : ValueOptions()) {
            if (name != option.name) {
                continue;
            }
            known = true;
            if (equals != std::string::npos) {
                option.take(line, name, std::string_view(argument).substr(equals + 1));
            } else if (at + 1 < arguments.size()) {
                option.take(line, name, arguments[++at]);
            } else {
                throw ECommandLineError(name + " needs a value");
            }
        }
        for (const TFlagOption& option : FlagOptions()) {
            if (name != option.name) {
                continue;
            }
            if (equals != std::string::npos) {
                throw ECommandLineError(name + " takes no value");
            }
            known = true;
            option.set(line);
        }
        if (!known) {
            throw ECommandLineError("unknown option " + name);
        }
    }
    RequireConsistent(line);
    return line;
}

std::string UsageText(const std::string& programName)
{
    const std::string p = programName;
    return "Usage: " + p + " [OPTION...] [FILE]\n" + "       " + p +
           " --print [--printer QUEUE | --output PATH.pdf [--force]] [OPTION...] FILE...\n"
           "\n"
           "Shows a text file as it will be printed, and prints it. Without FILE the window\n"
           "starts on the printer's paper information.\n"
           "\n"
           "  --print              print each FILE as one job without a window (no display needed);\n"
           "                       \"-\" reads standard input, named \"stdin\" in the header\n"
           "  --printer QUEUE      the print queue (default: LPDEST, PRINTER, CUPS's default queue,\n"
           "                       else the built-in PDF printer)\n"
           "  --output PATH.pdf    write the one FILE to this PDF (A4, 600 dpi) instead of a queue\n"
           "  --force              let --output replace an existing file\n"
           "\n"
           "Settings of the preview, also for the window:\n"
           "  --partition N        pages side by side on a sheet (1..256)\n"
           "  --partition-gap PX   gap between those pages in printer pixels (0..1024)\n"
           "  --line-numbers W     width of the line-number field (-8..8; negative fills with zeros)\n"
           "  --tab-size N         tab stops every N columns (0..32; 0 removes tabs); without it the\n"
           "                       file's extension chooses\n"
           "  --margins L,T,R,B    margins in hundredths of an inch (each 0..100)\n"
           "  --font \"FACE SIZE\"   font face and size in points (1..999)\n"
           "  --no-file-name       no file name in the sheet header\n"
           "  --no-time-stamp      no date and time in the sheet header\n"
           "  --no-page-numbers    no page numbers below the pages\n"
           "  --encoding NAME      encoding of the files: auto (default), cp932, utf-8, euc-jp\n"
           "\n"
           "  --help               show this help\n"
           "  --version            show the version\n"
           "\n"
           "Characters without a CP932 form print as \"〓\"; their number is reported.\n"
           "Exit status: 0 when every job went out, 1 when one failed, 2 for a command-line error.\n";
}

void ApplyPreviewSettings(TPreviewBox& box, const TPreviewSettings& settings)
{
    if (settings.font) {
        TFont font = *box.GetFont();
        font.SetName(Utf8ToCp932(settings.font->face));
        font.SetSize(settings.font->points);
        box.SetFont(&font);
    }
    if (settings.margins) {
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
        box.SetDefaultExt(false);
        box.SetTabSize(*settings.tabSize);
    }
    box.SetPrintOption(settings.printOption);
}
