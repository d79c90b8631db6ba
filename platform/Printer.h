// The printer interface, in the vocabulary of the original device capabilities. Which printer
// is selected lives in PrinterSelection.h; the printers themselves in their own headers.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/Canvas.h"
#include "platform/CharacterCodes.h"
#include "platform/DeviceCaps.h"
#include "platform/Errors.h"
#include "platform/Font.h"
#include "platform/Metafile.h"
#include "platform/TextDevice.h"
#include "platform/Types.h"

enum class TPaperOrientation { Portrait, Landscape };

// The paper a printer lays out and prints on: a size by its name ("A4", "Letter"), turned.
struct TPaperSetting {
    std::string size;
    TPaperOrientation orientation = TPaperOrientation::Portrait;

    friend bool operator==(const TPaperSetting&, const TPaperSetting&) = default;
};

// Where a finished job went, for people (UTF-8): the print queue with the spooler's request
// id, or the file written.
struct TJobDestination {
    std::string queue;
    std::string requestId;
    std::string filePath;
    // The spooler holds the job because the queue is stopped: it waits until it is started.
    bool heldByStoppedQueue = false;
};

// Characters a job's pages will draw in one font: codes in the font's character set, as
// TCharacterCodes keeps them.
struct TForeseenText {
    TFont font;
    TCharacterCodes characters;
};

// An option for a print queue's job, as lp takes it with -o NAME=VALUE ("sides",
// "two-sided-long-edge").
struct TJobOption {
    std::string name;
    std::string value;

    friend bool operator==(const TJobOption&, const TJobOption&) = default;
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

    // The title of the next job, bytes in `codePage`; the job is named by JobName(title,
    // codePage).
    void SetTitle(const AnsiString& title, TCodePage codePage = TCodePage::cp932)
    {
        title_ = title;
        titleCodePage_ = codePage;
    }
    const AnsiString& Title() const { return title_; }
    TCodePage TitleCodePage() const { return titleCodePage_; }

    // Begins a job and opens its first page. Throws EPrinterError naming the printer.
    virtual void BeginDoc() = 0;
    // The current page's surface: origin at the printable area's top left corner, printer pixels.
    virtual TCanvas& Canvas() = 0;
    virtual void NewPage() = 0;

    // What a page made on another thread than the job's is recorded against: the printer's
    // figures as it gave them when the pages began, and a device of that thread's own with the
    // widths of the layout's device.
    struct TPageSurface {
        const TTextDevice& measuringDevice;
        TRecordingFrame frame;
        int pixelsPerInchY = 0;
    };
    // The recording of a job's page `index` (from 0), origin at the printable area's top left
    // corner; none for a page left blank. Recorded against `surface`, or, where it is null, on
    // the job's thread against the printer itself and measured through the layout's own device.
    using TPageRecorder = std::function<std::shared_ptr<const TMetafile>(int index, const TPageSurface* surface)>;
    // Told on the caller's thread when `pagesDone` pages are printed; false cancels the job.
    using TPagesDone = std::function<bool(int pagesDone)>;
    // Prints `pageCount` pages into the job begun, one after the other, each recording drawn at
    // (0, 0) of its page, a new page between two. A printer that can make pages on threads of
    // its own calls `record` there, several pages at a time, each with a device of its own, and
    // still prints them in order. False when `pagesDone` cancelled; the job is then still open,
    // for Abort. What `record` throws is thrown here as it was.
    virtual bool PrintPages(int pageCount, const TPageRecorder& record, const TPagesDone& pagesDone);

