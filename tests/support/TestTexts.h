// Texts the preview tests lay out.
#pragma once

#include <string>
#include <string_view>

#include "platform/Types.h"

// `count` lines "<prefix>1", "<prefix>2", ..., each followed by CR LF. Short enough for one
// row each with the default font and margins, so a test can count pages by lines.
inline AnsiString NumberedLines(std::string_view prefix, int count)
{
    AnsiString text;
    for (int number = 1; number <= count; ++number) {
        text += AnsiString(prefix) + std::to_string(number) + "\r\n";
    }
    return text;
}
