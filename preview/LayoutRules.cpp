// The pure rules of row layout: line-number field, source line length, tab expansion, the fit
// search and the lead-byte step. Counts are bytes of code page 932 text.
#include "preview/LayoutRules.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "platform/ByteText.h"

namespace {

constexpr char kTab = '\t';
constexpr char kCr = '\r';
constexpr char kLf = '\n';
// Tabs expand from a fixed run of spaces that covers the largest tab size.
constexpr int kMaxTabSpaces = 32;

} // namespace

AnsiString LineNumberPrefix(int lineNumberWidth, int rowNumber)
{
    const std::int64_t width = std::llabs(static_cast<std::int64_t>(lineNumberWidth));
    if (width < 1 || width > 8) {
        return {};
    }
    const int digits = static_cast<int>(width);
    char buffer[32];
    const int written = std::snprintf(buffer, sizeof buffer, "%*d: ", digits, rowNumber);
    AnsiString field(buffer, static_cast<std::size_t>(std::max(written, 0)));
    // A number with more digits than the field keeps its lowest digits, so the field stays
    // exactly width + 2 bytes and rows stay aligned.
    const std::size_t fieldLength = static_cast<std::size_t>(digits) + 2;
    if (field.size() > fieldLength) {
        field.erase(0, field.size() - fieldLength);
    }
    if (lineNumberWidth < 0) {
        for (std::size_t i = 0; i < field.size() && i < static_cast<std::size_t>(digits) && field[i] == ' '; ++i) {
            field[i] = '0';
        }
    }
    return field;
}

int LineLengthUpTo(const char* text, int limit)
{
    if (text == nullptr) {
        return 0;
    }
    int length = 0;
    while (length < limit) {
        const char byte = text[length];
        // Reading the byte after a CR is safe: the CR itself is not the terminating NUL.
        if (byte == '\0' || (byte == kCr && text[length + 1] == kLf)) {
            break;
        }
        ++length;
    }
    return length;
}

int LineLength(const char* text)
{
    return LineLengthUpTo(text, INT_MAX);
}

AnsiString ExpandTabs(std::string_view bytes, int tabSize)
{
    AnsiString expanded;
    expanded.reserve(bytes.size());
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const char byte = bytes[i];
        if (byte != kTab) {
            expanded.push_back(byte);
            continue;
        }
        if (tabSize == 0) {
            continue;
        }
        // A tab that ends the string has no following text to align: one space marks it.
        if (i + 1 == bytes.size()) {
            expanded.push_back(' ');
            continue;
        }
        const std::int64_t column = static_cast<std::int64_t>(expanded.size());
        const std::int64_t spaces = tabSize - column % tabSize;
        expanded.append(static_cast<std::size_t>(std::clamp<std::int64_t>(spaces, 0, kMaxTabSpaces)), ' ');
    }
    return expanded;
}

// Invariants of the search: a candidate of `fitting` bytes fits (or `fitting` is the floor 1,
// which a row takes even when it does not fit), a candidate of `failing` bytes does not, and
// failing ≤ line length. With widths that grow with the byte count the answer lies in
// [fitting, failing), so every probe may start next to the guess: a row that is as long as
// the previous one costs two measurements, and no probe reaches much beyond the row.
int FitSearchBounded(const std::function<int(int)>& lineLengthUpTo, int startGuess,
                     const std::function<bool(int)>& fits)
{
    const int guess = std::max(1, startGuess);
    const int reachedAtGuess = lineLengthUpTo(guess);
    if (reachedAtGuess == 0) {
        return 0;
    }

    std::int64_t fitting = 1;
    std::int64_t failing = 0;
    bool searchDown = false;
    if (reachedAtGuess < guess) {
        const int lineLength = reachedAtGuess;
        if (fits(lineLength)) {
            return lineLength;
        }
        failing = lineLength;
        searchDown = true;
    } else if (fits(guess)) {
        fitting = guess;
        std::int64_t step = 1;
        for (;;) {
            if (fitting == INT_MAX) {
                return INT_MAX;
            }
            const int probe = static_cast<int>(std::min<std::int64_t>(fitting + step, INT_MAX));
            const int reached = lineLengthUpTo(probe);
            if (reached < probe) {
                if (reached == fitting || fits(reached)) {
                    return reached;
                }
                failing = reached;
                break;
            }
            if (!fits(probe)) {
                failing = probe;
                break;
            }
            fitting = probe;
            step *= 2;
        }
    } else {
        failing = guess;
        searchDown = true;
    }

    if (searchDown) {
        std::int64_t step = 1;
        while (failing - fitting > 1) {
            const std::int64_t probe = failing - step;
            if (probe <= fitting) {
                break;
            }
            if (fits(static_cast<int>(probe))) {
                fitting = probe;
                break;
            }
            failing = probe;
            step *= 2;
        }
    }

    while (failing - fitting > 1) {
        const std::int64_t middle = fitting + (failing - fitting) / 2;
        if (fits(static_cast<int>(middle))) {
            fitting = middle;
        } else {
            failing = middle;
        }
    }
    return static_cast<int>(fitting);
}

int FitSearch(int lineLength, int startGuess, const std::function<bool(int)>& fits)
{
    const int length = std::max(lineLength, 0);
    return FitSearchBounded([length](int limit) { return std::min(length, limit); }, startGuess, fits);
}

// Only a lead byte whose trail byte is the next byte of the same line moves to the next row:
// a lead byte that ends its line or the text has no partner to keep it company and stays in
// the row as one (replacement) character, so a stray byte cannot stop the layout.
int LeadByteStep(const char* row, int k, int lineLength)
{
    if (row == nullptr || k < 1 || k >= lineLength) {
        return k;
    }
    if (StrByteType(row, k - 1) == TMbcsByteType::mbLeadByte) {
        return k - 1;
    }
    return k;
}
