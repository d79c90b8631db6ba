/*
 * Turns a file or standard input into CP932 text and words the messages about characters lost on
 * the way. Both sources are first brought to CR LF lines, then pass through Converted, which
 * applies the length limit to the result. The counts in that result feed a Japanese notice and an
 * English warning.
 */
#include "demo/TextInput.h"

#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <system_error>

#include "demo/TextFile.h"
#include "platform/Errors.h"

namespace {

constexpr const char* kStandardInputText = "標準入力";

// The name opens the error message, so each caller passes it ready to be followed by " は".
TCp932Text Converted(AnsiString lines, TTextEncoding encoding, const std::string& name)
{
    TCp932Text converted = ToCp932(std::move(lines), encoding);
    if (static_cast<std::int64_t>(converted.text.size()) > kMaxTextBytes) {
        throw EFOpenError(name + " は大きすぎます: CP932 にしたテキストの長さ " +
                          std::to_string(converted.text.size()) + " バイト、扱えるのは " +
                          std::to_string(kMaxTextBytes) + " バイトまでです");
    }
    return converted;
}

// Only exactly 1 takes the singular: "1 byte", but "0 bytes" and "2 bytes".
std::string Counted(std::int64_t count, const char* one, const char* many)
{
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

} // namespace

TCp932Text LoadEncodedTextFile(const std::string& path, TTextEncoding encoding)
{
    return Converted(LoadTextFile(path), encoding, "ファイル " + path);
}

TCp932Text ReadEncodedStandardInput(TTextEncoding encoding)
{
    std::string bytes;
    char block[65536];
    for (;;) {
        const ssize_t got = ::read(STDIN_FILENO, block, sizeof block);
        // A signal can interrupt the read before any data arrives; nothing is lost, so it is tried
        // again.
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            throw EFOpenError(std::string(kStandardInputText) + "を読み込めません\n" +
                              std::generic_category().message(errno));
        }
        if (got == 0) {
            break;
        }
        // Checked before appending, so the collected bytes never pass the limit; the sum is made
        // in 64 bits and cannot overflow.
        if (static_cast<std::int64_t>(bytes.size()) + got > kMaxTextBytes) {
            throw EFOpenError(std::string(kStandardInputText) + "は大きすぎます: 扱えるのは " +
                              std::to_string(kMaxTextBytes) + " バイトまでです");
        }
        bytes.append(block, static_cast<std::size_t>(got));
    }
    return Converted(TextWithCrLfLines(bytes), encoding, kStandardInputText);
}

// An empty result means there is nothing to report. Otherwise one or both counts are named, and
// the sentence ending is shared.
std::string ReplacementNotice(const TCp932Text& text)
{
    if (text.Replaced() == 0) {
        return {};
    }
    std::string notice;
    if (text.unrepresentableCharacters > 0) {
        notice += "CP932 で表せない " + std::to_string(text.unrepresentableCharacters) + " 文字";
    }
    if (text.invalidBytes > 0) {
        // The joining "と、" is written only when the first part is there, so invalid bytes alone
        // start the sentence.
        notice += std::string(notice.empty() ? "" : "と、") + std::string(TextEncodingName(text.readAs)) +
                  " として読めない " + std::to_string(text.invalidBytes) + " バイト";
    }
    return notice + "を「〓」で表示します";
}

// The English counterpart of ReplacementNotice, with the same order and the same empty result. One
// character and two bytes give "1 character without a CP932 form and 2 bytes not valid in", then
// the encoding's name and the ending.
std::string ReplacementWarning(const TCp932Text& text)
{
    if (text.Replaced() == 0) {
        return {};
    }
    std::string warning;
    if (text.unrepresentableCharacters > 0) {
        warning += Counted(text.unrepresentableCharacters, "character", "characters") + " without a CP932 form";
    }
    if (text.invalidBytes > 0) {
        warning += std::string(warning.empty() ? "" : " and ") + Counted(text.invalidBytes, "byte", "bytes") +
                   " not valid in " + std::string(TextEncodingName(text.readAs));
    }
    return warning + " replaced by \"〓\"";
}
