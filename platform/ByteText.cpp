/*
 * Converts text between code page 932, UTF-16 and UTF-8, and searches, lower-cases and formats
 * byte text without mistaking a trail byte for an ASCII character. Conversions share one iconv
 * descriptor per thread and direction; Cp932ToUtf8 goes by way of UTF-16, and both directions
 * replace bad input and throw only on other iconv errors. ExtractFileExt builds on
 * ExtractFileName, and both use one search that knows the code page. The date text comes from a
 * process-wide function pointer, with strftime as the fallback.
 */
#include "platform/ByteText.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <clocale>
#include <cmath>
#include <cstring>
#include <ctime>
#include <iconv.h>

#include "platform/Errors.h"
#include "platform/IconvHandle.h"
#include "platform/Utf8Text.h"

namespace {

constexpr char16_t kReplacementCharacter = u'\uFFFD';

// Opened on first use in each thread and closed with it.
const IconvHandle& Cp932Decoder()
{
    // An iconv descriptor carries conversion state, so two threads must not share one. Naming the
    // byte order in UTF-16LE keeps a byte order mark out of the output.
    thread_local const IconvHandle decoder("UTF-16LE", "CP932");
    return decoder;
}

const IconvHandle& Cp932Encoder()
{
    thread_local const IconvHandle encoder("CP932", "UTF-8");
    return encoder;
}

// How many bytes at the start of `bytes` iconv refused as one: the first byte and the
// continuation bytes (10xxxxxx) that follow it, as far as its sequence reaches. A sequence
// broken off early ends at the first byte that is no continuation, which is kept.
std::size_t RefusedUtf8Length(const char* bytes, std::size_t available)
{
    const std::size_t length = std::min(available, Utf8SequenceLength(static_cast<unsigned char>(bytes[0])));
    // Starts at one whatever length the first byte announces, so the caller moves forward on each
    // refusal. E3 81 41, announced as three bytes, gives 2 and leaves 41 to be converted as "A".
    std::size_t refused = 1;
    while (refused < length && (static_cast<unsigned char>(bytes[refused]) & 0xC0) == 0x80) {
        ++refused;
    }
    return refused;
}

constexpr std::string_view kPathSeparators = "/\\:";

// Offset of the last single-byte character of `text` that is one of `separators`, or npos.
std::size_t LastSingleByteOf(const AnsiString& text, std::string_view separators, TCodePage codePage)
{
    // All bytes of a multi-byte UTF-8 character are 0x80 or above, so a plain byte search cannot
    // hit inside one.
    if (codePage == TCodePage::cpUtf8) {
        return text.find_last_of(separators == kPathSeparators ? std::string_view("/") : separators);
    }
    std::size_t found = AnsiString::npos;
    // Runs forward from the start, since a byte's role depends on those before it; the last match
    // wins. In "C:\" followed by 0x95 0x5C, the 0x5C at offset 4 is a trail byte, so the result is
    // 2.
    ForEachCp932Character(text, [&](std::size_t offset, std::size_t characterBytes) {
        if (characterBytes == 1 && separators.find(text[offset]) != std::string_view::npos) {
            found = offset;
        }
    });
    return found;
}

// `value` in fixed notation with two decimals and "." as the point, rounded half away from
// zero on its exact decimal expansion (2.675, stored as 2.67499..., gives "2.67"; 0.125 gives
// "0.13"). Values without a fixed form read "NAN", "INF" and "-INF", as the original
// platform writes them. False when the text cannot be produced.
bool FixedTwoDecimals(double value, std::string& text)
{
    if (std::isnan(value)) {
        text = "NAN";
        return true;
    }
    if (std::isinf(value)) {
        text = value < 0 ? "-INF" : "INF";
        return true;
    }
    // Sixty decimals resolve every double that is not itself a tie from its neighbouring tie.
    char digits[512];
    // to_chars ignores the locale and writes the point as ".". The longest result (sign, 309
    // integer digits, point, 60 decimals) is 371 characters and fits the buffer.
    const auto converted = std::to_chars(digits, digits + sizeof digits, value, std::chars_format::fixed, 60);
    if (converted.ec != std::errc()) {
        return false;
    }
    std::string_view expansion(digits, static_cast<std::size_t>(converted.ptr - digits));
    if (expansion.find_first_not_of("-0123456789.") != std::string_view::npos) {
        return false;
    }
    const bool negative = !expansion.empty() && expansion.front() == '-';
    if (negative) {
        expansion.remove_prefix(1);
    }
    const std::size_t point = expansion.find('.');
    // The number in hundredths, as decimal digits.
    std::string hundredths = std::string(expansion.substr(0, point)) + std::string(expansion.substr(point + 1, 2));
    // The sign is already off, so rounding up here is rounding away from zero. 0.125 has the
    // digits "012" and a 5 after them, which makes "013".
    if (expansion[point + 3] >= '5') {
        std::size_t position = hundredths.size();
        while (position > 0 && hundredths[position - 1] == '9') {
            hundredths[--position] = '0';
        }
        // All digits were nines, so the number grows by one: 99.999 goes from "9999" to "0000" to
        // "10000" and reads "100.00".
        if (position == 0) {
            hundredths.insert(0, 1, '1');
        } else {
            ++hundredths[position - 1];
        }
    }
    // A value that rounds to zero loses its sign: -0.001 gives "0.00".
    const bool zero = hundredths.find_first_not_of('0') == std::string::npos;
    text = (negative && !zero ? "-" : "") + hundredths.substr(0, hundredths.size() - 2) + "." +
           hundredths.substr(hundredths.size() - 2);
    return true;
}

} // namespace

