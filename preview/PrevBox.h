// TPreviewBox: a scroll box that lays a code page 932 text out into printed pages for the
// selected printer and shows a grid of scaled pictures of the paper sheets.
//
// Units: printer pixels for layout and composition, screen pixels for sheet images,
// hundredths of an inch for the four margins, percent for Ratio and the printer's scale.
//
// A host, once its QApplication exists:
//
//     InstallQtPlatform();                             // platform/qt/QtApplication.h
//     SetPrinter(MakeEmbeddedPdfPrinter(folder));      // optional: else LPDEST, PRINTER, CUPS
//     TPreviewBox box(nullptr);                        // reads the selected printer
//     layout->addWidget(NativeWidget(box));            // platform/qt/QtControls.h: its widget
//     box.SetFileName(Utf8ToCp932("notes.txt"));       // header text and tab size
//     box.SetText(std::move(cp932Text));               // lays out; the grid fills as it goes
//     box.Print();                                     // every sheet as one job
//     box.PrintRange(2, 5, 3);                         // sheets 2 to 5, three copies
//
// Long work reports through OnProgress: a host that processes its events there keeps its
// window painted, and must keep input that changes the box away meanwhile; a print stops
// when the handler answers false.
//
// A window that must answer while a long text is laid out sets LayoutInSteps: a re-layout then
// shows the first sheets and returns, and lays out the rest between the host's events, where
// any setter may start it over (see SetLayoutInSteps).
//
// Failures (printer unreachable, a job refused) arrive as exceptions derived from Exception
// (platform/Errors.h), with a message that names the printer.
#pragma once

#include <chrono>
#include <climits>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "platform/ByteText.h"
#include "platform/Canvas.h"
#include "platform/Controls.h"
#include "platform/DeviceCaps.h"
#include "platform/Errors.h"
#include "platform/Font.h"
#include "platform/IdleWork.h"
#include "platform/Metafile.h"
#include "platform/Printer.h"
#include "platform/Types.h"
#include "preview/RowStore.h"

class TRowThreads;

// Hundredths of an inch, declared 0..100.
using TPercent = std::uint8_t;

// Header and footer items of a sheet (PrintOption bits).
constexpr int poFileName = 1;
constexpr int poTimeStamp = 2;
constexpr int poPageNumber = 4;
constexpr int poAll = poFileName | poTimeStamp | poPageNumber;

// The values a range setter accepts; the setter ignores any other. Hosts that offer these
// settings (spin controls, a command line) read the bounds here.
struct TPreviewRange {
    int lowest;
    int highest;
    constexpr bool Holds(int value) const { return value >= lowest && value <= highest; }
};
inline constexpr TPreviewRange kGridCellsRange{1, 16};            // Column and Row
inline constexpr TPreviewRange kRatioPercentRange{10, 100};       // Ratio
inline constexpr TPreviewRange kPrintOptionRange{0, poAll};       // PrintOption
inline constexpr TPreviewRange kTabSizeRange{0, 32};              // TabSize (0 drops tabs)
inline constexpr TPreviewRange kLineNumberWidthRange{-8, 8};      // LineNumber (negative: zero-filled)
inline constexpr TPreviewRange kPartitionRange{1, 256};           // Partition
inline constexpr TPreviewRange kPartitionGapPixelsRange{0, 1024}; // PartitionGap
// The declared range of a margin (TPercent), in hundredths of an inch.
inline constexpr TPreviewRange kMarginHundredthsInchRange{0, 100};
// CodePage: the values of TCodePage.
inline constexpr TPreviewRange kCodePageRange{static_cast<int>(TCodePage::cp932), static_cast<int>(TCodePage::cpUtf8)};

