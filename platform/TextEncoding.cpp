#include "platform/TextEncoding.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <iconv.h>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/Errors.h"
#include "platform/IconvHandle.h"

namespace {

constexpr std::string_view kUtf8ByteOrderMark = "\xEF\xBB\xBF";

struct TNamedEncoding {
    std::string_view name;
    TTextEncoding encoding;
};
constexpr std::array<TNamedEncoding, 4> kEncodingNames{{{"auto", TTextEncoding::Auto},
                                                        {"cp932", TTextEncoding::Cp932},
                                                        {"utf-8", TTextEncoding::Utf8},
                                                        {"euc-jp", TTextEncoding::EucJp}}};

bool EqualIgnoringAsciiCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i])) {
            return false;
        }
    }
    return true;
}

unsigned char ByteAt(std::string_view bytes, std::size_t at)
{
    return static_cast<unsigned char>(bytes[at]);
}

bool IsContinuation(unsigned char byte)
{
    return (byte & 0xC0) == 0x80;
}

// The length of the well-formed UTF-8 sequence at `at` (no overlong forms, no surrogates,
// nothing above U+10FFFF), or 0 when there is none.
std::size_t Utf8SequenceAt(std::string_view bytes, std::size_t at)
{
    const unsigned char lead = ByteAt(bytes, at);
    if (lead < 0x80) {
        return 1;
    }
    // Most of a CJK text: a three-byte form whose second byte may be any continuation byte.
    if (lead >= 0xE1 && lead <= 0xEF && lead != 0xED && bytes.size() - at >= 3 &&
        IsContinuation(ByteAt(bytes, at + 1)) && IsContinuation(ByteAt(bytes, at + 2))) {
        return 3;
    }
    std::size_t length = 0;
    unsigned char secondLow = 0x80;
    unsigned char secondHigh = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        secondLow = lead == 0xE0 ? 0xA0 : 0x80;
        secondHigh = lead == 0xED ? 0x9F : 0xBF;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        secondLow = lead == 0xF0 ? 0x90 : 0x80;
        secondHigh = lead == 0xF4 ? 0x8F : 0xBF;
    } else {
        return 0;
    }
    if (at + length > bytes.size()) {
        return 0;
    }
    const unsigned char second = ByteAt(bytes, at + 1);
    if (second < secondLow || second > secondHigh) {
        return 0;
    }
    for (std::size_t i = 2; i < length; ++i) {
        if (!IsContinuation(ByteAt(bytes, at + i))) {
            return 0;
        }
    }
    return length;
}

// The first byte at or after `at` that is not ASCII, or the end; ASCII runs are passed over
// sixteen bytes at a time.
std::size_t AsciiRunEnd(std::string_view bytes, std::size_t at)
{
#if defined(__SSE2__)
    while (at + 16 <= bytes.size()) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes.data() + at));
        const int highBits = _mm_movemask_epi8(block);
        if (highBits != 0) {
            return at + static_cast<std::size_t>(__builtin_ctz(static_cast<unsigned>(highBits)));
        }
        at += 16;
    }
#endif
    while (at < bytes.size() && ByteAt(bytes, at) < 0x80) {
        ++at;
    }
    return at;
}

