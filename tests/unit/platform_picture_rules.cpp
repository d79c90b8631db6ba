// The picture rules every surface follows: what a fill, a rectangle and a text cell cover.
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "platform/PictureRules.h"

namespace {

constexpr TColor kRed = RGB(255, 0, 0);
constexpr TColor kBlue = RGB(0, 0, 255);
const TBrush kSolid{kRed, TBrushStyle::bsSolid};
const TBrush kClearBrush{kRed, TBrushStyle::bsClear};

} // namespace

TEST(PictureRules, FillRectCoversTheRectangleWithoutItsRightAndBottomEdges)
{
    EXPECT_EQ(FillRectArea(TRect{10, 20, 40, 25}, kSolid), (TPixelArea{kRed, 10, 20, 30, 5}));
    EXPECT_EQ(FillRectArea(TRect{10, 20, 40, 25}, kClearBrush), std::nullopt);
    EXPECT_EQ(FillRectArea(TRect{10, 20, 10, 25}, kSolid), std::nullopt);
    EXPECT_EQ(FillRectArea(TRect{10, 20, 5, 25}, kSolid), std::nullopt);
}

TEST(PictureRules, RectanglesFillAndFrameAsThePenSays)
{
    struct TCase {
        TRect rect;
        TBrush brush;
        TPen pen;
        TRectangleDrawing expected;
    };
    const std::vector<TCase> cases = {
        // A solid pen of one pixel: the fill covers all, the hairline frames the last pixels.
        {{0, 0, 10, 8},
         kSolid,
         {kBlue, TPenStyle::psSolid, 1},
         {TPixelArea{kRed, 0, 0, 10, 8}, TFrameLine{kBlue, 0, false, 0, 0, 9, 7}}},
        // A wider pen keeps its width, a dotted one its dots; a clear brush fills nothing.
        {{5, 5, 25, 15},
         kClearBrush,
         {kBlue, TPenStyle::psDot, 3},
         {std::nullopt, TFrameLine{kBlue, 3, true, 5, 5, 19, 9}}},
        {{5, 5, 25, 15},
         kSolid,
         {kBlue, TPenStyle::psSolid, 0},
         {TPixelArea{kRed, 5, 5, 20, 10}, TFrameLine{kBlue, 0, false, 5, 5, 19, 9}}},
        // Without an outline the fill stops one pixel short on the right and at the bottom.
        {{0, 0, 10, 8}, kSolid, {kBlue, TPenStyle::psClear, 1}, {TPixelArea{kRed, 0, 0, 9, 7}, std::nullopt}},
        {{0, 0, 1, 8}, kSolid, {kBlue, TPenStyle::psClear, 1}, {}},
        // An empty rectangle draws nothing at all, not even its frame.
        {{0, 0, 0, 8}, kSolid, {kBlue, TPenStyle::psSolid, 1}, {}},
        {{0, 9, 10, 8}, kSolid, {kBlue, TPenStyle::psSolid, 1}, {}},
    };
    for (const TCase& c : cases) {
        EXPECT_EQ(RectangleDrawing(c.rect, c.brush, c.pen), c.expected)
            << c.rect.Left << "," << c.rect.Top << "," << c.rect.Right << "," << c.rect.Bottom;
    }
}

TEST(PictureRules, TextStartsOnTheBaselineAndAnOpaqueCellHasTheTextsAdvance)
{
    const TTextDrawing drawing = TextDrawing(10, 20, 12.5, 3.25, 40.75, kSolid);
    EXPECT_DOUBLE_EQ(drawing.baselineX, 10);
    EXPECT_DOUBLE_EQ(drawing.baselineY, 32.5);
    ASSERT_TRUE(drawing.cell);
    EXPECT_EQ(drawing.cell->color, kRed);
    EXPECT_DOUBLE_EQ(drawing.cell->left, 10);
    EXPECT_DOUBLE_EQ(drawing.cell->top, 20);
    EXPECT_DOUBLE_EQ(drawing.cell->width, 40.75);
    EXPECT_DOUBLE_EQ(drawing.cell->height, 15.75);

    EXPECT_FALSE(TextDrawing(10, 20, 12.5, 3.25, 40.75, kClearBrush).cell);
    // An empty text has no cell on any surface.
    const TTextDrawing empty = TextDrawing(10, 20, 12.5, 3.25, 0, kSolid);
    EXPECT_FALSE(empty.cell);
    EXPECT_DOUBLE_EQ(empty.baselineY, 32.5);
}
