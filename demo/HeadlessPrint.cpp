#include "demo/HeadlessPrint.h"

#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QFontDatabase>
#include <QRawFont>
#include <QTemporaryDir>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>
#include <optional>

#include "demo/StartUp.h"
#include "platform/ByteText.h"
#include "platform/Errors.h"
#include "platform/PrinterSelection.h"
#include "platform/TextInput.h"
#include "platform/Utf8Text.h"
#include "platform/print/EmbeddedPdfPrinter.h"
#include "platform/qt/QtApplication.h"
#include "platform/qt/QtBridge.h"
#include "platform/qt/QtFontCoverage.h"
#include "preview/PrevBox.h"

namespace {

// A message of several lines (a reason below a summary) as one line.
std::string OneLine(std::string message)
{
    while (!message.empty() && message.back() == '\n') {
        message.pop_back();
    }
    for (std::size_t at = message.find('\n'); at != std::string::npos; at = message.find('\n', at)) {
        message.replace(at, 1, ": ");
    }
    return message;
}

// Characters named at most in the warning of characters that no face prints.
constexpr std::size_t kNamedMissing = 8;

std::string WhereTheJobWent(const TJobDestination& destination)
{
    if (!destination.filePath.empty()) {
        return "written to " + EscapedName(destination.filePath);
    }
    return "sent to print queue \"" + destination.queue + "\", request id " +
           (destination.requestId.empty() ? std::string("(none given by lp)") : destination.requestId);
}

class THeadlessRun {
public:
    THeadlessRun(const TCommandLine& commandLine, const std::string& programName, std::ostream& messages,
                 TFontConfigurationLoad& fontConfiguration, TStartFile& startFile)
        : commandLine_(commandLine),
          printerLine_(commandLine),
          toStandardOutput_(commandLine.outputPath == kStandardOutputName),
          programName_(programName),
          messages_(messages),
          fontConfiguration_(fontConfiguration),
          startFile_(startFile)
    {}

    int Run()
    {
        std::unique_ptr<TPreviewBox> box;
        try {
            RefuseExistingOutput();
            if (toStandardOutput_) {
                PrepareStandardOutput();
            }
            SelectPrintingPrinter(printerLine_);
            ApplyJobPaper(commandLine_.job);
            Printer().SetJobOptions(commandLine_.job.queueOptions);
            box = std::make_unique<TPreviewBox>(nullptr);
            if (commandLine_.settings.font) {
                // The face asked for is looked up and measured from here on.
                fontConfiguration_.Wait();
            }
            ApplyPreviewSettings(*box, commandLine_.settings);
            WarnOfUnknownFace();
        } catch (const ECommandLineError& error) {
            Say(OneLine(error.what()));
            return kExitCommandLineError;
        } catch (const std::exception& error) {
            Say(OneLine(error.what()));
            return kExitJobFailed;
        }
        int failures = 0;
        for (std::size_t index = 0; index < commandLine_.files.size(); ++index) {
            if (!PrintFile(*box, commandLine_.files[index], index == 0 ? &startFile_ : nullptr)) {
                ++failures;
            }
        }
        return failures == 0 ? kExitAllJobsSent : kExitJobFailed;
    }

private:
    // One line on standard error, whatever bytes a name or a reason brings along.
    void Say(const std::string& line) { messages_ << programName_ << ": " << EscapedLine(line) << '\n' << std::flush; }

    // The PDF for standard output is written to a private file first: a job that fails
    // leaves nothing half-written in the pipe.
    void PrepareStandardOutput()
    {
        if (::isatty(STDOUT_FILENO) == 1) {
            throw EPrinterError("standard output is a terminal, not a place for a PDF file: send it into a pipe "
                                "or a file, or give --output FILE.pdf");
        }
        standardOutputFolder_.emplace();
        if (!standardOutputFolder_->isValid()) {
            throw EPrinterError("cannot make a temporary folder for the PDF file to standard output: " +
                                standardOutputFolder_->errorString().toStdString());
        }
        printerLine_.outputPath = QFile::encodeName(standardOutputFolder_->filePath("job.pdf")).toStdString();
        printerLine_.force = true;
    }

