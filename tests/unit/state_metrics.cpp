// Construction, printer metrics and column geometry of TPreviewBox with a scripted printer.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/PrinterSelection.h"
#include "platform/ScriptedPrinter.h"
#include "preview/Cp932Texts.h"
#include "tests/support/LayoutFixture.h"

namespace {

// Forwards to a scripted printer and remembers which device capabilities were read, in order.
class TCapabilityLog final : public TPrinter {
public:
    explicit TCapabilityLog(TScriptedPrinterMetrics metrics) : inner_(std::move(metrics)) {}

    // Holds capability codes in call order, with -1 standing for a device mode read. It is public
    // so that a test can clear what the constructor already logged.
    std::vector<int> Reads;

    std::string Name() const override { return inner_.Name(); }
    int GetDeviceCaps(TDeviceCap capability) override
    {
        // The code is logged before the call is forwarded, so a read that throws still appears in
        // the log.
        Reads.push_back(capability);
        return inner_.GetDeviceCaps(capability);
    }
    std::optional<TDevMode> DevMode() override
    {
        // A device mode read has no capability code. Logging it as -1 in the same list lets a test
        // check its position relative to the capability reads.
        Reads.push_back(-1);
        return inner_.DevMode();
    }
    const TTextDevice& TextDevice() const override { return inner_.TextDevice(); }
    void BeginDoc() override { inner_.BeginDoc(); }
    TCanvas& Canvas() override { return inner_.Canvas(); }
    void NewPage() override { inner_.NewPage(); }
    void EndDoc() override { inner_.EndDoc(); }
    void Abort() override { inner_.Abort(); }
    bool Printing() const override { return inner_.Printing(); }

private:
    TScriptedPrinter inner_;
};

// A 100 dpi sheet 850 × 1100 pixels with 25-pixel strips at the left and top.
TScriptedPrinterMetrics SmallSheet()
{
    // The strips on the other two sides come out at 25 pixels as well: 850 − 25 − 800 and 1100 −
    // 25 − 1050. At 100 dpi one pixel is one hundredth of an inch, so margins in hundredths can be
    // used as pixel counts without conversion.
    TScriptedPrinterMetrics metrics;
    metrics.PixelsPerInchX = 100;
    metrics.PixelsPerInchY = 100;
    metrics.PaperWidth = 850;
    metrics.PaperHeight = 1100;
    metrics.OffsetLeft = 25;
    metrics.OffsetTop = 25;
    metrics.PrintableWidth = 800;
    metrics.PrintableHeight = 1050;
    return metrics;
}

using StateTest = ScriptedPrinterTest;

TEST_F(StateTest, ConstructorReadsThePrinterFirstAndSetsEveryFieldToItsInitialValue)
{
    TScriptedPrinterMetrics metrics;
    metrics.OffsetLeft = 480; // the smallest left margin is 0.80 inch, above the default 0.76
    metrics.PrintableWidth = 4960 - 480 - 50;
    InstallPrinter(metrics);
    TPreviewBox box(nullptr);

    // These two values can only come from the installed printer: 480 px at 600 dpi is 0.80 inch,
    // stored as 80 hundredths.
    EXPECT_EQ(Probe::FPrinterDpiX(box), 600);
    EXPECT_EQ(Probe::FMinLeftMargin(box), 80);
    EXPECT_EQ(Probe::FPILeftMargin(box), 76) << "default margins are not compared with the printer's";

    EXPECT_EQ(Probe::FScreenDpiX(box), -1);
    EXPECT_EQ(Probe::FScreenDpiY(box), -1);
    EXPECT_TRUE(Probe::FText(box).empty());
    EXPECT_EQ(Probe::FPageCount(box), 0);
    EXPECT_EQ(Probe::FImageCount(box), 0);
    EXPECT_EQ(Probe::FColumn(box), 2);
    EXPECT_EQ(Probe::FRow(box), 1);
    EXPECT_EQ(Probe::FStartPage(box), 1);
    EXPECT_EQ(Probe::FRatio(box), 20);
    ASSERT_NE(box.GetFont(), nullptr);
    EXPECT_EQ(box.GetFont()->Name(), AnsiString(kGothicFaceName));
    EXPECT_EQ(box.GetFont()->Size(), 12);
    EXPECT_EQ(box.GetFont()->Style(), 0u);
    // Charset and colour are compared with a freshly built TFont instead of literals, so the test
    // follows whatever defaults that class has.
    EXPECT_EQ(box.GetFont()->Charset(), TFont().Charset());
    EXPECT_EQ(box.GetFont()->Color(), TFont().Color());
    EXPECT_EQ(Probe::FPrintOption(box), 4);
    EXPECT_TRUE(Probe::FFileName(box).empty());
    EXPECT_EQ(Probe::FTabSize(box), 8);
    EXPECT_TRUE(Probe::FDefaultExt(box));
    EXPECT_EQ(Probe::FLineNumber(box), 0);
    EXPECT_EQ(Probe::FPIRightMargin(box), 76);
    EXPECT_EQ(Probe::FPITopMargin(box), 76);
    EXPECT_EQ(Probe::FPIBottomMargin(box), 92);
    EXPECT_EQ(Probe::FPartition(box), 1);
    EXPECT_EQ(Probe::FPartitionGap(box), 32);
    EXPECT_EQ(Probe::FPageSize(box), 0);
    EXPECT_TRUE(Probe::FPageStarts(box).empty());
    EXPECT_TRUE(Probe::FPageLines(box).empty());
    EXPECT_TRUE(Probe::FImages(box).empty());
    EXPECT_TRUE(Probe::FTimeStamp(box).empty());
    EXPECT_FALSE(Probe::FOnPreview(box));
    EXPECT_FALSE(Probe::FOnPreviewed(box));
    // The row index is still an empty vector here, so the count cannot be taken from its last
    // entry and needs its own answer for this state.
    EXPECT_EQ(box.GetLineCount(), 0) << "no row is laid out before the first pagination";
    // Asking for a sheet that does not exist yields null, unlike the page queries, which raise a
    // range error.
    EXPECT_EQ(box.SheetImage(1), nullptr);
}

TEST_F(StateTest, ReadPrinterInfoReadsTheCapabilitiesInItsOrderThenTheDeviceMode)
{
    auto printer = std::make_unique<TCapabilityLog>(TScriptedPrinterMetrics{});
    // The reference is taken before the move, because the unique_ptr is null afterwards while the
    // object itself stays where it is.
    TCapabilityLog& log = *printer;
    InstallAnyPrinter(std::move(printer));
    TPreviewBox box(nullptr);
    // The constructor has already read the printer once. Without this the log would hold two
    // passes and the comparison below would fail.
    log.Reads.clear();
    box.ReadPrinterInfo();
    // Comparing the whole list catches a missing, repeated or reordered read. The tests that make
    // the nth GetDeviceCaps call fail depend on this order: the fifth read is PHYSICALWIDTH.
    const std::vector<int> expected{LOGPIXELSX,     LOGPIXELSY,      HORZRES,         VERTRES, PHYSICALWIDTH,
                                    PHYSICALHEIGHT, PHYSICALOFFSETX, PHYSICALOFFSETY, -1};
    EXPECT_EQ(log.Reads, expected);
}

TEST_F(StateTest, PrinterFiguresAndTheirMillimetres)
{
    // The two directions get different resolutions, so a figure worked out with the wrong one
    // gives a wrong number here.
    TScriptedPrinterMetrics metrics;
    metrics.PixelsPerInchX = 600;
    metrics.PixelsPerInchY = 300;
    metrics.PaperWidth = 4960;
    metrics.PaperHeight = 3508;
    metrics.OffsetLeft = 60;
    metrics.OffsetTop = 0;
    metrics.PrintableWidth = 4850;  // right strip 50
    metrics.PrintableHeight = 3508; // bottom strip 0
    InstallPrinter(metrics);
    TPreviewBox box(nullptr);

    EXPECT_EQ(Probe::FPrinterDpiY(box), 300);
    EXPECT_EQ(Probe::FPrintableWidth(box), 4850);
    EXPECT_EQ(Probe::FPrintableHeight(box), 3508);
    EXPECT_EQ(Probe::FPaperWidth(box), 4960);
    EXPECT_EQ(Probe::FPaperHeight(box), 3508);
    EXPECT_EQ(Probe::FOffsetLeft(box), 60);
    EXPECT_EQ(Probe::FOffsetTop(box), 0);
    EXPECT_EQ(Probe::FOffsetRight(box), 50);
    EXPECT_EQ(Probe::FOffsetBottom(box), 0);
    // Millimetres are pixels / dpi × 25.4, each with the resolution of its own direction: 4850 /
    // 600 × 25.4 = 205.3167 across and 3508 / 300 × 25.4 = 297.0107 down.
    EXPECT_DOUBLE_EQ(Probe::FPrintableWidthMM(box), 205.31666666666666);
    EXPECT_DOUBLE_EQ(Probe::FPrintableHeightMM(box), 297.01066666666667);
    EXPECT_DOUBLE_EQ(Probe::FPaperWidthMM(box), 209.97333333333333);
    EXPECT_DOUBLE_EQ(Probe::FPaperHeightMM(box), 297.01066666666667);
    // Strips rounded up to hundredths of an inch: 60 px at 600 dpi exactly 10, 50 px is 8.33 → 9.
    EXPECT_EQ(Probe::FMinLeftMargin(box), 10);
    EXPECT_EQ(Probe::FMinRightMargin(box), 9);
    EXPECT_EQ(Probe::FMinTopMargin(box), 0);
    EXPECT_EQ(Probe::FMinBottomMargin(box), 0);
}

TEST_F(StateTest, SmallestMarginsOutsideAByteAreClamped)
{
    TScriptedPrinterMetrics metrics;
    metrics.OffsetLeft = 2000;                    // 3.33 inches: more than a byte of hundredths
    metrics.PrintableWidth = 4960 - 2000 + 100;   // overhangs the paper: right strip −100
    metrics.OffsetTop = 1530;                     // exactly 2.55 inches
    metrics.PrintableHeight = 7016 - 1530 - 1531; // 1531 px: 255.17 → 256, one too many
    InstallPrinter(metrics);
    TPreviewBox box(nullptr);
    // The strip itself keeps its negative value; only the margin derived from it is raised to 0.
    // On the left, 2000 px gives 333.3 hundredths and is cut to 255, while the top strip reaches
    // 255 exactly without being cut.
    EXPECT_EQ(Probe::FOffsetRight(box), -100);
    EXPECT_EQ(Probe::FMinLeftMargin(box), 255);
    EXPECT_EQ(Probe::FMinRightMargin(box), 0);
    EXPECT_EQ(Probe::FMinTopMargin(box), 255);
    EXPECT_EQ(Probe::FMinBottomMargin(box), 255);
}

TEST_F(StateTest, ScaleFactorComesFromTheDeviceModeOnlyWithDmScale)
{
    struct Case {
        std::optional<TDevMode> devMode;
        int scale;
    };
    // The last entry sets a second flag next to DM_SCALE, so the bit has to be tested by itself
    // and not by comparing the whole flag word.
    const Case cases[] = {
        {TDevMode{0, 50}, 100}, // a scale value without the DM_SCALE bit is not used
        {std::nullopt, 100},    // no device mode at all
        {TDevMode{DM_SCALE, 50}, 50},
        {TDevMode{DM_SCALE | 0x1, 200}, 200},
    };
    for (const Case& c : cases) {
        TScriptedPrinterMetrics metrics;
        metrics.DevMode = c.devMode;
        // The printer has to be in place before the box is built, because the constructor reads
        // the scale. Each case therefore gets its own printer and its own box.
        InstallPrinter(metrics);
        TPreviewBox box(nullptr);
        SCOPED_TRACE(c.scale);
        EXPECT_EQ(Probe::FScale(box), c.scale);
        // The scale is a percentage: 50 halves each millimetre figure and 200 doubles it. The
        // unscaled figures stay available beside the scaled ones.
        const double factor = c.scale / 100.0;
        EXPECT_DOUBLE_EQ(Probe::FScaledPrintableWidthMM(box), Probe::FPrintableWidthMM(box) * factor);
        EXPECT_DOUBLE_EQ(Probe::FScaledPrintableHeightMM(box), Probe::FPrintableHeightMM(box) * factor);
        EXPECT_DOUBLE_EQ(Probe::FScaledPaperWidthMM(box), Probe::FPaperWidthMM(box) * factor);
        EXPECT_DOUBLE_EQ(Probe::FScaledPaperHeightMM(box), Probe::FPaperHeightMM(box) * factor);
    }
}

TEST_F(StateTest, MarginPixelsTruncateWithTheResolutionOfTheirDirection)
{
    TScriptedPrinterMetrics metrics;
    metrics.PixelsPerInchX = 360;
    metrics.PixelsPerInchY = 100;
    InstallPrinter(metrics);
    TPreviewBox box(nullptr);
    // The product is formed first and then cut: 76 × 360 = 27360, and 273.6 becomes 273. Rounding
    // to nearest would give 274.
    EXPECT_EQ(Probe::LeftMarginPixels(box), 273); // 27360 / 100
    EXPECT_EQ(Probe::RightMarginPixels(box), 273);
    EXPECT_EQ(Probe::TopMarginPixels(box), 76);
    EXPECT_EQ(Probe::BottomMarginPixels(box), 92);
    // The probe hands out the field itself. The pixel values follow the new margins without
    // another printer read, so they are worked out on demand.
    Probe::FPIBottomMargin(box) = 99;
    Probe::FPIRightMargin(box) = 1;
    EXPECT_EQ(Probe::BottomMarginPixels(box), 99);
    EXPECT_EQ(Probe::RightMarginPixels(box), 3); // 360 / 100 = 3.6
}

TEST_F(StateTest, ColumnSizeFromTheWholePaperTruncatingTowardZero)
{
    InstallPrinter(SmallSheet());
    TPreviewBox box(nullptr);
    struct Case {
        int partition;
        int gap;
        int width;
    };
    // The width is (paper − left − right − gap × (columns − 1)) / columns, starting from the full
    // 850 pixels and not the printable 800. With three columns and a gap of 401 that is 850 − 152
    // − 802 = −104, and −34.67 is cut to −34.
    const Case cases[] = {
        {1, 32, 698},  // 850 − 76 − 76
        {2, 32, 333},  // (850 − 152 − 32) / 2
        {3, 401, -34}, // −104 / 3: toward zero, not −35
        {2, 698, 0},   // (698 − 698) / 2
        {256, 0, 2},   // 698 / 256
    };
    for (const Case& c : cases) {
        // One box serves every case because the width is computed from the current fields at each
        // call. Writing the fields directly also allows combinations that leave no room for text.
        Probe::FPartition(box) = c.partition;
        Probe::FPartitionGap(box) = c.gap;
        EXPECT_EQ(box.GetPartitionWidth(), c.width) << c.partition << " columns, gap " << c.gap;
    }
    EXPECT_EQ(box.GetPartitionHeight(), 1100 - 76 - 92);
    Probe::FPITopMargin(box) = 100;
    Probe::FPIBottomMargin(box) = 100;
    // 150 − 100 − 100 = −50. Code that uses the column size must be ready for zero and negative
    // results.
    Probe::FPaperHeight(box) = 150;
    EXPECT_EQ(box.GetPartitionHeight(), -50) << "not clamped";
}

TEST_F(StateTest, AFailingPrinterFailsTheConstructionWithItsMessage)
{
    TScriptedPrinter& printer = InstallPrinter();
    // The failure is set before the box exists, so it strikes during construction, at the third
    // capability read.
    printer.FailOn("GetDeviceCaps", 3, "scripted printer: the queue is not reachable");
    try {
        TPreviewBox box(nullptr);
        // Reaching this line means that no exception came. An exception of another type is not
        // caught below and also fails the test.
        FAIL() << "the box was created without its printer metrics";
    } catch (const EPrinterError& error) {
        EXPECT_STREQ(error.what(), "scripted printer: the queue is not reachable");
    }
}

TEST_F(StateTest, FieldsReadBeforeAFailureKeepTheirNewValues)
{
    TScriptedPrinter& printer = InstallPrinter(SmallSheet());
    TPreviewBox box(nullptr);
    // Changing the metrics does not touch the existing box; it keeps its old figures until
    // ReadPrinterInfo runs again.
    printer.Metrics().PixelsPerInchX = 200;
    printer.Metrics().PrintableWidth = 1600;
    printer.Metrics().PaperWidth = 1700;
    // The count starts here, not at the constructor's reads. Resolution and printable size are
    // thus read anew before the paper width fails.
    printer.FailOn("GetDeviceCaps", 5, "scripted printer: paper size unknown"); // PHYSICALWIDTH
    EXPECT_THROW(box.ReadPrinterInfo(), EPrinterError);
    EXPECT_EQ(Probe::FPrinterDpiX(box), 200);
    EXPECT_EQ(Probe::FPrintableWidth(box), 1600);
    // 1600 / 200 × 25.4 = 203.2, so the millimetre figure is already renewed before the paper size
    // is read. There is no rollback: after a failure new and old figures stand side by side, and
    // the paper width is still 850.
    EXPECT_DOUBLE_EQ(Probe::FPrintableWidthMM(box), 203.2);
    EXPECT_EQ(Probe::FPaperWidth(box), 850);

    // The device mode is read last. By then the paper size and the smallest margins have been
    // stored, so both show new values although the call throws.
    printer.FailOn("DevMode", 1, "scripted printer: no device mode");
    EXPECT_THROW(box.ReadPrinterInfo(), EPrinterError);
    EXPECT_EQ(Probe::FPaperWidth(box), 1700);
    EXPECT_EQ(Probe::FMinLeftMargin(box), 13); // 25 px at 200 dpi = 12.5 → 13
}

TEST_F(StateTest, APrinterWithoutResolutionIsRefusedByName)
{
    TScriptedPrinterMetrics metrics;
    // One direction without resolution is enough for a refusal; the other keeps 600. Millimetres
    // and margins are both found by dividing by these numbers.
    metrics.PixelsPerInchY = 0;
    InstallPrinter(metrics);
    try {
        TPreviewBox box(nullptr);
        FAIL() << "a printer without resolution was accepted";
    } catch (const EPrinterError& error) {
        // Only fragments are looked for, the printer's name and the two resolutions, so the
        // wording around them may change.
        EXPECT_NE(std::string(error.what()).find("scripted printer"), std::string::npos) << error.what();
        EXPECT_NE(std::string(error.what()).find("600 x 0"), std::string::npos) << error.what();
    }
}

TEST_F(StateTest, SurfaceFontTakesThePrinterResolutionAndTheBoxFont)
{
    TScriptedPrinterMetrics metrics;
    metrics.PixelsPerInchX = 600;
    metrics.PixelsPerInchY = 300;
    InstallPrinter(metrics);
    TPreviewBox box(nullptr);
    // Bold differs from the initial style 0, which makes it visible that the style is really
    // carried over.
    box.GetFont()->SetStyle(fsBold);
    TMetafile picture;
    // The canvas is declared after the picture it draws into, so it is destroyed first.
    TMetafileCanvas canvas(picture, Printer());
    Probe::PrepareSurfaceFont(box, canvas);
    // The vertical resolution counts for the font, not the 600 dpi across. The height follows as
    // −12 × 300 / 72 = −50.
    EXPECT_EQ(canvas.Font().PixelsPerInch(), 300);
    EXPECT_EQ(canvas.Font().Height(), -50); // 12 points at 300 pixels per inch
    EXPECT_EQ(canvas.Font().Name(), box.GetFont()->Name());
    EXPECT_EQ(canvas.Font().Style(), fsBold);
    EXPECT_EQ(box.GetFont()->PixelsPerInch(), TFont().PixelsPerInch()) << "the box's own font is not changed";
}

} // namespace
