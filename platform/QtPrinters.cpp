#include <QDir>
#include <QPageLayout>
#include <QPoint>
#include <QProcess>
#include <QPrinter>
#include <QPrinterInfo>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>

#include "Errors.h"
#include "Printer.h"
#include "QtPdfJob.h"

namespace {

// The one selected printer: the only global mutable state of the program.
std::unique_ptr<TPrinter>& SelectedPrinter()
{
    static std::unique_ptr<TPrinter> selected;
    return selected;
}

std::string NonEmptyEnvironment(const char* name)
{
    const char* value = std::getenv(name);
    return value != nullptr ? std::string(value) : std::string();
}

std::unique_ptr<TPrinter> SelectPrinter()
{
    // As lp and the CUPS library choose: LPDEST first, then PRINTER, whose traditional
    // placeholder value "lp" names no queue.
    std::string queue = NonEmptyEnvironment("LPDEST");
    if (queue.empty()) {
        queue = NonEmptyEnvironment("PRINTER");
        if (queue == "lp") {
            queue.clear();
        }
    }
    if (!queue.empty()) {
        return MakeCupsPrinter(queue);
    }
    const QPrinterInfo defaultPrinter = QPrinterInfo::defaultPrinter();
    if (!defaultPrinter.isNull()) {
        return MakeCupsPrinter(defaultPrinter.printerName().toStdString());
    }
    const QList<QPrinterInfo> available = QPrinterInfo::availablePrinters();
    if (!available.isEmpty()) {
        return MakeCupsPrinter(available.front().printerName().toStdString());
    }
    return MakeEmbeddedPdfPrinter(DefaultPdfOutputFolder());
}

// A CUPS queue. Its metrics come from Qt's print support for the queue. Qt's own CUPS job
// cannot be aborted (its abort does nothing and ending the painter submits the job) and it
// drops the spooler's answer, so the job is written as PDF to a temporary file with the
// queue's page layout and handed to the spooler with `lp` when it is complete.
class TCupsPrinter final : public TPrinter {
public:
    explicit TCupsPrinter(std::string queueName)
        : queueName_(std::move(queueName)), printer_(QPrinter::HighResolution), textDevice_(MakeQtTextDevice()),
          job_(*textDevice_)
    {
        printer_.setPrinterName(QString::fromStdString(queueName_));
        printer_.setResolution(kPixelsPerInch);
        printer_.setOutputFormat(QPrinter::NativeFormat);
        printer_.setFullPage(false);
    }

    std::string Name() const override { return queueName_; }

    int GetDeviceCaps(TDeviceCap capability) override
    {
        // The metrics are read in a burst that begins with the horizontal resolution: one
        // look-up of the queue per burst.
        if (capability == LOGPIXELSX) {
            EnsureAvailable();
        }
        const QRect paper = printer_.paperRect(QPrinter::DevicePixel).toRect();
        const QRect page = printer_.pageRect(QPrinter::DevicePixel).toRect();
        switch (capability) {
        case HORZSIZE:
            return printer_.widthMM();
        case VERTSIZE:
            return printer_.heightMM();
        case HORZRES:
            return page.width();
        case VERTRES:
            return page.height();
        case LOGPIXELSX:
            return printer_.logicalDpiX();
        case LOGPIXELSY:
            return printer_.logicalDpiY();
        case PHYSICALWIDTH:
            return paper.width();
        case PHYSICALHEIGHT:
            return paper.height();
        case PHYSICALOFFSETX:
            return page.left() - paper.left();
        case PHYSICALOFFSETY:
            return page.top() - paper.top();
        }
        return 0;
    }

    std::optional<TDevMode> DevMode() override { return TDevMode{0, 100}; }

    const TTextDevice& TextDevice() const override { return *textDevice_; }

    void BeginDoc() override
    {
        if (Printing()) {
            throw EPrinterError("Printer \"" + queueName_ + "\" is already printing a job");
        }
        EnsureAvailable();
        jobName_ = JobName(Title());
        if (!job_.CreateFile(QDir(QDir::tempPath()).filePath("print-job-XXXXXX.pdf"))) {
            throw EPrinterError("Cannot start a print job on printer \"" + queueName_ +
                                "\": no temporary file for the job (" + job_.FailureReason() + ")");
        }
        // Qt puts the painter's origin at the corner of the layout's margins, the queue's
        // unprintable strips: already the canvas origin.
        if (!job_.Start(QString::fromStdString(jobName_), kPixelsPerInch, printer_.pageLayout(), QPoint(0, 0))) {
            throw EPrinterError("Cannot start a print job on printer \"" + queueName_ + "\"");
        }
    }

