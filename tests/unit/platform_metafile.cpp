// Recorded pictures: frame and display size, the recording canvas and its lazy selection
// records, reading texts back.
#include <gtest/gtest.h>

#include <memory>
#include <variant>

#include "platform/Canvas.h"
#include "platform/DeviceCaps.h"
#include "platform/Errors.h"
#include "platform/Metafile.h"
#include "platform/Screen.h"
#include "platform/ScriptedPrinter.h"

namespace {

// A4 at 600 pixels per inch: printable 4860 × 6916 pixels, 206 × 293 mm.
class MetafileTest : public ::testing::Test {
protected:
    // The display sizes expected below are worked out for 96 pixels per inch. A fatal failure in
    // SetUp keeps the test body from running, so another screen gives this one message instead of
    // many wrong numbers.
    void SetUp() override { ASSERT_EQ(ScreenDeviceCaps(LOGPIXELSY), 96) << "the offscreen screen has 96 dpi"; }

    TScriptedPrinter printer;
};

TEST_F(MetafileTest, PictureWithoutSizeCoversThePrintableArea)
{
    TMetafile sheet;
    {
        // The canvas gets a block of its own because its destruction ends the recording; the
        // picture is read only after that.
        TMetafileCanvas canvas(sheet, printer);
    }
    EXPECT_EQ(sheet.ReferenceWidth(), 4860);
    EXPECT_EQ(sheet.ReferenceHeight(), 6916);
    EXPECT_EQ(sheet.FrameWidthHundredthsMm(), 20600);
    EXPECT_EQ(sheet.FrameHeightHundredthsMm(), 29300);
    EXPECT_EQ(sheet.Width(), 779);   // 20600 × 96 / 2540 = 778.58
    EXPECT_EQ(sheet.Height(), 1107); // 29300 × 96 / 2540 = 1107.40
    // Empty speaks of the records, not of the size: this picture has a frame and a display size,
    // but nothing was drawn into it.
    EXPECT_TRUE(sheet.Empty());
}

TEST_F(MetafileTest, SizedPictureFrameAndDisplaySize)
{
    // The sheet picture: the paper 4960 × 7016 and 150 pixels of shadow and border.
    TMetafile sheetPicture;
    // A size set before the recording counts in pixels of the reference device, so it comes back
    // as ReferenceWidth, and the frame is scaled from the printable area's pixels and millimetres.
    sheetPicture.SetSize(5110, 7166);
    {
        TMetafileCanvas canvas(sheetPicture, printer);
    }
    EXPECT_EQ(sheetPicture.ReferenceWidth(), 5110);
    EXPECT_EQ(sheetPicture.FrameWidthHundredthsMm(), 21660);  // 5110 × 20600 / 4860 = 21659.67
    EXPECT_EQ(sheetPicture.FrameHeightHundredthsMm(), 30359); // 7166 × 29300 / 6916 = 30359.14
    EXPECT_EQ(sheetPicture.Width(), 819);                     // 21660 × 96 / 2540 = 818.65
    EXPECT_EQ(sheetPicture.Height(), 1147);                   // 30359 × 96 / 2540 = 1147.43

    // At 50 %: the picture reports exactly the size it is given.
    sheetPicture.SetWidth(819 * 50 / 100);
    // The integer division cuts 573.5 to 573. The frame becomes 573 × 2540 / 96 = 15160.63, stored
    // as 15161, and 15161 × 96 / 2540 = 573.01 leads back to 573.
    sheetPicture.SetHeight(1147 * 50 / 100);
    EXPECT_EQ(sheetPicture.FrameWidthHundredthsMm(), 10821); // 409 × 2540 / 96 = 10821.46
    EXPECT_EQ(sheetPicture.FrameHeightHundredthsMm(), 15161);
    EXPECT_EQ(sheetPicture.Width(), 409);
    EXPECT_EQ(sheetPicture.Height(), 573);
}

TEST_F(MetafileTest, EveryDisplaySizeSurvivesTheFrame)
{
    TMetafile picture;
    // One display pixel is about 26.46 hundredths of a millimetre, so rounding the frame to a
    // whole hundredth shifts the size by at most 0.02 pixel, and rounding back finds the same
    // pixel count. Zero is part of the range.
    for (int pixels = 0; pixels <= 3000; ++pixels) {
        picture.SetWidth(pixels);
        picture.SetHeight(pixels);
        ASSERT_EQ(picture.Width(), pixels);
        ASSERT_EQ(picture.Height(), pixels);
    }
}

// Changing the font, brush or pen records nothing by itself. The next drawing call compares them
// with what was last recorded and writes the changed ones ahead of its own record; the first
// drawing writes all three, in the order font, brush, pen.
TEST_F(MetafileTest, SelectionRecordsOnlyWhenChanged)
{
    TMetafile picture;
    TMetafileCanvas canvas(picture, printer);
    canvas.Font().SetPixelsPerInch(600);
    canvas.Font().SetSize(12);
    canvas.TextOut(10, 20, "A");
    // Nothing changed since "A", so this text follows it directly as record 4.
    canvas.TextOut(30, 20, "B");
    canvas.Brush().Style = TBrushStyle::bsClear;
    canvas.TextOut(50, 20, "C");
    canvas.Pen().Style = TPenStyle::psDot;
    canvas.Rectangle(0, 0, 10, 10);
    canvas.Pen().Style = TPenStyle::psSolid;
    canvas.Pen().Style = TPenStyle::psDot;
    canvas.FillRect(TRect{1, 2, 3, 4});
    canvas.Font().SetSize(9);
    // Drawing a picture also writes the pending selection first: the 9 pt font, 9 × 600 / 72 = 75
    // pixels, becomes record 10 and the picture record 11.
    canvas.Draw(5, 6, TMetafile{});
    canvas.Close();

    const auto& records = picture.Records();
    ASSERT_EQ(records.size(), 12u);
    // The type is asserted before each std::get, which would throw std::bad_variant_access on
    // another alternative and end the test without naming the record.
    ASSERT_TRUE(std::holds_alternative<TSetFontRecord>(records[0]));
    EXPECT_EQ(std::get<TSetFontRecord>(records[0]).Font.Height(), -100);
    ASSERT_TRUE(std::holds_alternative<TSetBrushRecord>(records[1]));
    EXPECT_EQ(std::get<TSetBrushRecord>(records[1]).Brush, TBrush{});
    ASSERT_TRUE(std::holds_alternative<TSetPenRecord>(records[2]));
    EXPECT_EQ(std::get<TSetPenRecord>(records[2]).Pen, TPen{});
    ASSERT_TRUE(std::holds_alternative<TTextOutRecord>(records[3]));
    EXPECT_EQ(std::get<TTextOutRecord>(records[3]).Text, "A");
    ASSERT_TRUE(std::holds_alternative<TTextOutRecord>(records[4]));
    ASSERT_TRUE(std::holds_alternative<TSetBrushRecord>(records[5]));
    EXPECT_EQ(std::get<TSetBrushRecord>(records[5]).Brush.Style, TBrushStyle::bsClear);
    ASSERT_TRUE(std::holds_alternative<TTextOutRecord>(records[6]));
    ASSERT_TRUE(std::holds_alternative<TSetPenRecord>(records[7]));
    EXPECT_EQ(std::get<TSetPenRecord>(records[7]).Pen.Style, TPenStyle::psDot);
    ASSERT_TRUE(std::holds_alternative<TRectangleRecord>(records[8]));
    EXPECT_EQ(std::get<TRectangleRecord>(records[8]).Rect, (TRect{0, 0, 10, 10}));
    // The pen went back and forth between two drawings: nothing to record.
    ASSERT_TRUE(std::holds_alternative<TFillRectRecord>(records[9]));
    EXPECT_EQ(std::get<TFillRectRecord>(records[9]).Rect, (TRect{1, 2, 3, 4}));
    ASSERT_TRUE(std::holds_alternative<TSetFontRecord>(records[10]));
    EXPECT_EQ(std::get<TSetFontRecord>(records[10]).Font.Height(), -75);
    ASSERT_TRUE(std::holds_alternative<TDrawMetafileRecord>(records[11]));
    const auto& draw = std::get<TDrawMetafileRecord>(records[11]);
    EXPECT_EQ(draw.X, 5);
    EXPECT_EQ(draw.Y, 6);
    // The picture handed to Draw was a temporary that ended with that statement; checked here is
    // only that the record still carries a picture.
    ASSERT_NE(draw.Picture, nullptr);
}

TEST_F(MetafileTest, MeasuresThroughTheReferenceDevice)
{
    TMetafile picture;
    TMetafileCanvas canvas(picture, printer);
    canvas.Font().SetPixelsPerInch(600);
    canvas.Font().SetSize(12);
    // The widths come from the printer's metrics and the canvas font: 12 pt at 600 makes an em of
    // 100 pixels, ten single bytes of 50 make 500, and two kanji make 200.
    EXPECT_EQ(canvas.TextWidth("ABCDEFGHIJ"), 500);
    EXPECT_EQ(canvas.TextHeight("ABCDEFGHIJ"), 100);
    EXPECT_EQ(canvas.TextExtent("\x8A\xBF\x8E\x9A"), (TSize{200, 100}));
    EXPECT_TRUE(picture.Empty()) << "measuring records nothing";
}

TEST_F(MetafileTest, NewRecordingReplacesTheOldOne)
{
    TMetafile picture;
    {
        TMetafileCanvas canvas(picture, printer);
        canvas.TextOut(0, 0, "old");
    }
    {
        // A second canvas on the same picture starts from nothing instead of appending, so "old"
        // is gone once this recording ends.
        TMetafileCanvas canvas(picture, printer);
        canvas.TextOut(0, 0, "new");
    }
    const auto texts = RecordedTexts(picture);
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].Text, "new");
}

