// Text files in the encodings a text comes in on Linux, turned into the bytes the component
// works on: code page 932 files stay code page 932, every other encoding becomes UTF-8.
// Conversion happens once, when a file is read, before the component sees the text.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/Types.h"

// Utf16 and Utf32 are read only from a file that begins with their byte-order mark, which says
// the byte order; people do not name them.
enum class TTextEncoding { Auto, Cp932, Utf8, EucJp, Utf16, Utf32 };

// The names people give: "auto", "cp932", "utf-8", "euc-jp" (any case); none for another.
std::optional<TTextEncoding> TextEncodingNamed(std::string_view name);
// The name of an encoding as TextEncodingNamed takes it ("utf-16" and "utf-32" for the two it
// does not take).
std::string_view TextEncodingName(TTextEncoding encoding);

// The encoding of `bytes` by their form: a UTF-8 byte-order mark, or valid UTF-8 with at
// least one multi-byte sequence, is UTF-8; otherwise valid EUC-JP with at least one
// multi-byte sequence is EUC-JP; anything else, plain ASCII included, is code page 932.
// Never Auto. (UTF-16 and UTF-32 are told by WideEncodingOf before lines are split.)
TTextEncoding DetectTextEncoding(std::string_view bytes);

// Utf16 or Utf32 when `start` (a file's first bytes, four or more where the file has them)
// begins with the byte-order mark of UTF-32 (FF FE 00 00, 00 00 FE FF) or UTF-16 (FF FE,
// FE FF); none otherwise.
std::optional<TTextEncoding> WideEncodingOf(std::string_view start);

struct TBoxText {
    // The text's bytes, in `codePage`.
    AnsiString text;
    TCodePage codePage = TCodePage::cp932;
    // The encoding the bytes were read in (the detected one for Auto).
    TTextEncoding readAs = TTextEncoding::Cp932;
    // Bytes that form no character of the encoding read. UTF-8 keeps them as they are, as code
    // page 932 does (each is drawn as U+FFFD), and counts them; EUC-JP, UTF-16 and UTF-32 give
    // U+FFFD for each (in UTF-16 and UTF-32 for each unit). Code page 932 text counts none.
    std::int64_t invalidBytes = 0;
    // The input's bytes before the NUL byte that ended the text (nothing after it is read),
    // or -1 when no NUL did.
    std::int64_t bytesBeforeNul = -1;
};

// `bytes` for the component. Code page 932 input stays byte for byte as it is, in a code page
// 932 text; UTF-8 stays as it is too, without its byte-order mark at the start, in a UTF-8
// text; EUC-JP is converted to UTF-8 with iconv, its bytes that begin no character of
// EUC-JP (C1 control bytes among them) each one U+FFFD. Line-end and NUL bytes keep their
// places, since these encodings share them with ASCII. Taken by value: the input is moved
// into the result where it stays as it is.
TBoxText ToBoxText(AnsiString bytes, TTextEncoding encoding);

// The whole of a UTF-16 or UTF-32 file, byte-order mark first, in UTF-8 (its lines not yet
// split): each unit that forms no character (a lone surrogate, a value above U+10FFFF, a cut
// unit at the end) one U+FFFD.
TBoxText WideToBoxText(std::string_view bytes, TTextEncoding encoding);
