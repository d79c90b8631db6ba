// A CUPS queue. Its metrics come from Qt's print support for the queue. Qt's own CUPS job
// cannot be aborted (its abort does nothing and ending the painter submits the job) and it
// drops the spooler's answer, so the job is written as PDF to a temporary file with the
// queue's page layout and handed to the spooler with `lp` when it is complete.
#include <QDir>
#include <QFile>
#include <QPageLayout>
#include <QPoint>
#include <QPrinter>
#include <QPrinterInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QStringList>
#include <QUrl>

#include <cups/cups.h>
#include <cups/ppd.h>
#include <dlfcn.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/Errors.h"
#include "platform/print/PdfPrinter.h"
#include "platform/qt/QtPrintFonts.h"
#include "platform/qt/QtPrinterSelection.h"

namespace {

// An option of a queue's driver: "Duplex" with its choices "None", "DuplexNoTumble"…
struct TQueueOption {
    QString name;
    QStringList choices;
};

// libcups, opened the first time a queue's driver options are looked up rather than linked: it
// brings the TLS, Kerberos and service discovery libraries, whose loading and set-up cost every
// start of the program about 10 ms, while most runs (a PDF file, a window that prints to no
// queue with options) never call it. Qt's own print support for a CUPS queue has it loaded by
// then. Opened once and never closed; its functions are only read after that.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
class TCupsLibrary {
public:
    // The library's functions, or none when it cannot be opened.
    static const TCupsLibrary* Get()
    {
        static const std::optional<TCupsLibrary> library = Open();
        return library ? &*library : nullptr;
    }

    decltype(&::httpConnect2) httpConnect2 = nullptr;
    decltype(&::httpClose) httpClose = nullptr;
    decltype(&::httpSetTimeout) httpSetTimeout = nullptr;
    decltype(&::cupsServer) cupsServer = nullptr;
    decltype(&::ippPort) ippPort = nullptr;
    decltype(&::cupsEncryption) cupsEncryption = nullptr;
    decltype(&::cupsTempFd) cupsTempFd = nullptr;
    decltype(&::cupsGetFd) cupsGetFd = nullptr;
    decltype(&::ppdOpenFile) ppdOpenFile = nullptr;
    decltype(&::ppdClose) ppdClose = nullptr;

private:
    static std::optional<TCupsLibrary> Open()
    {
        // The name libcups has had since CUPS 1.2, the one the build linked against.
        void* const handle = ::dlopen("libcups.so.2", RTLD_NOW | RTLD_LOCAL);
        if (handle == nullptr) {
            return std::nullopt;
        }
        TCupsLibrary library;
        const bool found = Find(handle, "httpConnect2", library.httpConnect2) &&
                           Find(handle, "httpClose", library.httpClose) &&
                           Find(handle, "httpSetTimeout", library.httpSetTimeout) &&
                           Find(handle, "cupsServer", library.cupsServer) && Find(handle, "ippPort", library.ippPort) &&
                           Find(handle, "cupsEncryption", library.cupsEncryption) &&
                           Find(handle, "cupsTempFd", library.cupsTempFd) &&
                           Find(handle, "cupsGetFd", library.cupsGetFd) &&
                           Find(handle, "ppdOpenFile", library.ppdOpenFile) &&
                           Find(handle, "ppdClose", library.ppdClose);
        if (!found) {
            ::dlclose(handle);
            return std::nullopt;
        }
        return library;
    }

