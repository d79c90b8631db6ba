/*
 * Converts between a font's pixel height and its point size through the pixels per inch, with
 * MulDiv doing the rounding. The height is what is stored; the size is worked out from it when
 * asked for.
 */
#include "platform/Font.h"

#include <cstdint>
#include <limits>

#include "platform/ByteText.h"
#include "platform/Screen.h"

namespace {

// "ＭＳ Ｐゴシック", the face of a new font.
const AnsiString& DefaultFaceName()
{
    static const AnsiString name = Utf8ToCp932("ＭＳ Ｐゴシック");
    return name;
}

constexpr int kDefaultSizePoints = 8;
constexpr int kPointsPerInch = 72;

} // namespace

TFont::TFont() : name_(DefaultFaceName()), height_(0), pixelsPerInch_(ScreenDeviceCaps(LOGPIXELSY))
{
    SetSize(kDefaultSizePoints);
}

int TFont::Size() const
{
    return -MulDiv(height_, kPointsPerInch, pixelsPerInch_);
}

void TFont::SetSize(int points)
{
    height_ = -MulDiv(points, pixelsPerInch_, kPointsPerInch);
}

void TFont::Assign(const TFont& source)
{
    if (&source == this) {
        return;
    }
    const int ownPixelsPerInch = pixelsPerInch_;
    *this = source;
    // For a font at 96 pixels per inch, a source of height -83 at 600 has size 10 (9.96 rounded),
    // so the height becomes -13.
    if (source.pixelsPerInch_ != ownPixelsPerInch) {
        pixelsPerInch_ = ownPixelsPerInch;
        SetSize(source.Size());
    }
}

// As the original platform's MulDiv: -1 for a zero divisor or a result outside 32 bits.
int MulDiv(int a, int b, int c)
{
    if (c == 0) {
        return -1;
    }
    const std::int64_t product = static_cast<std::int64_t>(a) * b;
    const std::int64_t magnitude = product < 0 ? -product : product;
    // Widened before negating, as the smallest int has no positive counterpart.
    const std::int64_t divisor = c < 0 ? -static_cast<std::int64_t>(c) : c;
    // Rounding the magnitude takes halves away from zero: -3 × 1 / 2 gives -2.
    const std::int64_t rounded = (magnitude + divisor / 2) / divisor;
    const std::int64_t result = (product < 0) != (c < 0) ? -rounded : rounded;
    if (result > std::numeric_limits<int>::max() || result < std::numeric_limits<int>::min()) {
        return -1;
    }
    return static_cast<int>(result);
}