    TCanvas& Canvas() override
    {
        RequirePrinting("draw on a page");
        return job_.Canvas();
    }

    void NewPage() override
    {
        RequirePrinting("start a new page");
        if (!job_.NewPage()) {
            throw EPrinterError("Cannot start a new page on printer \"" + queueName_ + "\"");
        }
    }

    void EndDoc() override
    {
        RequirePrinting("finish the job");
        if (!job_.Finish()) {
            throw EPrinterError("Cannot write the print job for printer \"" + queueName_ +
                                "\": " + job_.FailureReason());
        }
        // lp sends the file's content to the spooler: the spool file goes whether the job was
        // taken or refused.
        try {
            Submit(job_.FilePath(), job_.FinishedLayout().pageSize().key());
        } catch (...) {
            job_.Discard();
            throw;
        }
        job_.Discard();
    }

    void Abort() override { job_.Discard(); }

    bool Printing() const override { return job_.Active(); }

private:
    static constexpr int kPixelsPerInch = 600;
    static constexpr int kSubmitTimeoutMilliseconds = 120000;

    void EnsureAvailable() const
    {
        if (QPrinterInfo::printerInfo(QString::fromStdString(queueName_)).isNull()) {
            throw EPrinterError("Printer \"" + queueName_ +
                                "\" is not available (no such print queue, or the print spooler is not running)");
        }
    }

    void RequirePrinting(const std::string& action) const
    {
        if (!job_.Active()) {
            throw EPrinterError("Cannot " + action + " on printer \"" + queueName_ + "\": no job is being printed");
        }
    }

    void Submit(const QString& path, const QString& pageSizeKey) const
    {
        QStringList arguments{"-d", QString::fromStdString(queueName_), "-t", QString::fromStdString(jobName_)};
        if (!pageSizeKey.isEmpty()) {
            arguments << "-o" << "media=" + pageSizeKey;
        }
        arguments << "-o" << "sides=one-sided" << "--" << path;
        QProcess lp;
        lp.start("lp", arguments);
        if (!lp.waitForStarted()) {
            throw EPrinterError("Cannot hand the print job to printer \"" + queueName_ +
                                "\": the lp command could not be run (" + lp.errorString().toStdString() + ")");
        }
        if (!lp.waitForFinished(kSubmitTimeoutMilliseconds)) {
            lp.kill();
            lp.waitForFinished();
            throw EPrinterError("Cannot hand the print job to printer \"" + queueName_ +
                                "\": the spooler did not answer within " +
                                std::to_string(kSubmitTimeoutMilliseconds / 1000) + " seconds");
        }
        if (lp.exitStatus() != QProcess::NormalExit || lp.exitCode() != 0) {
            const QString answer = QString::fromLocal8Bit(lp.readAllStandardError()).trimmed();
            throw EPrinterError("Printer \"" + queueName_ + "\" refused the print job: " +
                                (answer.isEmpty() ? std::string("lp failed") : answer.toStdString()));
        }
    }

    std::string queueName_;
    QPrinter printer_;
    std::unique_ptr<TTextDevice> textDevice_;
    std::string jobName_;
    TQtPdfJob job_;
};

} // namespace

TPrinter& Printer()
{
    std::unique_ptr<TPrinter>& selected = SelectedPrinter();
    if (!selected) {
        selected = SelectPrinter();
    }
    return *selected;
}

std::unique_ptr<TPrinter> SetPrinter(std::unique_ptr<TPrinter> printer)
{
    std::unique_ptr<TPrinter> previous = std::move(SelectedPrinter());
    SelectedPrinter() = std::move(printer);
    return previous;
}

std::unique_ptr<TPrinter> MakeCupsPrinter(const std::string& queueName)
{
    return std::make_unique<TCupsPrinter>(queueName);
}
