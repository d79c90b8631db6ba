// The built-in PDF printer: A4 or another of its paper sizes at 600 pixels per inch, each job
// a new PDF file in a folder or one given file.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <fstream>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "platform/Errors.h"
#include "platform/print/EmbeddedPdfPrinter.h"
#include "platform/print/PdfPrinter.h"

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

constexpr int PrintableMillimetres(int printablePixels, int pixelsPerInch = TEmbeddedPdfMetrics::kPixelsPerInch)
{
    // round(pixels / pixels per inch × 25.4), in integers: pixels × 254 / (ppi × 10).
    const long long scaled = static_cast<long long>(printablePixels) * 254;
    const long long divisor = static_cast<long long>(pixelsPerInch) * 10;
    return static_cast<int>((scaled + divisor / 2) / divisor);
}

// The paper sizes offered, portrait, in pixels at 600 per inch: the millimetres rounded to the
// nearest pixel, A4 as its metrics have always been. B4 and B5 are the Japanese sizes.
// The PDF page is the paper as its own measure gives it, in millimetres (A4 is 210 × 297 mm,
// 595.28 × 841.89 points; Letter 8.5 × 11 inches).
struct TPaperPixels {
    const char* name;
    int width;
    int height;
    double widthMillimetres;
    double heightMillimetres;
};
constexpr TPaperPixels kPapers[] = {
    {"A4", TEmbeddedPdfMetrics::kPaperWidth, TEmbeddedPdfMetrics::kPaperHeight, 210, 297},
    {"A3", 7016, 9921, 297, 420},
    {"A5", 3496, 4961, 148, 210},
    {"B4", 6071, 8598, 257, 364},
    {"B5", 4299, 6071, 182, 257},
    {"Letter", 5100, 6600, 215.9, 279.4},
    {"Legal", 5100, 8400, 215.9, 355.6},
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

// `folder` joined with `name`, one separator between them.
std::string PathIn(const std::string& folder, const std::string& name)
{
    if (folder.empty()) {
        return name;
    }
    return folder.back() == '/' ? folder + name : folder + "/" + name;
}

bool IsFolder(const std::string& path)
{
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

// What is at the path a job's file is written to, its symbolic links followed: the file to
// write (the path itself or the last target of its links) and, when it exists, its status.
struct TOutputPlace {
    std::string path;
    bool exists = false;
    struct stat status {};
};

std::string SystemReason(int error)
{
    return std::strerror(error);
}

std::string FolderOf(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

TOutputPlace ResolveOutputPlace(const std::string& path)
{
    std::string current = path;
    // As many links as the system follows itself before it gives ELOOP.
    for (int hop = 0; hop <= 40; ++hop) {
        TOutputPlace place;
        place.path = current;
        if (::lstat(current.c_str(), &place.status) != 0) {
            // Nothing there, or a folder on the way that is none: the job's folder is checked
            // when it begins.
            if (errno == ENOENT || errno == ENOTDIR) {
                return place;
            }
            throw EPrinterError("Cannot write the PDF file \"" + path + "\": " + SystemReason(errno));
        }
        if (!S_ISLNK(place.status.st_mode)) {
            place.exists = true;
            return place;
        }
        std::vector<char> target(static_cast<std::size_t>(PATH_MAX) + 1);
        const ssize_t length = ::readlink(current.c_str(), target.data(), target.size() - 1);
        if (length < 0) {
            throw EPrinterError("Cannot write the PDF file \"" + path + "\": " + SystemReason(errno));
        }
        const std::string linked(target.data(), static_cast<std::size_t>(length));
        current = !linked.empty() && linked.front() == '/' ? linked : PathIn(FolderOf(current), linked);
    }
    throw EPrinterError("Cannot write the PDF file \"" + path + "\": " + SystemReason(ELOOP));
}

// Why the job's file may not go to `place` (asked for as `path`), empty when it may: only a
// regular file is ever replaced, and only when asked.
std::string Refusal(const std::string& path, const TOutputPlace& place, bool replaceExisting)
{
    if (!place.exists) {
        return {};
    }
    if (S_ISDIR(place.status.st_mode)) {
        return "The PDF file \"" + path + "\" cannot be written: it is a folder";
    }
    if (!S_ISREG(place.status.st_mode)) {
        return "The PDF file \"" + path +
               "\" cannot be written: it is not a regular file (a device, a pipe or a socket)";
    }
    if (!replaceExisting) {
        return "The PDF file \"" + path + "\" exists already and is kept";
    }
    return {};
}

// The process's file mode creation mask, which a new file's mode follows.
mode_t CreationMask()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("Umask:", 0) == 0) {
            return static_cast<mode_t>(std::strtoul(line.c_str() + 6, nullptr, 8));
        }
    }
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return mask;
}

