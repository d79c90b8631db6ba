// The window's text-file loading: line splitting against a plain reference, pieces cut
// anywhere against the whole, and the whole loader over a file holding the same bytes.
#include <sys/mman.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "fuzz/FuzzSupport.h"
#include "platform/TextFile.h"

namespace {

// The rule as written: lines end at CR LF, a lone CR or a lone LF; a NUL ends the text; every
// line is followed by CR LF.
std::string ReferenceText(std::string_view bytes)
{
    std::vector<std::string> lines;
    std::string line;
    bool open = false;
    for (std::size_t at = 0; at < bytes.size() && bytes[at] != '\0'; ++at) {
        if (bytes[at] == '\r' || bytes[at] == '\n') {
            if (bytes[at] == '\r' && at + 1 < bytes.size() && bytes[at + 1] == '\n') {
                ++at;
            }
            lines.push_back(line);
            line.clear();
            open = false;
        } else {
            line += bytes[at];
            open = true;
        }
    }
    if (open) {
        lines.push_back(line);
    }
    std::string text;
    for (const std::string& each : lines) {
        text += each + "\r\n";
    }
    return text;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    TFuzzInput input(data, size);
    const std::size_t firstCut = input.Byte();
    const std::size_t secondCut = input.Byte();
    const std::string_view bytes = input.Rest();

    const AnsiString text = TextWithCrLfLines(bytes);
    FUZZ_CHECK(text == ReferenceText(bytes));
    FUZZ_CHECK(text.find('\0') == AnsiString::npos);
    FUZZ_CHECK(text.empty() || text.size() >= 2 && text.compare(text.size() - 2, 2, "\r\n") == 0);

    TCrLfLines pieces;
    AnsiString fromPieces;
    const std::size_t first = std::min(firstCut, bytes.size());
    const std::size_t second = std::min(first + secondCut, bytes.size());
    pieces.Add(bytes.substr(0, first), &fromPieces);
    pieces.Add(bytes.substr(first, second - first), &fromPieces);
    pieces.Add(bytes.substr(second), &fromPieces);
    pieces.Finish(&fromPieces);
    FUZZ_CHECK(fromPieces == text);
    FUZZ_CHECK(pieces.TextBytes() == static_cast<std::int64_t>(text.size()));
    // Counted without a text, the same pieces give the same figures.
    TCrLfLines counted;
    counted.Add(bytes.substr(0, first), nullptr);
    counted.Add(bytes.substr(first, second - first), nullptr);
    counted.Add(bytes.substr(second), nullptr);
    counted.Finish(nullptr);
    FUZZ_CHECK(counted.TextBytes() == pieces.TextBytes());
    FUZZ_CHECK(counted.BytesTaken() == pieces.BytesTaken());
    FUZZ_CHECK(counted.Ended() == pieces.Ended());
    const std::size_t nul = bytes.find('\0');
    FUZZ_CHECK(pieces.BytesTaken() == static_cast<std::int64_t>(nul == std::string_view::npos ? bytes.size() : nul));

    // The loader reads a regular file; a memory file is one, named through /proc.
    const int file = ::memfd_create("fuzz-text", MFD_CLOEXEC);
    FUZZ_CHECK(file >= 0);
    FUZZ_CHECK(::write(file, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size()));
    FUZZ_CHECK(LoadTextFile("/proc/self/fd/" + std::to_string(file)) == text);
    ::close(file);
    return 0;
}
