// The pure rules of row layout: line-number field, source line length, tab expansion, the fit
// search and the lead-byte step. Counts are bytes of the text, code page 932 or UTF-8.
#include "preview/LayoutRules.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/ByteText.h"
#include "platform/Utf8Text.h"

namespace {

constexpr char kTab = '\t';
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

// The C library's scan for a byte runs many bytes at a time; a row of a long line needs the
// line's whole length for the bisection's first halving.
int LineLength(const char* text)
{
    if (text == nullptr) {
        return 0;
    }
    const char* position = text;
    for (;;) {
        position = strchrnul(position, kCr);
        if (*position == '\0' || position[1] == kLf) {
            break;
        }
        ++position;
    }
    return static_cast<int>(std::min<std::ptrdiff_t>(position - text, INT_MAX));
}

AnsiString ExpandTabs(std::string_view bytes, int tabSize, TCodePage codePage)
{
    if (bytes.find(kTab) == std::string_view::npos) {
        return AnsiString(bytes);
    }
    AnsiString expanded;
    expanded.reserve(bytes.size());
    // Columns of the expanded text; in code page 932 its byte count.
    std::int64_t columns = 0;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const char byte = bytes[i];
        if (byte != kTab) {
            if (codePage == TCodePage::cpUtf8 && static_cast<unsigned char>(byte) >= 0x80) {
                const TUtf8Character character = Utf8CharacterAt(bytes, i);
                expanded.append(bytes.substr(i, character.bytes));
                columns += Utf8Columns(character.codePoint);
                i += character.bytes - 1;
                continue;
            }
            expanded.push_back(byte);
            ++columns;
            continue;
        }
        if (tabSize == 0) {
            continue;
        }
        // A tab that ends the string has no following text to align: one space marks it.
        if (i + 1 == bytes.size()) {
            expanded.push_back(' ');
            ++columns;
            continue;
        }
        const std::int64_t spaces = std::clamp<std::int64_t>(tabSize - columns % tabSize, 0, kMaxTabSpaces);
        expanded.append(static_cast<std::size_t>(spaces), ' ');
        columns += spaces;
    }
    return expanded;
}

int FitSearch(int lineLength, int reachBytes, const std::function<bool(int)>& fits)
{
    if (lineLength <= 0) {
        return 0;
    }
    const auto fitsWithin = [&](int byteCount) { return byteCount < reachBytes && fits(byteCount); };
    if (fitsWithin(lineLength)) {
        return lineLength;
    }
    int lo = 1;
    int hi = lineLength;
    while (hi - lo > 1) {
        const int mid = lo + (hi - lo) / 2;
        if (fitsWithin(mid)) {
            lo = mid;
        } else {
            hi = mid;
        }
    }
    return lo;
}

// Failing is monotone over the first character end at or after a byte count, so the fewest
// failing bytes are bracketed by galloping from the guess and then bisected.
int FitReach(int lineLength, int startGuess, const std::function<bool(int)>& endsCharacter,
             const std::function<bool(int)>& fits)
{
    if (lineLength <= 0) {
        return 1;
    }
    const auto characterEnd = [&](std::int64_t byteCount) {
        int count = static_cast<int>(byteCount);
        while (count < lineLength && !endsCharacter(count)) {
            ++count;
        }
        return count;
    };
    const auto fails = [&](std::int64_t byteCount) { return !fits(characterEnd(byteCount)); };

    // Invariant: fails(failing), and !fails(fitting) unless fitting is 0.
    std::int64_t fitting = 0;
    std::int64_t failing = 0;
    const std::int64_t guess = std::clamp(startGuess, 1, lineLength);
    if (fails(guess)) {
        failing = guess;
        for (std::int64_t step = 1; failing - step >= 1; step *= 2) {
            if (!fails(failing - step)) {
                fitting = failing - step;
                break;
            }
            failing -= step;
        }
    } else {
        fitting = guess;
        for (std::int64_t step = 1;; step *= 2) {
            if (fitting == lineLength) {
                return lineLength + 1;
            }
            const std::int64_t probe = std::min<std::int64_t>(fitting + step, lineLength);
            if (fails(probe)) {
                failing = probe;
                break;
            }
            fitting = probe;
        }
    }
    while (failing - fitting > 1) {
        const std::int64_t middle = fitting + (failing - fitting) / 2;
        if (fails(middle)) {
            failing = middle;
        } else {
            fitting = middle;
        }
    }
    return characterEnd(failing);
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
