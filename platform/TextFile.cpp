#include "platform/TextFile.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <new>
#include <system_error>
#include <vector>

#include "platform/ByteText.h"
#include "platform/Errors.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

constexpr std::string_view kCrLf = "\r\n";
// Bytes read at a time.
constexpr std::size_t kReadBytes = 1 << 18;

std::string ReasonOf(int errorNumber)
{
    return std::generic_category().message(errorNumber);
}

[[noreturn]] void ThrowCannotOpen(const std::string& path, const std::string& reason)
{
    throw EFOpenError("ファイル " + path + " は開けません\n" + reason);
}

// What is read, as the subject of a message: "ファイル <path> " or "標準入力".
std::string FileSubject(const std::string& path)
{
    return "ファイル " + path + " ";
}

[[noreturn]] void ThrowCannotRead(const std::string& subject, const std::string& reason)
{
    throw EFOpenError(subject + "を読み込めません\n" + reason);
}

[[noreturn]] void ThrowTooLarge(const std::string& subject, std::int64_t bytes, std::int64_t maxBytes, const char* what)
{
    throw EFOpenError(subject + "は大きすぎます: " + what + " " + std::to_string(bytes) + " バイト、扱えるのは " +
                      std::to_string(maxBytes) + " バイトまでです");
}

// What a file that is not a regular one is, for the refusal; empty for a regular file.
std::string KindOfSpecialFile(mode_t mode)
{
    if (S_ISREG(mode)) {
        return {};
    }
    if (S_ISFIFO(mode)) {
        return "Not a regular file: a named pipe (FIFO)";
    }
    if (S_ISSOCK(mode)) {
        return "Not a regular file: a socket";
    }
    if (S_ISCHR(mode)) {
        return "Not a regular file: a character device";
    }
    if (S_ISBLK(mode)) {
        return "Not a regular file: a block device";
    }
    return "Not a regular file";
}

// Closes the descriptor on every way out of the loader.
class TFileDescriptor {
public:
    explicit TFileDescriptor(int descriptor) : descriptor_(descriptor) {}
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

// One pass over the descriptor from where it stands through `lines` (into `text`, or only
// counting when it is null), at most `byteLimit` bytes. Throws when it cannot be read, or when
// what was read or its text outgrows `maxTextBytes`. With `withinCapacity` it stops, answering
// false, before a piece read could make the text outgrow the capacity it has (a piece's text
// is at most twice its bytes, when every byte is a line end of its own); else it answers true.
bool ReadInto(int descriptor, const std::string& subject, std::int64_t byteLimit, std::int64_t maxTextBytes,
              TCrLfLines& lines, AnsiString* text, bool withinCapacity = false)
{
    const auto checkLimit = [&] {
        if (lines.BytesTaken() > maxTextBytes) {
            ThrowTooLarge(subject, lines.BytesTaken(), maxTextBytes, "ファイルの長さ");
        }
        if (lines.TextBytes() > maxTextBytes) {
            ThrowTooLarge(subject, lines.TextBytes(), maxTextBytes, "行末を CR LF にしたテキストの長さ");
        }
    };
    std::vector<char> buffer(kReadBytes);
    std::int64_t bytesRead = 0;
    while (!lines.Ended() && bytesRead < byteLimit) {
        const auto wanted = static_cast<std::size_t>(std::min<std::int64_t>(kReadBytes, byteLimit - bytesRead));
        const ssize_t got = ::read(descriptor, buffer.data(), wanted);
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            ThrowCannotRead(subject, ReasonOf(errno));
        }
        if (got == 0) {
            break;
        }
        bytesRead += got;
        if (withinCapacity && text != nullptr &&
            text->size() + 2 * static_cast<std::size_t>(got) + kCrLf.size() > text->capacity()) {
            return false;
        }
        lines.Add(std::string_view(buffer.data(), static_cast<std::size_t>(got)), text);
        checkLimit();
    }
    // The last line's own CR LF counts too.
    lines.Finish(text);
    checkLimit();
    return true;
}

// The room reserved for the text of a file of `fileBytes` bytes: the file's bytes, an eighth
// more for lines that end in a lone CR or LF and gain a byte each, and two pieces (so that
// the last piece of a file with CR LF line ends always fits), within the limit. Reserved, not
// yet touched, memory stays out of the resident size.
std::size_t TextRoom(std::int64_t fileBytes, std::int64_t maxTextBytes)
{
    const std::int64_t room =
        fileBytes + std::max<std::int64_t>(fileBytes / 8, 2 * static_cast<std::int64_t>(kReadBytes)) +
        static_cast<std::int64_t>(kCrLf.size());
    return static_cast<std::size_t>(std::min(room, maxTextBytes + static_cast<std::int64_t>(kCrLf.size())));
}