#if defined(__SSE2__)
// The first byte at or after `at` (a character's start, `at` >= 2, after well-formed text)
// where blocks of sixteen bytes stop being ASCII and the forms of two bytes and of three bytes
// with any continuation bytes (lead C2..DF, E1..EF but ED), each continuation byte where such a
// lead before it needs one; a character's start again. Signed, the bytes order as: ASCII
// 0..127, continuation -128..-65, C0 and C1 -64 and -63, C2..DF -62..-33, E0 -32, E1..EF
// -31..-17 (ED -19), F0..FF -16..-1.
std::size_t TwoAndThreeByteRunEnd(std::string_view bytes, std::size_t at)
{
    const auto isLead = [](__m128i block, char first, char last) {
        return _mm_and_si128(_mm_cmpgt_epi8(block, _mm_set1_epi8(static_cast<char>(first - 1))),
                             _mm_cmplt_epi8(block, _mm_set1_epi8(static_cast<char>(last + 1))));
    };
    const auto threeByteLead = [&](__m128i block) {
        return _mm_andnot_si128(_mm_cmpeq_epi8(block, _mm_set1_epi8(static_cast<char>(0xED))),
                                isLead(block, static_cast<char>(0xE1), static_cast<char>(0xEF)));
    };
    const auto anyLead = [&](__m128i block) {
        return _mm_or_si128(isLead(block, static_cast<char>(0xC2), static_cast<char>(0xDF)), threeByteLead(block));
    };
    const std::size_t start = at;
    while (at + 16 <= bytes.size()) {
        const char* const block = bytes.data() + at;
        const __m128i here = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block));
        const __m128i oneBefore = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block - 1));
        const __m128i twoBefore = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block - 2));
        const __m128i continuation = _mm_cmplt_epi8(here, _mm_set1_epi8(static_cast<char>(0xC0)));
        const __m128i continuationNeeded = _mm_or_si128(anyLead(oneBefore), threeByteLead(twoBefore));
        const __m128i other = _mm_andnot_si128(_mm_or_si128(continuation, anyLead(here)),
                                               _mm_cmplt_epi8(here, _mm_setzero_si128()));
        const __m128i stops = _mm_or_si128(other, _mm_xor_si128(continuation, continuationNeeded));
        if (_mm_movemask_epi8(stops) != 0) {
            break;
        }
        at += 16;
    }
    // The blocks checked each continuation byte against the leads before it, but not yet the
    // continuation bytes that a lead among the last two bytes needs: back to the start of a
    // character that the blocks did not take whole.
    std::size_t last = at;
    while (last > start && (ByteAt(bytes, last - 1) & 0xC0) == 0x80) {
        --last;
    }
    if (last > start) {
        const unsigned char lead = ByteAt(bytes, last - 1);
        const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : 3;
        if (last - 1 + length > at) {
            return last - 1;
        }
    }
    return at;
}
#endif

// Whether `bytes` is well-formed UTF-8 with at least one sequence of more than one byte: the
// same answer as walking Utf8SequenceAt, with ASCII runs taken in blocks, runs of the common
// forms of two and three bytes too, and the three-byte form of kana and kanji (lead E1..EF but
// ED, any two continuation bytes) checked in one step where the blocks stop.
bool IsWellFormedUtf8WithMultiByte(std::string_view bytes)
{
    bool multiByte = false;
    const std::size_t size = bytes.size();
    std::size_t at = AsciiRunEnd(bytes, 0);
    while (at < size) {
        const unsigned char lead = ByteAt(bytes, at);
        if (lead < 0x80) {
            at = AsciiRunEnd(bytes, at + 1);
            continue;
        }
        multiByte = true;
#if defined(__SSE2__)
        if (at >= 2) {
            at = TwoAndThreeByteRunEnd(bytes, at);
            if (at >= size || ByteAt(bytes, at) < 0x80) {
                continue;
            }
        }
#endif
        // Lead E0..EF and two continuation bytes, tested on the three bytes as one word; E0
        // and ED narrow the second byte's range and take the long way.
        while (size - at >= 3) {
            const std::uint32_t form = std::uint32_t{ByteAt(bytes, at)} | std::uint32_t{ByteAt(bytes, at + 1)} << 8 |
                                       std::uint32_t{ByteAt(bytes, at + 2)} << 16;
            if ((form & 0xC0C0F0) != 0x8080E0 || (form & 0xFF) == 0xE0 || (form & 0xFF) == 0xED) {
                break;
            }
            at += 3;
        }
        if (at >= size || ByteAt(bytes, at) < 0x80) {
            continue;
        }
        const std::size_t length = Utf8SequenceAt(bytes, at);
        if (length == 0) {
            return false;
        }
        at += length;
    }
    return multiByte;
}

bool IsEucJpByte(unsigned char byte)
{
    return byte >= 0xA1 && byte <= 0xFE;
}

