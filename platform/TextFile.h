// Loading a text file for the preview: the file's bytes as lines, each ended by CR LF.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/Types.h"

// The component addresses its text with signed 32-bit offsets: no text may be longer.
constexpr std::int64_t kMaxTextBytes = 2147483647;

// Splits bytes into lines at each CR LF pair, lone CR and lone LF, up to the first NUL byte,
// and joins them again with every line followed by CR LF, the last one included. The bytes
// may come in pieces cut anywhere (a CR LF pair split between two pieces is still one line
// end), so that a file can be turned into text without holding its bytes and its text at
// once. Without a place for the text it only counts the text's bytes.
class TCrLfLines {
public:
    // Takes the next piece. Once a NUL has ended the text, every later byte is ignored.
    void Add(std::string_view bytes, AnsiString* text);
    // Ends the last line when it has no line end of its own.
    void Finish(AnsiString* text);

    bool Ended() const { return ended_; }
    // Bytes of the text so far.
    std::int64_t TextBytes() const { return textBytes_; }
    // Bytes taken so far up to the NUL that ended the text (without it), or all of them.
    std::int64_t BytesTaken() const { return bytesTaken_; }

private:
    void Emit(std::string_view bytes, AnsiString* text);
    // Add without a text: the line ends counted at memchr's speed, the same figures.
    void Count(std::string_view bytes);

    bool lfClosesPair_ = false;
    bool lineOpen_ = false;
    bool ended_ = false;
    std::int64_t textBytes_ = 0;
    std::int64_t bytesTaken_ = 0;
};

// TCrLfLines over the whole of `bytes`. A text that ends with a line end gains no empty line;
// no bytes give no text.
AnsiString TextWithCrLfLines(std::string_view bytes);

// Reads a regular file in binary and returns TextWithCrLfLines of its bytes. `path` is in the
// system's file-name encoding (UTF-8), and so are the messages. A named pipe, socket, device
// or folder is refused at once, without waiting for a writer, and so is a file whose size, or
// its text's, would exceed the limit, also when it grows while being read. Reading stops
// at the first NUL byte. Memory: the text plus a buffer of fixed size. The bytes are read once,
// into room reserved after the file's size; only a text that outgrows that room (most lines
// shorter than eight bytes, ending in a lone CR or LF) is read again, once measured and once
// filled. Throws EFOpenError
// "ファイル <path> は開けません" (with the reason on a second line) when it cannot be opened
// or is no regular file, and EFOpenError naming the file when it cannot be read or is too large.
// `maxTextBytes` is the limit for the file and its text (at most kMaxTextBytes).
// `bytesBeforeNul`, when given, receives how many of the file's bytes come before the NUL
// byte that ended the text, or -1 when none did.
AnsiString LoadTextFile(const std::string& path, std::int64_t maxTextBytes = kMaxTextBytes,
                        std::int64_t* bytesBeforeNul = nullptr);

// The bytes of a regular file as they are, with LoadTextFile's refusals and messages; for a
// text whose lines cannot be split before it is converted (UTF-16, UTF-32).
std::string LoadFileBytes(const std::string& path, std::int64_t maxBytes = kMaxTextBytes);
// Up to `maxBytes` of a regular file's first bytes; empty for anything else or when it cannot
// be read (LoadTextFile then says why).
std::string FileStart(const std::string& path, std::size_t maxBytes);

// A stream that cannot be read twice (standard input), read once from where it stands into
// the same text LoadTextFile makes: lines ending in CR LF, up to the first NUL, the limit
// checked as it is read. `name` is the subject of its messages ("標準入力").
AnsiString ReadTextStream(int descriptor, const std::string& name, std::int64_t maxTextBytes = kMaxTextBytes,
                          std::int64_t* bytesBeforeNul = nullptr);
