// A CUPS queue. Its metrics come from Qt's print support for the queue. Qt's own CUPS job
// cannot be aborted (its abort does nothing and ending the painter submits the job) and it
// drops the spooler's answer, so the job is written as PDF to a temporary file with the
// queue's page layout and handed to the spooler with `lp` when it is complete.
#include <QDir>
#include <QPageLayout>
#include <QPoint>
#include <QPrinter>
#include <QPrinterInfo>
#include <QProcess>
#include <QRegularExpression>

#include <memory>
#include <optional>
#include <string>

#include "platform/Errors.h"
#include "platform/PrinterSelection.h"
#include "platform/qt/QtPdfPrinter.h"

namespace {

class TCupsPrinter final : public TQtPdfPrinter {
public:
    explicit TCupsPrinter(std::string queueName) : queueName_(std::move(queueName)), printer_(QPrinter::HighResolution)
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

    TJobDestination LastJobDestination() const override
    {
        return lastRequestId_ ? TJobDestination{queueName_, *lastRequestId_, {}} : TJobDestination{};
    }

protected:
    std::string Described() const override { return "printer \"" + queueName_ + "\""; }

    TJobSetup PrepareJob(const std::string&) override
    {
        EnsureAvailable();
        // Qt puts the painter's origin at the corner of the layout's margins, the queue's
        // unprintable strips: already the canvas origin.
        return TJobSetup{QDir(QDir::tempPath()).filePath("print-job-XXXXXX.pdf"), printer_.pageLayout(), QPoint(0, 0),
                         kPixelsPerInch};
    }

    // lp sends the file's content to the spooler.
    void Deliver(const QString& path, const QPageLayout& layout) override
    {
        lastRequestId_ = Submit(path, layout.pageSize().key());
    }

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

    // The spooler's request id, QUEUE-12 in lp's answer "request id is QUEUE-12 (1 file(s))";
    // empty when lp said none.
    std::string Submit(const QString& path, const QString& pageSizeKey) const
    {
        QStringList arguments{"-d", QString::fromStdString(queueName_), "-t",
                              QString::fromStdString(JobNameOfCurrentJob())};
        if (!pageSizeKey.isEmpty()) {
            arguments << "-o"
                      << "media=" + pageSizeKey;
        }
        arguments << "-o"
                  << "sides=one-sided"
                  << "--" << path;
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
        // The sentence around the id is translated with the user's locale; the id is not.
        const QRegularExpression requestIdPattern(
            "(?<![\\w.-])" + QRegularExpression::escape(QString::fromStdString(queueName_)) + "-[0-9]+\\b",
            QRegularExpression::CaseInsensitiveOption);
        const QRegularExpressionMatch requestId =
            requestIdPattern.match(QString::fromLocal8Bit(lp.readAllStandardOutput()));
        return requestId.hasMatch() ? requestId.captured(0).toStdString() : std::string();
    }

    std::string queueName_;
    QPrinter printer_;
    // Set once a job went to the spooler.
    std::optional<std::string> lastRequestId_;
};

} // namespace

std::unique_ptr<TPrinter> MakeCupsPrinter(const std::string& queueName)
{
    return std::make_unique<TCupsPrinter>(queueName);
}
