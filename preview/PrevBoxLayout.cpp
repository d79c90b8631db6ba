// Row and page layout of TPreviewBox. All widths and heights are printer pixels of the
// surface's reference device; all counts are bytes of the text (code page 932 or UTF-8, as
// the box's CodePage says). The measuring
// pass (pagination) and the drawing pass (sheet composition) run this same code, so the rows
// of a printed page break after the same bytes as the rows that were counted for it.
#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/ByteText.h"
#include "platform/Utf8Text.h"

#include "preview/Cp932Texts.h"
#include "preview/LayoutRules.h"
#include "preview/PrevBox.h"
#include "preview/RowThreads.h"

namespace {

constexpr char kTab = '\t';
constexpr char kFormFeed = '\f';

// Bytes of a form feed at `text` that ends a page: the form feed and a CR LF right after it.
int FormFeedBytes(const char* text)
{
    return text[1] == kCr && text[2] == kLf ? 3 : 1;
}

// Bytes before the first form feed of the line at `text`, when one comes before its end.
std::optional<int> BytesBeforeFormFeed(const char* text)
{
    for (const char* at = text; *at != '\0'; ++at) {
        if (*at == kFormFeed) {
            return static_cast<int>(std::min<std::ptrdiff_t>(at - text, INT_MAX));
        }
        if (*at == kCr && at[1] == kLf) {
            break;
        }
    }
    return std::nullopt;
}

// Bytes a fresh row probably takes: the room filled with half-width characters, half the
// width of "漢" each. Only the cost of the fit search depends on it, never its result.
int EstimateRowBytes(std::int64_t roomPixels, int fullWidthPixels)
{
    const int halfWidth = std::max(1, fullWidthPixels / 2);
    // A division of 32 bits where the room has no more: it is made for every row.
    if (roomPixels >= 0 && roomPixels <= INT_MAX) {
        return std::max(1, static_cast<int>(roomPixels) / halfWidth);
    }
    return static_cast<int>(std::clamp<std::int64_t>(roomPixels / halfWidth, 1, INT_MAX));
}

// Widths of the candidates of one row: from running sums of the characters' advances (tabs
// expanded as they come) where the surface gives advances, else each measured whole. Advances
// and sums are taken for as many of the line's bytes as the probes reach, growing by doubling.
class TCandidateWidths {
public:
    // `expectedBytes`: about how many bytes the row takes, so that one look-up of advances
    // usually covers every probe.
    TCandidateWidths(TCanvas& canvas, TCodePage codePage, const char* line, int lineLength, int tabSize,
                     std::int64_t roomPixels, int expectedBytes, TPreviewBox::TRowBuffers& buffers)
        : canvas_(canvas),
          utf8_(codePage == TCodePage::cpUtf8),
          line_(line),
          lineLength_(lineLength),
          tabSize_(tabSize),
          roomPixels_(roomPixels),
          firstCover_(std::max<std::int64_t>(kFirstCover, std::int64_t{expectedBytes} + expectedBytes / 8 + 8)),
          measured_(buffers.measured),
          cutsPair_(buffers.cutsPair),
          advances64_(buffers.advances64),
          sumBefore_(buffers.sumBefore)
    {
        cutsPair_.clear();
    }

    // In UTF-8 a character of the row is a whole grapheme cluster.
    bool EndsCharacter(int byteCount)
    {
        if (byteCount >= lineLength_) {
            return true;
        }
        if (!utf8_) {
            return !SplitsPair(byteCount);
        }
        return byteCount <= 0 || BoundaryAt(byteCount);
    }

    // In UTF-8 a candidate that ends inside a cluster is as wide as the clusters before it, so
    // that the fit search ends before the first cluster that does not fit whole.
    bool Fits(int byteCount)
    {
        if (utf8_) {
            byteCount = ClusterStart(byteCount);
            if (byteCount == 0) {
                answeredBySums_ = false;
                return true;
            }
        }
        Cover(byteCount);
        if (summable_) {
            const std::optional<std::int64_t> width64 = SummedWidth(byteCount);
            if (width64) {
                answeredBySums_ = true;
                return RoundedAdvancePixels(*width64) <= roomPixels_;
            }
        }
        answeredBySums_ = false;
        // The reach and the bisection may ask for the same candidate.
        for (const auto& [measuredBytes, measuredFits] : measuredWhole_) {
            if (measuredBytes == byteCount) {
                return measuredFits;
            }
        }
        const std::string_view candidate(line_, static_cast<std::size_t>(byteCount));
        const bool candidateFits =
            canvas_.TextWidth(ExpandTabs(candidate, tabSize_, utf8_ ? TCodePage::cpUtf8 : TCodePage::cp932)) <=
            roomPixels_;
        measuredWhole_.emplace_back(byteCount, candidateFits);
        return candidateFits;
    }

