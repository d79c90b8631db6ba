/*
 * Reads a whole file through a POSIX descriptor and hands its bytes to TextWithCrLfLines, which
 * makes the line ends uniform. The length limit is applied to the reported size, to the bytes as
 * they arrive and to the finished text, since each can exceed it when the one before did not.
 * Failures leave as EFOpenError.
 */
#include "demo/TextFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <system_error>

#include "platform/Errors.h"

namespace {

constexpr char kCr = '\r';
constexpr char kLf = '\n';

std::string ReasonOf(int errorNumber)
{
    return std::generic_category().message(errorNumber);
}

// The caller passes errno as an argument, so it is saved before building the message can change
// it.
[[noreturn]] void ThrowCannotOpen(const std::string& path, int errorNumber)
{
    throw EFOpenError("ファイル " + path + " は開けません\n" + ReasonOf(errorNumber));
}

[[noreturn]] void ThrowTooLarge(const std::string& path, std::int64_t bytes, const char* what)
{
    throw EFOpenError("ファイル " + path + " は大きすぎます: " + what + " " + std::to_string(bytes) +
                      " バイト、扱えるのは " + std::to_string(kMaxTextBytes) + " バイトまでです");
}

// Closes the descriptor on every way out of the loader.
class TFileDescriptor {
public:
    explicit TFileDescriptor(int descriptor) : descriptor_(descriptor) {}
    // A copy would close the same descriptor a second time.
    TFileDescriptor(const TFileDescriptor&) = delete;
    TFileDescriptor& operator=(const TFileDescriptor&) = delete;
    ~TFileDescriptor()
    {
        if (descriptor_ >= 0) {
            ::close(descriptor_);
        }
    }
    int Get() const { return descriptor_; }

private:
    int descriptor_;
};

} // namespace

AnsiString TextWithCrLfLines(std::string_view bytes)
{
    AnsiString text;
    // Room for one added byte per 16 read, which is only a guess: text with shorter lines still
    // fits by growing.
    text.reserve(bytes.size() + bytes.size() / 16 + 2);
    // True while characters have been added since the last line end; it decides whether the last
    // line still needs one.
    bool lineOpen = false;
    for (std::size_t at = 0; at < bytes.size(); ++at) {
        const char byte = bytes[at];
        if (byte == '\0') {
            break;
        }
        if (byte == kCr || byte == kLf) {
            // Skipping the LF makes a pair count as one line end: "a\r\nb" gives two lines, but
            // "a\n\rb" gives three, the middle one empty.
            if (byte == kCr && at + 1 < bytes.size() && bytes[at + 1] == kLf) {
                ++at;
            }
            text += "\r\n";
            lineOpen = false;
        } else {
            text += byte;
            lineOpen = true;
        }
    }
    if (lineOpen) {
        text += "\r\n";
    }
    return text;
}

AnsiString LoadTextFile(const std::string& path)
{
    const TFileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (file.Get() < 0) {
        ThrowCannotOpen(path, errno);
    }
    struct stat status {};
    if (::fstat(file.Get(), &status) != 0) {
        ThrowCannotOpen(path, errno);
    }
    // Opening a folder read-only succeeds, so it has to be turned away here.
    if (S_ISDIR(status.st_mode)) {
        ThrowCannotOpen(path, EISDIR);
    }
    if (status.st_size > kMaxTextBytes) {
        ThrowTooLarge(path, status.st_size, "ファイルの長さ");
    }

    // The size is a hint only: a file may grow or shrink while it is read, and some special
    // files report 0. Reading goes on to the end of the file.
    std::string bytes;
    // The extra byte leaves room for the read that finds the end of the file; a read into no space
    // would also return 0 and look like the end.
    bytes.resize(static_cast<std::size_t>(status.st_size) + 1);
    std::size_t used = 0;
    for (;;) {
        if (static_cast<std::int64_t>(used) > kMaxTextBytes) {
            ThrowTooLarge(path, static_cast<std::int64_t>(used), "ファイルの長さ");
        }
        if (used == bytes.size()) {
            // A file that reports 0 starts with 1 byte and grows to 65537. The cap is one byte
            // above the limit, so that a longer file can be noticed by the check above, which also
            // ensures that growing always adds space.
            const std::size_t grown = used + std::max<std::size_t>(65536, used / 2);
            bytes.resize(std::min<std::size_t>(grown, static_cast<std::size_t>(kMaxTextBytes) + 1));
        }
        const ssize_t got = ::read(file.Get(), bytes.data() + used, bytes.size() - used);
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            throw EFOpenError("ファイル " + path + " を読み込めません\n" + ReasonOf(errno));
        }
        if (got == 0) {
            break;
        }
        used += static_cast<std::size_t>(got);
    }
    bytes.resize(used);

    AnsiString text = TextWithCrLfLines(bytes);
    // Each lone CR or LF becomes two bytes, so a file within the limit can double in length.
    if (static_cast<std::int64_t>(text.size()) > kMaxTextBytes) {
        ThrowTooLarge(path, static_cast<std::int64_t>(text.size()), "行末を CR LF にしたテキストの長さ");
    }
    return text;
}
