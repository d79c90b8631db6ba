// The printers a person can choose in the window: the CUPS queues and the built-in PDF
// printer, each with the text that names it and the way to make it.
#pragma once

#include <QString>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/Printer.h"

struct TPrinterEntry {
    // As the person reads it.
    QString label;
    // The made printer's Name(), to find the entry of the printer in use.
    std::string printerName;
    std::function<std::unique_ptr<TPrinter>()> make;
};
using TPrinterCatalogue = std::function<std::vector<TPrinterEntry>()>;

// The queues there are, then the built-in PDF printer writing to its default folder.
std::vector<TPrinterEntry> AvailablePrinters();

// The index of the entry for `printerInUse`; when none names it, an entry for it goes first
// (it is in use already, so it needs no making).
int EntryOfPrinterInUse(std::vector<TPrinterEntry>& entries, const TPrinter& printerInUse);