// Long work the box reports while it runs: a re-layout measures the text's bytes, a print
// sends sheets out; psLayoutStep is a step of a re-layout in steps, reported from the host's
// event loop after each step and once more with Done = Total when the text is laid out. Its
// handler shows the progress and must not process events; its answer is ignored.
enum class TProgressStage { psPaginate, psPrint, psLayoutStep };
// `Done` of `Total` (bytes of the text laid out, or sheets printed of the sheets to print,
// copies counted). The answer false asks a print to stop, and FinishLayout to stop waiting; a
// re-layout inside a setter always runs to its end.
using TProgressEvent = std::function<bool(TObject* Sender, TProgressStage Stage, int Done, int Total)>;
// A re-layout in steps that failed between the host's events: the box shows no pages.
using TLayoutFailedEvent = std::function<void(TObject* Sender, const std::exception_ptr& Failure)>;

class TPreviewBox : public TScrollBox {
public:
    explicit TPreviewBox(TComponent* AOwner);
    ~TPreviewBox() override;

    // Redisplay: redraws the grid from the sheet that holds StartPage; keeps the page index.
    virtual void RefreshPreview();
    // Text and FileName emptied, each with its rebuild.
    virtual void Clear();

    // Re-layout: measures the whole text into the page index and shows the grid's sheets
    // as soon as their pages are known.
    void Paginate();
    // Every sheet, in order, as one job on the selected printer.
    void Print();
    // Sheets FirstSheet..LastSheet (from 1, within the sheets there are), the whole range
    // Copies times, as one job on the selected printer. False when OnProgress stopped it: the
    // job was discarded. Throws ERangeError for a range outside the sheets or Copies below 1.
    bool PrintRange(int FirstSheet, int LastSheet, int Copies);
    // The same range as one job on `JobPrinter` instead, which must have the figures the text is
    // laid out for (GetPrinterFigures): the sheets are recorded against it as they are shown,
    // nothing is laid out again and the selected printer is not asked. Throws EPrinterError
    // naming the printer when its figures differ.
    bool PrintRange(int FirstSheet, int LastSheet, int Copies, TPrinter& JobPrinter);
    // Takes `Value` as SetText does and prints every sheet of it as one job on the selected
    // printer, as Print does. Where the box lays out at once (not in steps), on one thread
    // (a text shorter than the row threads'), and the printer makes sheets on threads of its
    // own, each sheet is made and written as soon as its pages are laid out, while the rest
    // of the text is; OnProgress and OnPreviewed then run while sheets are made, and must not
    // change the box. No job where the text has no pages
    // (GetPageCount tells). False when OnProgress stopped the job: it was discarded, and the
    // text stays laid out. What the layout throws is thrown as by SetText, the job discarded;
    // what printing throws as by Print, the text laid out.
    bool PrintText(AnsiString&& Value);
    // The figures of the selected printer the text is laid out for, as read at the last layout.
    TPrinterFigures GetPrinterFigures() const;
    // The paper information report becomes the Text.
    void ShowPaperInfo();

    AnsiString GetPageText(int PageNo) const;
    int GetPageLine(int PageNo) const;