    // Whether the last answer of Fits came from the summed advances, none of them negative (a
    // kerning pair's may be): the candidates' widths then grow with their bytes.
    bool AnsweredByGrowingSums() const { return answeredBySums_ && !negativeAdvance_; }

    // The row's end for a fit of `byteCount` bytes: in code page 932 a lead byte whose trail
    // byte follows steps back; in UTF-8 the row ends before the cluster it would split, and
    // takes its first cluster whole when that one alone does not fit.
    int RowEnd(int byteCount)
    {
        if (!utf8_) {
            return LeadByteStep(line_, byteCount, lineLength_);
        }
        const int start = ClusterStart(byteCount);
        if (start > 0 || byteCount == 0) {
            return start;
        }
        int end = 1;
        while (!EndsCharacter(end)) {
            ++end;
        }
        return end;
    }

private:
    static constexpr int kFirstCover = 16;

    // The fewest bytes at or before `byteCount` that end after a whole cluster.
    int ClusterStart(int byteCount)
    {
        while (byteCount > 0 && !EndsCharacter(byteCount)) {
            --byteCount;
        }
        return byteCount;
    }

    // The sum for a candidate: a cut-off lead byte is the character the device measures it
    // as, and a tab at its end one space.
    std::optional<std::int64_t> SummedWidth(int byteCount)
    {
        const auto last = static_cast<std::size_t>(byteCount - 1);
        if (!utf8_ && SplitsPair(byteCount)) {
            std::int32_t loneLeadAdvance64 = 0;
            if (!canvas_.TextAdvances(std::string_view(line_ + last, 1), &loneLeadAdvance64)) {
                return std::nullopt;
            }
            return SumBefore(last) + loneLeadAdvance64;
        }
        if (line_[last] == kTab) {
            return SumBefore(last) + (tabSize_ == 0 ? 0 : advances64_[last]);
        }
        return SumBefore(last + 1);
    }

    // The sum of the covered advances before `offset`. Without tabs the running sums are
    // taken only as far as a candidate asks, and the whole cover's from its total: a line
    // that fits its row whole needs no other.
    std::int64_t SumBefore(std::size_t offset)
    {
        if (offset == static_cast<std::size_t>(covered_)) {
            return coverSum64_;
        }
        if (offset > summed_) {
            std::int64_t* const sums = sumBefore_.data();
            const std::int32_t* const advances = advances64_.data();
            std::int64_t sum64 = sums[summed_];
            for (std::size_t at = summed_; at < offset; ++at) {
                sum64 += advances[at];
                sums[at + 1] = sum64;
            }
            summed_ = offset;
        }
        return sumBefore_[offset];
    }

