#include "demo/HeadlessPrint.h"

#include <QFileInfo>

#include <exception>
#include <memory>

#include "demo/StartUp.h"
#include "platform/ByteText.h"
#include "platform/Errors.h"
#include "platform/PrinterSelection.h"
#include "platform/TextInput.h"
#include "platform/Utf8Text.h"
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
    THeadlessRun(const TCommandLine& commandLine, const std::string& programName, std::ostream& messages)
        : commandLine_(commandLine),
          programName_(programName),
          messages_(messages)
    {}

    int Run()
    {
        std::unique_ptr<TPreviewBox> box;
        try {
            RefuseExistingOutput();
            SelectPrintingPrinter(commandLine_);
            box = std::make_unique<TPreviewBox>(nullptr);
            ApplyPreviewSettings(*box, commandLine_.settings);
        } catch (const std::exception& error) {
            Say(OneLine(error.what()));
            return kExitJobFailed;
        }
        int failures = 0;
        for (const std::string& file : commandLine_.files) {
            if (!PrintFile(*box, file)) {
                ++failures;
            }
        }
        return failures == 0 ? kExitAllJobsSent : kExitJobFailed;
    }

private:
    // One line on standard error, whatever bytes a name or a reason brings along.
    void Say(const std::string& line) { messages_ << programName_ << ": " << EscapedLine(line) << '\n' << std::flush; }

    // Before anything is laid out; the printer refuses again when the file appears meanwhile.
    void RefuseExistingOutput() const
    {
        if (commandLine_.outputPath && !commandLine_.force &&
            QFileInfo::exists(QString::fromStdString(*commandLine_.outputPath))) {
            throw EPrinterError("the PDF file \"" + *commandLine_.outputPath +
                                "\" exists already and is kept (--force replaces it)");
        }
    }

    bool PrintFile(TPreviewBox& box, const std::string& file)
    {
        const bool standardInput = file == "-";
        const std::string shownName = EscapedName(standardInput ? std::string(kStandardInputName) : file);
        try {
            const TTextEncoding encoding = commandLine_.settings.encoding;
            TBoxText loaded = standardInput ? ReadEncodedStandardInput(encoding) : LoadEncodedTextFile(file, encoding);
            if (loaded.invalidBytes > 0) {
                Say(shownName + ": warning: " + InvalidBytesWarning(loaded));
            }
            const bool empty = loaded.text.empty();
            if (box.GetCodePage() != loaded.codePage) {
                // The text before is not laid out again in the new code page.
                box.Clear();
                box.SetCodePage(loaded.codePage);
            }
            box.SetFileName(loaded.codePage == TCodePage::cpUtf8 ? shownName : Utf8ToCp932(shownName));
            box.SetText(std::move(loaded.text));
            if (box.GetPageCount() == 0) {
                // An empty text is no failure, as printing it in the window is none.
                Say(shownName + (empty ? ": the text is empty, no job sent"
                                       : ": not one row fits on the page with these settings, no job sent"));
                return empty;
            }
            box.Print();
            Say(shownName + ": " + WhereTheJobWent(Printer().LastJobDestination()));
            return true;
        } catch (const std::exception& error) {
            Say(shownName + ": " + OneLine(error.what()));
            return false;
        }
    }

    const TCommandLine& commandLine_;
    const std::string programName_;
    std::ostream& messages_;
};

} // namespace

int PrintWithoutWindow(const TCommandLine& commandLine, const std::string& programName, std::ostream& messages)
{
    return THeadlessRun(commandLine, programName, messages).Run();
}
