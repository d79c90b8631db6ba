// Routines over code page 932 byte text: decoding at the edges, the lead-byte test,
// file-name parts, ASCII case, number formatting and the date and time text.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>

#include "platform/Types.h"

// The line-end bytes, as every text of the component ends its lines: CR LF.
inline constexpr char kCr = '\r';
inline constexpr char kLf = '\n';

// Lead bytes of code page 932: 0x81..0x9F and 0xE0..0xFC.
constexpr bool IsCp932LeadByte(unsigned char byte)
{
    return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
}

// The one walk over the characters of a code page 932 text: a lead byte and the byte after it
// form one double-byte character; a lead byte at the very end stands alone. Calls
// `visit(offset, characterBytes)` for each character in order; a visit that returns false
// stops the walk.
template <typename Visit>
void ForEachCp932Character(std::string_view text, Visit visit)
{
    std::size_t offset = 0;
    while (offset < text.size()) {
        const std::size_t characterBytes =
            IsCp932LeadByte(static_cast<unsigned char>(text[offset])) && offset + 1 < text.size() ? 2 : 1;
        if constexpr (std::is_same_v<decltype(visit(offset, characterBytes)), bool>) {
            if (!visit(offset, characterBytes)) {
                return;
            }
        } else {
            visit(offset, characterBytes);
        }
        offset += characterBytes;
    }
}

enum class TMbcsByteType { mbSingleByte, mbLeadByte, mbTrailByte };

// Classifies the byte at 0-based offset `index` of the NUL-ended text `text`, which begins
// on a character boundary. Walks back over the lead-byte values directly before it: an odd
// count makes it a trail byte. The NUL is never a lead byte. A null text is single-byte.
TMbcsByteType StrByteType(const char* text, int index);

// Decoding and encoding. Invalid or cut-off bytes become U+FFFD, one byte each,
// so no input stops a draw. Unencodable characters become "?" when encoding.
std::u16string Cp932ToUtf16(std::string_view bytes);
std::string Cp932ToUtf8(std::string_view bytes);
AnsiString Utf8ToCp932(std::string_view utf8);

// The part after the last folder or drive separator ("/", "\" or ":"); a separator
// value that is the trail byte of a double-byte character does not count. A UTF-8 name is a
// Linux one: only "/" separates, and "\" and ":" are characters of a name (such as the "\xFF"
// with which a name shows a byte that is no character).
AnsiString ExtractFileName(const AnsiString& path, TCodePage codePage = TCodePage::cp932);
// From the last "." of the file-name part to the end, dot included; empty when none.
AnsiString ExtractFileExt(const AnsiString& path, TCodePage codePage = TCodePage::cp932);
// Only A..Z change; double-byte characters are left as they stand.
AnsiString LowerCaseAscii(const AnsiString& text, TCodePage codePage = TCodePage::cp932);

AnsiString IntToStr(int value);

// One argument of Format.
using TFormatArg = std::variant<int, double, AnsiString>;

// The widest field Format pads to; a wider one is a mistake in the format, not a layout.
constexpr std::size_t kMaxFormatWidth = 4096;

// Formats with "%d" (optionally with a field width, "%4d"), "%s", "%f" (two decimals
// with the decimal separator of the user's locale) and "%%". Arguments are taken in order.
// A directive without a matching argument, or of another type, or a field width above
// kMaxFormatWidth throws Exception.
AnsiString Format(std::string_view format, std::initializer_list<TFormatArg> args);

// The local date and time of now as text: the locale's short date, a space, its long time
// without a time zone, as the installed source writes it; without one, the C library's
// date and time of the current locale ("%x %X").
AnsiString DateTimeNowText();

// The toolkit's side, which knows the user's locale: installed once at start-up by the
// toolkit's adapters (InstallQtPlatform).
using TDateTimeTextSource = AnsiString (*)();
void SetDateTimeTextSource(TDateTimeTextSource source);
