// Lifecycle and published properties of TPreviewBox: every setter checks its value and then
// starts, inside the setter, either a re-layout (Paginate: the text is measured again and the
// page index rebuilt) or a redisplay (RefreshPreview: the page index is kept and the shown
// sheets are drawn again).
#include "preview/PrevBox.h"

namespace {

// Accepted ranges of the range setters.
constexpr int kMinGridCells = 1;
constexpr int kMaxGridCells = 16;
constexpr int kMinRatioPercent = 10;
constexpr int kMaxRatioPercent = 100;
constexpr int kAllPrintOptions = poFileName | poTimeStamp | poPageNumber;
constexpr int kMaxLineNumberDigits = 8;
constexpr int kMaxPartition = 256;
constexpr int kMaxPartitionGapPixels = 1024;
constexpr int kMaxTabSize = 32;

// Tab widths in character cells chosen by the file name extension.
constexpr int kPascalTabSize = 2;
constexpr int kCTabSize = 4;
constexpr int kOtherTabSize = 8;

bool InRange(int value, int lowest, int highest)
{
    return value >= lowest && value <= highest;
}

} // namespace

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
    // Value now holds the previous text. A re-layout that fails before it touches the index
    // keeps that text's pages on show, which stay valid only with it: it comes back then.
    FText.swap(Value);
    Paginate(&Value);
}

void TPreviewBox::SetColumn(int Value)
{
    if (Value == FColumn || !InRange(Value, kMinGridCells, kMaxGridCells)) {
        return;
    }
    FColumn = Value;
    RefreshPreview();
}

void TPreviewBox::SetRow(int Value)
{
    if (Value == FRow || !InRange(Value, kMinGridCells, kMaxGridCells)) {
        return;
    }
    FRow = Value;
    RefreshPreview();
}

void TPreviewBox::SetStartPage(int Value)
{
    // With no pages laid out no start page exists.
    if (Value == FStartPage || !InRange(Value, 1, FPageCount)) {
        return;
    }
    FStartPage = Value;
    RefreshPreview();
}

void TPreviewBox::SetRatio(int Value)
{
    if (Value == FRatio || !InRange(Value, kMinRatioPercent, kMaxRatioPercent)) {
        return;
    }
    FRatio = Value;
    RefreshPreview();
}

void TPreviewBox::SetFont(const TFont* Value)
{
    // Attributes of the box's own font change only through a re-layout that follows later.
    if (Value == nullptr || Value == FFont.get()) {
        return;
    }
    FFont->Assign(*Value);
    Paginate();
}

void TPreviewBox::SetPrintOption(int Value)
{
    if (Value == FPrintOption || !InRange(Value, 0, kAllPrintOptions)) {
        return;
    }
    FPrintOption = Value;
    RefreshPreview();
}

void TPreviewBox::SetFileName(const AnsiString& Value)
{
    FFileName = Value;
    if (!FDefaultExt) {
        RefreshPreview();
        return;
    }
    const int tabSize = TabSizeForFileName(FFileName);
    if (tabSize == FTabSize) {
        RefreshPreview();
        return;
    }
    // Stored past SetTabSize, which refuses every value while the extension decides.
    FTabSize = tabSize;
    Paginate();
}

void TPreviewBox::SetTabSize(int Value)
{
    if (FDefaultExt || !InRange(Value, 0, kMaxTabSize)) {
        return;
    }
    FTabSize = Value;
    Paginate();
}

void TPreviewBox::SetDefaultExt(bool Value)
{
    if (Value == FDefaultExt) {
        return;
    }
    FDefaultExt = Value;
    if (FDefaultExt) {
        const AnsiString currentName = FFileName;
        SetFileName(currentName);
    }
}

void TPreviewBox::SetLineNumber(int Value)
{
    if (Value == FLineNumber || !InRange(Value, -kMaxLineNumberDigits, kMaxLineNumberDigits)) {
        return;
    }
    FLineNumber = Value;
    Paginate();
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
    Margin = Value < Minimum ? Minimum : Value;
    Paginate();
}

void TPreviewBox::SetPartition(int Value)
{
    if (Value == FPartition || !InRange(Value, 1, kMaxPartition)) {
        return;
    }
    FPartition = Value;
    Paginate();
}

void TPreviewBox::SetPartitionGap(int Value)
{
    if (Value == FPartitionGap || !InRange(Value, 0, kMaxPartitionGapPixels)) {
        return;
    }
    FPartitionGap = Value;
    Paginate();
}

int TPreviewBox::TabSizeForFileName(const AnsiString& FileName)
{
    // The extension is that of the file-name part: a "." before the last "/", "\" or ":"
    // belongs to a folder, and a separator value that is a trail byte separates nothing.
    const AnsiString extension = LowerCaseAscii(ExtractFileExt(FileName));
    if (extension == ".pas") {
        return kPascalTabSize;
    }
    if (extension == ".c" || extension == ".h" || extension == ".cpp" || extension == ".hpp") {
        return kCTabSize;
    }
    return kOtherTabSize;
}
