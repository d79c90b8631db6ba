// Printing without a window: each FILE of the command line as one job on the same preview
// component the window hosts, which needs the toolkit's application object (on the offscreen
// platform) but no display.
#pragma once

#include <ostream>
#include <string>

#include "demo/CommandLine.h"

class TFontConfigurationLoad;
class TStartFile;

// Exit statuses of the program.
inline constexpr int kExitAllJobsSent = 0;
inline constexpr int kExitJobFailed = 1;
inline constexpr int kExitCommandLineError = 2;

// Selects the printer (SelectPrintingPrinter), applies the settings and prints every file in
// order. `messages` gets one line per job saying where it went (the queue and the spooler's
// request id, or the PDF's path), one per failure saying what failed, and a warning for a file
// with replaced characters; each begins with "`programName`: ". Returns kExitAllJobsSent when
// every job went out, else kExitJobFailed. The font configuration being read meanwhile is
// waited for before the first font is used. The first file's text is taken from `startFile`
// (made from the same command line) where it would be read, and what reading it threw is
// said there, in its order among the jobs.
int PrintWithoutWindow(const TCommandLine& commandLine, const std::string& programName, std::ostream& messages,
                       TFontConfigurationLoad& fontConfiguration, TStartFile& startFile);
