// Code page 932 at the edges: decoding and encoding, the lead-byte rule, the file-name and
// extension rules, ASCII lower case and the job name made from a title.
#include <string>
#include <vector>

#include "fuzz/FuzzSupport.h"
#include "platform/ByteText.h"
#include "platform/Printer.h"

namespace {

constexpr char16_t kReplacement = 0xFFFD;

bool IsValidUtf8(std::string_view text)
{
    std::size_t at = 0;
    while (at < text.size()) {
        const auto lead = static_cast<unsigned char>(text[at]);
        std::size_t length = 0;
        char32_t value = 0;
        if (lead < 0x80) {
            ++at;
            continue;
        }
        if ((lead & 0xE0) == 0xC0) {
            length = 2;
            value = lead & 0x1F;
        } else if ((lead & 0xF0) == 0xE0) {
            length = 3;
            value = lead & 0x0F;
        } else if ((lead & 0xF8) == 0xF0) {
            length = 4;
            value = lead & 0x07;
        } else {
            return false;
        }
        if (at + length > text.size()) {
            return false;
        }
        for (std::size_t i = 1; i < length; ++i) {
            const auto next = static_cast<unsigned char>(text[at + i]);
            if ((next & 0xC0) != 0x80) {
                return false;
            }
            value = value << 6 | (next & 0x3F);
        }
        const char32_t smallest = length == 2 ? 0x80 : length == 3 ? 0x800 : 0x10000;
        if (value < smallest || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
            return false;
        }
        at += length;
    }
    return true;
}

bool IsSeparator(char byte)
{
    return byte == '/' || byte == '\\' || byte == ':';
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const AnsiString text(bytes);

    // Decoding never fails and never makes more characters than bytes; the UTF-8 form is
    // valid and re-encodes to bytes that decode to it again.
    const std::u16string wide = Cp932ToUtf16(bytes);
    FUZZ_CHECK(wide.size() <= bytes.size());
    const std::string utf8 = Cp932ToUtf8(bytes);
    FUZZ_CHECK(IsValidUtf8(utf8));
    if (wide.find(kReplacement) == std::u16string::npos) {
        FUZZ_CHECK(Cp932ToUtf8(Utf8ToCp932(utf8)) == utf8);
    }
    // Encoding takes any bytes, broken UTF-8 included.
    const AnsiString encoded = Utf8ToCp932(bytes);
    FUZZ_CHECK(IsValidUtf8(Cp932ToUtf8(encoded)));

    // The lead-byte rule read backwards agrees with a scan from the start: a trail byte is
    // the byte after a lead byte that begins a character.
    const auto trailBytes = [&](std::size_t end) {
        std::vector<bool> trail(end, false);
        for (std::size_t at = 0; at < end; ++at) {
            if (IsCp932LeadByte(static_cast<unsigned char>(text[at])) && at + 1 < end) {
                trail[at + 1] = true;
                ++at;
            }
        }
        return trail;
    };
    // StrByteType reads a NUL-ended text; the file-name rules take every byte of the string.
    const std::size_t textEnd = std::char_traits<char>::length(text.c_str());
    const std::vector<bool> trail = trailBytes(textEnd);
    const std::vector<bool> trailInString = trailBytes(text.size());
    for (std::size_t at = 0; at < textEnd; ++at) {
        const bool isTrail = StrByteType(text.c_str(), static_cast<int>(at)) == TMbcsByteType::mbTrailByte;
        FUZZ_CHECK(isTrail == trail[at]);
    }

    // The file-name part ends the path and holds no separator that begins a character; the
    // extension ends the file-name part and begins with its dot.
    const AnsiString name = ExtractFileName(text);
    FUZZ_CHECK(name.size() <= text.size());
    FUZZ_CHECK(text.compare(text.size() - name.size(), name.size(), name) == 0);
    const std::size_t nameStart = text.size() - name.size();
    for (std::size_t at = 0; at < name.size(); ++at) {
        if (IsSeparator(name[at])) {
            FUZZ_CHECK(trailInString[nameStart + at]);
        }
    }
    if (nameStart > 0) {
        FUZZ_CHECK(IsSeparator(text[nameStart - 1]) && !trailInString[nameStart - 1]);
    }
    const AnsiString extension = ExtractFileExt(text);
    FUZZ_CHECK(extension.size() <= name.size());
    FUZZ_CHECK(name.compare(name.size() - extension.size(), extension.size(), extension) == 0);
    FUZZ_CHECK(extension.empty() || extension[0] == '.');

    const AnsiString lowered = LowerCaseAscii(text);
    FUZZ_CHECK(lowered.size() == text.size());
    for (std::size_t at = 0; at < text.size(); ++at) {
        if (lowered[at] != text[at]) {
            FUZZ_CHECK(text[at] >= 'A' && text[at] <= 'Z' && lowered[at] == text[at] + ('a' - 'A'));
        }
    }

    // A job name is valid UTF-8 without control characters, made from at most 31 bytes.
    const std::string jobName = JobName(text);
    FUZZ_CHECK(IsValidUtf8(jobName));
    for (const char byte : jobName) {
        FUZZ_CHECK(static_cast<unsigned char>(byte) >= 0x20 && byte != 0x7F);
    }
    FUZZ_CHECK(Utf8ToCp932(jobName).size() <= 31);
    return 0;
}