    // The finished PDF to standard output, whole or not at all.
    void CopyToStandardOutput(const std::string& path) const
    {
        QFile file(QFile::decodeName(path.c_str()));
        if (!file.open(QIODevice::ReadOnly)) {
            throw EPrinterError("cannot read the PDF file made for standard output: " +
                                file.errorString().toStdString());
        }
        const QByteArray bytes = file.readAll();
        file.close();
        QFile::remove(file.fileName());
        if (std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), stdout) !=
                static_cast<std::size_t>(bytes.size()) ||
            std::fflush(stdout) != 0) {
            throw EPrinterError("cannot write the PDF file to standard output: " + std::string(std::strerror(errno)));
        }
    }

    // The sheets the job prints, or none with a message when the text has not the first one.
    std::optional<std::pair<int, int>> SheetsToPrint(const TPreviewBox& box, const std::string& shownName)
    {
        const int sheetCount = box.GetPaperCount();
        if (!commandLine_.job.sheets) {
            return std::make_pair(1, sheetCount);
        }
        const TSheetRange& range = *commandLine_.job.sheets;
        if (range.first > sheetCount) {
            Say(shownName + ": --sheets " + std::to_string(range.first) +
                (range.last ? "-" + std::to_string(*range.last) : "-") + ": the text has " +
                std::to_string(sheetCount) + (sheetCount == 1 ? " sheet" : " sheets") + ", no job sent");
            return std::nullopt;
        }
        return std::make_pair(range.first, std::min(sheetCount, range.last.value_or(sheetCount)));
    }

    // Before anything is laid out; the printer refuses again when the file appears meanwhile.
    void RefuseExistingOutput() const
    {
        if (!commandLine_.outputPath || toStandardOutput_) {
            return;
        }
        for (const std::string& file : commandLine_.files) {
            RefuseInputAsOutput(file);
        }
        const std::string& path = *commandLine_.outputPath;
        std::string refusal = PdfOutputRefusal(path, commandLine_.force);
        if (refusal.empty()) {
            return;
        }
        // A line on standard error goes on after the program's name in lower case.
        if (refusal.rfind("The ", 0) == 0) {
            refusal[0] = 't';
        }
        // Only a regular file is ever replaced, and then only when asked.
        const bool replaceable = !commandLine_.force && PdfOutputRefusal(path, true).empty();
        throw EPrinterError(refusal + (replaceable ? " (--force replaces it)" : ""));
    }

    // A face asked for by --font that no installed face answers to prints in another one:
    // it is said which.
    void WarnOfUnknownFace()
    {
        if (!commandLine_.settings.font) {
            return;
        }
        const QString asked = QString::fromStdString(commandLine_.settings.font->face);
        const QStringList families = QFontDatabase::families();
        const auto known = [&families](const QString& family) {
            return families.contains(family, Qt::CaseInsensitive);
        };
        if (known(asked)) {
            return;
        }
        for (const QString& substitute : QFont::substitutes(asked)) {
            if (known(substitute)) {
                return;
            }
        }
        QFont font(asked);
        const QString used = FamilyOf(QRawFont::fromFont(font));
        Say("warning: --font: no face \"" + EscapedName(asked.toStdString()) + "\" is installed: \"" +
            EscapedName(used.toStdString()) + "\" is used");
    }

    // The text being printed is never the file its PDF replaces (links followed).
    void RefuseInputAsOutput(const std::string& file) const
    {
        if (!commandLine_.outputPath || toStandardOutput_ || file == "-") {
            return;
        }
        struct stat input {};
        struct stat output {};
        if (::stat(file.c_str(), &input) == 0 && ::stat(commandLine_.outputPath->c_str(), &output) == 0 &&
            input.st_dev == output.st_dev && input.st_ino == output.st_ino) {
            throw EPrinterError("the PDF file \"" + EscapedName(*commandLine_.outputPath) +
                                "\" cannot be written: it is the text being printed, which is kept");
        }
    }

    // `startFile`: where the file's text was read meanwhile, when it was.
    bool PrintFile(TPreviewBox& box, const std::string& file, TStartFile* startFile)
    {
        const bool standardInput = file == "-";
        const std::string shownName = EscapedName(standardInput ? std::string(kStandardInputName) : file);
        try {
            RefuseInputAsOutput(file);
            const TTextEncoding encoding = commandLine_.settings.encoding;
            TBoxText loaded = standardInput                                  ? ReadEncodedStandardInput(encoding)
                              : startFile != nullptr && startFile->Pending() ? startFile->Take()
                                                                             : LoadEncodedTextFile(file, encoding);
            if (loaded.invalidBytes > 0) {
                Say(shownName + ": warning: " + InvalidBytesWarning(loaded));
            }
            if (const std::string nul = NulByteWarning(loaded); !nul.empty()) {
                Say(shownName + ": warning: " + nul);
            }
            fontConfiguration_.Wait();
            if (loaded.codePage == TCodePage::cpUtf8) {
                const std::vector<char32_t> missing = CharactersWithoutOutlineFace(loaded.text, kNamedMissing);
                if (!missing.empty()) {
                    Say(shownName + ": warning: no installed face prints " + NamedCharacters(missing) +
                        (missing.size() == kNamedMissing ? " and maybe more" : "") + ": they print as boxes");
                }
            }
            const bool empty = loaded.text.empty();
            if (box.GetCodePage() != loaded.codePage) {
                // The text before is not laid out again in the new code page.
                box.Clear();
                box.SetCodePage(loaded.codePage);
            }
            box.SetFileName(loaded.codePage == TCodePage::cpUtf8 ? shownName : Utf8ToCp932(shownName));
            // Every sheet once: the sheets are made while the text is laid out.
            const bool wholeText = !commandLine_.job.sheets && commandLine_.job.copies == 1;
            if (wholeText) {
                box.PrintText(std::move(loaded.text));
            } else {
                box.SetText(std::move(loaded.text));
            }
            if (box.GetPageCount() == 0) {
                // An empty text is no failure, as printing it in the window is none.
                Say(shownName + (empty ? ": the text is empty, no job sent"
                                       : ": not one row fits on the page with these settings, no job sent"));
                return empty;
            }
            if (!wholeText) {
                const std::optional<std::pair<int, int>> sheets = SheetsToPrint(box, shownName);
                if (!sheets) {
                    return false;
                }
                box.PrintRange(sheets->first, sheets->second, commandLine_.job.copies);
            }
            if (toStandardOutput_) {
                CopyToStandardOutput(Printer().LastJobDestination().filePath);
                Say(shownName + ": written to standard output");
            } else {
                Say(shownName + ": " + WhereTheJobWent(Printer().LastJobDestination()));
            }
            return true;
        } catch (const std::exception& error) {
            Say(shownName + ": " + OneLine(error.what()));
            return false;
        }
    }

    const TCommandLine& commandLine_;
    // The command line as the printer is chosen from: --output - becomes a private file.
    TCommandLine printerLine_;
    const bool toStandardOutput_;
    std::optional<QTemporaryDir> standardOutputFolder_;
    const std::string programName_;
    std::ostream& messages_;
    TFontConfigurationLoad& fontConfiguration_;
    TStartFile& startFile_;
};

} // namespace

int PrintWithoutWindow(const TCommandLine& commandLine, const std::string& programName, std::ostream& messages,
                       TFontConfigurationLoad& fontConfiguration, TStartFile& startFile)
{
    return THeadlessRun(commandLine, programName, messages, fontConfiguration, startFile).Run();
}