    template <typename TFunction>
    static bool Find(void* handle, const char* name, TFunction& function)
    {
        function = reinterpret_cast<TFunction>(::dlsym(handle, name));
        return function != nullptr;
    }
};
#pragma GCC diagnostic pop

// libcups marks its PPD functions deprecated in favour of cupsCopyDestInfo, which reports the
// queue's IPP attributes (sides, media) but not the driver's own options and their choices
// ("Duplex" is one of "None", "DuplexNoTumble"…) that a queue's options are checked against;
// for a PPD queue these functions are still the spooler's own reading of the driver.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"

// The options of a PPD group and of its subgroups, each with its choices in the PPD's order.
void AddGroupOptions(const ppd_group_t& group, std::vector<TQueueOption>& options)
{
    for (int optionIndex = 0; optionIndex < group.num_options; ++optionIndex) {
        const ppd_option_t& option = group.options[optionIndex];
        TQueueOption offered{QString::fromUtf8(option.keyword), {}};
        for (int choiceIndex = 0; choiceIndex < option.num_choices; ++choiceIndex) {
            offered.choices << QString::fromUtf8(option.choices[choiceIndex].choice);
        }
        options.push_back(std::move(offered));
    }
    for (int subgroupIndex = 0; subgroupIndex < group.num_subgroups; ++subgroupIndex) {
        AddGroupOptions(group.subgroups[subgroupIndex], options);
    }
}

// The driver's options of a PPD as libcups reads the file for the spooler's filters (the UI
// options of every group, JCL ones too); none when it cannot be read.
std::vector<TQueueOption> PpdOptions(const TCupsLibrary& cups, const std::string& ppdPath)
{
    std::vector<TQueueOption> options;
    const std::unique_ptr<ppd_file_t, decltype(&::ppdClose)> ppd(cups.ppdOpenFile(ppdPath.c_str()), cups.ppdClose);
    if (!ppd) {
        return options;
    }
    for (int groupIndex = 0; groupIndex < ppd->num_groups; ++groupIndex) {
        AddGroupOptions(ppd->groups[groupIndex], options);
    }
    return options;
}

#pragma GCC diagnostic pop

// A file of ours removed when the look-up ends, whatever its outcome.
class TTemporaryFile {
public:
    explicit TTemporaryFile(std::string path) : path_(std::move(path)) {}
    TTemporaryFile(const TTemporaryFile&) = delete;
    TTemporaryFile& operator=(const TTemporaryFile&) = delete;
    ~TTemporaryFile() { ::unlink(path_.c_str()); }
    const std::string& Path() const { return path_; }

private:
    std::string path_;
};

// The driver's options of the queue's PPD as the spooler serves it at /printers/QUEUE.ppd;
// none when the queue has no PPD, the spooler does not answer within the time or libcups cannot be
// opened. The spooler
// is the one libcups finds (CUPS_SERVER, client.conf, the local socket). cupsGetPPD3 is not
// used: for a spooler on this machine it reads the PPD folder of the system's configuration
// instead of asking, which is another spooler's PPD when CUPS_SERVER names a private one, and
// it waits up to 30 seconds for a connection.
std::vector<TQueueOption> FetchQueueOptions(const std::string& queue, int timeoutMilliseconds)
{
    const TCupsLibrary* const cups = TCupsLibrary::Get();
    if (cups == nullptr) {
        return {};
    }
    const std::unique_ptr<http_t, decltype(&::httpClose)> spooler(
        cups->httpConnect2(cups->cupsServer(), cups->ippPort(), nullptr, AF_UNSPEC, cups->cupsEncryption(), 1,
                           timeoutMilliseconds, nullptr),
        cups->httpClose);
    if (!spooler) {
        return {};
    }
    // Without a callback, a read that waits longer than this fails instead of waiting on.
    cups->httpSetTimeout(spooler.get(), timeoutMilliseconds / 1000.0, nullptr, nullptr);
    char ppdPath[1024];
    const int ppdFd = cups->cupsTempFd(ppdPath, sizeof ppdPath);
    if (ppdFd < 0) {
        return {};
    }
    const TTemporaryFile ppdFile(ppdPath);
    const QByteArray resource = "/printers/" + QUrl::toPercentEncoding(QString::fromStdString(queue)) + ".ppd";
    const http_status_t status = cups->cupsGetFd(spooler.get(), resource.constData(), ppdFd);
    ::close(ppdFd);
    return status == HTTP_STATUS_OK ? PpdOptions(*cups, ppdFile.Path()) : std::vector<TQueueOption>();
}

class TCupsPrinter final : public TPdfPrinter {
public:
    explicit TCupsPrinter(std::string queueName)
        : TPdfPrinter(MakeQtPrintFonts(), &MakeQtPrintFonts),
          queueName_(std::move(queueName)),
          printer_(QPrinter::HighResolution)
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
        return lastRequestId_ ? TJobDestination{queueName_, *lastRequestId_, {}, lastJobHeld_} : TJobDestination{};
    }

    // The paper sizes the queue's driver lists, by Qt's keys ("A4", "Letter").
    std::vector<std::string> PaperSizes() const override
    {
        std::vector<std::string> names;
        for (const QPageSize& size :
             QPrinterInfo::printerInfo(QString::fromStdString(queueName_)).supportedPageSizes()) {
            names.push_back(size.key().toStdString());
        }
        return names;
    }