    // Published properties.
    AnsiString GetText() const { return FText; }
    void SetText(const AnsiString& Value);
    // Takes the text over without copying it: a long text starts laying out at once. Value is
    // left empty, unless the re-layout failed while the previous text's pages were on show:
    // the box then keeps that text and Value holds the given one again.
    void SetText(AnsiString&& Value);
    // The text while it is still being read, for a host that shows the first sheets of a long
    // file before the rest of it is read: `Head`, the text's beginning up to and with a line
    // end, becomes the Text at once, and `Rest.take` gives the whole text (Head at its start)
    // when a step finds `Rest.ready`, or at once where a layout must end (FinishLayout, a
    // re-layout at once). Until then the layout in steps lays out no page that reaches Head's
    // end, so that every page it lays out is the page of the whole text. Pages, rows, images
    // and events then end as for SetText of the whole text; a whole text that does not begin
    // with Head is laid out anew. What `take` throws fails the layout as a failure between
    // the host's events does. Without LayoutInSteps it takes the whole text at once.
    struct TTextToCome {
        std::function<bool()> ready;
        std::function<AnsiString()> take;
    };
    void SetTextAsRead(AnsiString&& Head, TTextToCome Rest);
    // True while the text set by SetTextAsRead has not yet been taken whole.
    bool TextToCome() const { return FTextToCome.has_value(); }
    int GetPageCount() const { return FPageCount; }
    int GetColumn() const { return FColumn; }
    void SetColumn(int Value);
    int GetRow() const { return FRow; }
    void SetRow(int Value);
    int GetStartPage() const { return FStartPage; }
    void SetStartPage(int Value);
    int GetImageCount() const { return FImageCount; }
    int GetRatio() const { return FRatio; }
    void SetRatio(int Value);
    // The component's own font object; writing copies the given font into it.
    TFont* GetFont() const { return FFont.get(); }
    void SetFont(const TFont* Value);
    int GetPrintOption() const { return FPrintOption; }
    void SetPrintOption(int Value);
    AnsiString GetFileName() const { return FFileName; }
    void SetFileName(const AnsiString& Value);
    int GetTabSize() const { return FTabSize; }
    void SetTabSize(int Value);
    bool GetDefaultExt() const { return FDefaultExt; }
    void SetDefaultExt(bool Value);
    int GetLineNumber() const { return FLineNumber; }
    void SetLineNumber(int Value);
    int GetLineCount() const;
    TPercent GetPILeftMargin() const { return FPILeftMargin; }
    void SetPILeftMargin(TPercent Value);
    TPercent GetPITopMargin() const { return FPITopMargin; }
    void SetPITopMargin(TPercent Value);
    TPercent GetPIRightMargin() const { return FPIRightMargin; }
    void SetPIRightMargin(TPercent Value);
    TPercent GetPIBottomMargin() const { return FPIBottomMargin; }
    void SetPIBottomMargin(TPercent Value);
    int GetPartition() const { return FPartition; }
    void SetPartition(int Value);
    int GetPartitionGap() const { return FPartitionGap; }
    void SetPartitionGap(int Value);
    // Off, a form feed is a character of its row like any other. On, a form feed ends the
    // page it stands on: it belongs to that page, with the CR LF right after it, and the text
    // after it begins the next page (a form feed that follows a full page ends that page).
    bool GetFormFeed() const { return FFormFeed; }
    void SetFormFeed(bool Value);
    // How the bytes of Text and FileName form characters: cp932 (the default) or cpUtf8. The
    // text stays the bytes it is; a value outside kCodePageRange is ignored, and a new one
    // lays the text out again (with the tab size FileName's extension chooses, where it does).
    TCodePage GetCodePage() const { return FCodePage; }
    void SetCodePage(TCodePage Value);
    int GetPartitionWidth() const;
    int GetPartitionHeight() const;
    int GetPaperCount() const;
    int GetPageSize() const { return FPageSize; }
    int GetImageWidth();
    int GetImageHeight();
    int GetPreviewWidth();
    int GetPreviewHeight();
    const TNotifyEvent& GetOnPreview() const { return FOnPreview; }
    void SetOnPreview(TNotifyEvent Value) { FOnPreview = std::move(Value); }
    const TNotifyEvent& GetOnPreviewed() const { return FOnPreviewed; }
    void SetOnPreviewed(TNotifyEvent Value) { FOnPreviewed = std::move(Value); }
    const TProgressEvent& GetOnProgress() const { return FOnProgress; }
    void SetOnProgress(TProgressEvent Value) { FOnProgress = std::move(Value); }

