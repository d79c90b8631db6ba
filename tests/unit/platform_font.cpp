// Fonts (point size, pixel height and the assignment rule), MulDiv and the fixed-pitch
// text device.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "platform/ByteText.h"
#include "platform/DeviceCaps.h"
#include "platform/Font.h"
#include "platform/Screen.h"
#include "platform/TextDevice.h"

namespace {

TEST(MulDiv, RoundsHalvesAwayFromZeroWith64BitProduct)
{
    struct Case {
        int a, b, c, expected;
    };
    // The product needs more than 32 bits in the row 2000000000 × 3 / 4: 6000000000 does not fit
    // an int, the quotient 1500000000 does. A result of -1 marks a call without an answer: a zero
    // divisor, or a quotient too large for an int, as INT_MAX × 2 / 1 is. Since -1 can also be a
    // true quotient, a caller can't tell the two apart by the value.
    const std::vector<Case> cases = {
        {12, 96, 72, 16},
        {12, 600, 72, 100},
        {3, 1, 2, 2},
        {-3, 1, 2, -2},
        {3, -1, 2, -2},
        {-3, -1, -2, -2},
        {1, 1, 3, 0},
        {2, 1, 3, 1},
        {-16, 72, 96, -12},
        {-17, 72, 96, -13},
        {5110, 20600, 4860, 21660},
        {2000000000, 3, 4, 1500000000},
        {7, 5, 0, -1},
        {INT_MAX, 2, 1, -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MulDiv(c.a, c.b, c.c), c.expected) << c.a << " * " << c.b << " / " << c.c;
    }
}

// The resolution has to be set before the size. SetSize turns points into pixels at the current
// resolution, and a later SetPixelsPerInch keeps the height: 12 pt set at 96 would stay -16 at 600
// and read back as 2 pt.
TFont FontAt(int pixelsPerInch, int points)
{
    TFont font;
    font.SetPixelsPerInch(pixelsPerInch);
    font.SetSize(points);
    return font;
}

TEST(Font, NewFontIsEightPointPGothicForTheScreen)
{
    const TFont font;
    const int screenPixelsPerInch = ScreenDeviceCaps(LOGPIXELSY);
    EXPECT_EQ(font.Name(), "\x82\x6C\x82\x72\x20\x82\x6F\x83\x53\x83\x56\x83\x62\x83\x4E");
    EXPECT_EQ(Cp932ToUtf8(font.Name()), "ＭＳ Ｐゴシック");
    EXPECT_EQ(font.PixelsPerInch(), screenPixelsPerInch);
    // At 96 pixels per inch 8 × 96 / 72 is 10.67, so the height is -11; back in points that is
    // 8.25, which Size rounds to 8.
    EXPECT_EQ(font.Height(), -MulDiv(8, screenPixelsPerInch, 72));
    EXPECT_EQ(font.Size(), 8);
    EXPECT_EQ(font.Style(), 0u);
    EXPECT_EQ(font.Color(), clWindowText);
}

TEST(Font, SizeAndHeightFollowThePixelsPerInch)
{
    struct Case {
        int pixelsPerInch, points, height;
    };
    // Each size has to survive the trip through whole pixels: 1 pt at 96 is 1.33 pixels, stored as
    // -1, and 0.75 pt on the way back rounds to 1 again.
    const std::vector<Case> cases = {{96, 12, -16}, {600, 12, -100}, {96, 8, -11}, {600, 9, -75}, {96, 1, -1}};
    for (const Case& c : cases) {
        const TFont font = FontAt(c.pixelsPerInch, c.points);
        EXPECT_EQ(font.Height(), c.height) << c.points << " pt at " << c.pixelsPerInch;
        EXPECT_EQ(font.Size(), c.points) << c.points << " pt at " << c.pixelsPerInch;
        EXPECT_EQ(font.EmPixels(), -c.height);
    }
    // The sign of the height carries meaning. A positive 20 reads back as a negative size, 20 × 72
    // / 96 = 15 with the sign turned, while EmPixels drops the sign.
    TFont cellHeight = FontAt(96, 12);
    cellHeight.SetHeight(20);
    EXPECT_EQ(cellHeight.Size(), -15);
    EXPECT_EQ(cellHeight.EmPixels(), 20);
    cellHeight.SetPixelsPerInch(600);
    EXPECT_EQ(cellHeight.Height(), 20) << "changing the device keeps the height";
}

TEST(Font, AssignKeepsPointsAcrossResolutionsAndHeightWithinOne)
{
    TFont screenFont = FontAt(96, 12);
    screenFont.SetName("\x82\x6C\x82\x72\x20\x83\x53\x83\x56\x83\x62\x83\x4E");
    screenFont.SetStyle(fsBold | fsItalic);
    screenFont.SetColor(RGB(1, 2, 3));
    screenFont.SetCharset(SHIFTJIS_CHARSET);
    screenFont.SetPitch(TFontPitch::fpFixed);

    TFont printerFont;
    printerFont.SetPixelsPerInch(600);
    // The resolutions differ, so the points are carried over: -16 at 96 is 12 pt, which is -100 at
    // 600. The target keeps its own 600.
    printerFont.Assign(screenFont);
    EXPECT_EQ(printerFont.PixelsPerInch(), 600);
    EXPECT_EQ(printerFont.Height(), -100);
    EXPECT_EQ(printerFont.Name(), screenFont.Name());
    EXPECT_EQ(printerFont.Style(), fsBold | fsItalic);
    EXPECT_EQ(printerFont.Color(), RGB(1, 2, 3));
    EXPECT_EQ(printerFont.Charset(), SHIFTJIS_CHARSET);
    EXPECT_EQ(printerFont.Pitch(), TFontPitch::fpFixed);

    // A height that is no whole point size at 96 (-14 is 10.5 pt) goes over as 11 pt.
    TFont oddHeight = screenFont;
    oddHeight.SetHeight(-14);
    printerFont.Assign(oddHeight);
    // 11 × 600 / 72 is 91.67, hence 92. Scaling the 14 pixels directly would give 87.5, so the
    // rounding to whole points shows in the result.
    EXPECT_EQ(printerFont.Height(), -92);

    // Same pixels per inch: the height itself is copied; 11 pt would give -15.
    TFont sameDevice = FontAt(96, 30);
    sameDevice.Assign(oddHeight);
    EXPECT_EQ(sameDevice.Height(), -14);
    EXPECT_EQ(sameDevice, oddHeight);
}

TEST(FixedPitchTextDevice, DoubleByteIsEmWideSingleByteHalf)
{
    const TFixedPitchTextDevice device;
    const TFont font = FontAt(600, 12);
    struct Case {
        std::string bytes;
        int width;
    };
    // The em is 100 pixels here, so a single byte takes 50. In 81 81 81 the first two bytes pair
    // up for 100 and the last one stands alone for 50.
    const std::vector<Case> cases = {
        {"", 0},
        {"A", 50},
        {"ABCDEFGHIJ", 500},
        {"\x8A\xBF", 100},
        {"\x8A\xBF\x8E\x9A\x82\xCC\x97\xFB\x8F\x4B", 500},
        {"\xB1\xB2", 100},
        {"a\x95\x5C"
         "b",
         200},
        // A lead byte cut off at the end counts as a single byte.
        {"ab\x82", 150},
        {"\x81\x81\x81", 150},
    };
    for (const Case& c : cases) {
        const TSize extent = device.TextExtent(font, c.bytes);
        EXPECT_EQ(extent.cx, c.width) << Cp932ToUtf8(c.bytes);
        EXPECT_EQ(extent.cy, 100) << Cp932ToUtf8(c.bytes);
    }
    TFont oddFont;
    oddFont.SetHeight(13);
    // Half of an odd em is rounded down for each character, not once for the sum: three letters
    // take 3 × 6 = 18 pixels, not 19.
    EXPECT_EQ(device.TextExtent(oddFont, "abc\x8A\xBF"), (TSize{3 * 6 + 13, 13}));
}

} // namespace
