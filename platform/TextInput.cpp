#include "platform/TextInput.h"

#include <unistd.h>

#include <cstdint>

#include "platform/Errors.h"
#include "platform/TextFile.h"

namespace {

constexpr const char* kStandardInputText = "標準入力";

constexpr std::size_t kByteOrderMarkBytes = 4;

TBoxText Checked(TBoxText converted, const std::string& name)
{
    if (static_cast<std::int64_t>(converted.text.size()) > kMaxTextBytes) {
        throw EFOpenError(name + " は大きすぎます: UTF-8 にしたテキストの長さ " +
                          std::to_string(converted.text.size()) + " バイト、扱えるのは " +
                          std::to_string(kMaxTextBytes) + " バイトまでです");
    }
    return converted;
}

TBoxText Converted(AnsiString lines, TTextEncoding encoding, const std::string& name)
{
    return Checked(ToBoxText(std::move(lines), encoding), name);
}

std::string Counted(std::int64_t count, const char* one, const char* many)
{
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

} // namespace

TBoxText LoadEncodedTextFile(const std::string& path, TTextEncoding encoding)
{
    const std::string name = "ファイル " + path;
    if (encoding == TTextEncoding::Auto) {
        if (const std::optional<TTextEncoding> wide = WideEncodingOf(FileStart(path, kByteOrderMarkBytes))) {
            TBoxText converted = WideToBoxText(LoadFileBytes(path), *wide);
            converted.text = TextWithCrLfLines(converted.text);
            return Checked(std::move(converted), name);
        }
    }
    std::int64_t bytesBeforeNul = -1;
    TBoxText converted = Converted(LoadTextFile(path, kMaxTextBytes, &bytesBeforeNul), encoding, name);
    converted.bytesBeforeNul = bytesBeforeNul;
    return converted;
}

TBoxText ReadEncodedStandardInput(TTextEncoding encoding)
{
    std::int64_t bytesBeforeNul = -1;
    TBoxText converted = Converted(ReadTextStream(STDIN_FILENO, kStandardInputText, kMaxTextBytes, &bytesBeforeNul),
                                   encoding, kStandardInputText);
    converted.bytesBeforeNul = bytesBeforeNul;
    return converted;
}

std::string InvalidBytesNotice(const TBoxText& text)
{
    if (text.invalidBytes == 0) {
        return {};
    }
    return std::string(TextEncodingName(text.readAs)) + " として読めない " + std::to_string(text.invalidBytes) +
           " バイトを「\uFFFD」で表示します";
}

std::string NulByteWarning(const TBoxText& text)
{
    if (text.bytesBeforeNul < 0) {
        return {};
    }
    return "text after byte " + std::to_string(text.bytesBeforeNul) + " is not shown: it follows a NUL byte";
}

std::string NulByteNotice(const TBoxText& text)
{
    if (text.bytesBeforeNul < 0) {
        return {};
    }
    return std::to_string(text.bytesBeforeNul) + " バイト目より後は NUL バイトの後にあるため表示しません";
}

std::string InvalidBytesWarning(const TBoxText& text)
{
    if (text.invalidBytes == 0) {
        return {};
    }
    return Counted(text.invalidBytes, "byte", "bytes") + " not valid in " + std::string(TextEncodingName(text.readAs)) +
           " shown as \"\uFFFD\"";
}