    // Advances and sums for at least the line's first `byteCount` bytes, ending after a whole
    // character so that the device sees every double-byte character whole.
    void Cover(int byteCount)
    {
        if (byteCount <= covered_) {
            return;
        }
        int cover = static_cast<int>(std::min<std::int64_t>(
            lineLength_, std::max<std::int64_t>({byteCount, 2 * std::int64_t{covered_}, firstCover_})));
        if (utf8_) {
            while (cover > 0 && cover < lineLength_ && !BoundaryAt(cover)) {
                ++cover;
            }
        } else if (SplitsPair(cover)) {
            ++cover;
        }
        covered_ = cover;
        if (!summable_) {
            return;
        }
        const auto size = static_cast<std::size_t>(cover);
        const void* lastTab = memrchr(line_, kTab, size);
        // Tabs are measured as the spaces they expand to; a line without one is measured as it
        // is.
        std::string_view measured(line_, size);
        if (lastTab != nullptr) {
            measured_.assign(line_, size);
            std::replace(measured_.begin(), measured_.end(), kTab, ' ');
            measured = measured_;
        }
        // The buffers only grow: a fill of what a row does not read would cost as much as the row.
        if (advances64_.size() < size) {
            advances64_.resize(size);
        }
        if (!canvas_.TextAdvances(measured, advances64_.data())) {
            summable_ = false;
            return;
        }
        std::int64_t sum64 = 0;
        // Without a tab a line needs no columns: the sums are the advances' running sums (a
        // character's bytes after its first advance 0).
        if (lastTab == nullptr) {
            if (sumBefore_.size() < size + 1) {
                sumBefore_.resize(size + 1);
            }
            sumBefore_[0] = 0;
            summed_ = 0;
            const std::int32_t* const advances = advances64_.data();
            std::int32_t signs = 0;
            for (std::size_t offset = 0; offset < size; ++offset) {
                sum64 += advances[offset];
                signs |= advances[offset];
            }
            coverSum64_ = sum64;
            negativeAdvance_ = signs < 0;
            return;
        }
        if (sumBefore_.size() < size + 1) {
            sumBefore_.resize(size + 1);
        }
        std::int64_t column = 0;
        // In UTF-8 the bytes of a character after its first take no column (and advance 0);
        // columns are counted only as far as a tab follows that needs them.
        std::size_t characterEnd = 0;
        const std::size_t columnsNeeded =
            !utf8_ ? size : static_cast<std::size_t>(static_cast<const char*>(lastTab) - line_);
        for (std::size_t offset = 0; offset < size; ++offset) {
            sumBefore_[offset] = sum64;
            if (utf8_ && offset < characterEnd) {
                sum64 += advances64_[offset];
                continue;
            }
            // A tab after a lead byte is a trail byte to the device but spaces once expanded:
            // such a string's characters are not those of the line.
            if (line_[offset] == kTab && (utf8_ ? offset > 0 && !BoundaryAt(static_cast<int>(offset))
                                                : SplitsPair(static_cast<int>(offset)))) {
                summable_ = false;
                return;
            }
            if (line_[offset] == kTab) {
                const std::int64_t spaces = tabSize_ == 0 ? 0 : tabSize_ - column % tabSize_;
                sum64 += spaces * advances64_[offset];
                column += spaces;
            } else if (utf8_ && offset >= columnsNeeded) {
                sum64 += advances64_[offset];
            } else if (utf8_ && static_cast<unsigned char>(line_[offset]) >= 0x80) {
                const TUtf8Character character =
                    Utf8CharacterAt(std::string_view(line_, static_cast<std::size_t>(lineLength_)), offset);
                characterEnd = offset + character.bytes;
                sum64 += advances64_[offset];
                column += Utf8Columns(character.codePoint);
            } else {
                sum64 += advances64_[offset];
                ++column;
            }
        }
        sumBefore_[size] = sum64;
        summed_ = size;
        coverSum64_ = sum64;
        negativeAdvance_ = std::any_of(advances64_.begin(), advances64_.begin() + static_cast<std::ptrdiff_t>(size),
                                       [](std::int32_t advance64) { return advance64 < 0; });
    }

    // In UTF-8, whether the line's first `byteCount` bytes (0 < byteCount < lineLength_) end
    // between two grapheme clusters: from the bytes around the end where they tell (the
    // common case of Japanese and ASCII text, at no cost per byte of the line), else from the
    // clusters marked from the line's start.
    bool BoundaryAt(int byteCount)
    {
        const auto offset = static_cast<std::size_t>(byteCount);
        switch (Utf8BoundaryNear(reinterpret_cast<const unsigned char*>(line_), static_cast<std::size_t>(lineLength_),
                                 offset)) {
        case TNearBoundary::kInside:
            return false;
        case TNearBoundary::kBoundary:
            return true;
        case TNearBoundary::kUnknown:
            break;
        }
        MarkClusters(byteCount);
        return !cutsPair_[offset];
    }

