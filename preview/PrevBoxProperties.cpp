// Lifecycle and published properties of TPreviewBox: every setter checks its value and then
// starts, inside the setter, either a re-layout (Paginate: the text is measured again and the
// page index rebuilt) or a redisplay (RefreshPreview: the page index is kept and the shown
// sheets are drawn again).
//
// A rebuild that fails passes its failure on to the setter's caller. When it failed while the
// pages laid out before are still on show, the setter's previous value comes back: those pages
// were cut from the previous text with the previous settings, and a later print or redisplay
// must not cut them again with a value they were not laid out for.
#include "preview/PrevBox.h"

#include <utility>

namespace {

// Tab widths in character cells chosen by the file name extension.
constexpr int kPascalTabSize = 2;
constexpr int kCTabSize = 4;
constexpr int kOtherTabSize = 8;

} // namespace

template <typename TValue>
void TPreviewBox::StoreAndPaginate(TValue& Field, TValue Value)
{
    const TValue previous = std::exchange(Field, Value);
    Paginate([&Field, previous] { Field = previous; });
}

TPreviewBox::~TPreviewBox()
{
    // Sheet images leave the box last first, each shown empty before it goes, while the box
    // they are children of still stands.
    FImageCount = 0;
    RemoveSurplusImages();
    FPageLines.clear();
    FPageStarts.clear();
    FFont.reset();
}

void TPreviewBox::Clear()
{
    SetText(AnsiString());
    SetFileName(AnsiString());
}

void TPreviewBox::SetText(const AnsiString& Value)
{
    SetText(AnsiString(Value));
}

void TPreviewBox::SetText(AnsiString&& Value)
{
    ReplaceText(std::move(Value), std::nullopt);
}

void TPreviewBox::SetTextAsRead(AnsiString&& Head, TTextToCome Rest)
{
    if (!FLayoutInSteps) {
        SetText(Rest.take());
        AnsiString().swap(Head);
        return;
    }
    ReplaceText(std::move(Head), std::optional<TTextToCome>(std::move(Rest)));
}

void TPreviewBox::ReplaceText(AnsiString&& Value, std::optional<TTextToCome> Rest)
{
    // Value holds the previous text until the re-layout has either taken the new one or
    // given it back; Rest the previous text's rest still to be read, if any.
    FText.swap(Value);
    FTextToCome.swap(Rest);
    bool givenBack = false;
    try {
        Paginate([this, &Value, &Rest, &givenBack] {
            FText.swap(Value);
            FTextToCome.swap(Rest);
            givenBack = true;
        });
    } catch (...) {
        if (!givenBack) {
            AnsiString().swap(Value);
        }
        throw;
    }
    AnsiString().swap(Value);
}

void TPreviewBox::Redisplay(const std::function<void()>& restorePrevious)
{
    try {
        RefreshPreview();
    } catch (...) {
        // A redisplay never touches the page index: the pages on show are the earlier ones.
        if (restorePrevious && FPageCount > 0) {
            restorePrevious();
        }
        throw;
    }
}

void TPreviewBox::SetColumn(int Value)
{
    if (Value == FColumn || !kGridCellsRange.Holds(Value)) {
        return;
    }
    Redisplay([this, previous = std::exchange(FColumn, Value)] { FColumn = previous; });
}

void TPreviewBox::SetRow(int Value)
{
    if (Value == FRow || !kGridCellsRange.Holds(Value)) {
        return;
    }
    Redisplay([this, previous = std::exchange(FRow, Value)] { FRow = previous; });
}

void TPreviewBox::SetStartPage(int Value)
{
    // With no pages laid out no start page exists.
    if (Value == FStartPage || !(TPreviewRange{1, FPageCount}.Holds(Value))) {
        return;
    }
    Redisplay([this, previous = std::exchange(FStartPage, Value)] { FStartPage = previous; });
}

void TPreviewBox::SetRatio(int Value)
{
    if (Value == FRatio || !kRatioPercentRange.Holds(Value)) {
        return;
    }
    Redisplay([this, previous = std::exchange(FRatio, Value)] { FRatio = previous; });
}

void TPreviewBox::SetFont(const TFont* Value)
{
    // Attributes of the box's own font change only through a re-layout that follows later.
    if (Value == nullptr || Value == FFont.get()) {
        return;
    }
    const TFont previous = *FFont;
    FFont->Assign(*Value);
    Paginate([this, &previous] { *FFont = previous; });
}

void TPreviewBox::SetPrintOption(int Value)
{
    if (Value == FPrintOption || !kPrintOptionRange.Holds(Value)) {
        return;
    }
    Redisplay([this, previous = std::exchange(FPrintOption, Value)] { FPrintOption = previous; });
}

