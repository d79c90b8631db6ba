// Row and page layout of TPreviewBox. All widths and heights are printer pixels of the
// surface's reference device; all counts are bytes of the code page 932 text. The measuring
// pass (pagination) and the drawing pass (sheet composition) run this same code, so the rows
// of a printed page break after the same bytes as the rows that were counted for it.
#include <algorithm>
#include <climits>
#include <cstdint>
#include <string_view>

#include "preview/Cp932Texts.h"
#include "preview/LayoutRules.h"
#include "preview/PrevBox.h"

namespace {

constexpr char kCr = '\r';
constexpr char kLf = '\n';

std::int32_t Narrow32(std::int64_t value)
{
    return static_cast<std::int32_t>(value);
}

// Bytes a fresh row probably takes: the room filled with half-width characters, half the
// width of "漢" each. Only the cost of the fit search depends on it, never its result.
int EstimateRowBytes(std::int64_t roomPixels, int fullWidthPixels)
{
    const std::int64_t halfWidth = std::max(1, fullWidthPixels / 2);
    return static_cast<int>(std::clamp<std::int64_t>(roomPixels / halfWidth, 1, INT_MAX));
}

// What stays the same for every row of a page on one surface in one font.
TPreviewBox::TPageMeasures MeasurePage(TCanvas& canvas)
{
    TPreviewBox::TPageMeasures measures;
    measures.rowHeightPixels = canvas.TextHeight(kRowHeightSample);
    measures.fullWidthPixels = canvas.TextWidth(kFullWidthSample);
    measures.emptyFieldPixels = canvas.TextWidth(std::string_view());
    return measures;
}

} // namespace

std::pair<int, int> TPreviewBox::LayoutPage(TCanvas& Canvas, const char* Text, TRect Rect, int FirstRow,
                                            bool MeasureOnly)
{
    int bytesUsed = 0;
    int rowsUsed = 0;
    if (Text == nullptr || *Text == '\0') {
        return {bytesUsed, rowsUsed};
    }
    TPageMeasures measures = MeasurePage(Canvas);
    const int rowHeight = measures.rowHeightPixels;
    // A font without height gives no row band to place a row in.
    if (rowHeight <= 0) {
        return {0, 0};
    }
    const std::int64_t rows =
        std::min<std::int64_t>((static_cast<std::int64_t>(Rect.Bottom) - Rect.Top + 1) / rowHeight, INT_MAX);
    if (rows <= 0) {
        return {0, 0};
    }

    const char* position = Text;
    for (std::int64_t rowIndex = 1; rowIndex <= rows; ++rowIndex) {
        const int consumed =
            LayoutRow(Canvas, position, Rect, static_cast<int>(rowIndex),
                      Narrow32(static_cast<std::int64_t>(FirstRow) + rowIndex - 1), MeasureOnly, &measures);
        if (consumed == 0) {
            break;
        }
        bytesUsed += consumed;
        ++rowsUsed;
        position += consumed;
        if (*position == '\0') {
            break;
        }
    }
    return {bytesUsed, rowsUsed};
}

int TPreviewBox::LayoutRow(TCanvas& Canvas, const char* Text, const TRect& Rect, int RowIndex, int RowNumber,
                           bool MeasureOnly, TPageMeasures* Measures)
{
    TPageMeasures ownMeasures;
    if (Measures == nullptr) {
        ownMeasures = MeasurePage(Canvas);
        Measures = &ownMeasures;
    }
    const int hintIn = Measures->fitHintBytes;
    Measures->fitHintBytes = 0;
    if (Text == nullptr || *Text == '\0') {
        return 0;
    }

    const AnsiString prefix = LineNumberPrefix(FLineNumber, RowNumber);
    // A field with digits is measured for every row: in a proportional font its width follows
    // the number's digits and leading spaces.
    const int fieldPixels = prefix.empty() ? Measures->emptyFieldPixels : Canvas.TextWidth(prefix);
    const std::int64_t roomPixels = (static_cast<std::int64_t>(Rect.Right) - Rect.Left + 1) - fieldPixels;
    // A row must hold at least one full-width character after its line-number field.
    const int fullWidthPixels = Measures->fullWidthPixels;
    if (fullWidthPixels > roomPixels) {
        return 0;
    }

    const int rowHeight = Measures->rowHeightPixels;
    const std::int64_t rowTop = static_cast<std::int64_t>(RowIndex - 1) * rowHeight;
    if (rowTop < 0 || rowTop + rowHeight - 1 > static_cast<std::int64_t>(Rect.Bottom) - Rect.Top) {
        return 0;
    }

    const int tabSize = FTabSize;
    const auto lineLengthUpTo = [Text](int limit) { return LineLengthUpTo(Text, limit); };
    const auto fits = [&Canvas, Text, tabSize, roomPixels](int byteCount) {
        const std::string_view candidate(Text, static_cast<std::size_t>(byteCount));
        return Canvas.TextWidth(ExpandTabs(candidate, tabSize)) <= roomPixels;
    };
    const int guess = hintIn > 0 ? hintIn : EstimateRowBytes(roomPixels, fullWidthPixels);
    int rowBytes = FitSearchBounded(lineLengthUpTo, guess, fits);

    // Whether the line goes on past the row is all the lead-byte step needs of its length.
    const int lineBytesPastRow = LineLengthUpTo(Text, rowBytes + 1);
    rowBytes = LeadByteStep(Text, rowBytes, lineBytesPastRow);

    // An empty line is a row of its own that takes just its CR LF.
    int consumed = rowBytes;
    if (Text[rowBytes] == kCr && Text[rowBytes + 1] == kLf) {
        consumed = rowBytes + 2;
    }
    // No row is placed here (a double-byte character wider than the room): nothing is drawn.
    if (consumed == 0) {
        return 0;
    }
    if (lineBytesPastRow > rowBytes) {
        Measures->fitHintBytes = rowBytes;
    }

    if (!MeasureOnly) {
        const AnsiString rowText =
            prefix + ExpandTabs(std::string_view(Text, static_cast<std::size_t>(rowBytes)), tabSize);
        Canvas.TextOut(Rect.Left, Narrow32(static_cast<std::int64_t>(Rect.Top) + rowTop), rowText);
    }
    return consumed;
}