    // cutsPair_[j] in UTF-8: the first j bytes end inside a grapheme cluster of the line,
    // known for j up to `byteCount`. A boundary is known once the character after it is seen;
    // the line's end is one.
    void MarkClusters(int byteCount)
    {
        if (lineLength_ == 0) {
            if (cutsPair_.empty()) {
                cutsPair_.push_back(0);
            }
            return;
        }
        std::size_t marked = cutsPair_.size();
        if (static_cast<int>(marked) > byteCount || pairsMarked_ >= lineLength_) {
            return;
        }
        // The last character marked begins at or before `byteCount` and is at most four bytes;
        // the line's end takes one entry more. Grown once here rather than per character.
        cutsPair_.resize(static_cast<std::size_t>(std::min(lineLength_, byteCount + 4)) + 1);
        unsigned char* const cuts = cutsPair_.data();
        const std::string_view line(line_, static_cast<std::size_t>(lineLength_));
        while (static_cast<int>(marked) <= byteCount && pairsMarked_ < lineLength_) {
            if (clusters_.AfterPlain()) {
                pairsMarked_ = static_cast<int>(MarkPlainRun(static_cast<std::size_t>(pairsMarked_), byteCount, cuts));
                marked = static_cast<std::size_t>(pairsMarked_);
                if (pairsMarked_ == lineLength_) {
                    cuts[marked] = 0;
                    ++marked;
                }
                if (static_cast<int>(marked) > byteCount || pairsMarked_ >= lineLength_) {
                    break;
                }
            }
            const auto start = static_cast<std::size_t>(pairsMarked_);
            const auto lead = static_cast<unsigned char>(line_[start]);
            const TUtf8Character character = lead < 0x80 ? TUtf8Character{lead, 1, true} : Utf8CharacterAt(line, start);
            const bool breaks = clusters_.BreakBefore(character.codePoint);
            cuts[start] = start == 0 || breaks ? 0 : 1;
            // Written one by one: a fill would call memset for one to three bytes.
            if (character.bytes > 1) {
                cuts[start + 1] = 1;
                if (character.bytes > 2) {
                    cuts[start + 2] = 1;
                    if (character.bytes > 3) {
                        cuts[start + 3] = 1;
                    }
                }
            }
            pairsMarked_ += static_cast<int>(character.bytes);
            marked = static_cast<std::size_t>(pairsMarked_);
            if (pairsMarked_ == lineLength_) {
                cuts[marked] = 0;
                ++marked;
            }
        }
        cutsPair_.resize(marked);
    }

    // Marks the run of Plain characters from `start` that begin at or before `byteCount`, after
    // a Plain character: each begins a cluster, so only its bytes after the first are cuts.
    // Returns where the run ends. In locals, because every store through `cuts` could
    // otherwise change the members.
    std::size_t MarkPlainRun(std::size_t start, int byteCount, unsigned char* cuts) const
    {
        const auto* const bytes = reinterpret_cast<const unsigned char*>(line_);
        const auto lineEnd = static_cast<std::size_t>(lineLength_);
        const std::size_t lastStart = std::min(lineEnd - 1, static_cast<std::size_t>(byteCount));
        std::size_t at = start;
        while (at <= lastStart) {
            const unsigned char lead = bytes[at];
            if (lead < 0x80) {
                if (lead < 0x20 || lead == 0x7F) {
                    break;
                }
                cuts[at] = 0;
                ++at;
                continue;
            }
            // From E3 on a three-byte form holds no overlong or surrogate code point that is Plain.
            if (lead < 0xE3 || lead > 0xEF || lineEnd - at < 3 || (bytes[at + 1] & 0xC0) != 0x80 ||
                (bytes[at + 2] & 0xC0) != 0x80) {
                break;
            }
            const char32_t codePoint = (char32_t{lead} & 0x0F) << 12 | (char32_t{bytes[at + 1]} & 0x3F) << 6 |
                                       (char32_t{bytes[at + 2]} & 0x3F);
            if (!TGraphemeBreaks::Plain(codePoint)) {
                break;
            }
            cuts[at] = 0;
            cuts[at + 1] = 1;
            cuts[at + 2] = 1;
            at += 3;
        }
        return at;
    }

    // In code page 932: whether the line's first `byteCount` bytes end between the lead and the
    // trail byte of a pair, as ForEachCp932Character pairs them. The row begins after a whole
    // character, and a byte that can be no lead byte ends one (alone or as a trail byte), so the
    // lead-byte values directly before `byteCount` tell: after an odd count of them the last
    // one is a lead byte whose trail byte follows, unless the line ends there.
    bool SplitsPair(int byteCount) const
    {
        if (byteCount <= 0 || byteCount >= lineLength_) {
            return false;
        }
        const auto* const bytes = reinterpret_cast<const unsigned char*>(line_);
        int runStart = byteCount;
        while (runStart > 0 && IsCp932LeadByte(bytes[runStart - 1])) {
            --runStart;
        }
        return ((byteCount - runStart) & 1) != 0;
    }

