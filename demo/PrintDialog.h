// The print dialog of Ctrl+P: the printer (or a PDF file chosen with a file chooser), the
// range of sheets and the number of copies.
#pragma once

#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>
#include <string>

struct TPrintRequest {
    // Index into the printers offered; ignored when pdfFilePath is set.
    int printerIndex = 0;
    // Print into this PDF file (system encoding), replacing it, instead of on a printer.
    std::string pdfFilePath;
    int firstSheet = 1;
    int lastSheet = 1;
    int copies = 1;
    // The file proposed when the person chooses a PDF file, when pdfFilePath is empty.
    std::string proposedPdfFilePath;
};

// The person's print choices, starting from `start`, among `printers`, for sheets
// 1..sheetCount; none when cancelled.
using TPrintChoice = std::function<std::optional<TPrintRequest>(QWidget* parent, const QStringList& printers,
                                                                const TPrintRequest& start, int sheetCount)>;

std::optional<TPrintRequest> ChoosePrintWithDialog(QWidget* parent, const QStringList& printers,
                                                   const TPrintRequest& start, int sheetCount);