TMbcsByteType StrByteType(const char* text, int index)
{
    if (text == nullptr || index < 0) {
        return TMbcsByteType::mbSingleByte;
    }
    int leadBytesBefore = 0;
    // Trail bytes may have lead-byte values too, so one look back is not enough. The run starts on
    // a character boundary and its bytes pair up from there. In 0x81 0x81 0x81, index 1 has one
    // before it and is a trail byte; index 2 has two and is a lead byte.
    for (int i = index - 1; i >= 0 && IsCp932LeadByte(static_cast<unsigned char>(text[i])); --i) {
        ++leadBytesBefore;
    }
    if (leadBytesBefore % 2 == 1) {
        return TMbcsByteType::mbTrailByte;
    }
    return IsCp932LeadByte(static_cast<unsigned char>(text[index])) ? TMbcsByteType::mbLeadByte
                                                                    : TMbcsByteType::mbSingleByte;
}

std::u16string Cp932ToUtf16(std::string_view bytes)
{
    const IconvHandle& decoder = Cp932Decoder();
    // The descriptor outlives the call, so whatever state an earlier text left is dropped first.
    decoder.Reset();
    // Code page 932 has no character outside the basic plane, so every input byte gives at
    // most one UTF-16 unit of two bytes.
    std::string utf16Bytes(bytes.size() * 2 + 4, '\0');
    char* in = const_cast<char*>(bytes.data());
    std::size_t inLeft = bytes.size();
    char* out = utf16Bytes.data();
    std::size_t outLeft = utf16Bytes.size();
    auto emitReplacement = [&] {
        out[0] = static_cast<char>(kReplacementCharacter & 0xFF);
        out[1] = static_cast<char>(kReplacementCharacter >> 8);
        out += 2;
        outLeft -= 2;
    };
    while (inLeft > 0) {
        // Success means the whole input is used up. On failure `in` stands at the refused byte and
        // `out` behind the text already written, so the loop repairs that one place and carries
        // on.
        if (iconv(decoder.Get(), &in, &inLeft, &out, &outLeft) != static_cast<std::size_t>(-1)) {
            break;
        }
        if (errno == EILSEQ || errno == EINVAL) {
            emitReplacement();
            // Gives up a single byte, so that the one after a bad lead byte is still decoded: 0x81
            // 0x20 becomes U+FFFD and a space.
            ++in;
            --inLeft;
            decoder.Reset();
        } else {
            throw Exception("decoding code page 932 text failed: " + std::string(std::strerror(errno)));
        }
    }
    const std::size_t unitCount = static_cast<std::size_t>(out - utf16Bytes.data()) / 2;
    std::u16string text(unitCount, u'\0');
    for (std::size_t i = 0; i < unitCount; ++i) {
        const auto low = static_cast<unsigned char>(utf16Bytes[2 * i]);
        const auto high = static_cast<unsigned char>(utf16Bytes[2 * i + 1]);
        text[i] = static_cast<char16_t>(low | (high << 8));
    }
    return text;
}