    TCanvas& canvas_;
    bool utf8_;
    TGraphemeBreaks clusters_;
    const char* line_;
    int lineLength_;
    int tabSize_;
    std::int64_t roomPixels_;
    std::int64_t firstCover_;
    bool summable_ = true;
    bool answeredBySums_ = false;
    bool negativeAdvance_ = false;
    int covered_ = 0;
    // sumBefore_ holds the running sums up to this offset of the cover, and coverSum64_ the
    // whole cover's.
    std::size_t summed_ = 0;
    std::int64_t coverSum64_ = 0;
    int pairsMarked_ = 0;
    AnsiString& measured_;
    std::vector<unsigned char>& cutsPair_;
    std::vector<std::int32_t>& advances64_;
    std::vector<std::int64_t>& sumBefore_;
    std::vector<std::pair<int, bool>> measuredWhole_;
};

// A row as the page shows it: its line-number field, then its bytes with tabs expanded, the
// top of its text cell `rowTop` below the page's top.
void DrawRow(TCanvas& canvas, const TRect& rect, std::int64_t rowTop, const AnsiString& prefix, std::string_view row,
             int tabSize, TCodePage codePage)
{
    const int y = Narrow32(static_cast<std::int64_t>(rect.Top) + rowTop);
    // Most rows are their bytes as they stand: drawn without a copy made first.
    if (prefix.empty() && row.find('\t') == std::string_view::npos) {
        canvas.TextOut(rect.Left, y, row);
        return;
    }
    const AnsiString rowText = prefix + ExpandTabs(row, tabSize, codePage);
    canvas.TextOut(rect.Left, y, rowText);
}

// What stays the same for every row of a page on one surface in one font.
TPreviewBox::TPageMeasures MeasurePage(TCanvas& canvas)
{
    TPreviewBox::TPageMeasures measures;
    const TCodePage codePage = CodePageOfCharset(canvas.Font().Charset());
    measures.rowHeightPixels = canvas.TextHeight(RowHeightSample(codePage));
    measures.fullWidthPixels = canvas.TextWidth(FullWidthSample(codePage));
    measures.emptyFieldPixels = canvas.TextWidth(std::string_view());
    return measures;
}

} // namespace

std::pair<int, int> TPreviewBox::LayoutPage(TCanvas& Canvas, const char* Text, TRect Rect, int FirstRow,
                                            bool MeasureOnly)
{
    return LayoutPage(Canvas, Text, Rect, FirstRow, MeasureOnly, nullptr);
}

std::pair<int, int> TPreviewBox::LayoutPage(TCanvas& Canvas, const char* Text, TRect Rect, int FirstRow,
                                            bool MeasureOnly, TLineCarry* Carry, int PageBytes,
                                            std::vector<std::int32_t>* RowBytes)
{
    if (RowBytes != nullptr) {
        RowBytes->clear();
    }
    // Whatever happens to this page, the next one starts afresh unless it is carried below.
    TLineCarry carriedIn;
    if (Carry != nullptr) {
        std::swap(carriedIn, *Carry);
    }
    int bytesUsed = 0;
    int rowsUsed = 0;
    if (Text == nullptr || *Text == '\0') {
        return {bytesUsed, rowsUsed};
    }
    TPageMeasures measures = MeasurePage(Canvas);
    measures.carry = carriedIn;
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
    // A form feed ends the page; a row at the start of a line ends before the line's next one.
    const auto formFeedEndsPage = [&] {
        if (!FFormFeed || *position != kFormFeed) {
            return false;
        }
        const int formFeedBytes = FormFeedBytes(position);
        bytesUsed += formFeedBytes;
        position += formFeedBytes;
        measures.carry = TLineCarry{};
        return true;
    };
    for (std::int64_t rowIndex = 1; rowIndex <= rows; ++rowIndex) {
        if (PageBytes >= 0) {
            measures.bytesLeft = PageBytes - bytesUsed;
            if (measures.bytesLeft <= 0) {
                break;
            }
        }
        if (formFeedEndsPage()) {
            break;
        }
        if (FFormFeed && measures.carry.lineBytesAfterRow < 0) {
            if (const std::optional<int> segment = BytesBeforeFormFeed(position)) {
                measures.carry.lineBytesAfterRow = *segment;
            }
        }
        const int consumed =
            LayoutRow(Canvas, position, Rect, static_cast<int>(rowIndex),
                      Narrow32(static_cast<std::int64_t>(FirstRow) + rowIndex - 1), MeasureOnly, &measures);
        if (consumed == 0) {
            break;
        }
        bytesUsed += consumed;
        ++rowsUsed;
        if (RowBytes != nullptr) {
            RowBytes->push_back(consumed);
        }
        position += consumed;
        if (*position == '\0') {
            break;
        }
        // A form feed right after the page's last row belongs to this page.
        if (rowIndex == rows) {
            formFeedEndsPage();
        }
    }
    if (Carry != nullptr) {
        *Carry = measures.carry;
    }
    return {bytesUsed, rowsUsed};
}