    // The pages of a job whose count is learnt while they are laid out (StartPages). Used on
    // the caller's thread only.
    class TPageFeed {
    public:
        TPageFeed() = default;
        TPageFeed(const TPageFeed&) = delete;
        TPageFeed& operator=(const TPageFeed&) = delete;
        // Destroyed before Finish, it stops making pages and the job stays open, for Abort.
        virtual ~TPageFeed() = default;
        // Pages 0 to `pagesKnown` - 1 may be recorded from now on: what `record` reads of them
        // stays as it is until the feed is finished or destroyed. Prints what is made of them
        // without waiting for more. Never throws: a failure, or a cancel by `pagesDone`, stops
        // the pages and is answered by Finish.
        virtual void PagesKnown(int pagesKnown) = 0;
        // There are `pageCount` pages, none more (at least the pages known): prints the rest and
        // answers as PrintPages does, throwing what `record` or printing threw.
        virtual bool Finish(int pageCount) = 0;
    };
    // Starts printing pages into the job begun, as PrintPages does, for pages told later,
    // about `pagesExpected` of them. A printer that makes pages on threads of its own makes
    // each page once it is known, while the caller finds the next ones; the others print
    // them all at Finish. `record` and `pagesDone` are used until the feed ends.
    virtual std::unique_ptr<TPageFeed> StartPages(const TPageRecorder& record, const TPagesDone& pagesDone,
                                                  int pagesExpected);
    // Told once a job is begun, before its pages are made, what they will draw, by font, as far
    // as it is known then: a printer may prepare the fonts meanwhile (a PDF printer the
    // programs of the faces it embeds). The job prints the same whether it is told or not and
    // whatever its pages draw besides. Never throws; nothing by default.
    virtual void ForeseeText(const std::vector<TForeseenText>& texts) { (void)texts; }
    // Finishes the last page and hands the job to the spooler (or writes the file).
    virtual void EndDoc() = 0;
    // Discards the job: nothing of it is printed or left behind.
    virtual void Abort() = 0;
    virtual bool Printing() const = 0;

    // Where the last finished job went; all empty before the first one.
    virtual TJobDestination LastJobDestination() const { return {}; }
    // The file the last finished job was written to, for a printer that writes files; else empty.
    std::string LastOutputPath() const { return LastJobDestination().filePath; }

    // Paper choice. The sizes the printer offers, by name; empty when it offers no choice.
    virtual std::vector<std::string> PaperSizes() const { return {}; }
    // A size's width and height, portrait, in whole millimetres; none when the printer does
    // not tell or offers no such size.
    struct TPaperMillimetres {
        int width = 0;
        int height = 0;
    };
    virtual std::optional<TPaperMillimetres> PaperSizeMillimetres(const std::string& /*size*/) const
    {
        return std::nullopt;
    }
    // The paper in use; its size is empty when the printer does not tell.
    virtual TPaperSetting Paper() const { return {}; }
    // The paper for the metrics and the jobs from now on. Throws EPrinterError naming the
    // printer and the size when the printer does not offer it.
    virtual void SetPaper(const TPaperSetting& paper)
    {
        throw EPrinterError("Printer " + Name() + " offers no choice of paper (asked for " + paper.size + ")");
    }

    // Options for the jobs from now on, each checked against what the printer offers for it
    // where it tells. Throws EPrinterError naming the printer and the option it refuses; a
    // printer that takes no options refuses any.
    // Whether the printer is a print queue that takes job options at all.
    virtual bool TakesJobOptions() const { return false; }
    virtual void SetJobOptions(const std::vector<TJobOption>& options)
    {
        if (!options.empty()) {
            throw EPrinterError("Printer " + Name() + " is no print queue and takes no job options (asked for " +
                                options.front().name + "=" + options.front().value + ")");
        }
    }

private:
    AnsiString title_;
    TCodePage titleCodePage_ = TCodePage::cp932;
};

// What a layout is made for: the printer's resolution, paper and printable area, in its pixels.
struct TPrinterFigures {
    int pixelsPerInchX = 0;
    int pixelsPerInchY = 0;
    int paperWidth = 0;
    int paperHeight = 0;
    int printableWidth = 0;
    int printableHeight = 0;
    // Where the printable area starts on the paper.
    int offsetLeft = 0;
    int offsetTop = 0;
    friend bool operator==(const TPrinterFigures&, const TPrinterFigures&) = default;
};
// The printer's figures as it reports them now; throws what GetDeviceCaps throws.
TPrinterFigures FiguresOf(TPrinter& printer);

// The job's name from a title: at most its first 31 bytes, not splitting a character, with
// control bytes replaced by spaces; decoded to UTF-8. A UTF-8 title's bytes that begin no
// sequence are shown as "\xHH", never split.
std::string JobName(const AnsiString& title, TCodePage codePage = TCodePage::cp932);