// Asks for large pages under a long text: a gigabyte is filled with a few hundred page faults
// instead of a quarter million, and walked with as few misses of the address translation.
// Only advice: nothing changes where the system does not take it.
void AdviseLargePages(AnsiString& text)
{
#if defined(MADV_HUGEPAGE)
    constexpr std::uintptr_t kLargePageBytes = std::uintptr_t{2} << 20;
    if (text.capacity() < 2 * kLargePageBytes) {
        return;
    }
    const auto pageBytes = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
    if (pageBytes == 0 || (pageBytes & (pageBytes - 1)) != 0) {
        return;
    }
    const auto start = reinterpret_cast<std::uintptr_t>(text.data());
    const std::uintptr_t first = (start + pageBytes - 1) & ~(pageBytes - 1);
    const std::uintptr_t last = (start + text.capacity()) & ~(pageBytes - 1);
    if (last > first) {
        (void)::madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
    }
#else
    (void)text;
#endif
}

} // namespace

namespace {

// Whether the byte at `at` of `bytes` goes into the text as it is: no NUL, a CR that the next
// byte (an LF) follows, an LF after a CR, both within `bytes` from `from` on.
bool StaysAsItIs(std::string_view bytes, std::size_t from, std::size_t at)
{
    const char byte = bytes[at];
    if (byte == '\0') {
        return false;
    }
    if (byte == kCr) {
        return at + 1 < bytes.size() && bytes[at + 1] == kLf;
    }
    if (byte == kLf) {
        return at > from && bytes[at - 1] == kCr;
    }
    return true;
}

// Where the run of bytes from `from` that StaysAsItIs ends. A text whose lines end in CR LF is
// one run up to its end, found sixteen bytes at a time, so that it is copied at memory speed.
// The run never ends between a CR and its LF.
std::size_t RunAsItIsEnd(std::string_view bytes, std::size_t from)
{
    std::size_t at = from;
    if (at < bytes.size() && StaysAsItIs(bytes, from, at)) {
        ++at;
    } else {
        return at;
    }
#if defined(__SSE2__)
    // Each block of sixteen bytes is compared with its neighbours one byte before and after,
    // which stay inside `bytes`.
    const __m128i nul = _mm_setzero_si128();
    const __m128i cr = _mm_set1_epi8(kCr);
    const __m128i lf = _mm_set1_epi8(kLf);
    while (at + 17 <= bytes.size()) {
        const char* const block = bytes.data() + at;
        const __m128i here = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block));
        const __m128i before = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block - 1));
        const __m128i after = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block + 1));
        const __m128i loneCr = _mm_andnot_si128(_mm_cmpeq_epi8(after, lf), _mm_cmpeq_epi8(here, cr));
        const __m128i loneLf = _mm_andnot_si128(_mm_cmpeq_epi8(before, cr), _mm_cmpeq_epi8(here, lf));
        const __m128i stops = _mm_or_si128(_mm_cmpeq_epi8(here, nul), _mm_or_si128(loneCr, loneLf));
        const int stopMask = _mm_movemask_epi8(stops);
        if (stopMask != 0) {
            return at + static_cast<std::size_t>(__builtin_ctz(static_cast<unsigned>(stopMask)));
        }
        at += 16;
    }
#endif
    while (at < bytes.size() && StaysAsItIs(bytes, from, at)) {
        ++at;
    }
    return at;
}

} // namespace

void TCrLfLines::Emit(std::string_view bytes, AnsiString* text)
{
    textBytes_ += static_cast<std::int64_t>(bytes.size());
    if (text != nullptr) {
        text->append(bytes);
    }
}