    // Off by default: every re-layout runs to its end inside the setter that started it. On,
    // a re-layout (the setters, Paginate) measures and shows the first sheets within about
    // 50 ms and returns; the rest is laid out a step of about 10 ms at a time between the
    // host's events, each complete sheet of the grid drawn as it is known. Meanwhile the page
    // index holds the pages of the whole sheets laid out so far, with its closing entry, so
    // PageCount, PaperCount, StartPage, the grid settings and GetPageText work on what is
    // there; a re-layout started meanwhile replaces the run before it measures another page,
    // without OnPreviewed for the replaced one. OnPreview fires at a run's start, OnPreviewed
    // when its text is laid out; Print and PrintRange first finish the layout.
    // The Font object and the printer's paper, changed directly, take effect at the next
    // re-layout: a host lays out again after changing them.
    bool GetLayoutInSteps() const { return FLayoutInSteps; }
    void SetLayoutInSteps(bool Value);
    // True while a re-layout in steps has text left to measure.
    bool LayingOut() const { return FSteppedLayout.has_value(); }
    // Lays out the rest of the text at once, reporting psPaginate progress; true when the text
    // is laid out, false when the handler answered false (the layout goes on in steps) or a
    // re-layout started from the handler replaced it.
    bool FinishLayout();
    // Ends a layout in steps where it stands, for a host that goes away (a window closing):
    // the index keeps the whole sheets laid out so far, and OnPreviewed does not fire.
    void StopLayout() { StopSteppedLayout(); }
    const TLayoutFailedEvent& GetOnLayoutFailed() const { return FOnLayoutFailed; }
    void SetOnLayoutFailed(TLayoutFailedEvent Value) { FOnLayoutFailed = std::move(Value); }

    // Row and page layout. One code path measures (MeasureOnly) and draws, so preview and
    // print break rows at the same bytes. Text is a position in a NUL-ended byte sequence;
    // Rect's Right and Bottom count as inside. Result: (bytes used, rows used).
    std::pair<int, int> LayoutPage(TCanvas& Canvas, const char* Text, TRect Rect, int FirstRow, bool MeasureOnly);
    // What a row leaves for the next row of the same line: the row's byte count, which only
    // speeds up the fit search and never changes its result, and the length of the rest of the
    // line, which the bisection over the whole line starts from. Zero and -1 when the next row
    // begins a line.
    struct TLineCarry {
        int fitHintBytes = 0;
        int lineBytesAfterRow = -1;
    };
    // LayoutPage for a caller that lays out page after page of one unchanged text, each page
    // where the one before ended: `Carry` takes the line's state from the last row of one page
    // to the first row of the next, so a long line is not scanned again for every page.
    // `PageBytes` (≥ 0) ends the page after that many bytes of Text, as its index says: rows
    // are still found over their whole source lines, and one that would run on is cut there.
    // `RowBytes`, if given, receives the bytes each row placed consumes.
    std::pair<int, int> LayoutPage(TCanvas& Canvas, const char* Text, TRect Rect, int FirstRow, bool MeasureOnly,
                                   TLineCarry* Carry, int PageBytes = -1, std::vector<std::int32_t>* RowBytes = nullptr);
    // What LayoutPage carries from row to row of one page, in printer pixels. Surface and font
    // stay the same within a page, so the height of "漢字", the width of "漢" and the width of
    // an empty line-number field (line numbers off) are measured once per page; a field with
    // digits is measured for every row.
    // What the fit search of a row works in, kept from row to row of a page so that its
    // buffers are not made again for every row.
    struct TRowBuffers {
        AnsiString measured;
        std::vector<unsigned char> cutsPair;
        std::vector<std::int32_t> advances64;
        std::vector<std::int64_t> sumBefore;
    };
    struct TPageMeasures {
        int rowHeightPixels = 0;
        int fullWidthPixels = 0;
        int emptyFieldPixels = 0;
        TLineCarry carry;
        TRowBuffers rowBuffers;
        // Bytes the page may still take; rows are cut there.
        int bytesLeft = INT_MAX;
    };
    // Bytes the row consumes (a CR LF that directly follows it included); 0 = no row placed.
    // Without `Measures` the row measures the page's figures itself.
    int LayoutRow(TCanvas& Canvas, const char* Text, const TRect& Rect, int RowIndex, int RowNumber, bool MeasureOnly,
                  TPageMeasures* Measures = nullptr);