std::string Cp932ToUtf8(std::string_view bytes)
{
    const std::u16string utf16 = Cp932ToUtf16(bytes);
    std::string utf8;
    utf8.reserve(utf16.size() * 3);
    for (std::size_t i = 0; i < utf16.size(); ++i) {
        char32_t unit = utf16[i];
        if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < utf16.size() && utf16[i + 1] >= 0xDC00 &&
            utf16[i + 1] <= 0xDFFF) {
            // Joins a surrogate pair: 0xD83D 0xDE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600. A
            // lone half has no UTF-8 form and is replaced below.
            unit = 0x10000 + ((unit - 0xD800) << 10) + (utf16[i + 1] - 0xDC00);
            ++i;
        } else if (unit >= 0xD800 && unit <= 0xDFFF) {
            unit = kReplacementCharacter;
        }
        AppendUtf8(utf8, unit);
    }
    return utf8;
}

AnsiString Utf8ToCp932(std::string_view utf8)
{
    const IconvHandle& encoder = Cp932Encoder();
    encoder.Reset();
    // A code page 932 character never takes more bytes than its UTF-8 form, and "?" replaces
    // at least one byte.
    AnsiString encoded(utf8.size() + 4, '\0');
    char* in = const_cast<char*>(utf8.data());
    std::size_t inLeft = utf8.size();
    char* out = encoded.data();
    std::size_t outLeft = encoded.size();
    while (inLeft > 0) {
        if (iconv(encoder.Get(), &in, &inLeft, &out, &outLeft) != static_cast<std::size_t>(-1)) {
            break;
        }
        if (errno == EILSEQ || errno == EINVAL) {
            // EINVAL means the input ends inside a character, so the rest goes under one "?".
            // Otherwise a whole character is skipped, so that one the code page lacks leaves one
            // "?" and not one for each byte.
            const std::size_t skipped = errno == EINVAL ? inLeft : RefusedUtf8Length(in, inLeft);
            *out++ = '?';
            --outLeft;
            in += skipped;
            inLeft -= skipped;
            encoder.Reset();
        } else {
            throw Exception("encoding text to code page 932 failed: " + std::string(std::strerror(errno)));
        }
    }
    encoded.resize(static_cast<std::size_t>(out - encoded.data()));
    return encoded;
}

AnsiString ExtractFileName(const AnsiString& path, TCodePage codePage)
{
    // A path that ends in a separator gives an empty name. "C:a.txt" gives "a.txt" in code page
    // 932, where the colon counts.
    const std::size_t separator = LastSingleByteOf(path, kPathSeparators, codePage);
    return separator == AnsiString::npos ? path : path.substr(separator + 1);
}

AnsiString ExtractFileExt(const AnsiString& path, TCodePage codePage)
{
    // The folders go first, so that a dot in them is not taken for the extension: "C:\a.b\file"
    // has none, "a.tar.gz" gives ".gz", and ".profile" is returned whole.
    const AnsiString fileName = ExtractFileName(path, codePage);
    const std::size_t dot = LastSingleByteOf(fileName, ".", codePage);
    return dot == AnsiString::npos ? AnsiString() : fileName.substr(dot);
}

AnsiString LowerCaseAscii(const AnsiString& text, TCodePage codePage)
{
    AnsiString lowered = text;
    if (codePage == TCodePage::cpUtf8) {
        std::transform(lowered.begin(), lowered.end(), lowered.begin(), [](char byte) {
            return byte >= 'A' && byte <= 'Z' ? static_cast<char>(byte - 'A' + 'a') : byte;
        });
        return lowered;
    }
    // Trail bytes can lie in A..Z: a bytewise change would turn 0x83 0x41 into 0x83 0x61, another
    // character. Writing during the walk does not disturb it, as a lowered letter is still a
    // single byte.
    ForEachCp932Character(lowered, [&](std::size_t offset, std::size_t characterBytes) {
        if (characterBytes == 1 && lowered[offset] >= 'A' && lowered[offset] <= 'Z') {
            lowered[offset] = static_cast<char>(lowered[offset] - 'A' + 'a');
        }
    });
    return lowered;
}

AnsiString IntToStr(int value)
{
    return std::to_string(value);
}

