// The built-in PDF printer: A4 or another of its paper sizes at 600 pixels per inch, each job
// a new PDF file in a folder or one given file.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMarginsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPoint>
#include <QStandardPaths>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "platform/Errors.h"
#include "platform/print/PdfPrinter.h"
#include "platform/qt/QtEmbeddedPdfPrinter.h"

namespace {

// A job's file name from its UTF-8 job name: no folder separators, no control characters,
// not hidden, without the text's extension; "print" when nothing is left.
std::string SanitisedFileStem(const std::string& jobName)
{
    std::string stem;
    stem.reserve(jobName.size());
    for (const char character : jobName) {
        const auto byte = static_cast<unsigned char>(character);
        if (character == '/' || byte < 0x20 || byte == 0x7F) {
            stem += '_';
        } else {
            stem += character;
        }
    }
    const std::size_t firstShown = stem.find_first_not_of(". ");
    stem = firstShown == std::string::npos ? std::string() : stem.substr(firstShown);
    while (!stem.empty() && stem.back() == ' ') {
        stem.pop_back();
    }
    return stem.empty() ? std::string("print") : PdfFileStem(stem);
}

constexpr int PrintableMillimetres(int printablePixels)
{
    // round(pixels / pixels per inch × 25.4), in integers: pixels × 254 / (ppi × 10).
    const long long scaled = static_cast<long long>(printablePixels) * 254;
    const long long divisor = static_cast<long long>(TEmbeddedPdfMetrics::kPixelsPerInch) * 10;
    return static_cast<int>((scaled + divisor / 2) / divisor);
}

// The paper sizes offered, portrait, in pixels at 600 per inch: the millimetres rounded to the
// nearest pixel, A4 as its metrics have always been. B4 and B5 are the Japanese sizes.
struct TPaperPixels {
    const char* name;
    QPageSize::PageSizeId pageSize;
    int width;
    int height;
};
constexpr TPaperPixels kPapers[] = {
    {"A4", QPageSize::A4, TEmbeddedPdfMetrics::kPaperWidth, TEmbeddedPdfMetrics::kPaperHeight},
    {"A3", QPageSize::A3, 7016, 9921},
    {"A5", QPageSize::A5, 3496, 4961},
    {"B4", QPageSize::JisB4, 6071, 8598},
    {"B5", QPageSize::JisB5, 4299, 6071},
    {"Letter", QPageSize::Letter, 5100, 6600},
    {"Legal", QPageSize::Legal, 5100, 8400},
};

const TPaperPixels* FindPaper(const std::string& name)
{
    for (const TPaperPixels& paper : kPapers) {
        if (name == paper.name) {
            return &paper;
        }
    }
    return nullptr;
}

// Where the jobs go: new files named after each job in a folder, or one given file.
struct TPdfTarget {
    std::string folder;
    // The one file every job is written to; empty for files named after the jobs.
    std::string filePath;
    bool replaceExisting = false;
};

class TEmbeddedPdfPrinter final : public TQtPdfPrinter {
public:
    explicit TEmbeddedPdfPrinter(TPdfTarget target) : target_(std::move(target)) {}

    std::string Name() const override
    {
        return "PDF file printer (" + (target_.filePath.empty() ? target_.folder : target_.filePath) + ")";
    }

    int GetDeviceCaps(TDeviceCap capability) override
    {
        using M = TEmbeddedPdfMetrics;
        const bool landscape = paper_.orientation == TPaperOrientation::Landscape;
        const int paperWidth = landscape ? paperPixels_->height : paperPixels_->width;
        const int paperHeight = landscape ? paperPixels_->width : paperPixels_->height;
        const int printableWidth = paperWidth - 2 * M::kStrip;
        const int printableHeight = paperHeight - 2 * M::kStrip;
        switch (capability) {
        case HORZSIZE:
            return PrintableMillimetres(printableWidth);
        case VERTSIZE:
            return PrintableMillimetres(printableHeight);
        case HORZRES:
            return printableWidth;
        case VERTRES:
            return printableHeight;
        case LOGPIXELSX:
        case LOGPIXELSY:
            return M::kPixelsPerInch;
        case PHYSICALWIDTH:
            return paperWidth;
        case PHYSICALHEIGHT:
            return paperHeight;
        case PHYSICALOFFSETX:
        case PHYSICALOFFSETY:
            return M::kStrip;
        }
        return 0;
    }

    std::optional<TDevMode> DevMode() override { return TDevMode{0, 100}; }

    TJobDestination LastJobDestination() const override { return TJobDestination{{}, {}, lastOutputPath_}; }

    std::vector<std::string> PaperSizes() const override
    {
        std::vector<std::string> names;
        for (const TPaperPixels& paper : kPapers) {
            names.emplace_back(paper.name);
        }
        return names;
    }

    std::optional<TPaperMillimetres> PaperSizeMillimetres(const std::string& size) const override
    {
        const TPaperPixels* const found = FindPaper(size);
        if (found == nullptr) {
            return std::nullopt;
        }
        const QSizeF millimetres = QPageSize(found->pageSize).size(QPageSize::Millimeter);
        return TPaperMillimetres{static_cast<int>(std::lround(millimetres.width())),
                                 static_cast<int>(std::lround(millimetres.height()))};
    }

    TPaperSetting Paper() const override { return paper_; }

