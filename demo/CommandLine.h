// The program's command line: files to show or print, where to print, the component's settings
// and the input encoding. Parsing needs no toolkit, so that every case can be checked alone.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/Errors.h"
#include "platform/Printer.h"
#include "platform/TextEncoding.h"
#include "preview/PrevBox.h"

// A command line that cannot be followed; the message names the option and what it takes.
class ECommandLineError : public Exception {
public:
    using Exception::Exception;
};

// The font size the command line accepts, in points; the other settings take the component's
// own ranges (preview/PrevBox.h).
inline constexpr TPreviewRange kFontPointsRange{1, 999};

struct TFontSetting {
    // UTF-8, as given.
    std::string face;
    int points = 12;
};

// Settings for the component, each left as it stands when not given.
struct TPreviewSettings {
    std::optional<int> partition;
    std::optional<int> partitionGapPixels;
    std::optional<int> lineNumberWidth;
    // Given, it also turns DefaultExt off.
    std::optional<int> tabSize;
    struct TMargins {
        int left;
        int top;
        int right;
        int bottom;
    };
    // Hundredths of an inch.
    std::optional<TMargins> margins;
    std::optional<TFontSetting> font;
    int printOption = poAll; // all on, as the window sets them
    TTextEncoding encoding = TTextEncoding::Auto;
    // A form feed ends the page.
    bool formFeed = false;
};

// How many copies the command line accepts.
inline constexpr TPreviewRange kCopiesRange{1, 999};

// A range of sheets, from 1; `last` none: to the last sheet.
struct TSheetRange {
    int first = 1;
    std::optional<int> last;
};

// The job's paper and how it is printed: the paper by the printer's name for it, turned or
// not, the sheets, the copies, and options handed to the print queue as lp's -o NAME=VALUE.
struct TJobSettings {
    std::optional<std::string> paperSize;
    std::optional<TPaperOrientation> orientation;
    std::optional<TSheetRange> sheets;
    int copies = 1;
    std::vector<TJobOption> queueOptions;
};

enum class TRunMode { Window, Print, Help, Version };

struct TCommandLine {
    TRunMode mode = TRunMode::Window;
    TPreviewSettings settings;
    TJobSettings job;
    // The queue asked for with --printer.
    std::optional<std::string> printerQueue;
    // The PDF asked for with --output ("-": standard output), and whether it may replace a file.
    std::optional<std::string> outputPath;
    bool force = false;
    // As given; "-" is standard input.
    std::vector<std::string> files;
};

// The arguments after the program's name. Throws ECommandLineError for anything it cannot
// follow: an unknown option, a missing or malformed value, a value out of its range, or
// files and options that do not go together.
TCommandLine ParseCommandLine(const std::vector<std::string>& arguments);

// What --help prints.
std::string UsageText(const std::string& programName);

// --output's value that stands for standard output.
inline constexpr const char* kStandardOutputName = "-";

// The paper size of `paperName` among the printer's `offered` sizes, compared without regard to
// case; throws ECommandLineError listing the offered sizes when there is none.
std::string OfferedPaperSize(const std::string& paperName, const std::vector<std::string>& offered,
                             const std::string& printerName);
// The job's paper on the selected printer: the size asked for (or the printer's own), turned
// as asked. Throws ECommandLineError for a size the printer does not offer, EPrinterError when
// the printer refuses.
void ApplyJobPaper(const TJobSettings& job);

// The settings through the component's setters. A font replaces the name and the size of the
// component's current font and keeps its other attributes.
void ApplyPreviewSettings(TPreviewBox& box, const TPreviewSettings& settings);

// The name standard input is shown with in the sheet header.
inline constexpr const char* kStandardInputName = "stdin";