// The length of the EUC-JP sequence at `at`: JIS X 0208 in two bytes, half-width katakana
// after SS2 (8E), JIS X 0212 in three bytes after SS3 (8F); 0 when there is none.
std::size_t EucJpSequenceAt(std::string_view bytes, std::size_t at)
{
    const unsigned char lead = ByteAt(bytes, at);
    const std::size_t left = bytes.size() - at;
    if (lead < 0x80) {
        return 1;
    }
    if (IsEucJpByte(lead)) {
        return left >= 2 && IsEucJpByte(ByteAt(bytes, at + 1)) ? 2 : 0;
    }
    if (lead == 0x8E) {
        return left >= 2 && ByteAt(bytes, at + 1) >= 0xA1 && ByteAt(bytes, at + 1) <= 0xDF ? 2 : 0;
    }
    if (lead == 0x8F) {
        return left >= 3 && IsEucJpByte(ByteAt(bytes, at + 1)) && IsEucJpByte(ByteAt(bytes, at + 2)) ? 3 : 0;
    }
    return 0;
}

// Whether every byte belongs to a sequence of the encoding and at least one sequence has
// more than one byte.
template <typename SequenceAt>
bool ValidWithMultiByteSequence(std::string_view bytes, SequenceAt sequenceAt)
{
    bool multiByte = false;
    for (std::size_t at = 0; at < bytes.size();) {
        const std::size_t length = sequenceAt(bytes, at);
        if (length == 0) {
            return false;
        }
        multiByte = multiByte || length > 1;
        at += length;
    }
    return multiByte;
}

const std::string_view kReplacementUtf8 = "\xEF\xBF\xBD";

void Fail(int failure)
{
    throw Exception(std::string("converting text to UTF-8 failed: ") + std::strerror(failure));
}

// Appends `bytes` converted by `converter` to UTF-8; each unit of `unitBytes` bytes that the
// source refuses becomes one U+FFFD and is counted.
void ConvertToUtf8(const IconvHandle& converter, std::string_view bytes, std::size_t unitBytes, TBoxText& result)
{
    char* in = const_cast<char*>(bytes.data());
    std::size_t inLeft = bytes.size();
    std::array<char, 64 * 1024> buffer{};
    while (inLeft > 0) {
        char* out = buffer.data();
        std::size_t outLeft = buffer.size();
        const std::size_t done = iconv(converter.Get(), &in, &inLeft, &out, &outLeft);
        const int failure = done == static_cast<std::size_t>(-1) ? errno : 0;
        result.text.append(buffer.data(), static_cast<std::size_t>(out - buffer.data()));
        if (failure == EILSEQ || failure == EINVAL) {
            const std::size_t skipped = std::min(inLeft, unitBytes);
            result.text += kReplacementUtf8;
            ++result.invalidBytes;
            in += skipped;
            inLeft -= skipped;
            converter.Reset();
        } else if (failure != 0 && failure != E2BIG) {
            Fail(failure);
        }
    }
}

// EUC-JP in runs of well-formed sequences through iconv; every byte that begins none is one
// U+FFFD, so that C1 control bytes, which iconv would pass on as C1 controls, are counted.
void EucJpToUtf8(std::string_view bytes, TBoxText& result)
{
    const IconvHandle converter("UTF-8", "EUC-JP");
    result.text.reserve(bytes.size() + bytes.size() / 2);
    std::size_t at = 0;
    while (at < bytes.size()) {
        std::size_t runEnd = at;
        for (std::size_t length = 0; runEnd < bytes.size() && (length = EucJpSequenceAt(bytes, runEnd)) != 0;) {
            runEnd += length;
        }
        ConvertToUtf8(converter, bytes.substr(at, runEnd - at), 1, result);
        if (runEnd < bytes.size()) {
            result.text += kReplacementUtf8;
            ++result.invalidBytes;
            ++runEnd;
        }
        at = runEnd;
    }
}

std::int64_t IllFormedUtf8Bytes(std::string_view bytes)
{
    std::int64_t illFormed = 0;
    for (std::size_t at = 0; at < bytes.size();) {
        const std::size_t length = Utf8SequenceAt(bytes, at);
        illFormed += length == 0 ? 1 : 0;
        at += length == 0 ? 1 : length;
    }
    return illFormed;
}

} // namespace