bool TPreviewBox::FindRows(TCanvas& Surface, const char* Begin, const char* End, const TRect& Rect,
                           std::vector<std::int32_t>& Tokens)
{
    // Every row is laid out as a page's first: the rows of a page differ only in their top,
    // and a page holds at least one row where the rows are found on threads.
    TPageMeasures measures = MeasurePage(Surface);
    const char* position = Begin;
    while (position < End) {
        if (*position == '\0') {
            return false;
        }
        if (FFormFeed && *position == kFormFeed) {
            const int formFeedBytes = FormFeedBytes(position);
            Tokens.push_back(-formFeedBytes);
            position += formFeedBytes;
            measures.carry = TLineCarry{};
            continue;
        }
        if (FFormFeed && measures.carry.lineBytesAfterRow < 0) {
            if (const std::optional<int> segment = BytesBeforeFormFeed(position)) {
                measures.carry.lineBytesAfterRow = *segment;
            }
        }
        const int consumed = LayoutRow(Surface, position, Rect, 1, 1, true, &measures);
        if (consumed == 0) {
            return false;
        }
        Tokens.push_back(consumed);
        position += consumed;
    }
    return true;
}

std::pair<int, int> TPreviewBox::TakePage(TRowThreads& Rows, std::int64_t RowsPerPage,
                                          std::vector<std::int32_t>& RowBytes)
{
    RowBytes.clear();
    int bytesUsed = 0;
    int rowsUsed = 0;
    for (std::int64_t rowIndex = 1; rowIndex <= RowsPerPage; ++rowIndex) {
        std::int32_t token = Rows.Next();
        if (token < 0) {
            Rows.Take();
            bytesUsed -= token;
            break;
        }
        if (token == TRowThreads::kNoMoreRows) {
            break;
        }
        Rows.Take();
        bytesUsed += token;
        ++rowsUsed;
        RowBytes.push_back(token);
        // A form feed right after the page's last row belongs to this page.
        if (rowIndex == RowsPerPage) {
            token = Rows.Next();
            if (token < 0) {
                Rows.Take();
                bytesUsed -= token;
            }
        }
    }
    return {bytesUsed, rowsUsed};
}

