// The program's command line: files to show or print, where to print, the component's settings
// and the input encoding. Parsing needs no toolkit, so that every case can be checked alone.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/Errors.h"
#include "platform/TextEncoding.h"

class TPreviewBox;

// A command line that cannot be followed; the message names the option and what it takes.
class ECommandLineError : public Exception {
public:
    using Exception::Exception;
};

// Ranges the command line accepts (the component's own, and the declared range of a margin).
struct TSettingRange {
    int lowest;
    int highest;
};
inline constexpr TSettingRange kPartitionRange{1, 256};
inline constexpr TSettingRange kPartitionGapPixelsRange{0, 1024};
inline constexpr TSettingRange kLineNumberWidthRange{-8, 8};
inline constexpr TSettingRange kTabSizeRange{0, 32};
inline constexpr TSettingRange kMarginHundredthsInchRange{0, 100};
inline constexpr TSettingRange kFontPointsRange{1, 999};

// The header and footer items, all on as the window sets them.
inline constexpr int kAllPrintOptions = 7;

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
    int printOption = kAllPrintOptions;
    TTextEncoding encoding = TTextEncoding::Auto;
};

enum class TRunMode { Window, Print, Help, Version };

struct TCommandLine {
    TRunMode mode = TRunMode::Window;
    TPreviewSettings settings;
    // The queue asked for with --printer.
    std::optional<std::string> printerQueue;
    // The PDF asked for with --output, and whether it may replace a file.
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

// The settings through the component's setters. A font replaces the name and the size of the
// component's current font and keeps its other attributes.
void ApplyPreviewSettings(TPreviewBox& box, const TPreviewSettings& settings);

// The name standard input is shown with in the sheet header.
inline constexpr const char* kStandardInputName = "stdin";
