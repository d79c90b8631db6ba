// The floor of a print job: the work no job can leave out, chained as plainly as it goes. The
// text file read whole, one table look-up per character for its advance and glyph (code page
// 932: a single byte or a lead and trail byte; the table filled as characters first occur,
// as the font cache fills its own), the job's own page content compressed page by page with
// libdeflate at level 1, and the compressed pages written to a file.
//
//   bench_floor TEXT-FILE PAGE-CONTENT OUTPUT-FILE
//
// PAGE-CONTENT holds the job's pages' uncompressed content streams, each preceded by its length
// as a line of decimal digits (bench/floor.sh cuts them from the job's PDF). Prints the time of
// each piece and of the whole.
#include <libdeflate.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

using TClock = std::chrono::steady_clock;

double MillisecondsSince(TClock::time_point start)
{
    return std::chrono::duration<double, std::milli>(TClock::now() - start).count();
}

std::string ReadWhole(const char* path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

bool IsLeadByte(unsigned char byte)
{
    return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s TEXT-FILE PAGE-CONTENT OUTPUT-FILE\n", argv[0]);
        return 2;
    }
    const TClock::time_point start = TClock::now();
    const std::string text = ReadWhole(argv[1]);
    const double readMs = MillisecondsSince(start);

    // Advance and glyph of each character, looked up once per character.
    const TClock::time_point lookUpStart = TClock::now();
    struct TEntry {
        std::int32_t advance64;
        std::uint32_t glyph;
    };
    std::vector<TEntry> table(1u << 16, TEntry{-1, 0});
    std::int64_t advanceSum = 0;
    std::uint64_t glyphSum = 0;
    for (std::size_t at = 0; at < text.size();) {
        const auto first = static_cast<unsigned char>(text[at]);
        std::size_t code = first;
        std::size_t bytes = 1;
        if (IsLeadByte(first) && at + 1 < text.size()) {
            code = (std::size_t{first} << 8) | static_cast<unsigned char>(text[at + 1]);
            bytes = 2;
        }
        TEntry& entry = table[code];
        if (entry.advance64 < 0) {
            entry = TEntry{static_cast<std::int32_t>(bytes * 3200), static_cast<std::uint32_t>(code % 7919)};
        }
        advanceSum += entry.advance64;
        glyphSum += entry.glyph;
        at += bytes;
    }
    const double lookUpMs = MillisecondsSince(lookUpStart);

    const std::string content = ReadWhole(argv[2]);
    const TClock::time_point compressStart = TClock::now();
    libdeflate_compressor* const compressor = libdeflate_alloc_compressor(1);
    std::string compressed;
    std::vector<char> buffer;
    int pages = 0;
    for (std::size_t at = 0; at < content.size();) {
        const std::size_t lineEnd = content.find('\n', at);
        if (lineEnd == std::string::npos) {
            break;
        }
        const std::size_t length = std::stoul(content.substr(at, lineEnd - at));
        const char* const page = content.data() + lineEnd + 1;
        buffer.resize(libdeflate_zlib_compress_bound(compressor, length));
        const std::size_t written = libdeflate_zlib_compress(compressor, page, length, buffer.data(), buffer.size());
        compressed.append(buffer.data(), written);
        at = lineEnd + 1 + length;
        ++pages;
    }
    libdeflate_free_compressor(compressor);
    const double compressMs = MillisecondsSince(compressStart);

    const TClock::time_point writeStart = TClock::now();
    {
        std::ofstream output(argv[3], std::ios::binary | std::ios::trunc);
        output.write(compressed.data(), static_cast<std::streamsize>(compressed.size()));
    }
    const double writeMs = MillisecondsSince(writeStart);
    std::printf("floor: read %.1f ms, look-ups %.1f ms, compression of %d pages (%zu to %zu bytes) %.1f ms, "
                "writing %.1f ms, whole %.1f ms (checksum %lld %llu)\n",
                readMs, lookUpMs, pages, content.size(), compressed.size(), compressMs, writeMs,
                readMs + lookUpMs + compressMs + writeMs, static_cast<long long>(advanceSum),
                static_cast<unsigned long long>(glyphSum));
    return 0;
}
