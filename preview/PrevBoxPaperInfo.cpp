// The paper information report: the printer's printable area, resolution, scale factor, paper
// size and margins and the font's measures, in printer pixels and in millimetres, as a text of
// 36 lines that becomes the box's Text. Every millimetre value carries the printer's scale
// factor (percent); pixel values do not. Millimetres are computed in extended precision in the
// order the report has always used, then stored as double and printed with two decimals.
#include "platform/PrinterSelection.h"
#include "preview/PrevBox.h"

#include <initializer_list>
#include <string_view>

namespace {

constexpr long double kPointsPerInch = 72.0L;
constexpr long double kPercent = 100.0L;

// Pixels of one direction in scaled millimetres, divided by the resolution first.
double PixelsToScaledMm(int pixels, int pixelsPerInch, int scalePercent)
{
    return static_cast<double>(static_cast<long double>(pixels) / pixelsPerInch * kMillimetresPerInch * scalePercent /
                               kPercent);
}

// The same, multiplied by 25.4 first.
double PixelsTimesInchToScaledMm(int pixels, int pixelsPerInch, int scalePercent)
{
    return static_cast<double>(static_cast<long double>(pixels) * kMillimetresPerInch / pixelsPerInch * scalePercent /
                               kPercent);
}

// Report lines are written here in UTF-8 and carried in code page 932, as the rest of the text.
class TReportBuilder {
public:
    void Line(std::string_view utf8Text) { Append(Utf8ToCp932(utf8Text)); }
    void Line(std::string_view utf8Format, std::initializer_list<TFormatArg> args)
    {
        Append(Format(Utf8ToCp932(utf8Format), args));
    }
    void Raw(const AnsiString& cp932Text) { Append(cp932Text); }
    AnsiString Take() { return std::move(report_); }

private:
    // Lines are separated by CR LF; the last one ends the report without a line break.
    void Append(const AnsiString& line)
    {
        if (!first_) {
            report_ += "\r\n";
        }
        first_ = false;
        report_ += line;
    }

    AnsiString report_;
    bool first_ = true;
};

} // namespace

void TPreviewBox::ShowPaperInfo()
{
    ReadPrinterInfo();

    const int leftPixels = LeftMarginPixels();
    const int topPixels = TopMarginPixels();
    const int rightPixels = RightMarginPixels();
    const int bottomPixels = BottomMarginPixels();

    const double leftMm = PixelsToScaledMm(leftPixels, FPrinterDpiX, FScale);
    const double topMm = PixelsToScaledMm(topPixels, FPrinterDpiY, FScale);
    const double rightMm = PixelsToScaledMm(rightPixels, FPrinterDpiX, FScale);
    const double bottomMm = PixelsToScaledMm(bottomPixels, FPrinterDpiY, FScale);

    // The printing rectangle on the paper, from the paper's top left corner.
    const TRect printing{leftPixels, topPixels, FPaperWidth - rightPixels, FPaperHeight - bottomPixels};

    const AnsiString latinSample = "ABCDEFGHIJ";
    const AnsiString kanjiSample =
        FCodePage == TCodePage::cpUtf8 ? AnsiString("漢字の練習") : Utf8ToCp932("漢字の練習");
    int latinWidth = 0;
    int latinHeight = 0;
    int kanjiWidth = 0;
    int kanjiHeight = 0;
    {
        // Measured as pagination measures: on a recording over the printer, font at its resolution.
        TMetafile picture;
        TMetafileCanvas surface(picture, Printer());
        PrepareSurfaceFont(surface);
        latinWidth = surface.TextWidth(latinSample);
        latinHeight = surface.TextHeight(latinSample);
        kanjiWidth = surface.TextWidth(kanjiSample);
        kanjiHeight = surface.TextHeight(kanjiSample);
    }

    const int fontPoints = FFont->Size();
    const double fontPixels = static_cast<double>(static_cast<long double>(fontPoints * FPrinterDpiY) / kPointsPerInch);
    const double fontMm = static_cast<double>(static_cast<long double>(fontPoints) * kMillimetresPerInch /
                                              kPointsPerInch * FScale / kPercent);

    TReportBuilder report;
    report.Line("印刷可能領域のサイズ");
    report.Line("  %d×%d pixel", {FPrintableWidth, FPrintableHeight});
    report.Line("  %f×%f mm", {FScaledPrintableWidthMM, FScaledPrintableHeightMM});
    report.Line("DPI");
    report.Line("  %d×%d dot per inch", {FPrinterDpiX, FPrinterDpiY});
    report.Line("スケールファクタ");
    report.Line("  %d %%", {FScale});
    report.Line("紙サイズ");
    report.Line("  %d×%d pixel", {FPaperWidth, FPaperHeight});
    report.Line("  %f×%f mm", {FScaledPaperWidthMM, FScaledPaperHeightMM});
    report.Line("左余白, 上余白");
    report.Line("  %d, %d pixel", {leftPixels, topPixels});
    report.Line("  %f, %f mm", {leftMm, topMm});
    report.Line("右余白, 下余白");
    report.Line("  %d, %d pixel", {rightPixels, bottomPixels});
    report.Line("  %f, %f mm", {rightMm, bottomMm});
    report.Line("紙上での実際の印刷領域(Left, Top, Right, Bottom)");
    report.Line("  (%d, %d, %d, %d) pixel", {printing.Left, printing.Top, printing.Right, printing.Bottom});
    report.Line("  (%f, %f, %f, %f) mm", {PixelsTimesInchToScaledMm(printing.Left, FPrinterDpiX, FScale),
                                          PixelsTimesInchToScaledMm(printing.Top, FPrinterDpiY, FScale),
                                          PixelsTimesInchToScaledMm(printing.Right, FPrinterDpiX, FScale),
                                          PixelsTimesInchToScaledMm(printing.Bottom, FPrinterDpiY, FScale)});
    report.Line("フォント名");
    report.Raw("  " + FFont->Name());
    report.Line("フォントサイズ");
    report.Line("  %d point", {fontPoints});
    report.Line("  %f pixel", {fontPixels});
    report.Line("  %f mm", {fontMm});
    report.Line("フォントの高さ");
    report.Line("  %d", {FFont->Height()});
    report.Line("テキストの高さ( 例 :「ABCDEFGHIJ」,「漢字の練習」)");
    report.Line("  %d, %d pixel", {latinHeight, kanjiHeight});
    report.Line("  %f, %f mm", {PixelsTimesInchToScaledMm(latinHeight, FPrinterDpiY, FScale),
                                PixelsTimesInchToScaledMm(kanjiHeight, FPrinterDpiY, FScale)});
    report.Line("テキストの幅( 例 :「ABCDEFGHIJ」,「漢字の練習」)");
    report.Line("  %d, %d pixel", {latinWidth, kanjiWidth});
    report.Line("  %f, %f mm", {PixelsTimesInchToScaledMm(latinWidth, FPrinterDpiX, FScale),
                                PixelsTimesInchToScaledMm(kanjiWidth, FPrinterDpiX, FScale)});
    report.Line("参考");
    report.Line("  1 point = 1/72 inch");
    report.Line("  1 inch = 25.4 mm");

    // The report is written in code page 932; a UTF-8 box shows it in its own code page.
    SetText(FCodePage == TCodePage::cpUtf8 ? Cp932ToUtf8(report.Take()) : report.Take());
}