int TPreviewBox::LayoutRow(TCanvas& Canvas, const char* Text, const TRect& Rect, int RowIndex, int RowNumber,
                           bool MeasureOnly, TPageMeasures* Measures)
{
    // Made only for a row laid out alone: a page's rows share the page's (and an empty
    // optional of it would still be cleared for every row).
    std::unique_ptr<TPageMeasures> ownMeasures;
    if (Measures == nullptr) {
        ownMeasures = std::make_unique<TPageMeasures>(MeasurePage(Canvas));
        Measures = ownMeasures.get();
    }
    const TLineCarry carriedIn = std::exchange(Measures->carry, TLineCarry{});
    const int hintIn = carriedIn.fitHintBytes;
    const int lineBytesIn = carriedIn.lineBytesAfterRow;
    if (Text == nullptr || *Text == '\0') {
        return 0;
    }

    const AnsiString prefix = FLineNumber != 0 ? LineNumberPrefix(FLineNumber, RowNumber) : AnsiString();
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
    // The surface reads the row's bytes in its font's code page; the row is cut in the same.
    const TCodePage codePage = CodePageOfCharset(Canvas.Font().Charset());
    const int lineLength = lineBytesIn >= 0 ? lineBytesIn : LineLength(Text);
    // A line that surely fits as half-width characters is its own guess (FitReach takes no
    // guess beyond the line), found without the estimate's division.
    const bool shortLine = lineLength > 0 && std::int64_t{lineLength} * std::max(1, fullWidthPixels / 2) <= roomPixels;
    const int guess = hintIn > 0 ? hintIn : shortLine ? lineLength : EstimateRowBytes(roomPixels, fullWidthPixels);
    TCandidateWidths widths(Canvas, codePage, Text, lineLength, tabSize, roomPixels, guess, Measures->rowBuffers);
    int rowBytes = lineLength;
    // A short line that fits by its summed advances is its own row, as the search finds: with
    // no negative advance every candidate that ends after a whole character is at most as wide
    // as the whole line, so the reach lies beyond the line and the bisection takes all of it.
    // Only a short one is asked whole, so that a row of a long line costs its own bytes.
    if (!shortLine || !widths.Fits(lineLength) || !widths.AnsweredByGrowingSums()) {
        const auto endsCharacter = [&widths](int byteCount) { return widths.EndsCharacter(byteCount); };
        const auto fits = [&widths](int byteCount) { return widths.Fits(byteCount); };
        const int reachBytes = FitReach(lineLength, guess, endsCharacter, fits);
        // Candidates that end after a whole character grow with the byte count, so every one
        // below the reach fits: only a cut-off lead byte, which may be wider, is measured.
        const auto fitsBelowReach = [&widths](int byteCount) {
            return widths.EndsCharacter(byteCount) || widths.Fits(byteCount);
        };
        rowBytes = FitSearch(lineLength, reachBytes, fitsBelowReach);
    }
    rowBytes = widths.RowEnd(rowBytes);
    rowBytes = std::min(rowBytes, Measures->bytesLeft);

    // An empty line is a row of its own that takes just its CR LF.
    int consumed = rowBytes;
    if (Text[rowBytes] == kCr && Text[rowBytes + 1] == kLf) {
        consumed = rowBytes + 2;
    }
    // No row is placed here: nothing is drawn.
    if (consumed == 0) {
        return 0;
    }
    if (lineLength > rowBytes) {
        Measures->carry = TLineCarry{rowBytes, lineLength - rowBytes};
    }

    if (!MeasureOnly) {
        DrawRow(Canvas, Rect, rowTop, prefix, std::string_view(Text, static_cast<std::size_t>(rowBytes)), tabSize,
                codePage);
    }
    return consumed;
}

int TPreviewBox::DrawStoredPage(TCanvas& Canvas, const char* Text, const TRect& Rect, int FirstRow,
                                const std::vector<std::int32_t>& RowBytes, int PageBytes) const
{
    const TCodePage codePage = CodePageOfCharset(Canvas.Font().Charset());
    const std::int64_t rowHeight = Canvas.TextHeight(RowHeightSample(codePage));
    std::int64_t bytesDrawn = 0;
    std::int64_t rowTop = 0;
    std::int64_t rowNumber = FirstRow;
    for (const std::int32_t consumed : RowBytes) {
        if (consumed <= 0 || bytesDrawn + consumed > PageBytes) {
            break;
        }
        const char* const row = Text + bytesDrawn;
        // The CR LF that ends a row's line is consumed with it and never drawn; a row never
        // ends inside its line's CR LF.
        const bool endsLine = consumed >= 2 && row[consumed - 2] == kCr && row[consumed - 1] == kLf;
        const auto rowBytes = static_cast<std::size_t>(endsLine ? consumed - 2 : consumed);
        DrawRow(Canvas, Rect, rowTop, LineNumberPrefix(FLineNumber, Narrow32(rowNumber)),
                std::string_view(row, rowBytes), FTabSize, codePage);
        bytesDrawn += consumed;
        rowTop += rowHeight;
        ++rowNumber;
    }
    // A form feed that ended the page belongs to it, undrawn.
    const char* const after = Text + bytesDrawn;
    if (FFormFeed && bytesDrawn < PageBytes && *after == kFormFeed &&
        bytesDrawn + FormFeedBytes(after) == PageBytes) {
        bytesDrawn = PageBytes;
    }
    return static_cast<int>(bytesDrawn);
}
