// A printer for tests, with metrics they set and pages they can read back.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/Canvas.h"
#include "platform/DeviceCaps.h"
#include "platform/Metafile.h"
#include "platform/Printer.h"
#include "platform/TextDevice.h"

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
    // The paper sizes offered; none means no choice of paper.
    std::vector<std::string> PaperSizes;
};

class TScriptedPrinter final : public TPrinter {
public:
    // Measures with the fixed-pitch device unless another one is given.
    explicit TScriptedPrinter(TScriptedPrinterMetrics metrics = {}, std::unique_ptr<TTextDevice> textDevice = nullptr);
    ~TScriptedPrinter() override;

    TScriptedPrinterMetrics& Metrics() { return metrics_; }

    // The named call ("GetDeviceCaps", "DevMode", "BeginDoc", "Canvas", "NewPage", "EndDoc",
    // "Abort", "SetPaper") throws EPrinterError with `message` on its nth call from now on (1 = the next).
    void FailOn(const std::string& call, int nth, const std::string& message);

    // Every call made, in order, by name ("BeginDoc", "NewPage", "EndDoc", "Abort", ...).
    const std::vector<std::string>& Calls() const { return calls_; }
    // The pages of the last job, finished or aborted, as recorded.
    const std::vector<TMetafile>& Pages() const { return pages_; }
    // Titles of the jobs begun, in order.
    const std::vector<AnsiString>& JobTitles() const { return jobTitles_; }
    int FinishedJobs() const { return finishedJobs_; }
    // What the last job begun was told it would draw (ForeseeText), in order; not a call.
    const std::vector<TForeseenText>& Foreseen() const { return foreseen_; }

    std::string Name() const override { return "scripted printer"; }
    int GetDeviceCaps(TDeviceCap capability) override;
    std::optional<TDevMode> DevMode() override;
    const TTextDevice& TextDevice() const override { return *textDevice_; }
    void BeginDoc() override;
    TCanvas& Canvas() override;
    void NewPage() override;
    void ForeseeText(const std::vector<TForeseenText>& texts) override;
    void EndDoc() override;
    void Abort() override;
    bool Printing() const override { return printing_; }
    // The paper is only named; turning it swaps the metrics' widths and heights.
    std::vector<std::string> PaperSizes() const override { return metrics_.PaperSizes; }
    TPaperSetting Paper() const override { return paper_; }
    void SetPaper(const TPaperSetting& paper) override;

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
    std::vector<TForeseenText> foreseen_;
    std::unique_ptr<TMetafileCanvas> pageCanvas_;
    // Set while the printer opens a page's recording surface on itself: those metric reads
    // are the printer's own, not the caller's, and are neither logged nor failed.
    bool openingPage_ = false;
    bool printing_ = false;
    int finishedJobs_ = 0;
    TPaperSetting paper_;
};
