/*
 * Plays a printer in memory: it answers from given metrics, records each page into a metafile and
 * throws the failures it was told to throw. Except for ForeseeText, the job and capability calls
 * here pass through Enter first, which logs the call and may throw before the call has changed the
 * job or the paper. BeginDoc, NewPage, EndDoc and Abort share one open page canvas and the
 * printing flag. A job's pages stay in place after it ends, until the next BeginDoc clears them.
 */
#include <algorithm>

#include "platform/ByteText.h"
#include "platform/DeviceCaps.h"
#include "platform/Errors.h"
#include "platform/ScriptedPrinter.h"

TScriptedPrinter::TScriptedPrinter(TScriptedPrinterMetrics metrics, std::unique_ptr<TTextDevice> textDevice)
    : metrics_(std::move(metrics)),
      textDevice_(textDevice ? std::move(textDevice) : std::make_unique<TFixedPitchTextDevice>())
{}

TScriptedPrinter::~TScriptedPrinter() = default;

// The count starts now, not at the printer's first call: with nth 2, the next such call passes and
// the one after it throws.
void TScriptedPrinter::FailOn(const std::string& call, int nth, const std::string& message)
{
    if (nth < 1) {
        throw Exception(Name() + ": a failure must be set for the first call or a later one, not call " +
                        std::to_string(nth) + " of " + call);
    }
    failures_.push_back(Failure{call, nth, message});
}

void TScriptedPrinter::Enter(const std::string& call)
{
    // OpenPage hands this printer to the canvas it builds; calls made back during that time are
    // neither logged nor counted towards a failure.
    if (openingPage_) {
        return;
    }
    calls_.push_back(call);
    // Two failures due at the same call fire one after the other, at this call and the next.
    auto failure = failures_.end();
    for (auto it = failures_.begin(); it != failures_.end(); ++it) {
        if (it->call != call) {
            continue;
        }
        // Every failure set for this call counts down, even when another one fires. One already at
        // 0 stays there, still due.
        if (it->remaining > 0) {
            --it->remaining;
        }
        if (it->remaining == 0 && failure == failures_.end()) {
            failure = it;
        }
    }
    if (failure != failures_.end()) {
        // Copied first, because erasing the entry destroys its message. Once erased, a failure
        // cannot fire again.
        const std::string message = failure->message;
        failures_.erase(failure);
        throw EPrinterError(message);
    }
}

int TScriptedPrinter::GetDeviceCaps(TDeviceCap capability)
{
    Enter("GetDeviceCaps");
    switch (capability) {
    case HORZSIZE:
        return metrics_.PrintableWidthMm;
    case VERTSIZE:
        return metrics_.PrintableHeightMm;
    case HORZRES:
        return metrics_.PrintableWidth;
    case VERTRES:
        return metrics_.PrintableHeight;
    case LOGPIXELSX:
        return metrics_.PixelsPerInchX;
    case LOGPIXELSY:
        return metrics_.PixelsPerInchY;
    case PHYSICALWIDTH:
        return metrics_.PaperWidth;
    case PHYSICALHEIGHT:
        return metrics_.PaperHeight;
    case PHYSICALOFFSETX:
        return metrics_.OffsetLeft;
    case PHYSICALOFFSETY:
        return metrics_.OffsetTop;
    }
    return 0;
}

std::optional<TDevMode> TScriptedPrinter::DevMode()
{
    Enter("DevMode");
    return metrics_.DevMode;
}

void TScriptedPrinter::BeginDoc()
{
    Enter("BeginDoc");
    if (printing_) {
        throw EPrinterError(Name() + ": cannot begin a print job while another one is being printed");
    }
    pages_.clear();
    foreseen_.clear();
    jobTitles_.push_back(Title());
    OpenPage();
    // Set last, so a page that fails to open leaves no job in progress.
    printing_ = true;
}

void TScriptedPrinter::ForeseeText(const std::vector<TForeseenText>& texts)
{
    // Neither logged nor able to fail by script. Several calls within a job add up.
    foreseen_.insert(foreseen_.end(), texts.begin(), texts.end());
}

TCanvas& TScriptedPrinter::Canvas()
{
    Enter("Canvas");
    if (!printing_) {
        throw EPrinterError(Name() + ": there is no page to draw on, no print job is being printed");
    }
    return *pageCanvas_;
}

void TScriptedPrinter::OpenPage()
{
    pages_.emplace_back();
    openingPage_ = true;
    try {
        pageCanvas_ = std::make_unique<TMetafileCanvas>(pages_.back(), *this);
    } catch (...) {
        // Without this reset, Enter would ignore all later calls.
        openingPage_ = false;
        throw;
    }
    openingPage_ = false;
}

// Does nothing when no page is open, which lets Abort call it at any time.
void TScriptedPrinter::ClosePage()
{
    if (pageCanvas_) {
        pageCanvas_->Close();
        pageCanvas_.reset();
    }
}

void TScriptedPrinter::NewPage()
{
    Enter("NewPage");
    if (!printing_) {
        throw EPrinterError(Name() + ": cannot start a new page, no print job is being printed");
    }
    ClosePage();
    OpenPage();
}

void TScriptedPrinter::EndDoc()
{
    // A failure scripted here leaves the page open and the job in progress, so Abort can still end
    // it.
    Enter("EndDoc");
    if (!printing_) {
        throw EPrinterError(Name() + ": cannot end a print job, none is being printed");
    }
    ClosePage();
    printing_ = false;
    ++finishedJobs_;
}

// Aborting with no job in progress does nothing: it is called while another failure is
// being handled, and must not replace that failure.
void TScriptedPrinter::Abort()
{
    Enter("Abort");
    ClosePage();
    printing_ = false;
}

void TScriptedPrinter::SetPaper(const TPaperSetting& paper)
{
    Enter("SetPaper");
    if (std::find(metrics_.PaperSizes.begin(), metrics_.PaperSizes.end(), paper.size) == metrics_.PaperSizes.end()) {
        throw EPrinterError(Name() + " offers no paper size \"" + paper.size + "\"");
    }
    // The metrics always match the current orientation, so they are swapped only when it changes:
    // a printable area of 4000 by 6000 becomes 6000 by 4000, and turning back restores it.
    if (paper.orientation != paper_.orientation) {
        std::swap(metrics_.PixelsPerInchX, metrics_.PixelsPerInchY);
        std::swap(metrics_.PaperWidth, metrics_.PaperHeight);
        std::swap(metrics_.OffsetLeft, metrics_.OffsetTop);
        std::swap(metrics_.PrintableWidth, metrics_.PrintableHeight);
        std::swap(metrics_.PrintableWidthMm, metrics_.PrintableHeightMm);
    }
    paper_ = paper;
}
