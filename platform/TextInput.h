// A text for the component from a file or from standard input, in the encoding asked for
// (automatic by default), converted to code page 932 with CR LF line ends.
#pragma once

#include <string>

#include "platform/TextEncoding.h"

// LoadTextFile's lines, then converted from `encoding`. Throws what LoadTextFile throws, and
// EFOpenError naming the file when the converted text would be longer than kMaxTextBytes.
TCp932Text LoadEncodedTextFile(const std::string& path, TTextEncoding encoding);
// Standard input read to its end, with the same line ends, conversion and limits. Throws
// EFOpenError when it cannot be read or is too long.
TCp932Text ReadEncodedStandardInput(TTextEncoding encoding);

// For people, when characters were replaced: how many, and that they show as "〓" (UTF-8,
// Japanese for the window); empty when none was.
std::string ReplacementNotice(const TCp932Text& text);
// The same in English, for a warning line on standard error.
std::string ReplacementWarning(const TCp932Text& text);