    void SetPaper(const TPaperSetting& paper) override
    {
        const TPaperPixels* const found = FindPaper(paper.size);
        if (found == nullptr) {
            throw EPrinterError("The " + Name() + " offers no paper size \"" + paper.size + "\"");
        }
        paperPixels_ = found;
        paper_ = paper;
    }

protected:
    std::string Described() const override { return "the " + Name(); }

    TJobSetup PrepareJob(const std::string& jobName) override
    {
        const QString folder = QString::fromStdString(target_.folder);
        if (target_.filePath.empty() && !QDir().mkpath(folder)) {
            throw EPrinterError("Cannot create the folder \"" + target_.folder + "\" for the PDF file printer");
        }
        if (!target_.filePath.empty()) {
            RequireWritableTarget();
        }
        jobStem_ = SanitisedFileStem(jobName);
        // Hidden while it is written; it gets its name only when the job is complete. The page
        // is the whole sheet; the canvas origin is the corner of the printable area.
        const QPageLayout::Orientation orientation =
            paper_.orientation == TPaperOrientation::Landscape ? QPageLayout::Landscape : QPageLayout::Portrait;
        return TJobSetup{
            QDir(folder).filePath(".print-job-XXXXXX.pdf.part"),
            QPageLayout(QPageSize(paperPixels_->pageSize), orientation, QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter),
            QPoint(TEmbeddedPdfMetrics::kStrip, TEmbeddedPdfMetrics::kStrip), TEmbeddedPdfMetrics::kPixelsPerInch};
    }

    void Deliver(const QString& path, const QPageLayout&) override
    {
        lastOutputPath_ = target_.filePath.empty() ? PublishFile(path) : PublishAsTarget(path);
    }

private:
    // Fails before any page is drawn when the one file cannot be written.
    void RequireWritableTarget() const
    {
        const QFileInfo folder(QString::fromStdString(target_.folder));
        if (!folder.isDir()) {
            throw EPrinterError("Cannot write the PDF file \"" + target_.filePath + "\": the folder \"" +
                                target_.folder + "\" does not exist");
        }
        const QFileInfo existing(QString::fromStdString(target_.filePath));
        if (existing.exists() && (!target_.replaceExisting || existing.isDir())) {
            throw EPrinterError("The PDF file \"" + target_.filePath + "\" exists already and is kept");
        }
    }

    // The one file: a hard link fails when the name is taken (kept, as for a file made
    // meanwhile by someone else); a rename replaces it in one step.
    std::string PublishAsTarget(const QString& finishedPath) const
    {
        const std::string temporaryPath = QFile::encodeName(finishedPath).toStdString();
        const std::string& path = target_.filePath;
        const int published = target_.replaceExisting ? ::rename(temporaryPath.c_str(), path.c_str())
                                                      : ::link(temporaryPath.c_str(), path.c_str());
        if (published != 0) {
            const std::string reason =
                errno == EEXIST ? std::string("it exists already and is kept") : std::string(std::strerror(errno));
            throw EPrinterError("Cannot write the PDF file \"" + path + "\" of the " + Name() + ": " + reason);
        }
        return path;
    }

    // Gives the finished file the job's name, never replacing a file that exists: a hard
    // link fails when the name is taken, so a file made meanwhile by someone else is safe.
    std::string PublishFile(const QString& finishedPath) const
    {
        const QDir folder(QString::fromStdString(target_.folder));
        const std::string temporaryPath = QFile::encodeName(finishedPath).toStdString();
        for (int attempt = 1; attempt < 10000; ++attempt) {
            const std::string fileName =
                attempt == 1 ? jobStem_ + ".pdf" : jobStem_ + " (" + std::to_string(attempt) + ").pdf";
            const std::string path = QFile::encodeName(folder.filePath(QString::fromStdString(fileName))).toStdString();
            if (::link(temporaryPath.c_str(), path.c_str()) == 0) {
                return path;
            }
            if (errno != EEXIST) {
                const std::string reason = std::strerror(errno);
                throw EPrinterError("Cannot write the PDF file \"" + path + "\" of the " + Name() + ": " + reason);
            }
        }
        throw EPrinterError("Cannot find a free file name for \"" + jobStem_ + ".pdf\" in \"" + target_.folder + "\"");
    }

    TPdfTarget target_;
    std::string jobStem_;
    std::string lastOutputPath_;
    TPaperSetting paper_{kPapers[0].name, TPaperOrientation::Portrait};
    const TPaperPixels* paperPixels_ = &kPapers[0];
};

} // namespace

std::unique_ptr<TPrinter> MakeEmbeddedPdfPrinter(const std::string& outputFolder)
{
    return std::make_unique<TEmbeddedPdfPrinter>(TPdfTarget{outputFolder, {}, false});
}

std::unique_ptr<TPrinter> MakeEmbeddedPdfFilePrinter(const std::string& outputPath, bool replaceExisting)
{
    const QFileInfo file(QFile::decodeName(outputPath.c_str()));
    return std::make_unique<TEmbeddedPdfPrinter>(
        TPdfTarget{QFile::encodeName(file.absolutePath()).toStdString(), outputPath, replaceExisting});
}

std::string DefaultPdfOutputFolder()
{
    const char* configured = std::getenv("PRINTPREVIEW_PDF_DIR");
    if (configured != nullptr && configured[0] != '\0') {
        return configured;
    }
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (!documents.isEmpty() && QFileInfo(documents).isDir()) {
        return QFile::encodeName(documents).toStdString();
    }
    return QFile::encodeName(QDir::homePath()).toStdString();
}
