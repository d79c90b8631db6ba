#include "platform/TextInput.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>

#include "platform/ByteText.h"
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

std::optional<TBoxText> LoadCp932TextHead(const std::string& path, TTextEncoding encoding, std::size_t headBytes)
{
    if (encoding != TTextEncoding::Auto && encoding != TTextEncoding::Cp932) {
        return std::nullopt;
    }
    struct stat status {};
    // A file the loader refuses at once is refused before anything is shown; one whose text
    // outgrows the limit only as its lines gain CR LF is refused once it is read.
    if (::stat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode) ||
        status.st_size <= static_cast<std::int64_t>(headBytes) || status.st_size > kMaxTextBytes) {
        return std::nullopt;
    }
    const std::string start = FileStart(path, headBytes);
    if (start.size() != headBytes || WideEncodingOf(start)) {
        return std::nullopt;
    }
    // Cut after an LF, the lines before it are the whole text's first lines as they are.
    const std::size_t lastLf = start.rfind(kLf);
    if (lastLf == std::string::npos || start.find('\0') < lastLf) {
        return std::nullopt;
    }
    const std::string_view lines = std::string_view(start).substr(0, lastLf + 1);
    // Detection takes the whole text as UTF-8 or EUC-JP only where all of it is valid in that
    // encoding; a sequence that is not, within whole lines, stays so whatever follows. The
    // bytes C3 A9 are a multi-byte character in both: with them the lines are code page 932
    // only where they are neither.
    if (encoding == TTextEncoding::Auto &&
        DetectTextEncoding(std::string(lines) + "\xC3\xA9") != TTextEncoding::Cp932) {
        return std::nullopt;
    }
    TBoxText head;
    head.text = TextWithCrLfLines(lines);
    return head;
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