void TCrLfLines::Count(std::string_view bytes)
{
    if (ended_ || bytes.empty()) {
        return;
    }
    const void* const nul = std::memchr(bytes.data(), '\0', bytes.size());
    const std::size_t limit =
        nul != nullptr ? static_cast<std::size_t>(static_cast<const char*>(nul) - bytes.data()) : bytes.size();
    std::size_t start = 0;
    if (limit > 0 && bytes[0] == kLf && lfClosesPair_) {
        start = 1;
    }
    lfClosesPair_ = false;
    // Every CR and every LF ends a line, but an LF right after a CR ends the CR's.
    std::int64_t crs = 0;
    std::int64_t lfs = 0;
    std::int64_t pairs = 0;
    const char* const regionStart = bytes.data() + start;
    const char* const regionEnd = bytes.data() + limit;
    for (const char* at = regionStart; at < regionEnd; ++at) {
        at = static_cast<const char*>(std::memchr(at, kLf, static_cast<std::size_t>(regionEnd - at)));
        if (at == nullptr) {
            break;
        }
        ++lfs;
        pairs += at > regionStart && at[-1] == kCr ? 1 : 0;
    }
    for (const char* at = regionStart; at < regionEnd; ++at) {
        at = static_cast<const char*>(std::memchr(at, kCr, static_cast<std::size_t>(regionEnd - at)));
        if (at == nullptr) {
            break;
        }
        ++crs;
    }
    const auto regionBytes = static_cast<std::int64_t>(limit - start);
    textBytes_ += regionBytes - crs - lfs + 2 * (crs + lfs - pairs);
    if (regionBytes > 0) {
        const char last = bytes[limit - 1];
        lineOpen_ = last != kCr && last != kLf;
        lfClosesPair_ = last == kCr;
    }
    if (nul != nullptr) {
        ended_ = true;
        lfClosesPair_ = false;
    }
    bytesTaken_ += static_cast<std::int64_t>(limit);
}

void TCrLfLines::Add(std::string_view bytes, AnsiString* text)
{
    if (text == nullptr) {
        Count(bytes);
        return;
    }
    std::size_t at = 0;
    while (at < bytes.size() && !ended_) {
        // Line content and CR LF pairs go over at once.
        const std::size_t runEnd = RunAsItIsEnd(bytes, at);
        if (runEnd > at) {
            Emit(bytes.substr(at, runEnd - at), text);
            lineOpen_ = bytes[runEnd - 1] != kLf;
            lfClosesPair_ = false;
            at = runEnd;
            continue;
        }
        // What stops a run: a NUL, or a CR or LF that is no CR LF pair of this piece.
        const char byte = bytes[at];
        if (byte == kLf && lfClosesPair_) {
            lfClosesPair_ = false;
            ++at;
            continue;
        }
        lfClosesPair_ = false;
        if (byte == '\0') {
            ended_ = true;
            break;
        }
        Emit(kCrLf, text);
        lfClosesPair_ = byte == kCr;
        lineOpen_ = false;
        ++at;
    }
    bytesTaken_ += static_cast<std::int64_t>(at);
}

void TCrLfLines::Finish(AnsiString* text)
{
    if (lineOpen_) {
        Emit(kCrLf, text);
        lineOpen_ = false;
    }
}

AnsiString TextWithCrLfLines(std::string_view bytes)
{
    TCrLfLines measure;
    measure.Add(bytes, nullptr);
    measure.Finish(nullptr);
    AnsiString text;
    text.reserve(static_cast<std::size_t>(measure.TextBytes()));
    TCrLfLines lines;
    lines.Add(bytes, &text);
    lines.Finish(&text);
    return text;
}

namespace {

// Opens `path` for reading, refusing what LoadTextFile refuses before it reads a byte.
int OpenTextFile(const std::string& path, std::int64_t maxTextBytes)
{
    // Non-blocking, so that a named pipe without a writer cannot stop the window; a regular
    // file reads the same either way.
    const int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (descriptor < 0) {
        // A socket cannot be opened at all: say what it is rather than the bare reason.
        const int openError = errno;
        struct stat status {};
        if (::stat(path.c_str(), &status) == 0 && S_ISSOCK(status.st_mode)) {
            ThrowCannotOpen(path, KindOfSpecialFile(status.st_mode));
        }
        ThrowCannotOpen(path, ReasonOf(openError));
    }
    const TFileDescriptor file(descriptor);
    struct stat status {};
    if (::fstat(file.Get(), &status) != 0) {
        ThrowCannotOpen(path, ReasonOf(errno));
    }
    if (S_ISDIR(status.st_mode)) {
        ThrowCannotOpen(path, ReasonOf(EISDIR));
    }
    if (const std::string kind = KindOfSpecialFile(status.st_mode); !kind.empty()) {
        ThrowCannotOpen(path, kind);
    }
    if (status.st_size > maxTextBytes) {
        ThrowTooLarge(FileSubject(path), status.st_size, maxTextBytes, "ファイルの長さ");
    }
    return ::dup(file.Get());
}

} // namespace

