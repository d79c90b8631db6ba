// The built-in PDF printer, for machines without a print queue.
#pragma once

#include <memory>
#include <string>

#include "platform/Printer.h"

// The printer used when no print queue exists: A4 at 600 pixels per inch, 4960 × 7016 pixels,
// with unprintable strips of 50 pixels on every side, writing each job to a new PDF file in
// `outputFolder` (named after the job; an existing file is never overwritten). Its paper can
// be A3, A4, A5, B4 and B5 (the Japanese sizes), Letter or Legal, portrait or landscape; the
// strips stay 50 pixels.
struct TEmbeddedPdfMetrics {
    static constexpr int kPixelsPerInch = 600;
    static constexpr int kPaperWidth = 4960;
    static constexpr int kPaperHeight = 7016;
    static constexpr int kStrip = 50;
};
std::unique_ptr<TPrinter> MakeEmbeddedPdfPrinter(const std::string& outputFolder);
// The same printer writing each job to exactly `outputPath`, whose folder must exist. A file
// that exists there is kept and the job fails with EPrinterError naming it, unless
// `replaceExisting`: then the finished job takes its place in one step.
std::unique_ptr<TPrinter> MakeEmbeddedPdfFilePrinter(const std::string& outputPath, bool replaceExisting);
// The name of a job's PDF file before ".pdf": the job's name without the extension of the text
// it prints ("a.txt" gives "a", "notes.tar.gz" "notes.tar"); a name that is all extension
// (".profile") or has none stays whole.
std::string PdfFileStem(const std::string& jobName);
// The folder the embedded PDF printer writes to: PRINTPREVIEW_PDF_DIR when set, else the
// user's documents folder, else the home folder.
std::string DefaultPdfOutputFolder();
