// The one selected printer, behind an interface in the vocabulary of the original device
// capabilities, plus the printers this program can drive.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Canvas.h"
#include "Metafile.h"
#include "TextDevice.h"
#include "Types.h"

// Device capability indices, with the numbers of the original interface.
enum TDeviceCap : int {
    HORZSIZE = 4,          // width of the printable area, whole millimetres
    VERTSIZE = 6,          // height of the printable area, whole millimetres
    HORZRES = 8,           // width of the printable area, device pixels
    VERTRES = 10,          // height of the printable area, device pixels
    LOGPIXELSX = 88,       // pixels per inch across
    LOGPIXELSY = 90,       // pixels per inch down
    PHYSICALWIDTH = 110,   // width of the paper, device pixels
    PHYSICALHEIGHT = 111,  // height of the paper, device pixels
    PHYSICALOFFSETX = 112, // unprintable strip at the paper's left edge, device pixels
    PHYSICALOFFSETY = 113, // unprintable strip at the paper's top edge, device pixels
};

// The part of a printer's device mode this program reads.
constexpr std::uint32_t DM_SCALE = 0x10;
struct TDevMode {
    std::uint32_t dmFields = 0;
    std::int16_t dmScale = 100; // percent, meaningful when dmFields has DM_SCALE
};

class TPrinter {
public:
    TPrinter() = default;
    TPrinter(const TPrinter&) = delete;
    TPrinter& operator=(const TPrinter&) = delete;
    virtual ~TPrinter() = default;

    // For messages: the queue's name, or a description of the printer (UTF-8).
    virtual std::string Name() const = 0;

    // Throws EPrinterError naming the printer when it cannot be reached.
    virtual int GetDeviceCaps(TDeviceCap capability) = 0;
    // The current device mode, or none when the printer has none.
    virtual std::optional<TDevMode> DevMode() = 0;
    // Measures text in this printer's pixels.
    virtual const TTextDevice& TextDevice() const = 0;

    // The title of the next job (code page 932); the job is named by JobName(title).
    void SetTitle(const AnsiString& title) { title_ = title; }
    const AnsiString& Title() const { return title_; }

    // Begins a job and opens its first page. Throws EPrinterError naming the printer.
    virtual void BeginDoc() = 0;
    // The current page's surface: origin at the printable area's top left corner, printer pixels.
    virtual TCanvas& Canvas() = 0;
    virtual void NewPage() = 0;
    // Finishes the last page and hands the job to the spooler (or writes the file).
    virtual void EndDoc() = 0;
    // Discards the job: nothing of it is printed or left behind.
    virtual void Abort() = 0;
    virtual bool Printing() const = 0;

    // Where the last finished job went, for people: a file path for a printer that writes
    // files, else empty.
    virtual std::string LastOutputPath() const { return {}; }

private:
    AnsiString title_;
};

// The job's name from a title: at most its first 31 bytes, not splitting a double-byte
// character, with control bytes replaced by spaces; decoded to UTF-8.
std::string JobName(const AnsiString& title);

// The selected printer. Created on first use: the CUPS destination named by LPDEST, else by
// PRINTER (as lp chooses), else CUPS's default destination, else the first queue there is,
// else the embedded PDF printer when no queue exists.
TPrinter& Printer();
// Replaces the selected printer (tests, hosts); returns the previous one, if it was created.
std::unique_ptr<TPrinter> SetPrinter(std::unique_ptr<TPrinter> printer);

// A CUPS queue through Qt's print support, at 600 pixels per inch.
std::unique_ptr<TPrinter> MakeCupsPrinter(const std::string& queueName);

// The printer used when no print queue exists: A4 at 600 pixels per inch, 4960 × 7016 pixels,
// with unprintable strips of 50 pixels on every side, writing each job to a new PDF file in
// `outputFolder` (named after the job; an existing file is never overwritten).
struct TEmbeddedPdfMetrics {
    static constexpr int kPixelsPerInch = 600;
    static constexpr int kPaperWidth = 4960;
    static constexpr int kPaperHeight = 7016;
    static constexpr int kStrip = 50;
};
std::unique_ptr<TPrinter> MakeEmbeddedPdfPrinter(const std::string& outputFolder);
// The folder the embedded PDF printer writes to: PRINTPREVIEW_PDF_DIR when set, else the
// user's documents folder, else the home folder.
std::string DefaultPdfOutputFolder();

// A printer for tests: metrics set by the test, pages recorded as pictures, any call able to
// fail on demand.
struct TScriptedPrinterMetrics {
    int PixelsPerInchX = 600;
    int PixelsPerInchY = 600;
    int PaperWidth = 4960;
    int PaperHeight = 7016;
    int OffsetLeft = 50;
    int OffsetTop = 50;
    int PrintableWidth = 4860;
    int PrintableHeight = 6916;
    int PrintableWidthMm = 206;
    int PrintableHeightMm = 293;
    std::optional<TDevMode> DevMode = TDevMode{};
};

class TScriptedPrinter final : public TPrinter {
public:
    // Measures with the fixed-pitch device unless another one is given.
    explicit TScriptedPrinter(TScriptedPrinterMetrics metrics = {},
                              std::unique_ptr<TTextDevice> textDevice = nullptr);
    ~TScriptedPrinter() override;

    TScriptedPrinterMetrics& Metrics() { return metrics_; }

    // The named call ("GetDeviceCaps", "DevMode", "BeginDoc", "Canvas", "NewPage", "EndDoc",
    // "Abort") throws EPrinterError with `message` on its nth call from now on (1 = the next).
    void FailOn(const std::string& call, int nth, const std::string& message);

    // Every call made, in order, by name ("BeginDoc", "NewPage", "EndDoc", "Abort", ...).
    const std::vector<std::string>& Calls() const { return calls_; }
    // The pages of the last job, finished or aborted, as recorded.
    const std::vector<TMetafile>& Pages() const { return pages_; }
    // Titles of the jobs begun, in order.
    const std::vector<AnsiString>& JobTitles() const { return jobTitles_; }
    int FinishedJobs() const { return finishedJobs_; }

    std::string Name() const override { return "scripted printer"; }
    int GetDeviceCaps(TDeviceCap capability) override;
    std::optional<TDevMode> DevMode() override;
    const TTextDevice& TextDevice() const override { return *textDevice_; }
    void BeginDoc() override;
    TCanvas& Canvas() override;
    void NewPage() override;
    void EndDoc() override;
    void Abort() override;
    bool Printing() const override { return printing_; }

private:
    void Enter(const std::string& call);
    void OpenPage();
    void ClosePage();

    TScriptedPrinterMetrics metrics_;
    std::unique_ptr<TTextDevice> textDevice_;
    struct Failure {
        std::string call;
        int remaining;
        std::string message;
    };
    std::vector<Failure> failures_;
    std::vector<std::string> calls_;
    std::vector<TMetafile> pages_;
    std::vector<AnsiString> jobTitles_;
    std::unique_ptr<TMetafileCanvas> pageCanvas_;
    // Set while the printer opens a page's recording surface on itself: those metric reads
    // are the printer's own, not the caller's, and are neither logged nor failed.
    bool openingPage_ = false;
    bool printing_ = false;
    int finishedJobs_ = 0;
};