std::optional<TTextEncoding> TextEncodingNamed(std::string_view name)
{
    for (const TNamedEncoding& named : kEncodingNames) {
        if (EqualIgnoringAsciiCase(name, named.name)) {
            return named.encoding;
        }
    }
    return std::nullopt;
}

std::string_view TextEncodingName(TTextEncoding encoding)
{
    if (encoding == TTextEncoding::Utf16) {
        return "utf-16";
    }
    if (encoding == TTextEncoding::Utf32) {
        return "utf-32";
    }
    for (const TNamedEncoding& named : kEncodingNames) {
        if (named.encoding == encoding) {
            return named.name;
        }
    }
    return "auto";
}

TTextEncoding DetectTextEncoding(std::string_view bytes)
{
    // A lambda rather than a function pointer, so that the walk has its sequence test inline.
    if (bytes.starts_with(kUtf8ByteOrderMark) || IsWellFormedUtf8WithMultiByte(bytes)) {
        return TTextEncoding::Utf8;
    }
    if (ValidWithMultiByteSequence(bytes,
                                   [](std::string_view text, std::size_t at) { return EucJpSequenceAt(text, at); })) {
        return TTextEncoding::EucJp;
    }
    return TTextEncoding::Cp932;
}

std::optional<TTextEncoding> WideEncodingOf(std::string_view start)
{
    if (start.starts_with(std::string_view("\xFF\xFE\0\0", 4)) ||
        start.starts_with(std::string_view("\0\0\xFE\xFF", 4))) {
        return TTextEncoding::Utf32;
    }
    if (start.starts_with("\xFF\xFE") || start.starts_with("\xFE\xFF")) {
        return TTextEncoding::Utf16;
    }
    return std::nullopt;
}

TBoxText ToBoxText(AnsiString bytes, TTextEncoding encoding)
{
    TBoxText result;
    result.readAs = encoding == TTextEncoding::Auto ? DetectTextEncoding(bytes) : encoding;
    if (result.readAs == TTextEncoding::Cp932) {
        result.text = std::move(bytes);
        return result;
    }
    result.codePage = TCodePage::cpUtf8;
    if (result.readAs == TTextEncoding::Utf8) {
        const bool marked = std::string_view(bytes).starts_with(kUtf8ByteOrderMark);
        if (marked) {
            bytes.erase(0, kUtf8ByteOrderMark.size());
        }
        // Told apart by its form, the text is valid UTF-8 already.
        const bool validated = encoding == TTextEncoding::Auto && !marked;
        result.invalidBytes = validated ? 0 : IllFormedUtf8Bytes(bytes);
        result.text = std::move(bytes);
        return result;
    }
    if (result.readAs == TTextEncoding::EucJp) {
        EucJpToUtf8(bytes, result);
        return result;
    }
    return WideToBoxText(bytes, result.readAs);
}

TBoxText WideToBoxText(std::string_view bytes, TTextEncoding encoding)
{
    TBoxText result;
    result.codePage = TCodePage::cpUtf8;
    result.readAs = encoding == TTextEncoding::Utf32 ? TTextEncoding::Utf32 : TTextEncoding::Utf16;
    const bool utf32 = result.readAs == TTextEncoding::Utf32;
    const std::optional<TTextEncoding> marked = WideEncodingOf(bytes.substr(0, 4));
    // Without its mark a wide text is taken as little-endian, as the machines that write
    // one without it do.
    bool bigEndian = false;
    if (marked == result.readAs) {
        bigEndian = bytes[0] == '\0' || bytes[0] == '\xFE';
        bytes.remove_prefix(utf32 ? 4 : 2);
    }
    const char* name = utf32 ? (bigEndian ? "UTF-32BE" : "UTF-32LE") : (bigEndian ? "UTF-16BE" : "UTF-16LE");
    const IconvHandle converter("UTF-8", name);
    result.text.reserve(bytes.size());
    ConvertToUtf8(converter, bytes, utf32 ? 4 : 2, result);
    return result;
}