// Whether `error` from link() says the file system has no hard links (exFAT, vfat: EPERM).
bool NoHardLinks(int error)
{
    return error == EPERM || error == ENOTSUP || error == EOPNOTSUPP || error == ENOSYS || error == EXDEV;
}

// `from` copied into a file made at `to` that did not exist (never replacing one that appeared
// meanwhile), with the mode a new file gets; the error number, 0 on success. A copy that
// fails goes again.
int CopyToNewFile(const std::string& from, const std::string& to)
{
    const int source = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (source < 0) {
        return errno;
    }
    const int target = ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (target < 0) {
        const int error = errno;
        ::close(source);
        return error;
    }
    int error = 0;
    std::vector<char> buffer(1 << 16);
    for (;;) {
        const ssize_t got = ::read(source, buffer.data(), buffer.size());
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            error = errno;
            break;
        }
        if (got == 0) {
            break;
        }
        for (ssize_t written = 0; written < got && error == 0;) {
            const ssize_t put = ::write(target, buffer.data() + written, static_cast<std::size_t>(got - written));
            if (put < 0 && errno != EINTR) {
                error = errno;
            } else if (put > 0) {
                written += put;
            }
        }
        if (error != 0) {
            break;
        }
    }
    if (error == 0 && ::fsync(target) != 0 && errno != EINVAL) {
        error = errno;
    }
    if (::close(target) != 0 && error == 0) {
        error = errno;
    }
    ::close(source);
    if (error != 0) {
        ::unlink(to.c_str());
    }
    return error;
}

// Gives the finished file at `temporaryPath` the name `path` that no file has: a hard link, or
// on a file system without them an exclusive create and a copy; never replaces a file. The
// error number, EEXIST when the name is taken, 0 on success.
int PublishNew(const std::string& temporaryPath, const std::string& path)
{
    // A new file's mode is 0666 less the creation mask, as for any file a program makes; the
    // job's file was private while it was written. A file system without modes keeps its own.
    ::chmod(temporaryPath.c_str(), 0666 & ~CreationMask());
    if (::link(temporaryPath.c_str(), path.c_str()) == 0) {
        return 0;
    }
    const int error = errno;
    return NoHardLinks(error) ? CopyToNewFile(temporaryPath, path) : error;
}

class TEmbeddedPdfPrinter final : public TPdfPrinter {
public:
    TEmbeddedPdfPrinter(TPdfTarget target, std::unique_ptr<TPrintFonts> fonts, TPrintFontsMaker makeFonts)
        : TPdfPrinter(std::move(fonts), std::move(makeFonts)),
          target_(std::move(target))
    {}

    std::string Name() const override
    {
        return "PDF file printer (" + (target_.filePath.empty() ? target_.folder : target_.filePath) + ")";
    }

    // Takes another printer's figures and paper in place of its own papers.
    void CopyFigures(const TPrinterFigures& figures, const TPaperSetting& paper)
    {
        copiedFigures_ = figures;
        paper_ = paper;
    }

    int GetDeviceCaps(TDeviceCap capability) override
    {
        if (copiedFigures_) {
            return CopiedDeviceCaps(*copiedFigures_, capability);
        }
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
        if (copiedFigures_) {
            return {};
        }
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
        return TPaperMillimetres{static_cast<int>(std::lround(found->widthMillimetres)),
                                 static_cast<int>(std::lround(found->heightMillimetres))};
    }

    TPaperSetting Paper() const override { return paper_; }

