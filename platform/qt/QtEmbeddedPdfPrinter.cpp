/*
 * Gives the built-in PDF printers their Qt fonts: each factory forwards to the overload that also
 * takes a font set made now and the function that makes one.
 */
#include "platform/qt/QtEmbeddedPdfPrinter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <cstdlib>

#include "platform/qt/QtPrintFonts.h"

std::unique_ptr<TPrinter> MakeEmbeddedPdfPrinter(const std::string& outputFolder)
{
    return MakeEmbeddedPdfPrinter(outputFolder, MakeQtPrintFonts(), &MakeQtPrintFonts);
}

std::unique_ptr<TPrinter> MakeEmbeddedPdfFilePrinter(const std::string& outputPath, bool replaceExisting)
{
    return MakeEmbeddedPdfFilePrinter(outputPath, replaceExisting, MakeQtPrintFonts(), &MakeQtPrintFonts);
}

std::unique_ptr<TPrinter> MakePdfFilePrinterLike(const TPrinterFigures& figures, const TPaperSetting& paper,
                                                 const std::string& outputPath, bool replaceExisting)
{
    return MakePdfFilePrinterLike(figures, paper, outputPath, replaceExisting, MakeQtPrintFonts(), &MakeQtPrintFonts);
}

std::string DefaultPdfOutputFolder()
{
    const char* configured = std::getenv("PRINTPREVIEW_PDF_DIR");
    // A variable set to nothing counts as unset; any other value is returned as it stands, with no
    // check that the folder exists.
    if (configured != nullptr && configured[0] != '\0') {
        return configured;
    }
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // Qt may name a documents folder that does not exist, so a missing path or a plain file falls
    // through to the home folder.
    if (!documents.isEmpty() && QFileInfo(documents).isDir()) {
        return QFile::encodeName(documents).toStdString();
    }
    return QFile::encodeName(QDir::homePath()).toStdString();
}
