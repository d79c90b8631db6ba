// The pure rules of row layout, callable with plain values.
#pragma once

#include <functional>
#include <string_view>

#include "platform/Types.h"

// The line-number field for `rowNumber` with field width |lineNumberWidth| (negative means
// zero-padded): exactly |w| + 2 bytes ("   7: ", "0007: "), keeping the lowest |w| digits;
// empty when |w| is not in 1..8.
AnsiString LineNumberPrefix(int lineNumberWidth, int rowNumber);

// Bytes of the source line that begins at `text`: up to the NUL or a CR directly followed by
// LF, which is not counted. A null text gives 0; a line longer than INT_MAX gives INT_MAX.
int LineLength(const char* text);
// min(LineLength(text), limit), reading no further than the line's first limit + 1 bytes, so
// that a row of a very long line looks only at the bytes it may take.
int LineLengthUpTo(const char* text, int limit);

// Tabs replaced by spaces up to the next multiple of `tabSize` columns from the start of
// `bytes`; a tab that is the last byte becomes one space; with `tabSize` 0 tabs are dropped.
// In code page 932 a byte is a column (a double-byte character takes two); in UTF-8 a
// character takes Utf8Columns of it, and a byte that begins no sequence one.
AnsiString ExpandTabs(std::string_view bytes, int tabSize, TCodePage codePage = TCodePage::cp932);

// The fit search: the bisection over the whole line of `lineLength` bytes as the layout
// states it, for any widths: lineLength when the whole line fits, else lo := 1, hi :=
// lineLength, halving by mid := (lo + hi) div 2 while hi − lo > 1, and lo. `fits(j)` tells
// whether the first j bytes fit the row. Every candidate of `reachBytes` bytes or more is known
// not to fit and is not measured, so the cost follows the row, not the rest of the line:
// `fits` is asked only for 1 ≤ j < reachBytes, j ≤ lineLength, about log2 lineLength times.
int FitSearch(int lineLength, int reachBytes, const std::function<bool(int)>& fits);

// The reach for FitSearch where a candidate that ends after a whole character is never
// narrower than a shorter one that does, and no candidate is narrower than its longest prefix
// that ends after a whole character (advances that are never negative add up so): the fewest
// bytes ending after a whole character that do not fit, or lineLength + 1 when the whole line
// fits. `endsCharacter(j)` tells whether the first j bytes end after a whole character (true
// at lineLength). Probes outward from `startGuess` (for example the previous row's length of
// the same line), about 2 log2 of the row's length times.
int FitReach(int lineLength, int startGuess, const std::function<bool(int)>& endsCharacter,
             const std::function<bool(int)>& fits);

// The lead-byte step for a row of `k` bytes taken from a line of `lineLength` bytes at `row`:
// k − 1 when the row's last byte is a lead byte whose trail byte is the next byte of the same
// line, else k. A lead byte that ends its line stays in the row as a one-byte character.
int LeadByteStep(const char* row, int k, int lineLength);
