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
// LF, which is not counted. A null text gives 0.
int LineLength(const char* text);
// min(LineLength(text), limit), reading no further than the line's first limit + 1 bytes, so
// that a row of a very long line looks only at the bytes it may take.
int LineLengthUpTo(const char* text, int limit);

// Tabs replaced by spaces up to the next multiple of `tabSize` bytes from the start of
// `bytes`; a tab that is the last byte becomes one space; with `tabSize` 0 tabs are dropped.
AnsiString ExpandTabs(std::string_view bytes, int tabSize);

// The fit search. `fits(j)` tells whether the first j bytes of a line of `lineLength` bytes
// fit the row. Gives what a bisection over 1..lineLength gives whenever widths grow with the
// byte count: lineLength when the whole line fits, else the longest j < lineLength that fits,
// or 1 when none of two or more bytes does. Probes outward from `startGuess` (a byte count,
// for example the previous row's length of the same line), so its cost follows the row,
// not the rest of the line; the whole line is measured only when nothing shorter refutes it.
int FitSearch(int lineLength, int startGuess, const std::function<bool(int)>& fits);
// The same search over a line whose length is looked up only as far as the probes reach:
// `lineLengthUpTo(n)` gives min(line length, n).
int FitSearchBounded(const std::function<int(int)>& lineLengthUpTo, int startGuess,
                     const std::function<bool(int)>& fits);

// The lead-byte step for a row of `k` bytes taken from a line of `lineLength` bytes at `row`:
// k − 1 when the row's last byte is a lead byte whose trail byte is the next byte of the same
// line, else k. A lead byte that ends its line stays in the row as a one-byte character.
int LeadByteStep(const char* row, int k, int lineLength);
