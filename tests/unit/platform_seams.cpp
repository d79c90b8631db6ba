// The toolkit-free core with no toolkit installed: every seam has a default that keeps the
// core working (tests, benchmarks and hosts without a screen link it alone).
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/ByteText.h"
#include "platform/Controls.h"
#include "platform/Errors.h"
#include "platform/Font.h"
#include "platform/PrinterSelection.h"
#include "platform/Screen.h"
#include "platform/ScriptedPrinter.h"

// No other test's source may still be installed here: the seams are set through free functions and
// outlast a test, which is why the tests below put nullptr back.
TEST(SeamDefaults, NoScreenMeansTheDefaultResolutionForFontsAndPictures)
{
    EXPECT_EQ(ScreenDeviceCaps(LOGPIXELSX), kDefaultScreenPixelsPerInch);
    EXPECT_EQ(ScreenDeviceCaps(LOGPIXELSY), kDefaultScreenPixelsPerInch);
    // A width in pixels has no sensible default, so it reads 0 where the resolutions read a usable
    // number.
    EXPECT_EQ(ScreenDeviceCaps(HORZRES), 0);
    const TFont font;
    EXPECT_EQ(font.PixelsPerInch(), kDefaultScreenPixelsPerInch);
    EXPECT_EQ(font.Size(), 8);
}

TEST(SeamDefaults, AnInstalledScreenIsAskedAndCanBeTakenAway)
{
    // The two axes answer differently so that the font's 144 shows it asks for LOGPIXELSY, not
    // LOGPIXELSX.
    SetScreenDeviceCapsSource([](TDeviceCap capability) { return capability == LOGPIXELSY ? 144 : 120; });
    EXPECT_EQ(ScreenDeviceCaps(LOGPIXELSX), 120);
    EXPECT_EQ(TFont().PixelsPerInch(), 144);
    SetScreenDeviceCapsSource(nullptr);
    EXPECT_EQ(ScreenDeviceCaps(LOGPIXELSY), kDefaultScreenPixelsPerInch);
}

TEST(SeamDefaults, TheDateAndTimeComeFromTheCLibraryUntilASourceIsInstalled)
{
    EXPECT_FALSE(DateTimeNowText().empty());
    SetDateTimeTextSource([] { return AnsiString("2026/12/19 1:02:03"); });
    EXPECT_EQ(DateTimeNowText(), "2026/12/19 1:02:03");
    SetDateTimeTextSource(nullptr);
    // The clock's text can't be foretold, so the check is only that the installed text is gone.
    EXPECT_NE(DateTimeNowText(), "2026/12/19 1:02:03");
}

TEST(SeamDefaults, WithoutAPrinterSourceTheUnselectedPrinterIsAClearError)
{
    // SetPrinter hands back the printer selected before; it is kept so that the last line can
    // reselect it for later tests.
    std::unique_ptr<TPrinter> previous = SetPrinter(nullptr);
    try {
        Printer();
        FAIL() << "a printer appeared from nowhere";
    } catch (const EPrinterError& error) {
        EXPECT_NE(std::string(error.what()).find("No printer is selected"), std::string::npos) << error.what();
    }
    SetPrinterSource([]() -> std::unique_ptr<TPrinter> { return std::make_unique<TScriptedPrinter>(); });
    // With none selected, Printer() now turns to the source instead of throwing.
    EXPECT_NO_THROW(Printer());
    SetPrinterSource(nullptr);
    SetPrinter(std::move(previous));
}

TEST(SeamDefaults, ControlsWithoutAToolkitKeepTheirBoundsAndEvents)
{
    TScrollBox box(nullptr);
    TImage image(nullptr);
    EXPECT_EQ(box.Peer(), nullptr);
    image.SetParent(&box);
    // The negative width is held at 0, while the other three values are kept as given.
    image.SetBounds(5, 6, -7, 8);
    EXPECT_EQ(image.Left(), 5);
    EXPECT_EQ(image.Top(), 6);
    EXPECT_EQ(image.Width(), 0);
    EXPECT_EQ(image.Height(), 8);
    // From here a picture sets the size: 30 by 40 replaces 0 by 8.
    image.SetAutoSize(true);
    TMetafile picture;
    picture.SetWidth(30);
    picture.SetHeight(40);
    image.SetPicture(picture);
    EXPECT_EQ(image.Width(), 30);
    EXPECT_EQ(image.Height(), 40);
    box.SetVertScrollPosition(100);
    // The 100 asked for does not stick.
    EXPECT_EQ(box.VertScrollPosition(), 0);

    std::vector<std::string> seen;
    image.SetOnClick([&](TObject* sender) { seen.push_back(sender == &image ? "click" : "click from another"); });
    image.SetOnMouseDown([&](TObject*, TMouseButton, TShiftState, int x, int y) {
        seen.push_back("down " + std::to_string(x) + "," + std::to_string(y));
    });
    TControlInput::MouseDown(image, TMouseButton::mbLeft, 0, 3, 4);
    TControlInput::Click(image);
    // The exact list also shows that a mouse press raises no click of its own.
    EXPECT_EQ(seen, (std::vector<std::string>{"down 3,4", "click"}));
}
