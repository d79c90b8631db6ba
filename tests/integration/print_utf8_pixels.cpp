// Preview = print for UTF-8 text, in pixels: a sheet of a UTF-8 box (accented Latin, French
// punctuation after a narrow no-break space and letters IPAGothic lacks, Greek,
// Cyrillic, JIS X 0213 kanji, combining marks, Arabic and Hebrew drawn from DejaVu for what
// IPAGothic lacks, an ill-formed byte) played back by the screen's painter at 1:1 in printer
// pixels, against poppler's rendering of the printed page at the printer's 600 pixels per inch:
// the same ink column by column and row by row in each row band.
#include <gtest/gtest.h>

#include <QImage>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "platform/PrinterSelection.h"
#include "platform/qt/QtEmbeddedPdfPrinter.h"
#include "platform/qt/QtFontCache.h"
#include "platform/qt/QtPainting.h"
#include "preview/PrevBox.h"
#include "tests/support/InkProfile.h"
#include "tests/support/PdfTools.h"

namespace {

constexpr int kPixelsPerInch = TEmbeddedPdfMetrics::kPixelsPerInch;
constexpr int kStrip = TEmbeddedPdfMetrics::kStrip;

using ink_profile::Difference;
using ink_profile::Ink;
using ink_profile::Total;

TEST(Utf8PreviewEqualsPrint, EveryRowInksAsTheSheetPictureDoes)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const std::string pdf = folder.filePath("utf8.pdf").toStdString();
    SetPrinter(MakeEmbeddedPdfFilePrinter(pdf, false));
    const std::vector<std::string> rows = {
        "Le cœur déçu, l’âme naïve — « Ça coûte 12 € ».",
        "Zwölf Boxkämpfer jagen Viktor über den großen Deich.",
        "Attention\u202F: Ştefan de Iaşi, Đorđe et Kırıkkale\u202F!",
        "Ξεσκεπάζω τὴν ψυχοφθόρα βδελυγμία.",
        "Съешь же ещё этих мягких французских булок.",
        "𠮟る、𩸽の塩焼き。吾輩は猫である。",
        "Decomposed e\u0301te\u0301, Vie\u0323\u0302t Nam, n\u0303.",
        "مرحبا بالعالم، שלום עולם, and \xFF here.",
    };
    std::string text;
    for (const std::string& row : rows) {
        text += row + "\r\n";
    }
    {
        TPreviewBox box(nullptr);
        box.SetCodePage(TCodePage::cpUtf8);
        box.SetPrintOption(0);
        box.SetText(text);
        ASSERT_EQ(box.GetPageCount(), 1);
        ASSERT_EQ(box.GetLineCount(), static_cast<int>(rows.size())) << "each sample fits one row";
        box.Print();
        ASSERT_EQ(Printer().LastOutputPath(), pdf);

        const auto sheet = box.MakeSheet(1);
        ASSERT_NE(sheet, nullptr);
        const std::vector<TRecordedText> drawn = RecordedTexts(*sheet);
        ASSERT_EQ(drawn.size(), rows.size());
        TQtFontCache fonts;
        for (std::size_t index = 0; index < drawn.size(); ++index) {
            SCOPED_TRACE(rows[index]);
            TQtFont& qtFont = fonts.For(drawn[index].Font);
            const int height = static_cast<int>(std::ceil(qtFont.Metrics().ascent() + qtFont.Metrics().descent()));
            // The row's band on the paper, in printer pixels, with room on either side.
            const QRect region(kStrip + drawn[index].X - 20, kStrip + drawn[index].Y, 3600, height);

            const QImage painted = ink_profile::PaintedRegion(*sheet, fonts, region, kStrip);
            const QImage printed = pdf_tools::RenderPdfRegion(pdf, 1, kPixelsPerInch, region);
            ASSERT_FALSE(printed.isNull());
            const std::vector<double> paintedColumns = Ink(painted, true);
            ASSERT_GT(Total(paintedColumns), 0);
            EXPECT_LT(Difference(Ink(printed, true), paintedColumns), 0.1);
            EXPECT_LT(Difference(Ink(printed, false), Ink(painted, false)), 0.1);
        }
    }
    SetPrinter(nullptr);
}

} // namespace
