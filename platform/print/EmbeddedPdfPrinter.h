// The built-in PDF printer, for machines without a print queue: its figures, its papers, how
// it names and publishes a job's file. Toolkit-free; it measures and draws with the fonts it is
// given (platform/qt/QtEmbeddedPdfPrinter.h makes it over Qt's).
#pragma once

#include <memory>
#include <string>

#include "platform/Printer.h"
#include "platform/print/PrintFonts.h"

// The printer used when no print queue exists: A4 at 600 pixels per inch, 4960 × 7016 pixels,
// with unprintable strips of 50 pixels on every side, writing each job to a new PDF file in a
// folder (named after the job; an existing file is never overwritten). Its paper can be A3,
// A4, A5, B4 and B5 (the Japanese sizes), Letter or Legal, portrait or landscape; the strips
// stay 50 pixels.
struct TEmbeddedPdfMetrics {
    static constexpr int kPixelsPerInch = 600;
    static constexpr int kPaperWidth = 4960;
    static constexpr int kPaperHeight = 7016;
    static constexpr int kStrip = 50;
};
// The name of a job's PDF file before ".pdf": the job's name without the extension of the text
// it prints ("a.txt" gives "a", "notes.tar.gz" "notes.tar"); a name that is all extension
// (".profile") or has none stays whole.
std::string PdfFileStem(const std::string& jobName);

// Why a job's PDF file may not be written to `outputPath`, empty when it may: only a regular
// file is replaced, and only when `replaceExisting`; folders, devices, pipes and sockets never
// are. A symbolic link is followed to the file it names, which the job writes.
std::string PdfOutputRefusal(const std::string& outputPath, bool replaceExisting);

// The built-in PDF printer writing each job to a new PDF file in `outputFolder`, made when it
// does not exist. With `makeFonts` (fonts that measure as `fonts` do), the printers below make a
// job's pages on several threads.
std::unique_ptr<TPrinter> MakeEmbeddedPdfPrinter(const std::string& outputFolder, std::unique_ptr<TPrintFonts> fonts,
                                                 TPrintFontsMaker makeFonts = {});
// The same printer writing each job to exactly `outputPath`, whose folder must exist, through
// its symbolic links. A file that exists there is kept and the job fails with EPrinterError
// naming it, unless `replaceExisting` and it is a regular file: then the finished job takes its
// place in one step and keeps its mode. New files get 0666 less the creation mask; where the
// file system has no hard links, a new file is made exclusively and the job copied into it.
std::unique_ptr<TPrinter> MakeEmbeddedPdfFilePrinter(const std::string& outputPath, bool replaceExisting,
                                                     std::unique_ptr<TPrintFonts> fonts,
                                                 TPrintFontsMaker makeFonts = {});
// The same printer writing to exactly `outputPath`, on the paper and at the resolution of
// another printer (`figures`, its paper named `paper`): what is laid out for that printer prints
// into the file as it is, without being laid out again. Throws EPrinterError when the figures
// are not one resolution across and down.
std::unique_ptr<TPrinter> MakePdfFilePrinterLike(const TPrinterFigures& figures, const TPaperSetting& paper,
                                                 const std::string& outputPath, bool replaceExisting,
                                                 std::unique_ptr<TPrintFonts> fonts,
                                                 TPrintFontsMaker makeFonts = {});
