// Fixed texts of the component in code page 932 bytes. Sources are UTF-8, so texts that the
// layout measures or draws are spelled here byte by byte.
#pragma once

#include <string_view>

// "漢": a row needs room for one full-width character after its line-number field.
inline constexpr std::string_view kFullWidthSample = "\x8A\xBF";
// "漢字": its text height is the row height, and the header and footer height.
inline constexpr std::string_view kRowHeightSample = "\x8A\xBF\x8E\x9A";
// "ＭＳ ゴシック": the default face of the text and the face of header and footer.
inline constexpr std::string_view kGothicFaceName = "\x82\x6C\x82\x72\x20\x83\x53\x83\x56\x83\x62\x83\x4E";
