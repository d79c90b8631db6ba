// The built-in PDF printer (platform/print/EmbeddedPdfPrinter.h) over Qt's fonts, and the
// folder it writes to by default.
#pragma once

#include <memory>
#include <string>

#include "platform/Printer.h"
#include "platform/print/EmbeddedPdfPrinter.h"

// The built-in PDF printer writing each job to a new PDF file in `outputFolder`.
std::unique_ptr<TPrinter> MakeEmbeddedPdfPrinter(const std::string& outputFolder);
// The same printer writing each job to exactly `outputPath`, whose folder must exist. A file
// that exists there is kept and the job fails with EPrinterError naming it, unless
// `replaceExisting`: then the finished job takes its place in one step.
std::unique_ptr<TPrinter> MakeEmbeddedPdfFilePrinter(const std::string& outputPath, bool replaceExisting);
// The same on another printer's paper and resolution (MakePdfFilePrinterLike).
std::unique_ptr<TPrinter> MakePdfFilePrinterLike(const TPrinterFigures& figures, const TPaperSetting& paper,
                                                 const std::string& outputPath, bool replaceExisting);
// The folder the embedded PDF printer writes to: PRINTPREVIEW_PDF_DIR when set, else the
// user's documents folder, else the home folder.
std::string DefaultPdfOutputFolder();
