// Loading a text file for the preview: the file's bytes as lines, each ended by CR LF.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/Types.h"

// The component addresses its text with signed 32-bit offsets: no text may be longer.
constexpr std::int64_t kMaxTextBytes = 2147483647;

// The bytes split into lines at each CR LF pair, lone CR and lone LF, up to the first NUL
// byte, and joined again with every line followed by CR LF, the last one included. A text
// that ends with a line end gains no empty line; no bytes give no text.
AnsiString TextWithCrLfLines(std::string_view bytes);

// Reads the file whole, in binary, and returns TextWithCrLfLines of its bytes. `path` is in
// the system's file-name encoding (UTF-8), and so are the messages. Throws EFOpenError
// "ファイル <path> は開けません" (with the system's reason on a second line) when it cannot be
// opened, and EFOpenError naming the file when it cannot be read or when it, or its text,
// would be longer than kMaxTextBytes.
AnsiString LoadTextFile(const std::string& path);