    void SetPaper(const TPaperSetting& paper) override
    {
        if (copiedFigures_) {
            TPrinter::SetPaper(paper);
        }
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
        if (target_.filePath.empty()) {
            std::error_code failure;
            std::filesystem::create_directories(target_.folder, failure);
            if (!IsFolder(target_.folder)) {
                throw EPrinterError("Cannot create the folder \"" + target_.folder + "\" for the PDF file printer");
            }
        }
        const std::string jobFolder = target_.filePath.empty() ? target_.folder : RequireWritableTarget();
        jobStem_ = SanitisedFileStem(jobName);
        const std::string fileTemplate = PathIn(jobFolder, ".print-job-XXXXXX.pdf.part");
        if (copiedFigures_) {
            // The paper of the printer whose figures it took, at that printer's resolution.
            const TPrinterFigures& figures = *copiedFigures_;
            const double pointsPerPixel = 72.0 / figures.pixelsPerInchX;
            return TJobSetup{fileTemplate,
                             TPdfPageSetup{figures.paperWidth * pointsPerPixel, figures.paperHeight * pointsPerPixel,
                                           figures.offsetLeft * pointsPerPixel, figures.offsetTop * pointsPerPixel,
                                           figures.pixelsPerInchX}};
        }
        // Hidden while it is written; it gets its name only when the job is complete. The page
        // is the whole sheet; the canvas origin is the corner of the printable area.
        const bool landscape = paper_.orientation == TPaperOrientation::Landscape;
        constexpr double kPointsPerPixel = 72.0 / TEmbeddedPdfMetrics::kPixelsPerInch;
        TPdfPageSetup pages;
        pages.widthPoints =
            (landscape ? paperPixels_->heightMillimetres : paperPixels_->widthMillimetres) * kPointsPerMillimetre;
        pages.heightPoints =
            (landscape ? paperPixels_->widthMillimetres : paperPixels_->heightMillimetres) * kPointsPerMillimetre;
        pages.originXPoints = TEmbeddedPdfMetrics::kStrip * kPointsPerPixel;
        pages.originYPoints = TEmbeddedPdfMetrics::kStrip * kPointsPerPixel;
        pages.pixelsPerInch = TEmbeddedPdfMetrics::kPixelsPerInch;
        return TJobSetup{fileTemplate, pages};
    }

    void Deliver(const std::string& path) override
    {
        lastOutputPath_ = target_.filePath.empty() ? PublishFile(path) : PublishAsTarget(path);
    }

private:
    // Fails before any page is drawn when the one file cannot be written; the folder the job's
    // file is written in, beside the file it becomes (the last target of a link), so that
    // it takes that file's place in one step.
    std::string RequireWritableTarget() const
    {
        const TOutputPlace place = ResolveOutputPlace(target_.filePath);
        const std::string refusal = Refusal(target_.filePath, place, target_.replaceExisting);
        if (!refusal.empty()) {
            throw EPrinterError(refusal);
        }
        const std::string folder = FolderOf(place.path);
        if (!IsFolder(folder)) {
            throw EPrinterError("Cannot write the PDF file \"" + target_.filePath + "\": the folder \"" + folder +
                                "\" does not exist");
        }
        return folder;
    }

    // The one file: written through a symbolic link, new where nothing is, a regular file
    // replaced in one step (keeping its mode) only when asked; whatever else is there is kept.
    std::string PublishAsTarget(const std::string& temporaryPath) const
    {
        const std::string& path = target_.filePath;
        const auto fail = [&](const std::string& reason) {
            throw EPrinterError("Cannot write the PDF file \"" + path + "\" of the " + Name() + ": " + reason);
        };
        if (temporaryPath.empty()) {
            fail("the job's file was lost");
        }
        const TOutputPlace place = ResolveOutputPlace(path);
        const std::string refusal = Refusal(path, place, target_.replaceExisting);
        if (!refusal.empty()) {
            throw EPrinterError(refusal);
        }
        if (!place.exists) {
            const int error = PublishNew(temporaryPath, place.path);
            if (error != 0) {
                fail(error == EEXIST ? std::string("it exists already and is kept") : SystemReason(error));
            }
            return path;
        }
        ::chmod(temporaryPath.c_str(), place.status.st_mode & 07777);
        if (::rename(temporaryPath.c_str(), place.path.c_str()) != 0) {
            fail(SystemReason(errno));
        }
        return path;
    }

