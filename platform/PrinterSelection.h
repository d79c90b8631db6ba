// The one selected printer: the program's only global mutable state.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/Printer.h"

// The selected printer. Created on first use by the installed printer source (the toolkit's:
// the CUPS destination named by LPDEST, else by PRINTER, as lp chooses, else CUPS's default
// destination, else the first queue there is, else the embedded PDF printer when no queue
// exists). Throws EPrinterError when no printer is selected and no source is installed.
TPrinter& Printer();
// Replaces the selected printer (tests, hosts); returns the previous one, if it was created.
std::unique_ptr<TPrinter> SetPrinter(std::unique_ptr<TPrinter> printer);

// The toolkit's side: what makes the printer when none has been selected, installed once at
// start-up by the toolkit's adapters (InstallQtPlatform).
using TPrinterSource = std::unique_ptr<TPrinter> (*)();
void SetPrinterSource(TPrinterSource source);

// A print queue named by the environment, as lp reads it: LPDEST, else PRINTER, whose
// traditional placeholder value "lp" names none.
struct TNamedQueue {
    std::string queue;
    // "LPDEST" or "PRINTER".
    std::string variable;
};
std::optional<TNamedQueue> QueueNamedByEnvironment();