std::string LoadFileBytes(const std::string& path, std::int64_t maxBytes)
{
    maxBytes = std::clamp<std::int64_t>(maxBytes, 0, kMaxTextBytes);
    const TFileDescriptor file(OpenTextFile(path, maxBytes));
    if (file.Get() < 0) {
        ThrowCannotOpen(path, ReasonOf(errno));
    }
    const std::string subject = FileSubject(path);
    std::string bytes;
    std::vector<char> buffer(kReadBytes);
    for (;;) {
        const ssize_t got = ::read(file.Get(), buffer.data(), buffer.size());
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            ThrowCannotRead(subject, ReasonOf(errno));
        }
        if (got == 0) {
            return bytes;
        }
        bytes.append(buffer.data(), static_cast<std::size_t>(got));
        if (static_cast<std::int64_t>(bytes.size()) > maxBytes) {
            ThrowTooLarge(subject, static_cast<std::int64_t>(bytes.size()), maxBytes, "ファイルの長さ");
        }
    }
}

std::string FileStart(const std::string& path, std::size_t maxBytes)
{
    const int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (descriptor < 0) {
        return {};
    }
    const TFileDescriptor file(descriptor);
    struct stat status {};
    if (::fstat(file.Get(), &status) != 0 || !S_ISREG(status.st_mode)) {
        return {};
    }
    std::string start(maxBytes, '\0');
    const ssize_t got = ::pread(file.Get(), start.data(), maxBytes, 0);
    start.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
    return start;
}

AnsiString LoadTextFile(const std::string& path, std::int64_t maxTextBytes, std::int64_t* bytesBeforeNul)
{
    maxTextBytes = std::clamp<std::int64_t>(maxTextBytes, 0, kMaxTextBytes);
    const TFileDescriptor file(OpenTextFile(path, maxTextBytes));
    if (file.Get() < 0) {
        ThrowCannotOpen(path, ReasonOf(errno));
    }

    const std::string subject = FileSubject(path);
    struct stat status {};
    const std::int64_t fileBytes = ::fstat(file.Get(), &status) == 0 ? status.st_size : 0;
    (void)::posix_fadvise(file.Get(), 0, 0, POSIX_FADV_SEQUENTIAL);

    // One pass into room reserved after the file's size, which holds the text unless most of
    // its lines are shorter than eight bytes and end in a lone CR or LF (the file may also have
    // grown since fstat: the limit holds for what is read).
    AnsiString text;
    bool reserved = true;
    try {
        text.reserve(TextRoom(fileBytes, maxTextBytes));
    } catch (const std::bad_alloc&) {
        // No room for the text and its margin at once: the two passes need only the text's.
        reserved = false;
    }
    if (reserved) {
        AdviseLargePages(text);
        TCrLfLines lines;
        if (ReadInto(file.Get(), subject, maxTextBytes + 1, maxTextBytes, lines, &text, true)) {
            if (bytesBeforeNul != nullptr) {
                *bytesBeforeNul = lines.Ended() ? lines.BytesTaken() : -1;
            }
            // A text that ended early (at a NUL) gives back the room it did not take.
            if (text.size() < text.capacity() / 2) {
                text.shrink_to_fit();
            }
            return text;
        }
        AnsiString().swap(text);
    }

    // Else two passes: the first measures the text; the second fills a text of exactly that
    // length with the same bytes.
    const auto rewind = [&] {
        if (::lseek(file.Get(), 0, SEEK_SET) != 0) {
            ThrowCannotRead(subject, ReasonOf(errno));
        }
    };
    rewind();
    TCrLfLines measure;
    ReadInto(file.Get(), subject, maxTextBytes + 1, maxTextBytes, measure, nullptr);
    text.reserve(static_cast<std::size_t>(measure.TextBytes()));
    TCrLfLines lines;
    rewind();
    ReadInto(file.Get(), subject, measure.BytesTaken(), maxTextBytes, lines, &text);
    if (lines.TextBytes() != measure.TextBytes()) {
        ThrowCannotRead(subject, "The file changed while it was read");
    }
    if (bytesBeforeNul != nullptr) {
        *bytesBeforeNul = measure.Ended() ? measure.BytesTaken() : -1;
    }
    return text;
}

AnsiString ReadTextStream(int descriptor, const std::string& name, std::int64_t maxTextBytes,
                          std::int64_t* bytesBeforeNul)
{
    maxTextBytes = std::clamp<std::int64_t>(maxTextBytes, 0, kMaxTextBytes);
    TCrLfLines lines;
    AnsiString text;
    ReadInto(descriptor, name, maxTextBytes + 1, maxTextBytes, lines, &text);
    if (bytesBeforeNul != nullptr) {
        *bytesBeforeNul = lines.Ended() ? lines.BytesTaken() : -1;
    }
    return text;
}
