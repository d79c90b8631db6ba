// A text for the component from a file or from standard input, in the encoding asked for
// (automatic by default): code page 932 stays code page 932, every other encoding becomes
// UTF-8, with CR LF line ends.
#pragma once

#include <string>

#include "platform/TextEncoding.h"

// LoadTextFile's lines, then converted from `encoding`; with Auto, a file that begins with the
// byte-order mark of UTF-16 or UTF-32 is read whole in that encoding and then split into
// lines. Throws what LoadTextFile throws, and EFOpenError naming the file when the converted
// text would be longer than kMaxTextBytes.
TBoxText LoadEncodedTextFile(const std::string& path, TTextEncoding encoding);
// Standard input read to its end, with the same line ends, conversion and limits. Throws
// EFOpenError when it cannot be read or is too long.
TBoxText ReadEncodedStandardInput(TTextEncoding encoding);

// For people, when bytes formed no character of the encoding read: how many, and that they
// show as "�" (UTF-8, Japanese for the window); empty when none did.
std::string InvalidBytesNotice(const TBoxText& text);
// The same in English, for a warning line on standard error.
std::string InvalidBytesWarning(const TBoxText& text);

// For people, when a NUL byte ended the text: what follows it is not shown or printed. The
// input's bytes before the NUL are N of "text after byte N" (English, for standard error);
// empty when no NUL ended the text.
std::string NulByteWarning(const TBoxText& text);
// The same in Japanese, for the window's notice.
std::string NulByteNotice(const TBoxText& text);
