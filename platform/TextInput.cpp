#include "platform/TextInput.h"

#include <unistd.h>

#include <cstdint>

#include "platform/Errors.h"
#include "platform/TextFile.h"

namespace {

constexpr const char* kStandardInputText = "標準入力";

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
    return Converted(ReadTextStream(STDIN_FILENO, kStandardInputText), encoding, kStandardInputText);
}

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
        notice += std::string(notice.empty() ? "" : "と、") + std::string(TextEncodingName(text.readAs)) +
                  " として読めない " + std::to_string(text.invalidBytes) + " バイト";
    }
    return notice + "を「〓」で表示します";
}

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