void TPreviewBox::SetFileName(const AnsiString& Value)
{
    AnsiString previousName = Value;
    FFileName.swap(previousName);
    RebuildForFileName([this, &previousName, previousTabSize = FTabSize] {
        FFileName.swap(previousName);
        FTabSize = previousTabSize;
    });
}

void TPreviewBox::RebuildForFileName(const std::function<void()>& restorePrevious)
{
    if (!FDefaultExt) {
        Redisplay(restorePrevious);
        return;
    }
    const int tabSize = TabSizeForFileName(FFileName, FCodePage);
    if (tabSize == FTabSize) {
        Redisplay(restorePrevious);
        return;
    }
    // Stored past SetTabSize, which refuses every value while the extension decides.
    FTabSize = tabSize;
    Paginate(restorePrevious);
}

void TPreviewBox::SetTabSize(int Value)
{
    if (FDefaultExt || !kTabSizeRange.Holds(Value)) {
        return;
    }
    StoreAndPaginate(FTabSize, Value);
}

void TPreviewBox::SetDefaultExt(bool Value)
{
    if (Value == FDefaultExt) {
        return;
    }
    FDefaultExt = Value;
    if (FDefaultExt) {
        // FileName set to its own value: the extension chooses the tab size.
        RebuildForFileName([this, previousTabSize = FTabSize] {
            FDefaultExt = false;
            FTabSize = previousTabSize;
        });
    }
}

void TPreviewBox::SetLineNumber(int Value)
{
    if (Value == FLineNumber || !kLineNumberWidthRange.Holds(Value)) {
        return;
    }
    StoreAndPaginate(FLineNumber, Value);
}

void TPreviewBox::SetPILeftMargin(TPercent Value)
{
    SetMargin(FPILeftMargin, FMinLeftMargin, Value);
}
void TPreviewBox::SetPITopMargin(TPercent Value)
{
    SetMargin(FPITopMargin, FMinTopMargin, Value);
}
void TPreviewBox::SetPIRightMargin(TPercent Value)
{
    SetMargin(FPIRightMargin, FMinRightMargin, Value);
}
void TPreviewBox::SetPIBottomMargin(TPercent Value)
{
    SetMargin(FPIBottomMargin, FMinBottomMargin, Value);
}

void TPreviewBox::SetMargin(TPercent& Margin, TPercent Minimum, TPercent Value)
{
    // The given value is compared before it is raised: a value below the printer's smallest
    // margin given again stores that smallest margin again and lays out again. Minimum comes
    // from the latest printer reading; there is no upper bound (hundredths of an inch, 0..255).
    if (Value == Margin) {
        return;
    }
    StoreAndPaginate(Margin, Value < Minimum ? Minimum : Value);
}

void TPreviewBox::SetPartition(int Value)
{
    if (Value == FPartition || !kPartitionRange.Holds(Value)) {
        return;
    }
    StoreAndPaginate(FPartition, Value);
}

void TPreviewBox::SetFormFeed(bool Value)
{
    if (Value == FFormFeed) {
        return;
    }
    StoreAndPaginate(FFormFeed, Value);
}

void TPreviewBox::SetPartitionGap(int Value)
{
    if (Value == FPartitionGap || !kPartitionGapPixelsRange.Holds(Value)) {
        return;
    }
    StoreAndPaginate(FPartitionGap, Value);
}

void TPreviewBox::SetCodePage(TCodePage Value)
{
    if (Value == FCodePage || !kCodePageRange.Holds(static_cast<int>(Value))) {
        return;
    }
    const TCodePage previousCodePage = std::exchange(FCodePage, Value);
    const int previousTabSize = FTabSize;
    if (FDefaultExt) {
        FTabSize = TabSizeForFileName(FFileName, FCodePage);
    }
    Paginate([this, previousCodePage, previousTabSize] {
        FCodePage = previousCodePage;
        FTabSize = previousTabSize;
    });
}

int TPreviewBox::TabSizeForFileName(const AnsiString& FileName, TCodePage CodePage)
{
    // The extension is that of the file-name part: a "." before the last "/", "\" or ":"
    // belongs to a folder, and a separator value that is a trail byte separates nothing.
    const AnsiString extension = LowerCaseAscii(ExtractFileExt(FileName, CodePage), CodePage);
    if (extension == ".pas") {
        return kPascalTabSize;
    }
    if (extension == ".c" || extension == ".h" || extension == ".cpp" || extension == ".hpp") {
        return kCTabSize;
    }
    return kOtherTabSize;
}