    std::optional<TPaperMillimetres> PaperSizeMillimetres(const std::string& size) const override
    {
        for (const QPageSize& offered :
             QPrinterInfo::printerInfo(QString::fromStdString(queueName_)).supportedPageSizes()) {
            if (offered.key().toStdString() == size) {
                const QSizeF millimetres = offered.size(QPageSize::Millimeter);
                return TPaperMillimetres{static_cast<int>(std::lround(millimetres.width())),
                                         static_cast<int>(std::lround(millimetres.height()))};
            }
        }
        return std::nullopt;
    }

    TPaperSetting Paper() const override
    {
        const QPageLayout layout = printer_.pageLayout();
        return TPaperSetting{layout.pageSize().key().toStdString(), layout.orientation() == QPageLayout::Landscape
                                                                        ? TPaperOrientation::Landscape
                                                                        : TPaperOrientation::Portrait};
    }

    void SetPaper(const TPaperSetting& paper) override
    {
        EnsureAvailable();
        for (const QPageSize& size :
             QPrinterInfo::printerInfo(QString::fromStdString(queueName_)).supportedPageSizes()) {
            if (size.key().toStdString() == paper.size) {
                if (!printer_.setPageSize(size)) {
                    throw EPrinterError("Printer \"" + queueName_ + "\" did not take the paper size " + paper.size);
                }
                printer_.setPageOrientation(paper.orientation == TPaperOrientation::Landscape ? QPageLayout::Landscape
                                                                                              : QPageLayout::Portrait);
                return;
            }
        }
        throw EPrinterError("Printer \"" + queueName_ + "\" offers no paper size \"" + paper.size + "\"");
    }

    bool TakesJobOptions() const override { return true; }

    void SetJobOptions(const std::vector<TJobOption>& options) override
    {
        if (options.empty()) {
            jobOptions_.clear();
            return;
        }
        EnsureAvailable();
        const std::vector<TQueueOption> offered = QueueOptions();
        for (const TJobOption& option : options) {
            CheckJobOption(option, offered);
        }
        jobOptions_ = options;
    }

protected:
    std::string Described() const override { return "printer \"" + queueName_ + "\""; }

    TJobSetup PrepareJob(const std::string&) override
    {
        EnsureAvailable();
        // Qt puts the painter's origin at the corner of the layout's margins, the queue's
        // unprintable strips: already the canvas origin.
        const QPageLayout layout = printer_.pageLayout();
        // Qt gives the paper in whole points; its millimetres are the paper's own measure (A4 is
        // 210 × 297 mm, 595.28 × 841.89 points).
        const QRectF page = layout.fullRect(QPageLayout::Millimeter);
        const QPointF origin = layout.paintRect(QPageLayout::Point).topLeft();
        jobPageSizeKey_ = layout.pageSize().key();
        const std::string fileTemplate =
            QFile::encodeName(QDir(QDir::tempPath()).filePath("print-job-XXXXXX.pdf")).toStdString();
        return TJobSetup{fileTemplate,
                         TPdfPageSetup{page.width() * kPointsPerMillimetre, page.height() * kPointsPerMillimetre,
                                       origin.x(), origin.y(), kPixelsPerInch}};
    }

    // lp sends the file's content to the spooler.
    void Deliver(const std::string& path) override
    {
        lastRequestId_ = Submit(QFile::decodeName(path.c_str()), jobPageSizeKey_);
        lastJobHeld_ = QueueStopped();
    }

private:
    static constexpr int kPixelsPerInch = 600;

    // The driver's options, from the queue's PPD as the spooler serves it; none when it has
    // no PPD or does not answer.
    std::vector<TQueueOption> QueueOptions() const { return FetchQueueOptions(queueName_, kLookupTimeoutMilliseconds); }