TEST_F(MetafileTest, DrawingAfterCloseThrows)
{
    TMetafile picture;
    TMetafileCanvas canvas(picture, printer);
    canvas.TextOut(0, 0, "kept");
    canvas.Close();
    EXPECT_THROW(canvas.TextOut(0, 0, "late"), EDrawError);
    EXPECT_THROW(canvas.FillRect(TRect{0, 0, 1, 1}), EDrawError);
    EXPECT_THROW(canvas.Rectangle(0, 0, 1, 1), EDrawError);
    EXPECT_THROW(canvas.Draw(0, 0, TMetafile{}), EDrawError);
    // The refused calls left no trace: "kept" is still the only text.
    EXPECT_EQ(RecordedTexts(picture).size(), 1u);
}

TEST_F(MetafileTest, RecordedTextsCarryTheirFonts)
{
    TMetafile inner;
    {
        TMetafileCanvas canvas(inner, printer);
        canvas.TextOut(1, 1, "inner");
    }
    TMetafile picture;
    {
        TMetafileCanvas canvas(picture, printer);
        canvas.Font().SetPixelsPerInch(600);
        canvas.Font().SetSize(12);
        canvas.TextOut(100, 200, "-1-");
        // The nested picture holds a text of its own, so a reader that entered it would return
        // three texts instead of two.
        canvas.Draw(0, 0, inner);
        // The style changes after the first text was recorded. Each returned text carries the font
        // in force at its own record, so "-1-" stays plain and only the second text is bold.
        canvas.Font().SetStyle(fsBold);
        canvas.TextOut(300, 400, "\x95\x5C");
    }
    const auto texts = RecordedTexts(picture);
    ASSERT_EQ(texts.size(), 2u) << "nested recordings are not entered";
    EXPECT_EQ(texts[0].X, 100);
    EXPECT_EQ(texts[0].Y, 200);
    EXPECT_EQ(texts[0].Text, "-1-");
    EXPECT_EQ(texts[0].Font.Height(), -100);
    EXPECT_EQ(texts[0].Font.Style(), 0u);
    EXPECT_EQ(texts[1].Text, "\x95\x5C");
    EXPECT_EQ(texts[1].Font.Style(), fsBold);
}

} // namespace
