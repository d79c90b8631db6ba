#include "demo/StartUp.h"

#include <exception>

#include "demo/Frame.h"
#include "platform/Errors.h"
#include "platform/PrinterSelection.h"
#include "platform/TextInput.h"
#include "platform/qt/QtEmbeddedPdfPrinter.h"
#include "platform/qt/QtPrinterSelection.h"

namespace {

// Of a file read at start, the bytes whose lines are laid out before the rest is read: more
// than the grid's first sheets take.
constexpr std::size_t kStartHeadBytes = std::size_t{1} << 20;

// The queue asked for and where it was named, if any.
std::optional<TNamedQueue> AskedQueue(const std::optional<std::string>& printerQueue)
{
    if (printerQueue) {
        return TNamedQueue{*printerQueue, "--printer"};
    }
    return QueueNamedByEnvironment();
}

std::string UnavailableQueueText(const TNamedQueue& asked)
{
    return "print queue \"" + asked.queue + "\" (named by " + asked.variable +
           ") is not available: no such queue, or the print spooler is not running";
}

} // namespace

std::optional<TPrinterNotice> SelectWindowPrinter(const std::optional<std::string>& printerQueue)
{
    const std::optional<TNamedQueue> asked = AskedQueue(printerQueue);
    if (!asked) {
        SetPrinter(MakeDefaultPrinter());
        return std::nullopt;
    }
    if (QueueIsAvailable(asked->queue)) {
        SetPrinter(MakeCupsPrinter(asked->queue));
        return std::nullopt;
    }
    SetPrinter(MakeDefaultPrinter());
    const std::string used = Printer().Name();
    return TPrinterNotice{UnavailableQueueText(*asked) + "; using \"" + used + "\" instead",
                          "印刷キュー \"" + asked->queue + "\"（" + asked->variable +
                              " で指定）が見つからないか、印刷スプーラーが動いていません。\n代わりに \"" + used +
                              "\" を使います。"};
}

void SelectPrintingPrinter(const TCommandLine& commandLine)
{
    if (commandLine.outputPath) {
        SetPrinter(MakeEmbeddedPdfFilePrinter(*commandLine.outputPath, commandLine.force));
        return;
    }
    const std::optional<TNamedQueue> asked = AskedQueue(commandLine.printerQueue);
    if (!asked) {
        SetPrinter(MakeDefaultPrinter());
        return;
    }
    if (!QueueIsAvailable(asked->queue)) {
        throw EPrinterError("cannot print: " + UnavailableQueueText(*asked));
    }
    SetPrinter(MakeCupsPrinter(asked->queue));
}

TStartFile::TStartFile(const TCommandLine& commandLine)
{
    // A future of std::async waits for its thread when it is destroyed untaken.
    if (!commandLine.files.empty() && commandLine.files.front() != "-") {
        text_ = std::async(std::launch::async, LoadEncodedTextFile, commandLine.files.front(),
                           commandLine.settings.encoding);
    }
}

TBoxText TStartFile::Take()
{
    return text_.get();
}

void PrepareWindow(TForm1& form, const TCommandLine& commandLine, TStartFile* startFile)
{
    const TPreviewSettings& settings = commandLine.settings;
    TPreviewBox& box = *form.PreviewBox1;
    // The paper and the queue's options, else why not: the file opens all the same.
    std::exception_ptr jobFailure;
    try {
        ApplyJobPaper(commandLine.job);
        form.SetQueueOptions(commandLine.job.queueOptions);
    } catch (const std::exception&) {
        jobFailure = std::current_exception();
    }
    box.ReadPrinterInfo();
    form.RefreshPrinterChoice();
    const TJobSettings& job = commandLine.job;
    form.SetPrintStart(job.sheets ? job.sheets->first : 1, job.sheets ? job.sheets->last : std::nullopt, job.copies);
    ApplyPreviewSettings(box, settings);
    // The refresh button lays out with the font dialog's font, and the spin controls step
    // from their positions: both start from what the command line set.
    if (settings.font) {
        form.FontDialog1->Font() = *box.GetFont();
    }
    form.ShowBoxValuesInFields();
    form.OpenDialog1->SetEncoding(settings.encoding);
    if (!commandLine.files.empty()) {
        const std::string& path = commandLine.files.front();
        if (startFile != nullptr && startFile->Pending()) {
            // A long file's first lines are laid out while the rest is read.
            if (std::optional<TBoxText> head = LoadCp932TextHead(path, settings.encoding, kStartHeadBytes)) {
                form.OpenFileAtStartAsRead(
                    path, std::move(*head), [startFile] { return startFile->Read(); },
                    [startFile] { return startFile->Take(); });
            } else {
                form.OpenFileAtStart(path, [startFile] { return startFile->Take(); });
            }
        } else {
            form.OpenFileAtStart(path, [&] { return LoadEncodedTextFile(path, settings.encoding); });
        }
    }
    form.UpdateStatusStrip();
    if (jobFailure) {
        std::rethrow_exception(jobFailure);
    }
}