    // An option the queue's driver lists takes one of its choices; two-sided printing needs a
    // driver that can; other options go to the spooler, which knows the standard ones.
    void CheckJobOption(const TJobOption& option, const std::vector<TQueueOption>& offered) const
    {
        const QString name = QString::fromStdString(option.name);
        const QString value = QString::fromStdString(option.value);
        const std::string asked = option.name + "=" + option.value;
        if (name == QStringLiteral("sides")) {
            const QStringList sides{"one-sided", "two-sided-long-edge", "two-sided-short-edge"};
            if (!sides.contains(value)) {
                throw EPrinterError("Printer \"" + queueName_ + "\" has no " + asked +
                                    ": sides is one-sided, two-sided-long-edge or two-sided-short-edge");
            }
            for (const TQueueOption& driverOption : offered) {
                if (driverOption.name == QStringLiteral("Duplex") && value != QStringLiteral("one-sided") &&
                    driverOption.choices == QStringList{"None"}) {
                    throw EPrinterError("Printer \"" + queueName_ + "\" cannot print two-sided (" + asked + ")");
                }
            }
            return;
        }
        for (const TQueueOption& driverOption : offered) {
            if (driverOption.name.compare(name, Qt::CaseInsensitive) != 0) {
                continue;
            }
            if (!driverOption.choices.contains(value, Qt::CaseInsensitive)) {
                throw EPrinterError("Printer \"" + queueName_ + "\" offers no " + asked + ": " + option.name +
                                    " is one of " + driverOption.choices.join(", ").toStdString());
            }
            return;
        }
    }
    static constexpr int kSubmitTimeoutMilliseconds = 120000;
    static constexpr int kLookupTimeoutMilliseconds = 10000;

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
        const bool sidesAsked = std::any_of(jobOptions_.begin(), jobOptions_.end(),
                                            [](const TJobOption& option) { return option.name == "sides"; });
        if (!sidesAsked) {
            arguments << "-o"
                      << "sides=one-sided";
        }
        for (const TJobOption& option : jobOptions_) {
            arguments << "-o" << QString::fromStdString(option.name + "=" + option.value);
        }
        arguments << "--" << path;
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
            const std::string spoolerAnswer = answer.isEmpty() ? std::string("lp failed") : answer.toStdString();
            // lp says the same "does not exist" for a queue removed while the job was made
            // as for one never there; a person should read what happened, not "refused".
            if (!SchedulerRunning()) {
                throw EPrinterError("Cannot hand the print job to printer \"" + queueName_ +
                                    "\": the print spooler is not running (" + spoolerAnswer + ")");
            }
            if (QPrinterInfo::printerInfo(QString::fromStdString(queueName_)).isNull()) {
                throw EPrinterError("Cannot hand the print job to printer \"" + queueName_ + "\": the queue " +
                                    queueName_ + " no longer exists (" + spoolerAnswer + ")");
            }
            throw EPrinterError("Printer \"" + queueName_ + "\" refused the print job: " + spoolerAnswer);
        }
        // The sentence around the id is translated with the user's locale; the id is not.
        const QRegularExpression requestIdPattern(
            "(?<![\\w.-])" + QRegularExpression::escape(QString::fromStdString(queueName_)) + "-[0-9]+\\b",
            QRegularExpression::CaseInsensitiveOption);
        const QRegularExpressionMatch requestId =
            requestIdPattern.match(QString::fromLocal8Bit(lp.readAllStandardOutput()));
        return requestId.hasMatch() ? requestId.captured(0).toStdString() : std::string();
    }

    // A stopped (disabled) queue takes jobs and keeps them until it is started again. Qt keeps
    // the state it read first, so the spooler is asked: lpstat says "printer q disabled since …".
    bool QueueStopped() const
    {
        QProcess lpstat;
        lpstat.setProcessEnvironment(SpoolerToolEnvironment());
        lpstat.start("lpstat", {"-p", QString::fromStdString(queueName_)});
        if (!lpstat.waitForFinished(kSubmitTimeoutMilliseconds) || lpstat.exitCode() != 0) {
            return false;
        }
        return QString::fromLocal8Bit(lpstat.readAllStandardOutput()).contains(QStringLiteral(" disabled since"));
    }

    // The spooler's tools answer in their own words, so that their answers can be read.
    static QProcessEnvironment SpoolerToolEnvironment()
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("LC_ALL", "C");
        return environment;
    }

    // Asks the spooler itself, as lpstat does; a scheduler that does not answer is not running.
    static bool SchedulerRunning()
    {
        QProcess lpstat;
        lpstat.start("lpstat", {"-r"});
        if (!lpstat.waitForStarted() || !lpstat.waitForFinished(kLookupTimeoutMilliseconds)) {
            lpstat.kill();
            lpstat.waitForFinished();
            return false;
        }
        return lpstat.exitStatus() == QProcess::NormalExit && lpstat.exitCode() == 0 &&
               QString::fromLocal8Bit(lpstat.readAllStandardOutput()).contains("scheduler is running");
    }

    std::string queueName_;
    QPrinter printer_;
    // The paper of the job being printed, by Qt's key, for lp.
    QString jobPageSizeKey_;
    std::vector<TJobOption> jobOptions_;
    // Set once a job went to the spooler.
    std::optional<std::string> lastRequestId_;
    bool lastJobHeld_ = false;
};

} // namespace

std::unique_ptr<TPrinter> MakeCupsPrinter(const std::string& queueName)
{
    return std::make_unique<TCupsPrinter>(queueName);
}
