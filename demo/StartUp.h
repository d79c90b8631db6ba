// Start-up from the command line: which printer the window or the print run uses, and the
// window prepared with the settings and FILE.
#pragma once

#include <chrono>
#include <future>
#include <optional>
#include <string>

#include "demo/CommandLine.h"
#include "platform/TextEncoding.h"

class TForm1;

// What the person is told once about the printer, when the queue asked for could not be used.
struct TPrinterNotice {
    // English, for a line on standard error.
    std::string line;
    // Japanese, for the window.
    std::string notice;
};

// Selects the window's printer: the queue of --printer, else of LPDEST or PRINTER, when the
// spooler knows it. A queue it does not know stops nothing: the printer without a named queue
// (CUPS's default, the first queue, or the built-in PDF printer) is selected instead, and the
// notice says which and why. No notice when no queue was asked for or it is there.
std::optional<TPrinterNotice> SelectWindowPrinter(const std::optional<std::string>& printerQueue);

// Selects the printer for printing without a window: the PDF file of --output, else the queue
// of --printer, LPDEST or PRINTER, else the printer without a named queue. A queue the spooler
// does not know fails with EPrinterError naming it and where it was named: printing never
// falls back to another printer.
void SelectPrintingPrinter(const TCommandLine& commandLine);

// FILE of the command line, read on a thread of its own from the moment it is made, so that
// reading a long file overlaps making the application and the window, which need none of its
// bytes. The text, its encoding and what reading throws are LoadEncodedTextFile's for FILE in
// the command line's encoding. Destroyed before it is taken, it waits for the read to end.
class TStartFile {
public:
    // Starts reading the first file of `commandLine`; nothing when it names none or standard
    // input ("-"), which is read where it is printed.
    explicit TStartFile(const TCommandLine& commandLine);
    TStartFile(const TStartFile&) = delete;
    TStartFile& operator=(const TStartFile&) = delete;

    // Whether the command line named a file whose text is still to be taken.
    bool Pending() const { return text_.valid(); }
    // Whether Take would not wait.
    bool Read() const { return text_.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }
    // Waits for the read to end and gives its text, or throws what it threw; only once.
    TBoxText Take();

private:
    std::future<TBoxText> text_;
};

// The window as the command line asks: the printer's paper and options, the print dialog's
// sheets and copies, its preview's settings (the font dialog, the spin controls and the open
// dialog's encoding following them), and FILE opened in place of the paper information report.
// Throws what opening FILE throws, or what the paper or the options failed with; the rest stays
// applied. With `startFile` (made from the same command line) FILE's text is taken from it.
void PrepareWindow(TForm1& form, const TCommandLine& commandLine, TStartFile* startFile = nullptr);