    // One sheet recorded in printer pixels, origin at the printable area's top left corner;
    // none when FirstPage lies outside 1..PageCount. The caller owns it.
    std::unique_ptr<TMetafile> MakeSheet(int FirstPage);
    // The same, recorded against `Reference`, a printer with the figures of the layout.
    std::unique_ptr<TMetafile> MakeSheet(int FirstPage, TPrinter& Reference);
    // The same against a surface a printer hands a page made on a thread of its own: it reads
    // the box and the text and changes neither, so that sheets of one job are made at once.
    std::unique_ptr<TMetafile> MakeSheet(int FirstPage, const TPrinter::TPageSurface& Surface);
    // Draws sheet image ImageNo (from 1) showing MakeSheet(FirstPage).
    void DrawSheetImage(int FirstPage, int ImageNo);
    // Refreshes the printer metrics fields from the selected printer.
    void ReadPrinterInfo();

    // The sheet image n (from 1), or null; for hosts and tests that look at the grid.
    const TImage* SheetImage(int n) const;

protected:
    // Forwarders of the sheet images' events: the box's own handling, in box coordinates,
    // with the box as sender.
    virtual void ImageClick(TObject* Sender);
    virtual void ImageDblClick(TObject* Sender);
    virtual void ImageDragDrop(TObject* Sender, TObject* Source, int X, int Y);
    virtual void ImageDragOver(TObject* Sender, TObject* Source, int X, int Y, TDragState State, bool& Accept);
    virtual void ImageEndDock(TObject* Sender, TObject* Target, int X, int Y);
    virtual void ImageEndDrag(TObject* Sender, TObject* Target, int X, int Y);
    virtual void ImageMouseDown(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
    virtual void ImageMouseMove(TObject* Sender, TShiftState Shift, int X, int Y);
    virtual void ImageMouseUp(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
    virtual void ImageStartDock(TObject* Sender, TDragObject*& DragObject);
    virtual void ImageStartDrag(TObject* Sender, TDragObject*& DragObject);
    virtual void DoPreview();
    virtual void DoPreviewed();
    // OnProgress; true (go on) when no handler is set.
    virtual bool DoProgress(TProgressStage Stage, int Done, int Total);

private:
    friend struct TPreviewBoxProbe; // tests read the fields through it

    // What the rows of a layout depend on besides the text's bytes: the surface's font as
    // prepared for a reference's LOGPIXELSY, the text device that measures, the column and the settings
    // that shape rows. Stored rows are drawn only where the sheet's surface has the same.
    struct TRowLayoutKey {
        TFont font;
        const TTextDevice* textDevice = nullptr;
        int columnWidthPixels = 0;
        int columnHeightPixels = 0;
        int tabSize = 0;
        int lineNumberWidth = 0;
        bool formFeed = false;
        TCodePage codePage = TCodePage::cp932;
        const char* text = nullptr;
        std::size_t textBytes = 0;
        bool operator==(const TRowLayoutKey&) const = default;
    };
    TRowLayoutKey RowLayoutKey(int PixelsPerInchY) const;
    // Draws a page from the rows pagination stored for it (the bytes each row consumes),
    // exactly as LayoutPage draws them; the bytes of the page drawn, a form feed that ends it
    // included.
    int DrawStoredPage(TCanvas& Canvas, const char* Text, const TRect& Rect, int FirstRow,
                       const std::vector<std::int32_t>& RowBytes, int PageBytes) const;
    // Sets `Font` up as PrepareSurfaceFont sets up a surface's.
    void PrepareFont(TFont& Font, int PixelsPerInchY) const;

    // A re-layout at once finds the rows of a long text on several threads (TRowThreads) where
    // rows do not follow from their place on the page (no line numbers) and the printer's
    // text device can make one for each thread; the pages come out as the serial layout's.
    struct TRowThreadsSetting {
        // Texts shorter than this are laid out on the caller's thread alone: a few blocks
        // would keep the threads waiting for each other.
        std::int64_t minTextBytes = std::int64_t{8} << 20;
        std::int64_t blockBytes = std::int64_t{1} << 20;
        // The characters of the text's first bytes, up to this many, are measured before the
        // threads start, and the threads' fonts share them. Finding them is a small part of
        // finding the rows of the same bytes, but not nothing beside a text of a gigabyte, which
        // seldom brings new characters after its first megabytes.
        std::int64_t scanBytes = std::int64_t{32} << 20;
        // At most this many threads, and no more than the cores free to the process.
        int maxThreads = 4;
    };
    // The row threads for the text from its start, whose rows and form feeds TakePage counts
    // into pages of `RowsPerPage` rows (set where threads are made); none where the layout
    // stays serial. `Surface` is the caller's measuring surface, its font prepared for
    // `PixelsPerInchY`.
    std::unique_ptr<TRowThreads> StartRowThreads(TCanvas& Surface, const TRect& Rect, int PixelsPerInchY,
                                                 std::int64_t& RowsPerPage);
    // The rows of the text from `Begin` to `End` (which begin and end lines) as LayoutPage
    // finds them, each row's bytes and each form feed that ends a page (minus its bytes), for
    // rows of one column `Rect`; false when the text stops before `End`. It reads the box and
    // changes nothing of it, so several threads run it at once, each on its own surface.
    bool FindRows(TCanvas& Surface, const char* Begin, const char* End, const TRect& Rect,
                  std::vector<std::int32_t>& Tokens);
    // LayoutPage's figures for the next page of rows that `Rows` found, `RowsPerPage` rows at
    // most; the rows' bytes go to `RowBytes`.
    static std::pair<int, int> TakePage(TRowThreads& Rows, std::int64_t RowsPerPage,
                                        std::vector<std::int32_t>& RowBytes);

    // Margins in printer pixels: margin × pixels per inch of its direction / 100, truncated.
    int LeftMarginPixels() const;
    int TopMarginPixels() const;
    int RightMarginPixels() const;
    int BottomMarginPixels() const;
    // A setter's rebuilds. When one fails while the pages laid out before are still on show
    // (any failed redisplay; a re-layout that failed before it reset the page index),
    // `restorePrevious` puts the setter's previous value back, so that the text, the settings
    // and the pages on show, which print, always belong together. With no pages on show, or
    // after the index was rebuilt or emptied, the new value stays.
    void Paginate(const std::function<void()>& restorePrevious);
    void Redisplay(const std::function<void()>& restorePrevious);
    // Stores `Value` in `Field` and lays out again, under the rule above.
    template <typename TValue>
    void StoreAndPaginate(TValue& Field, TValue Value);
    // FileName's rebuild after its value is stored: a redisplay, or a re-layout when the
    // extension chooses another tab size.
    void RebuildForFileName(const std::function<void()>& restorePrevious);
    // The index of a pagination that yields no page (0, 0 and 1, 1), and no sheet image to show.
    void SetNoPages();
    // Prepares a recording surface's font as pagination, composition and the report need it:
    // pixels per inch of the printer's LOGPIXELSY, then Font assigned.
    void PrepareSurfaceFont(TCanvas& Canvas);
    void PrepareSurfaceFont(TCanvas& Canvas, TPrinter& Reference);
    void PrepareSurfaceFont(TCanvas& Canvas, int PixelsPerInchY) const;
    // What a sheet made while the text is still laid out reads of the page index: a copy of
    // its pages' entries, taken while pagination appends to the index.
    struct TSheetPages {
        // The pages laid out when the copy was taken.
        int pageCount = 0;
        struct TPage {
            // Where the page begins and ends in the text, and its first row's number.
            int start = 0;
            int end = 0;
            int line = 0;
            // Its rows as the row store kept them.
            bool rowsKept = false;
            std::vector<std::int32_t> rows;
        };
        // From the sheet's first page drawn to its last laid out.
        std::vector<TPage> pages;
    };
    // Pages drawn from `Pages` where given, else from the page index.
    std::unique_ptr<TMetafile> MakeSheet(int FirstPage, const TRecordingFrame& Frame, int PixelsPerInchY,
                                         const TTextDevice& MeasuringDevice, const TSheetPages* Pages = nullptr);
    // The header's and footer's font, from the text's `Font`: 12-point Gothic, colour,
    // character set and pitch those of the text's font.
    static void SetLabelFont(TFont& Font);
    // The file name and the time stamp as the header prints them.
    AnsiString FileNameLabel() const;
    AnsiString TimeStampLabel() const;
    // Margin setters share one rule: raised to the printer's smallest margin.
    void SetMargin(TPercent& Margin, TPercent Minimum, TPercent Value);
    // The print of Print and PrintRange on `JobPrinter`, the range already checked.
    bool PrintSheets(int FirstSheet, int LastSheet, int Copies, TPrinter& JobPrinter);
    // PrintText's job, while its text is laid out (PrevBoxPrint.cpp). Pagination at once
    // tells it of pages 1 to PagesLaidOut as they join the index, the first of them beginning
    // it, and stops its threads before a failure empties the index.
    class TPrintWhileLaidOut;
    void PrintPagesLaidOut(int PagesLaidOut);
    void StopPrintWhileLaidOut();
    // The characters of the text's first FRowThreads.scanBytes bytes, found on `Threads`
    // threads while this one makes `Surface`'s font at its first measure (the height of a row,
    // put in `RowHeight`), with the samples of the page figures and a space.
    TCharacterCodes TextCharacters(TCanvas& Surface, int Threads, int& RowHeight);
    // Measures the characters of the text's first bytes through `Surface`'s font, found on a
    // few threads as the row threads find them (StartRowThreads), so that fonts made for
    // threads from the printer's measures ask the toolkit for none of them.
    void MeasureTextAhead(TCanvas& Surface);
    // Removes sheet images beyond FImageCount, the last first.
    void RemoveSurplusImages();

    // A re-layout in steps: where it stands between two steps.
    struct TSteppedLayout {
        TRect layoutRect;
        int bytesLaidOut = 0;
        int nextRowNumber = 1;
        TLineCarry carry;
        // Pages measured whose sheet is not complete yet: each one's end offset and the row
        // number after it. They join the index a whole sheet at a time.
        std::vector<std::pair<std::int32_t, std::int32_t>> pendingPages;
    };
    enum class TStepResult { srMore, srEnded };
    void PaginateInSteps(const std::function<void()>& restorePrevious);
    // Measures pages for about `budget`, or with `untilGridShown` until every sheet image of
    // the grid is drawn if that comes first; at the text's end (or a page that takes no byte)
    // the index is completed and the run ends, OnPreviewed still to fire.
    TStepResult LayOutStep(std::chrono::steady_clock::duration budget, bool untilGridShown = false);
    // The step the event loop runs; a failure ends the run with no pages and OnLayoutFailed.
    void LayOutStepBetweenEvents();
    void PublishPendingPages();
    // The page sheet image n (from 1) begins at, from StartPage.
    int FirstPageOfImage(int ImageNo) const;
    // Sheet images after FImageCount whose pages are all laid out, or, once the text is laid
    // out, that have any page.
    int ReadyImageCount(bool textEnded) const;
    void DrawReadyImages(bool textEnded);
    void StopSteppedLayout();
    // SetText and SetTextAsRead: Value and Rest become the text, with its re-layout.
    void ReplaceText(AnsiString&& Value, std::optional<TTextToCome> Rest);
    // The whole text of SetTextAsRead once it is read, or waiting for it with `wait`; true
    // when it does not begin with the text laid out from so far.
    bool TakeTextToCome(bool wait);
    // TakeTextToCome for a layout in steps, which it starts over when the text changed.
    void TakeTextToComeInSteps(bool wait);
    // The tab size FileName's extension chooses.
    static int TabSizeForFileName(const AnsiString& FileName, TCodePage CodePage);

    // The fields in their designed order. Their initialisers are the component's initial
    // values, written here only; the font object is made by the constructor.
    int FPrintableWidth = 0;
    int FPrintableHeight = 0;
    double FPrintableWidthMM = 0;
    double FPrintableHeightMM = 0;
    int FPaperWidth = 0;
    int FPaperHeight = 0;
    double FPaperWidthMM = 0;
    double FPaperHeightMM = 0;
    int FPrinterDpiX = 0;
    int FPrinterDpiY = 0;
    int FOffsetLeft = 0;
    int FOffsetTop = 0;
    int FOffsetRight = 0;
    int FOffsetBottom = 0;
    std::uint8_t FMinLeftMargin = 0;
    std::uint8_t FMinTopMargin = 0;
    std::uint8_t FMinRightMargin = 0;
    std::uint8_t FMinBottomMargin = 0;
    int FScale = 100;
    double FScaledPrintableWidthMM = 0;
    double FScaledPrintableHeightMM = 0;
    double FScaledPaperWidthMM = 0;
    double FScaledPaperHeightMM = 0;
    int FScreenDpiX = -1;
    int FScreenDpiY = -1;
    AnsiString FText;
    int FPageCount = 0;
    int FImageCount = 0;
    int FColumn = 2;
    int FRow = 1;
    int FStartPage = 1;
    int FRatio = 20;
    std::unique_ptr<TFont> FFont;
    int FPrintOption = poPageNumber;
    AnsiString FFileName;
    int FTabSize = 8;
    bool FDefaultExt = true;
    int FLineNumber = 0;
    TPercent FPILeftMargin = 76;
    TPercent FPITopMargin = 76;
    TPercent FPIRightMargin = 76;
    TPercent FPIBottomMargin = 92;
    int FPartition = 1;
    int FPartitionGap = 32;
    TCodePage FCodePage = TCodePage::cp932;
    int FPageSize = 0;
    std::vector<std::int32_t> FPageStarts;
    std::vector<std::int32_t> FPageLines;
    std::vector<std::unique_ptr<TImage>> FImages;
    AnsiString FTimeStamp;
    TNotifyEvent FOnPreview;
    TNotifyEvent FOnPreviewed;
    TProgressEvent FOnProgress;
    bool FFormFeed = false;

    bool FLayoutInSteps = false;
    std::optional<TSteppedLayout> FSteppedLayout;
    // Counts re-layouts in steps, so that a step can tell when a handler started another.
    unsigned FLayoutRunSerial = 0;
    TLayoutFailedEvent FOnLayoutFailed;
    std::optional<TTextToCome> FTextToCome;
    // The rows of the pages laid out, for the layout FRowStoreKey describes; emptied with the
    // page index and only read while sheets are made.
    TRowStore FRowStore;
    // PrintText's job while its text is laid out; none otherwise.
    TPrintWhileLaidOut* FPrintWhileLaidOut = nullptr;
    // The characters MeasureTextAhead found for that job, in the font they were measured in,
    // until the job is begun and told of them.
    std::unique_ptr<TForeseenText> FTextForeseen;
    std::optional<TRowLayoutKey> FRowStoreKey;
    TRowThreadsSetting FRowThreads;
    // Last, so that no step runs once the box is being destroyed.
    std::unique_ptr<TIdleWork> FLayoutSteps;
};
