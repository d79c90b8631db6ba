/*
 * Lists the printers on offer and finds the one in use among them by its Name(). Entries hold a
 * function that makes the printer, so listing a queue doesn't make one for it.
 */
#include "demo/PrinterChoice.h"

#include <QFile>

#include "platform/PrinterSelection.h"
#include "platform/qt/QtEmbeddedPdfPrinter.h"
#include "platform/qt/QtPrinterSelection.h"

std::vector<TPrinterEntry> AvailablePrinters()
{
    std::vector<TPrinterEntry> entries;
    for (const std::string& queue : PrintQueueNames()) {
        // The queue name is captured by copy, as the function outlives the loop.
        entries.push_back(
            TPrinterEntry{QString::fromStdString(queue), queue, [queue] { return MakeCupsPrinter(queue); }});
    }
    const std::string folder = DefaultPdfOutputFolder();
    // Made only to learn its name; `make` builds another.
    const std::unique_ptr<TPrinter> embedded = MakeEmbeddedPdfPrinter(folder);
    entries.push_back(TPrinterEntry{QString::fromUtf8("PDF ファイル (%1)").arg(QFile::decodeName(folder.c_str())),
                                    embedded->Name(), [folder] { return MakeEmbeddedPdfPrinter(folder); }});
    return entries;
}

int EntryOfPrinterInUse(std::vector<TPrinterEntry>& entries, const TPrinter& printerInUse)
{
    const std::string name = printerInUse.Name();
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (entries[i].printerName == name) {
            return static_cast<int>(i);
        }
    }
    // The other entries move up by one, and this one's empty `make` must not be called.
    entries.insert(entries.begin(), TPrinterEntry{QString::fromStdString(name), name, nullptr});
    return 0;
}
