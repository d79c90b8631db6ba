#include <QPageLayout>
#include <QPrinter>
#include <QPrinterInfo>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>

#include "Errors.h"
#include "Printer.h"
#include "QtPageCanvas.h"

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
    std::string queue = NonEmptyEnvironment("PRINTER");
    if (queue.empty()) {
        queue = NonEmptyEnvironment("LPDEST");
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

// A CUPS queue through Qt's print support. Qt silently falls back to PDF output when the
// queue does not exist or no spooler answers, so the queue is looked up explicitly.
class TCupsPrinter final : public TPrinter {
public:
    explicit TCupsPrinter(std::string queueName)
        : queueName_(std::move(queueName)), printer_(QPrinter::HighResolution), textDevice_(MakeQtTextDevice())
    {
        printer_.setPrinterName(QString::fromStdString(queueName_));
        printer_.setResolution(600);
        printer_.setOutputFormat(QPrinter::NativeFormat);
        printer_.setFullPage(false);
    }

    ~TCupsPrinter() override
    {
        if (painter_.isActive()) {
            printer_.abort();
            painter_.end();
        }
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
        if (painter_.isActive()) {
            throw EPrinterError("Printer \"" + queueName_ + "\" is already printing a job");
        }
        EnsureAvailable();
        printer_.setDocName(QString::fromStdString(JobName(Title())));
        if (!painter_.begin(&printer_)) {
            throw EPrinterError("Cannot start a print job on printer \"" + queueName_ + "\"");
        }
        canvas_ = std::make_unique<TQtPageCanvas>(painter_, *textDevice_);
    }

    TCanvas& Canvas() override
    {
        if (!canvas_) {
            throw EPrinterError("Printer \"" + queueName_ + "\" has no page to draw on: no job is being printed");
        }
        return *canvas_;
    }

    void NewPage() override
    {
        RequirePrinting("start a new page");
        if (!printer_.newPage()) {
            throw EPrinterError("Cannot start a new page on printer \"" + queueName_ + "\"");
        }
    }

    void EndDoc() override
    {
        RequirePrinting("finish the job");
        canvas_.reset();
        const bool ended = painter_.end();
        if (!ended || printer_.printerState() == QPrinter::Error) {
            throw EPrinterError("Cannot hand the print job to printer \"" + queueName_ + "\"");
        }
    }

    void Abort() override
    {
        canvas_.reset();
        if (painter_.isActive()) {
            printer_.abort();
            painter_.end();
        }
    }

    bool Printing() const override { return painter_.isActive(); }

private:
    void EnsureAvailable() const
    {
        if (QPrinterInfo::printerInfo(QString::fromStdString(queueName_)).isNull()) {
            throw EPrinterError("Printer \"" + queueName_ +
                                "\" is not available (no such print queue, or the print spooler is not running)");
        }
    }

    void RequirePrinting(const std::string& action) const
    {
        if (!painter_.isActive()) {
            throw EPrinterError("Cannot " + action + " on printer \"" + queueName_ + "\": no job is being printed");
        }
    }

    std::string queueName_;
    QPrinter printer_;
    QPainter painter_;
    std::unique_ptr<TTextDevice> textDevice_;
    std::unique_ptr<TQtPageCanvas> canvas_;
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
