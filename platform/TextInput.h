// A text for the component from a file or from standard input, in the encoding asked for
// (automatic by default): code page 932 stays code page 932, every other encoding becomes
// UTF-8, with CR LF line ends.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "platform/TextEncoding.h"

// LoadTextFile's lines, then converted from `encoding`; with Auto, a file that begins with the
// byte-order mark of UTF-16 or UTF-32 is read whole in that encoding and then split into
// lines. Throws what LoadTextFile throws, and EFOpenError naming the file when the converted
// text would be longer than kMaxTextBytes.
TBoxText LoadEncodedTextFile(const std::string& path, TTextEncoding encoding);
// The beginning of the text LoadEncodedTextFile gives for a long code page 932 file: its
// lines within the file's first `headBytes` bytes, up to the last whole line. None where that
// beginning could differ from the whole text's (the whole read may still fail, when the file
// cannot be read to its end or its text outgrows the limit as its lines gain CR LF):
// a file of at most `headBytes` bytes or longer than the limit, a NUL or no line end in the
// first bytes, UTF-16 or UTF-32, or, read with Auto, first bytes
// that would not be code page 932 whatever follows them (valid UTF-8 or EUC-JP so far).
std::optional<TBoxText> LoadCp932TextHead(const std::string& path, TTextEncoding encoding, std::size_t headBytes);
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
