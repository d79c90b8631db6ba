// Text files in the encodings a Japanese text comes in on Linux, turned into the code page 932
// bytes the component works on. Conversion happens once, when a file is read, before the
// component sees the text.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/Types.h"

enum class TTextEncoding { Auto, Cp932, Utf8, EucJp };

// The names people give: "auto", "cp932", "utf-8", "euc-jp" (any case); none for another.
std::optional<TTextEncoding> TextEncodingNamed(std::string_view name);
// The name of an encoding as TextEncodingNamed takes it.
std::string_view TextEncodingName(TTextEncoding encoding);

// The encoding of `bytes` by their form: a UTF-8 byte-order mark, or valid UTF-8 with at
// least one multi-byte sequence, is UTF-8; otherwise valid EUC-JP with at least one
// multi-byte sequence is EUC-JP; anything else, plain ASCII included, is code page 932.
// Never Auto.
TTextEncoding DetectTextEncoding(std::string_view bytes);

// "〓" (GETA MARK), which stands for every character that cannot be shown in code page 932.
inline constexpr std::string_view kCp932GetaMark = "\x81\xAC";

struct TCp932Text {
    AnsiString text;
    // The encoding the bytes were read in (the detected one for Auto).
    TTextEncoding readAs = TTextEncoding::Cp932;
    // Characters without a code page 932 form, each now "〓".
    std::int64_t unrepresentableCharacters = 0;
    // Bytes that form no character of the encoding read, each now "〓".
    std::int64_t invalidBytes = 0;

    std::int64_t Replaced() const { return unrepresentableCharacters + invalidBytes; }
};

// `bytes` in code page 932. Code page 932 input stays byte for byte as it is (the byte-text
// layer deals with its invalid bytes when it draws). UTF-8 and EUC-JP are converted with
// iconv; a UTF-8 byte-order mark at the start is dropped; line-end and NUL bytes keep their
// places, since all three encodings share them with ASCII. Only invalid bytes make the
// text longer (one byte becomes the two of "〓"); every character takes at most as many
// bytes as before.
// Taken by value: code page 932 input is moved into the result, not copied.
TCp932Text ToCp932(AnsiString bytes, TTextEncoding encoding);