    // Gives the finished file the job's name, never replacing a file that exists: a hard link
    // (or, without hard links, an exclusive create) fails when the name is taken, so a file
    // made meanwhile by someone else is safe.
    std::string PublishFile(const std::string& temporaryPath) const
    {
        for (int attempt = 1; attempt < 10000; ++attempt) {
            const std::string fileName =
                attempt == 1 ? jobStem_ + ".pdf" : jobStem_ + " (" + std::to_string(attempt) + ").pdf";
            const std::string path = PathIn(target_.folder, fileName);
            const int error = temporaryPath.empty() ? ENOENT : PublishNew(temporaryPath, path);
            if (error == 0) {
                return path;
            }
            if (error != EEXIST) {
                throw EPrinterError("Cannot write the PDF file \"" + path + "\" of the " + Name() + ": " +
                                    SystemReason(error));
            }
        }
        throw EPrinterError("Cannot find a free file name for \"" + jobStem_ + ".pdf\" in \"" + target_.folder + "\"");
    }

    static int CopiedDeviceCaps(const TPrinterFigures& figures, TDeviceCap capability)
    {
        switch (capability) {
        case HORZSIZE:
            return PrintableMillimetres(figures.printableWidth, figures.pixelsPerInchX);
        case VERTSIZE:
            return PrintableMillimetres(figures.printableHeight, figures.pixelsPerInchY);
        case HORZRES:
            return figures.printableWidth;
        case VERTRES:
            return figures.printableHeight;
        case LOGPIXELSX:
            return figures.pixelsPerInchX;
        case LOGPIXELSY:
            return figures.pixelsPerInchY;
        case PHYSICALWIDTH:
            return figures.paperWidth;
        case PHYSICALHEIGHT:
            return figures.paperHeight;
        case PHYSICALOFFSETX:
            return figures.offsetLeft;
        case PHYSICALOFFSETY:
            return figures.offsetTop;
        }
        return 0;
    }

    TPdfTarget target_;
    std::optional<TPrinterFigures> copiedFigures_;
    std::string jobStem_;
    std::string lastOutputPath_;
    TPaperSetting paper_{kPapers[0].name, TPaperOrientation::Portrait};
    const TPaperPixels* paperPixels_ = &kPapers[0];
};

} // namespace

std::string PdfOutputRefusal(const std::string& outputPath, bool replaceExisting)
{
    try {
        return Refusal(outputPath, ResolveOutputPlace(outputPath), replaceExisting);
    } catch (const EPrinterError& error) {
        return error.what();
    }
}

std::unique_ptr<TPrinter> MakeEmbeddedPdfPrinter(const std::string& outputFolder, std::unique_ptr<TPrintFonts> fonts,
                                                 TPrintFontsMaker makeFonts)
{
    return std::make_unique<TEmbeddedPdfPrinter>(TPdfTarget{outputFolder, {}, false}, std::move(fonts),
                                                 std::move(makeFonts));
}

std::unique_ptr<TPrinter> MakeEmbeddedPdfFilePrinter(const std::string& outputPath, bool replaceExisting,
                                                     std::unique_ptr<TPrintFonts> fonts, TPrintFontsMaker makeFonts)
{
    // The job's file is written beside the one file, in the folder of its absolute path.
    std::error_code failure;
    std::filesystem::path absolute = std::filesystem::absolute(outputPath, failure);
    std::string folder = (failure ? std::filesystem::path(outputPath) : absolute).lexically_normal().parent_path();
    while (folder.size() > 1 && folder.back() == '/') {
        folder.pop_back();
    }
    return std::make_unique<TEmbeddedPdfPrinter>(TPdfTarget{folder, outputPath, replaceExisting}, std::move(fonts),
                                                 std::move(makeFonts));
}

std::unique_ptr<TPrinter> MakePdfFilePrinterLike(const TPrinterFigures& figures, const TPaperSetting& paper,
                                                 const std::string& outputPath, bool replaceExisting,
                                                 std::unique_ptr<TPrintFonts> fonts, TPrintFontsMaker makeFonts)
{
    if (figures.pixelsPerInchX <= 0 || figures.pixelsPerInchX != figures.pixelsPerInchY) {
        throw EPrinterError("Cannot print into the PDF file \"" + outputPath + "\" at a resolution of " +
                            std::to_string(figures.pixelsPerInchX) + " x " + std::to_string(figures.pixelsPerInchY) +
                            " pixels per inch: a PDF page has one resolution across and down");
    }
    std::unique_ptr<TPrinter> printer = MakeEmbeddedPdfFilePrinter(outputPath, replaceExisting, std::move(fonts), std::move(makeFonts));
    static_cast<TEmbeddedPdfPrinter&>(*printer).CopyFigures(figures, paper);
    return printer;
}
