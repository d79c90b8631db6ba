// Helpers of the Qt platform tests: poppler's tools on a written PDF, and fonts of the
// Windows face names at printer resolution.
#pragma once

#include <gtest/gtest.h>

#include "platform/ByteText.h"
#include "platform/Font.h"
#include "tests/support/PdfTools.h"

namespace platform_qt_test {

using pdf_tools::PdfInfoField;
using pdf_tools::PdfPageText;
using pdf_tools::PdfWord;
using pdf_tools::PdfWords;

// A font of a Windows face name at `pixelsPerInch`, `points` high.
inline TFont WindowsFont(const char* utf8FaceName, int points, int pixelsPerInch = 600)
{
    TFont font;
    font.SetPixelsPerInch(pixelsPerInch);
    font.SetName(Utf8ToCp932(utf8FaceName));
    font.SetSize(points);
    return font;
}

inline AnsiString Sjis(const char* utf8)
{
    return Utf8ToCp932(utf8);
}

} // namespace platform_qt_test