AnsiString Format(std::string_view format, std::initializer_list<TFormatArg> args)
{
    // Throws, so nothing after a call of `fail` runs; takeArg and the type checks below rely on
    // that.
    auto fail = [&](const std::string& what) { throw Exception("Format(\"" + Cp932ToUtf8(format) + "\"): " + what); };
    AnsiString result;
    auto nextArg = args.begin();
    int argNumber = 0;
    auto takeArg = [&](char directive) -> const TFormatArg& {
        ++argNumber;
        if (nextArg == args.end()) {
            fail(std::string("no argument for directive ") + std::to_string(argNumber) + " (%" + directive + ")");
        }
        return *nextArg++;
    };
    for (std::size_t i = 0; i < format.size(); ++i) {
        // Testing single bytes is enough: trail bytes of code page 932 start at 0x40, above "%"
        // (0x25).
        if (format[i] != '%') {
            result.push_back(format[i]);
            continue;
        }
        ++i;
        std::size_t width = 0;
        // Digits are the sole modifier, so "%-4d" and "%.2f" reach the default case and throw.
        while (i < format.size() && format[i] >= '0' && format[i] <= '9') {
            width = width * 10 + static_cast<std::size_t>(format[i] - '0');
            // Checked digit by digit, so that no width wraps around into a small one.
            if (width > kMaxFormatWidth) {
                fail("the field width exceeds " + std::to_string(kMaxFormatWidth));
            }
            ++i;
        }
        if (i >= format.size()) {
            fail("the format ends inside a directive");
        }
        const char directive = format[i];
        AnsiString field;
        switch (directive) {
        case '%':
            field = "%";
            break;
        case 'd': {
            const TFormatArg& arg = takeArg(directive);
            // The type must match exactly: an int is not converted for %f, nor a double for %d.
            if (!std::holds_alternative<int>(arg)) {
                fail("argument " + std::to_string(argNumber) + " is not an integer (%d)");
            }
            field = std::to_string(std::get<int>(arg));
            break;
        }
        case 's': {
            const TFormatArg& arg = takeArg(directive);
            if (!std::holds_alternative<AnsiString>(arg)) {
                fail("argument " + std::to_string(argNumber) + " is not a string (%s)");
            }
            field = std::get<AnsiString>(arg);
            break;
        }
        case 'f': {
            const TFormatArg& arg = takeArg(directive);
            if (!std::holds_alternative<double>(arg)) {
                fail("argument " + std::to_string(argNumber) + " is not a floating-point number (%f)");
            }
            std::string fixed;
            if (!FixedTwoDecimals(std::get<double>(arg), fixed)) {
                fail("argument " + std::to_string(argNumber) + " cannot be written (%f)");
            }
            // FixedTwoDecimals writes the point as "."; where the C locale has a comma, "2.67"
            // becomes "2,67". "NAN" and "INF" hold no point and pass unchanged.
            const std::lconv* numberLocale = std::localeconv();
            const std::string_view decimalSeparator =
                numberLocale != nullptr && numberLocale->decimal_point != nullptr && *numberLocale->decimal_point
                    ? numberLocale->decimal_point
                    : ".";
            const std::size_t point = fixed.find('.');
            field = point == std::string_view::npos
                        ? AnsiString(fixed)
                        : AnsiString(fixed.substr(0, point)) + AnsiString(decimalSeparator) +
                              AnsiString(fixed.substr(point + 1));
            break;
        }
        default:
            fail(std::string("unknown directive %") + directive);
        }
        // Pads on the left and counts bytes, so a double-byte character takes two places. 7 under
        // "%4d" gets three spaces; a longer field is not cut.
        if (field.size() < width) {
            field.insert(0, width - field.size(), ' ');
        }
        result += field;
    }
    // Arguments left over after the last directive are ignored.
    return result;
}

namespace {

std::atomic<TDateTimeTextSource>& InstalledDateTimeTextSource()
{
    static std::atomic<TDateTimeTextSource> source{nullptr};
    return source;
}

} // namespace

AnsiString DateTimeNowText()
{
    // Loaded once, so that the pointer tested is the one called. The acquire pairs with the
    // release in SetDateTimeTextSource, which makes what the installing thread wrote before
    // visible here.
    if (const TDateTimeTextSource source = InstalledDateTimeTextSource().load(std::memory_order_acquire)) {
        return source();
    }
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    char text[128];
    // strftime returns 0 when the text does not fit the buffer; the caller then gets an empty
    // string.
    if (localtime_r(&now, &local) == nullptr || std::strftime(text, sizeof text, "%x %X", &local) == 0) {
        return AnsiString();
    }
    // The C library's text is read as UTF-8, whereas an installed source's text is returned as it
    // comes.
    return Utf8ToCp932(text);
}

// A null `source` brings back the C library's text.
void SetDateTimeTextSource(TDateTimeTextSource source)
{
    InstalledDateTimeTextSource().store(source, std::memory_order_release);
}
