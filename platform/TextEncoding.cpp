#include "platform/TextEncoding.h"

#include <array>
#include <cerrno>
#include <cstring>
#include <iconv.h>
#include <utility>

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

const char* IconvName(TTextEncoding encoding)
{
    return encoding == TTextEncoding::EucJp ? "EUC-JP" : "UTF-8";
}

// Converts in two steps through UTF-32, so that a byte the source encoding refuses (one
// invalid byte, replaced alone, as the byte-text layer decodes) is told apart from a
// character that code page 932 lacks.
class TCp932Converter {
public:
    explicit TCp932Converter(TTextEncoding from) : decoder_("UTF-32LE", IconvName(from)), encoder_("CP932", "UTF-32LE")
    {}

    void Convert(std::string_view bytes, TCp932Text& result)
    {
        result.text.reserve(bytes.size());
        char* in = const_cast<char*>(bytes.data());
        std::size_t inLeft = bytes.size();
        while (inLeft > 0) {
            char* middle = middle_.data();
            std::size_t middleLeft = middle_.size();
            const std::size_t done = iconv(decoder_.Get(), &in, &inLeft, &middle, &middleLeft);
            const int failure = done == static_cast<std::size_t>(-1) ? errno : 0;
            Encode(static_cast<std::size_t>(middle - middle_.data()), result);
            if (failure == EILSEQ || failure == EINVAL) {
                result.text += kCp932GetaMark;
                ++result.invalidBytes;
                ++in;
                --inLeft;
                decoder_.Reset();
            } else if (failure != 0 && failure != E2BIG) {
                throw Exception(std::string("converting text to code page 932 failed: ") + std::strerror(failure));
            }
        }
    }

private:
    static constexpr std::size_t kUnitBytes = 4;

    // The first `length` bytes of the UTF-32 buffer, appended in code page 932.
    void Encode(std::size_t length, TCp932Text& result)
    {
        char* in = middle_.data();
        std::size_t inLeft = length;
        while (inLeft > 0) {
            // A character takes at most two bytes in code page 932, and "〓" two.
            const std::size_t used = result.text.size();
            result.text.resize(used + inLeft / 2 + 2);
            char* out = result.text.data() + used;
            std::size_t outLeft = result.text.size() - used;
            const std::size_t done = iconv(encoder_.Get(), &in, &inLeft, &out, &outLeft);
            const int failure = done == static_cast<std::size_t>(-1) ? errno : 0;
            result.text.resize(static_cast<std::size_t>(out - result.text.data()));
            if (failure == EILSEQ) {
                result.text += kCp932GetaMark;
                ++result.unrepresentableCharacters;
                in += kUnitBytes;
                inLeft -= kUnitBytes;
                encoder_.Reset();
            } else if (failure != 0) {
                throw Exception(std::string("converting text to code page 932 failed: ") + std::strerror(failure));
            }
        }
    }

    IconvHandle decoder_;
    IconvHandle encoder_;
    std::array<char, 64 * 1024> middle_{};
};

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
    for (const TNamedEncoding& named : kEncodingNames) {
        if (named.encoding == encoding) {
            return named.name;
        }
    }
    return "auto";
}

TTextEncoding DetectTextEncoding(std::string_view bytes)
{
    if (bytes.starts_with(kUtf8ByteOrderMark) || ValidWithMultiByteSequence(bytes, Utf8SequenceAt)) {
        return TTextEncoding::Utf8;
    }
    if (ValidWithMultiByteSequence(bytes, EucJpSequenceAt)) {
        return TTextEncoding::EucJp;
    }
    return TTextEncoding::Cp932;
}

TCp932Text ToCp932(AnsiString bytes, TTextEncoding encoding)
{
    TCp932Text result;
    result.readAs = encoding == TTextEncoding::Auto ? DetectTextEncoding(bytes) : encoding;
    if (result.readAs == TTextEncoding::Cp932) {
        result.text = std::move(bytes);
        return result;
    }
    std::string_view source = bytes;
    if (result.readAs == TTextEncoding::Utf8 && source.starts_with(kUtf8ByteOrderMark)) {
        source.remove_prefix(kUtf8ByteOrderMark.size());
    }
    TCp932Converter(result.readAs).Convert(source, result);
    return result;
}
