// The Windows face names resolve to the IPA faces, and the Qt text device measures in
// printer pixels what the PDF output then draws.
#include <gtest/gtest.h>

#include <QDir>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QTemporaryDir>
#include <QTextLayout>
#include <QRawFont>
#include <QGlyphRun>

#include <malloc.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/ByteText.h"
#include "platform/CharacterCodes.h"
#include "platform/Printer.h"
#include "platform/TextDevice.h"
#include "platform/Utf8Text.h"
#include "platform/qt/QtBridge.h"
#include "platform/qt/QtEmbeddedPdfPrinter.h"
#include "platform/qt/QtFontCache.h"
#include "platform/qt/QtPrintFonts.h"
#include "platform/qt/QtTextDevice.h"
#include "tests/integration/platform_qt_support.h"

using namespace platform_qt_test;

TEST(QtFontSubstitution, WindowsFaceNamesResolveToTheIpaFaces)
{
    const struct {
        const char* windowsName;
        const char* family;
    } cases[] = {
        {"ＭＳ ゴシック", "IPAGothic"}, {"MS Gothic", "IPAGothic"}, {"ＭＳ Ｐゴシック", "IPAPGothic"},
        {"MS PGothic", "IPAPGothic"},   {"ＭＳ 明朝", "IPAMincho"}, {"ＭＳ Ｐ明朝", "IPAPMincho"},
    };
    for (const auto& testCase : cases) {
        const QFont font = ToQFont(WindowsFont(testCase.windowsName, 12));
        EXPECT_EQ(QFontInfo(font).family().toStdString(), testCase.family) << testCase.windowsName;
    }
}

TEST(QtFontSubstitution, AFontOfAWindowsNameTakesTheFacesQtWouldForTheName)
{
    // The cache's font names the installed substitute itself: the face, its figures and the
    // faces that stand in for the characters it lacks must be those Qt finds for the Windows
    // name. The text holds characters of Latin, kana, Hangul, Arabic, symbols and U+FFFD.
    const QString text = QString::fromUtf8("Aa 漢字かな 한국어 مرحبا €☃✓ \xEF\xBF\xBD ｱｲ");
    const struct {
        const char* face;
        bool utf8;
        const char* family;
    } cases[] = {
        {"ＭＳ ゴシック", false, "IPAGothic"}, {"ＭＳ ゴシック", true, "IPAGothic"},
        {"MS PGothic", false, "IPAPGothic"},   {"ＭＳ Ｐ明朝", true, "IPAPMincho"},
        {"DejaVu Sans", true, "DejaVu Sans"},  {"No Such Face", false, nullptr},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(std::string(testCase.face) + (testCase.utf8 ? " UTF-8" : " code page 932"));
        // The face name stays in code page 932 in a font of UTF-8 text too, as the box keeps it.
        TFont font = WindowsFont(testCase.face, 12);
        if (testCase.utf8) {
            font.SetCharset(UTF8_CHARSET);
        }
        TQtFont cached(font);
        const QFont asked = ToQFont(font);
        if (testCase.family != nullptr) {
            EXPECT_EQ(cached.Font().family().toLower().toStdString(), QString::fromUtf8(testCase.family).toLower().toStdString());
        } else {
            EXPECT_EQ(cached.Font().family(), asked.family()) << "a name without a substitute is kept";
        }
        EXPECT_EQ(FamilyOf(cached.Face()).toLower(), FamilyOf(QRawFont::fromFont(asked)).toLower());

        const QFontMetricsF cachedMetrics(cached.Font());
        const QFontMetricsF askedMetrics(asked);
        EXPECT_EQ(cachedMetrics.ascent(), askedMetrics.ascent());
        EXPECT_EQ(cachedMetrics.descent(), askedMetrics.descent());
        EXPECT_EQ(cachedMetrics.horizontalAdvance(text), askedMetrics.horizontalAdvance(text));

        QTextLayout cachedLayout(text, cached.Font());
        QTextLayout askedLayout(text, asked);
        const QList<QGlyphRun> cachedRuns = LayOutOneLine(cachedLayout).glyphRuns();
        const QList<QGlyphRun> askedRuns = LayOutOneLine(askedLayout).glyphRuns();
        ASSERT_EQ(cachedRuns.size(), askedRuns.size());
        EXPECT_GE(cachedRuns.size(), 2) << "the text no longer needs a face besides the font's own";
        for (qsizetype run = 0; run < cachedRuns.size(); ++run) {
            SCOPED_TRACE("run " + std::to_string(run));
            EXPECT_EQ(FamilyOf(cachedRuns[run].rawFont()).toLower(), FamilyOf(askedRuns[run].rawFont()).toLower());
            EXPECT_EQ(cachedRuns[run].glyphIndexes(), askedRuns[run].glyphIndexes());
            EXPECT_EQ(cachedRuns[run].positions(), askedRuns[run].positions());
        }
    }
}

TEST(QtFontConversion, ToQFontUsesTheEmInPixelsAndTheStyle)
{
    TFont font = WindowsFont("ＭＳ ゴシック", 12);
    font.SetStyle(fsBold | fsUnderline);
    const QFont qfont = ToQFont(font);
    EXPECT_EQ(qfont.pixelSize(), 100);
    EXPECT_TRUE(qfont.bold());
    EXPECT_TRUE(qfont.underline());
    EXPECT_FALSE(qfont.italic());
    EXPECT_FALSE(qfont.strikeOut());
    EXPECT_EQ(qfont.hintingPreference(), QFont::PreferNoHinting);
}

TEST(QtFontConversion, FromQFontDerivesTheHeightAtTheGivenResolution)
{
    QFont chosen(QString::fromUtf8("ＭＳ 明朝"));
    chosen.setPointSize(10);
    chosen.setItalic(true);
    const TFont font = FromQFont(chosen, 96);
    EXPECT_EQ(font.Name(), Sjis("ＭＳ 明朝"));
    EXPECT_EQ(font.PixelsPerInch(), 96);
    EXPECT_EQ(font.Size(), 10);
    EXPECT_EQ(font.Height(), -13);
    EXPECT_EQ(font.Style(), fsItalic);
    EXPECT_EQ(font.Charset(), SHIFTJIS_CHARSET);
}

TEST(QtTextDevice, MeasuresIpaGothicAtPrinterResolution)
{
    const std::unique_ptr<TTextDevice> device = MakeQtTextDevice();
    const TFont font = WindowsFont("ＭＳ ゴシック", 12);
    ASSERT_EQ(font.Height(), -100);
    const struct {
        const char* text;
        int width;
    } cases[] = {
        {"漢", 100},         {"漢字", 200}, {"A", 50},    {"ABCDEFGHIJ", 500},
        {"漢字の練習", 500}, {"×", 100},    {"ｱｲｳ", 150}, {"", 0},
    };
    for (const auto& testCase : cases) {
        const TSize extent = device->TextExtent(font, Sjis(testCase.text));
        EXPECT_EQ(extent.cx, testCase.width) << testCase.text;
        EXPECT_EQ(extent.cy, 108) << testCase.text;
    }
}

TEST(QtTextDevice, MeasuresAWholeStringAsOneAdvanceNotASum)
{
    // IPAPGothic's proportional advances are fractional at 14 points (117 pixels): summing
    // rounded character widths drifts from the width of the string drawn whole.
    const std::unique_ptr<TTextDevice> device = MakeQtTextDevice();
    const TFont font = WindowsFont("ＭＳ Ｐゴシック", 14);
    const AnsiString text = Sjis("Illustrative proportional text, 漢字かな交じり");
    const QFontMetricsF metrics(ToQFont(font));
    const double advance = metrics.horizontalAdvance(Cp932ToQString(text));
    EXPECT_EQ(device->TextExtent(font, text).cx, static_cast<int>(std::lround(advance)));
    int summed = 0;
    for (const QChar character : Cp932ToQString(text)) {
        summed += device->TextExtent(font, QStringToCp932(QString(character))).cx;
    }
    EXPECT_NE(summed, device->TextExtent(font, text).cx) << "the sample no longer shows the difference";
}

TEST(QtTextDevice, KeepsFontsApartWhenAlternatingBetweenThem)
{
    const std::unique_ptr<TTextDevice> device = MakeQtTextDevice();
    const TFont gothic = WindowsFont("ＭＳ ゴシック", 12);
    TFont bold = gothic;
    bold.SetStyle(fsBold);
    const TFont small = WindowsFont("ＭＳ ゴシック", 6);
    const TFont proportional = WindowsFont("ＭＳ Ｐゴシック", 12);
    const AnsiString text = Sjis("iiiiWWWW");
    const TSize expected[] = {device->TextExtent(gothic, text), device->TextExtent(small, text),
                              device->TextExtent(proportional, text)};
    EXPECT_EQ(expected[0].cx, 400);
    EXPECT_EQ(expected[1].cx, 200);
    EXPECT_NE(expected[2].cx, expected[0].cx);
    for (int round = 0; round < 3; ++round) {
        EXPECT_EQ(device->TextExtent(gothic, text), expected[0]);
        EXPECT_EQ(device->TextExtent(small, text), expected[1]);
        device->TextExtent(bold, text);
        EXPECT_EQ(device->TextExtent(proportional, text), expected[2]);
    }
}

TEST(QtTextDevice, PdfOutputDrawsTheMeasuredAdvances)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const std::unique_ptr<TPrinter> printer = MakeEmbeddedPdfPrinter(folder.path().toStdString());
    const std::unique_ptr<TTextDevice> device = MakeQtTextDevice();
    const struct {
        const char* face;
        const char* text;
    } cases[] = {
        {"ＭＳ ゴシック", "ABCDEFGHIJ"},
        {"ＭＳ ゴシック", "漢字の練習"},
        {"ＭＳ Ｐゴシック", "Proportional"},
        {"ＭＳ Ｐゴシック", "漢字かな交じり文"},
    };
    printer->SetTitle("advances");
    printer->BeginDoc();
    int y = 0;
    for (const auto& testCase : cases) {
        printer->Canvas().Font() = WindowsFont(testCase.face, 12);
        printer->Canvas().TextOut(300, y, Sjis(testCase.text));
        y += 300;
    }
    printer->EndDoc();

    const std::vector<PdfWord> words = PdfWords(printer->LastOutputPath(), 1);
    ASSERT_EQ(words.size(), std::size(cases));
    constexpr double pixelsPerPoint = 600.0 / 72.0;
    for (std::size_t index = 0; index < words.size(); ++index) {
        const auto& testCase = cases[index];
        EXPECT_EQ(words[index].text.toStdString(), testCase.text);
        const int measured = device->TextExtent(WindowsFont(testCase.face, 12), Sjis(testCase.text)).cx;
        const double drawnPixels = (words[index].xMaxPoints - words[index].xMinPoints) * pixelsPerPoint;
        EXPECT_NEAR(drawnPixels, measured, 1.0) << testCase.text;
        // The canvas origin is the printable corner, 50 pixels in from the paper's edge.
        EXPECT_NEAR(words[index].xMinPoints * pixelsPerPoint, 350, 1.0) << testCase.text;
    }
}

// A long session changes font and size again and again: the fonts kept for measuring (each
// with its table of character advances) and Qt's engines behind them stay bounded, so the
// heap after two thousand changes is where it was after the first thousand, give or take
// Qt's own cache, which it empties in steps. Kerning, fallback characters, controls and
// bytes that are no character are measured with each font.
TEST(QtFontCache, MemoryStaysFlatOverAThousandChangesOfFontAndSize)
{
    const std::unique_ptr<TTextDevice> device = MakeQtTextDevice();
    const char* const faces[] = {"ＭＳ ゴシック", "ＭＳ 明朝", "DejaVu Sans", "IPAPGothic"};
    const std::string text = Utf8ToCp932("漢字 AVAST ∑ ") + "\x80\x13\xF0\x40";
    const auto heapBytes = [] { return static_cast<long long>(mallinfo2().uordblks); };
    long long afterWarmUp = 0;
    long long largestGrowth = 0;
    for (int change = 1; change <= 2000; ++change) {
        TFont font;
        font.SetPixelsPerInch(600);
        font.SetName(Utf8ToCp932(faces[change % 4]));
        font.SetSize(1 + change % 250);
        font.SetStyle(change % 3 == 0 ? fsBold : 0);
        ASSERT_GT(device->TextExtent(font, text).cx, 0);
        if (change == 1000) {
            afterWarmUp = heapBytes();
        } else if (change > 1000) {
            largestGrowth = std::max(largestGrowth, heapBytes() - afterWarmUp);
        }
    }
    // A cache that kept every font it made (4096 instead of the few used last) grows by about
    // ten megabytes here.
    EXPECT_LT(largestGrowth, 4LL << 20) << "the heap grew by " << largestGrowth << " bytes";
}

// The fonts of a page thread start from the entries the job's fonts measured. Such a font
// measures and places every text as a font that measured all by itself, for the characters it
// was handed and for new ones, fallback characters too (whose faces are each font's own Qt
// faces); and neither it nor the font that handed them on writes into the shared entries after.
TEST(QtFontCache, AFontStartedFromAnothersMeasuresMeasuresAsAFreshOneAndLeavesThemAsTheyWere)
{
    struct TCase {
        const char* what;
        TFont font;
        // Measured before the entries are shared, and after.
        std::string seen;
        std::string unseen;
        bool fallbacks;
    };
    const auto utf8Font = [](const char* face) {
        TFont font = WindowsFont(face, 12);
        font.SetName(face);
        font.SetCharset(UTF8_CHARSET);
        return font;
    };
    const TCase cases[] = {
        {"code page 932", WindowsFont("ＭＳ ゴシック", 12), Utf8ToCp932("日本語のテキスト abc"),
         Utf8ToCp932("新しい漢字と記号　ＸＹＺ"), false},
        {"UTF-8 with fallback characters", utf8Font("IPAGothic"), "caf\u00E9 a\u202Fb \u0151\u0140",
         "語 \u202F \u0151 \uFB01 \u0140\u0140 x \u0171", true},
        {"a face that kerns pairs", WindowsFont("DejaVu Sans", 12), "AVATAR To Wo office", "Yo LT AV Ta fluffy office",
         false},
    };
    const auto sameEntries = [](const TQtFont::TMeasures& left, const TQtFont::TMeasures& right) {
        return left.knownAdvances64 == right.knownAdvances64 && left.characters.size() == right.characters.size() &&
               std::equal(left.characters.begin(), left.characters.end(), right.characters.begin(),
                          [](const auto& one, const auto& other) {
                              return one.advance64 == other.advance64 && one.glyph == other.glyph &&
                                     one.character == other.character && one.face == other.face;
                          });
    };
    for (const TCase& testCase : cases) {
        SCOPED_TRACE(testCase.what);
        std::vector<std::int32_t> advances64(64);
        TQtFont first(testCase.font);
        ASSERT_TRUE(first.CharacterAdvances(testCase.seen, advances64.data()));
        const std::shared_ptr<const TQtFont::TMeasures> shared = first.Measures();
        ASSERT_NE(shared, nullptr);
        EXPECT_EQ(shared->fallbackEntries, testCase.fallbacks);
        const TQtFont::TMeasures before = *shared;
        TQtFont started(testCase.font, shared);
        TQtFont fresh(testCase.font);
        for (const std::string& text : {testCase.seen, testCase.unseen, testCase.seen}) {
            std::vector<std::int32_t> startedAdvances64(text.size());
            std::vector<std::int32_t> freshAdvances64(text.size());
            const bool summed = fresh.CharacterAdvances(text, freshAdvances64.data());
            EXPECT_EQ(started.CharacterAdvances(text, startedAdvances64.data()), summed) << text;
            if (summed) {
                EXPECT_EQ(startedAdvances64, freshAdvances64) << text;
            }
            std::vector<TPlacedGlyph> startedGlyphs;
            std::vector<TPlacedGlyph> freshGlyphs;
            std::vector<TQtFont::TFaceSpan> startedSpans;
            std::vector<TQtFont::TFaceSpan> freshSpans;
            std::int64_t startedWidth64 = 0;
            std::int64_t freshWidth64 = 0;
            EXPECT_EQ(started.PlaceGlyphs(text, startedGlyphs, startedWidth64, nullptr, &startedSpans),
                      fresh.PlaceGlyphs(text, freshGlyphs, freshWidth64, nullptr, &freshSpans))
                << text;
            EXPECT_EQ(startedWidth64, freshWidth64) << text;
            ASSERT_EQ(startedGlyphs.size(), freshGlyphs.size()) << text;
            for (std::size_t index = 0; index < freshGlyphs.size(); ++index) {
                EXPECT_EQ(startedGlyphs[index].glyph, freshGlyphs[index].glyph) << text << " glyph " << index;
                EXPECT_EQ(startedGlyphs[index].x64, freshGlyphs[index].x64) << text << " glyph " << index;
            }
            ASSERT_EQ(startedSpans.size(), freshSpans.size()) << text;
            for (std::size_t span = 0; span < freshSpans.size(); ++span) {
                EXPECT_EQ(startedSpans[span].firstGlyph, freshSpans[span].firstGlyph);
                ASSERT_EQ(startedSpans[span].face == 0, freshSpans[span].face == 0);
                if (freshSpans[span].face != 0) {
                    EXPECT_EQ(started.FallbackFace(startedSpans[span].face).familyName(),
                              fresh.FallbackFace(freshSpans[span].face).familyName());
                }
            }
            std::vector<std::int32_t> firstAdvances64(text.size());
            first.CharacterAdvances(text, firstAdvances64.data());
        }
        EXPECT_TRUE(sameEntries(*shared, before));
    }
}

// Rows found on threads measure through devices made for the threads after the text's
// characters were measured ahead, on one thread or several. Such a device measures and places
// as a fresh device, and reads the shared entries only: it looks up no character of the text
// itself (its font's entries stay the ones it started from). That includes a lead byte whose
// next byte is no trail byte (two characters then), a lone lead byte at the end and a control
// character.
TEST(QtTextDevice, ADeviceForAThreadStartsFromTheCharactersMeasuredAheadAndMeasuresAsAFreshOne)
{
    // Every character of the first level of kanji, and more, for several threads' shares.
    std::string kanji;
    for (int lead = 0x88; lead <= 0x8F; ++lead) {
        for (int trail = 0x40; trail <= 0xFC; ++trail) {
            const std::string character{static_cast<char>(lead), static_cast<char>(trail)};
            const std::u16string decoded = Cp932ToUtf16(character);
            if (decoded.size() == 1 && decoded[0] != u'\uFFFD') {
                kanji += character;
            }
        }
    }
    TFont utf8Font = WindowsFont("IPAGothic", 12);
    utf8Font.SetName("IPAGothic");
    utf8Font.SetCharset(UTF8_CHARSET);
    // Placed as glyphs of the face; summed only (the replacement character of a byte that is no
    // character); measured whole (a control character).
    const struct {
        const char* what;
        TFont font;
        std::string placed;
        std::string summedOnly;
        std::string whole;
    } cases[] = {
        {"code page 932", WindowsFont("ＭＳ ゴシック", 12), kanji + Sjis("かなカナ ＡＢＣ abc、。"), "\x81\x0D" "x\x88",
         Sjis("制御\x01文字")},
        {"code page 932, proportional", WindowsFont("ＭＳ Ｐゴシック", 12), kanji + Sjis("かなカナ abc"), "\x81\x0D",
         Sjis("制御\x01文字")},
        {"UTF-8", utf8Font, Cp932ToUtf8(kanji) + "かなカナ ＡＢＣ abc、。", "", "制御\x01文字"},
    };
    for (const auto& c : cases) {
        const TCodePage codePage = CodePageOfCharset(c.font.Charset());
        TCharacterCodes characters;
        const std::string summed = c.placed + c.summedOnly;
        characters.AddText(summed, codePage);
        characters.AddText(c.whole, codePage);
        for (const int threads : {1, 4}) {
            SCOPED_TRACE(std::string(c.what) + ", " + std::to_string(threads) + " threads");
            TQtTextDevice ahead;
            ahead.MeasureAhead(c.font, characters, threads);
            const std::unique_ptr<TTextDevice> made = ahead.MakeThreadDevice();
            auto& forThread = dynamic_cast<TQtTextDevice&>(*made);
            TQtTextDevice fresh;
            std::vector<std::int32_t> threadAdvances64(summed.size());
            std::vector<std::int32_t> freshAdvances64(summed.size());
            ASSERT_TRUE(fresh.CharacterAdvances(c.font, summed, freshAdvances64.data()));
            ASSERT_TRUE(forThread.CharacterAdvances(c.font, summed, threadAdvances64.data()));
            EXPECT_EQ(threadAdvances64, freshAdvances64);
            std::vector<TPlacedGlyph> threadGlyphs;
            std::vector<TPlacedGlyph> freshGlyphs;
            std::int64_t threadWidth64 = 0;
            std::int64_t freshWidth64 = 0;
            ASSERT_TRUE(fresh.Fonts().For(c.font).PlaceGlyphs(c.placed, freshGlyphs, freshWidth64));
            ASSERT_TRUE(forThread.Fonts().For(c.font).PlaceGlyphs(c.placed, threadGlyphs, threadWidth64));
            EXPECT_EQ(threadWidth64, freshWidth64);
            ASSERT_EQ(threadGlyphs.size(), freshGlyphs.size());
            for (std::size_t index = 0; index < freshGlyphs.size(); ++index) {
                EXPECT_EQ(threadGlyphs[index].glyph, freshGlyphs[index].glyph) << "glyph " << index;
                EXPECT_EQ(threadGlyphs[index].x64, freshGlyphs[index].x64) << "glyph " << index;
            }
            EXPECT_EQ(forThread.TextExtent(c.font, c.whole).cx, fresh.TextExtent(c.font, c.whole).cx);
            EXPECT_EQ(forThread.Fonts().For(c.font).Measures(), ahead.Fonts().For(c.font).Measures())
                << "the device for a thread looked a character up itself";
        }
    }
}

// Each character's advance, as the tables keep it for measuring and drawing, is what Qt
// measures the character alone to be, and its glyph the face's glyph of it: in code page 932
// over every character of it, in UTF-8 over blocks of Latin, Greek, Cyrillic, combining marks,
// punctuation with the format characters, Japanese, Hangul and the half- and full-width forms,
// the characters a face lacks from its fallback faces. The faces of Japanese text with and
// without proportional widths, bold, a face that kerns pairs, and a fallback face of IPAGothic
// itself, at printer and screen sizes.
TEST(QtFont, ACharactersAdvanceIsQtsMeasureOfTheCharacterAlone)
{
    struct TCase {
        const char* face;
        bool utf8;
        int points;
        int pixelsPerInch;
        TFontStyles style;
        // Characters measured and summed at least, so that the comparison covers the face.
        int atLeast;
    };
    const TCase cases[] = {
        {"ＭＳ ゴシック", false, 12, 600, 0, 7000},   {"ＭＳ ゴシック", false, 9, 96, 0, 7000},
        {"ＭＳ ゴシック", false, 11, 96, fsBold, 7000}, {"ＭＳ Ｐゴシック", false, 12, 600, 0, 7000},
        {"ＭＳ 明朝", false, 10, 96, 0, 7000},           {"DejaVu Sans", false, 12, 600, 0, 150},
        {"IPAGothic", true, 12, 600, 0, 1900},         {"IPAPGothic", true, 9, 96, fsBold, 1900},
        {"DejaVu Sans", true, 12, 600, 0, 900},        {"Nimbus Sans", true, 12, 600, 0, 500},
    };
    std::vector<std::string> cp932Characters;
    for (int byte = 0x20; byte <= 0xDF; ++byte) {
        if (byte < 0x7F || byte >= 0xA1) {
            cp932Characters.push_back(std::string(1, static_cast<char>(byte)));
        }
    }
    for (int lead = 0x81; lead <= 0xFC; ++lead) {
        if (!IsCp932LeadByte(static_cast<unsigned char>(lead))) {
            continue;
        }
        for (int trail = 0x40; trail <= 0xFC; ++trail) {
            if (trail != 0x7F) {
                cp932Characters.push_back(std::string{static_cast<char>(lead), static_cast<char>(trail)});
            }
        }
    }
    std::vector<std::string> utf8Characters;
    const std::pair<char32_t, char32_t> blocks[] = {
        {0x20, 0x24F},     {0x300, 0x36F},   {0x370, 0x4FF},   {0x1100, 0x1161}, {0x180B, 0x180F},
        {0x2000, 0x206F},  {0x3000, 0x30FF}, {0x3164, 0x3164}, {0x4E00, 0x5200}, {0xAC00, 0xAD00},
        {0xFE00, 0xFE0F},  {0xFEFF, 0xFEFF}, {0xFF00, 0xFFEF},
    };
    for (const auto& [first, last] : blocks) {
        for (char32_t codePoint = first; codePoint <= last; ++codePoint) {
            if (codePoint < 0x7F || codePoint >= 0xA0) {
                std::string bytes;
                AppendUtf8(bytes, codePoint);
                utf8Characters.push_back(bytes);
            }
        }
    }
    for (const TCase& testCase : cases) {
        SCOPED_TRACE(std::string(testCase.face) + (testCase.utf8 ? " UTF-8 " : " code page 932 ") +
                     std::to_string(testCase.points) + " points at " + std::to_string(testCase.pixelsPerInch));
        TFont font = WindowsFont(testCase.face, testCase.points, testCase.pixelsPerInch);
        font.SetStyle(testCase.style);
        if (testCase.utf8) {
            font.SetName(testCase.face);
            font.SetCharset(UTF8_CHARSET);
        }
        TQtFont measured(font);
        const QFontMetricsF qtMetrics(ToQFont(font));
        int summed = 0;
        for (const std::string& bytes : testCase.utf8 ? utf8Characters : cp932Characters) {
            // One advance for each byte: a character of two bytes has its advance at its first.
            std::int32_t advances64[4] = {-1, -1, -1, -1};
            if (!measured.CharacterAdvances(bytes, advances64)) {
                continue;
            }
            const std::int32_t advance64 = advances64[0];
            const QString character =
                testCase.utf8 ? QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()))
                              : QString::fromStdU16String(Cp932ToUtf16(bytes));
            // A code of no character measures as the replacement character.
            if (character.size() != 1 || character[0] == QChar::ReplacementCharacter) {
                continue;
            }
            ++summed;
            EXPECT_EQ(advance64, std::lround(qtMetrics.horizontalAdvance(character) * 64.0))
                << "U+" << std::hex << static_cast<unsigned>(character[0].unicode());
            std::vector<TPlacedGlyph> glyphs;
            std::vector<TQtFont::TFaceSpan> faceSpans;
            std::int64_t width64 = 0;
            if (measured.PlaceGlyphs(bytes, glyphs, width64, nullptr, &faceSpans) && faceSpans.empty() &&
                glyphs.size() == 1) {
                const QList<quint32> faceGlyphs = measured.Face().glyphIndexesForString(character);
                ASSERT_EQ(faceGlyphs.size(), 1);
                EXPECT_EQ(glyphs[0].glyph, faceGlyphs[0]) << "U+" << std::hex << static_cast<unsigned>(character[0].unicode());
                EXPECT_EQ(width64, advance64);
            }
        }
        EXPECT_GE(summed, testCase.atLeast);
    }
}

// The print fonts of a page thread start from the job's fonts' measures: a font of a face whose
// advances add up then places the characters measured without a face of its own from Qt, as
// the job's font places them, and its face is described as the job's fonts describe it. A
// character not measured makes the face from Qt, which stays the same face (the same number);
// so does text shaped whole. A face that kerns pairs is made from Qt at once.
TEST(QtFont, CharactersMeasuredAheadTogetherHaveTheEntriesOfTheWalksLookUps)
{
    // Measuring ahead looks up the characters a face maps all at once and takes their advances
    // from the face's tables; the walk looks up one character at a time through Qt. Both must
    // give every character the same entry: the same advance, glyph and face. Faces that kern
    // (DejaVu Sans) and styles Qt synthesises go the walk's way, and so do characters the face
    // lacks, which fallback faces draw.
    struct TCase {
        const char* face;
        bool utf8;
        int points;
        int pixelsPerInch;
        TFontStyles style;
        bool fromTables;
        // Characters of the font's own face compared at least, so that the comparison covers it.
        int atLeast;
    };
    const TCase cases[] = {
        {"ＭＳ ゴシック", false, 12, 600, 0, true, 7000},       {"ＭＳ ゴシック", false, 9, 96, 0, true, 7000},
        {"ＭＳ Ｐゴシック", false, 14, 600, 0, true, 7000},     {"ＭＳ 明朝", false, 10, 96, 0, true, 7000},
        {"ＭＳ Ｐ明朝", false, 7, 300, 0, true, 7000},          {"ＭＳ ゴシック", false, 11, 96, fsBold, false, 7000},
        {"DejaVu Sans", false, 12, 600, 0, false, 300},          {"ＭＳ ゴシック", true, 12, 600, 0, true, 5000},
        {"ＭＳ Ｐゴシック", true, 10, 96, 0, true, 5000},       {"DejaVu Sans", true, 12, 600, 0, false, 1500},
    };
    // Code page 932: every byte and every lead byte with every byte after it, split pairs and
    // unassigned codes among them. UTF-8: blocks of scripts IPAGothic has and lacks (Hangul,
    // Arabic, Thai, Devanagari, symbols), marks, format characters and controls.
    std::string cp932Text;
    for (int byte = 1; byte <= 0xFF; ++byte) {
        if (!IsCp932LeadByte(static_cast<unsigned char>(byte))) {
            cp932Text.push_back(static_cast<char>(byte));
        }
    }
    for (int lead = 0x81; lead <= 0xFC; ++lead) {
        if (IsCp932LeadByte(static_cast<unsigned char>(lead))) {
            for (int trail = 1; trail <= 0xFF; ++trail) {
                cp932Text += std::string{static_cast<char>(lead), static_cast<char>(trail)};
            }
        }
    }
    std::string utf8Text;
    const std::pair<char32_t, char32_t> blocks[] = {
        {0x01, 0x24F},   {0x300, 0x36F},   {0x370, 0x4FF},   {0x600, 0x63F},   {0x900, 0x93F},
        {0xE00, 0xE3F},  {0x1100, 0x113F}, {0x2000, 0x22FF}, {0x3000, 0x30FF}, {0x4E00, 0x6FFF},
        {0xAC00, 0xAC3F}, {0xFE00, 0xFFFD},
    };
    for (const auto& [first, last] : blocks) {
        for (char32_t codePoint = first; codePoint <= last; ++codePoint) {
            AppendUtf8(utf8Text, codePoint);
        }
    }
    for (const TCase& testCase : cases) {
        SCOPED_TRACE(std::string(testCase.face) + (testCase.utf8 ? " UTF-8 " : " code page 932 ") +
                     std::to_string(testCase.points) + " points at " + std::to_string(testCase.pixelsPerInch));
        TFont font = WindowsFont(testCase.face, testCase.points, testCase.pixelsPerInch);
        font.SetStyle(testCase.style);
        const std::string& text = testCase.utf8 ? utf8Text : cp932Text;
        if (testCase.utf8) {
            font.SetCharset(UTF8_CHARSET);
        }
        TCharacterCodes codes;
        codes.AddText(text, testCase.utf8 ? TCodePage::cpUtf8 : TCodePage::cp932);

        TQtFont ahead(font);
        ahead.MeasureAhead(codes);
        EXPECT_EQ(ahead.MeasuredAheadFromTables(), testCase.fromTables);
        // The walk's look-ups, one character after another in the order of their codes.
        TQtFont walked(font);
        std::vector<std::int32_t> advances64(4);
        const auto walk = [&](std::string_view character) { walked.CharacterAdvances(character, advances64.data()); };
        if (testCase.utf8) {
            ForEachUtf8Character(text, [&](std::size_t offset, std::size_t bytes, char32_t) {
                walk(std::string_view(text).substr(offset, bytes));
            });
        } else {
            ForEachCp932Character(text, [&](std::size_t offset, std::size_t bytes) {
                walk(std::string_view(text).substr(offset, bytes));
            });
        }
        const auto aheadEntries = ahead.Measures();
        const auto walkedEntries = walked.Measures();
        ASSERT_NE(aheadEntries, nullptr);
        ASSERT_NE(walkedEntries, nullptr);
        int ownGlyphs = 0;
        int fallbackGlyphs = 0;
        for (std::size_t code = 0; code < TCharacterCodes::kCodes; ++code) {
            const auto& measured = aheadEntries->characters[code];
            const auto& looked = walkedEntries->characters[code];
            SCOPED_TRACE("code " + std::to_string(code));
            // Every character is measured ahead but a lead byte alone, which has no entry.
            const bool loneLeadByte = code < 0x100 && !testCase.utf8 && IsCp932LeadByte(static_cast<unsigned char>(code));
            ASSERT_TRUE(!codes.Holds(code) || loneLeadByte || measured.advance64 != -1);
            // The walk of kerned text stops at a character it cannot sum, before the second
            // byte of a split pair.
            if (measured.advance64 == -1 || looked.advance64 == -1) {
                continue;
            }
            ASSERT_EQ(measured.advance64, looked.advance64);
            ASSERT_EQ(measured.glyph, looked.glyph);
            ASSERT_EQ(measured.character, looked.character);
            ASSERT_EQ(measured.face == 0, looked.face == 0);
            if (measured.face != 0) {
                ASSERT_EQ(FamilyOf(ahead.FallbackFace(measured.face)), FamilyOf(walked.FallbackFace(looked.face)));
                ++fallbackGlyphs;
            } else if (measured.advance64 >= 0 && measured.glyph != 0 && measured.glyph < 0xFFFE) {
                ++ownGlyphs;
            }
        }
        // The comparison covers the face: its characters, and in UTF-8 fallback faces'.
        EXPECT_GT(ownGlyphs, testCase.atLeast);
        if (testCase.utf8 && testCase.fromTables) {
            EXPECT_GT(fallbackGlyphs, 100);
        }
    }
}

TEST(QtPrintFonts, FontsStartedFromAJobsMeasuresPlaceTheCharactersMeasuredWithoutAFaceFromQt)
{
    struct TCase {
        const char* what;
        TFont font;
        std::string seen;
        std::string unseen;
        bool withoutFace;
    };
    TFont utf8Font = WindowsFont("IPAGothic", 12);
    utf8Font.SetName("IPAGothic");
    utf8Font.SetCharset(UTF8_CHARSET);
    const TCase cases[] = {
        {"code page 932", WindowsFont("ＭＳ ゴシック", 12), Utf8ToCp932("日本語のテキスト abc 123"),
         Utf8ToCp932("新しい漢字　ＸＹＺ"), true},
        {"proportional widths", WindowsFont("ＭＳ Ｐゴシック", 9), Utf8ToCp932("かなカナ abc"), Utf8ToCp932("漢字 xyz"),
         true},
        {"UTF-8", utf8Font, "日本語 abc", "新しい漢字 xyz", true},
        {"a face that kerns pairs", WindowsFont("DejaVu Sans", 12), "AVATAR To", "Yo LT", false},
    };
    const auto fontOf = [](TQtPrintFonts& fonts, const TFont& font) -> TQtFont& {
        return dynamic_cast<const TQtTextDevice&>(fonts.TextDevice()).Fonts().For(font);
    };
    const auto describedAlike = [](TPrintFace one, TPrintFace other) {
        EXPECT_EQ(one.file->FilePath(), other.file->FilePath());
        EXPECT_FALSE(one.file->FilePath().empty());
        EXPECT_EQ(one.file->FaceIndex(), other.file->FaceIndex());
        EXPECT_EQ(one.file->Name(), other.file->Name());
        EXPECT_EQ(one.byCharacter, other.byCharacter);
        EXPECT_EQ(one.name, other.name);
        EXPECT_EQ(one.emPixels, other.emPixels);
        EXPECT_EQ(one.os2Table, other.os2Table);
        EXPECT_EQ(one.headTable, other.headTable);
        EXPECT_EQ(one.toolkitBold, other.toolkitBold);
        EXPECT_EQ(one.toolkitItalic, other.toolkitItalic);
        EXPECT_EQ(one.bitmapsOnly, other.bitmapsOnly);
    };
    const auto sameGlyphs = [](const TPrintGlyphRun& one, const TPrintGlyphRun& other) {
        ASSERT_EQ(one.glyphs.size(), other.glyphs.size());
        for (std::size_t index = 0; index < one.glyphs.size(); ++index) {
            EXPECT_EQ(one.glyphs[index].glyph, other.glyphs[index].glyph) << index;
            EXPECT_EQ(one.glyphs[index].x64, other.glyphs[index].x64) << index;
        }
    };
    for (const TCase& testCase : cases) {
        SCOPED_TRACE(testCase.what);
        TQtPrintFonts job;
        TPrintGlyphRun jobRun;
        std::int64_t jobWidth64 = 0;
        ASSERT_TRUE(job.PlaceGlyphs(testCase.font, testCase.seen, jobRun, jobWidth64));
        const std::shared_ptr<const TPrintFontMeasures> measured = job.Measures();

        TQtPrintFonts thread;
        thread.StartFrom(measured);
        TPrintGlyphRun run;
        std::int64_t width64 = 0;
        ASSERT_TRUE(thread.PlaceGlyphs(testCase.font, testCase.seen, run, width64));
        EXPECT_EQ(fontOf(thread, testCase.font).HasFace(), !testCase.withoutFace);
        EXPECT_EQ(width64, jobWidth64);
        sameGlyphs(run, jobRun);
        const TPrintFontMetrics metrics = thread.Metrics(testCase.font);
        const TPrintFontMetrics jobMetrics = job.Metrics(testCase.font);
        EXPECT_EQ(metrics.ascent, jobMetrics.ascent);
        EXPECT_EQ(metrics.descent, jobMetrics.descent);
        EXPECT_EQ(metrics.underlinePosition, jobMetrics.underlinePosition);
        describedAlike(thread.Face(run.face), job.Face(jobRun.face));
        EXPECT_EQ(fontOf(thread, testCase.font).HasFace(), !testCase.withoutFace);

        TPrintGlyphRun unseenRun;
        TPrintGlyphRun jobUnseenRun;
        ASSERT_TRUE(thread.PlaceGlyphs(testCase.font, testCase.unseen, unseenRun, width64));
        ASSERT_TRUE(job.PlaceGlyphs(testCase.font, testCase.unseen, jobUnseenRun, jobWidth64));
        EXPECT_TRUE(fontOf(thread, testCase.font).HasFace());
        EXPECT_EQ(width64, jobWidth64);
        sameGlyphs(unseenRun, jobUnseenRun);
        EXPECT_EQ(unseenRun.face, run.face);
        describedAlike(thread.Face(unseenRun.face), job.Face(jobUnseenRun.face));

        // Text shaped whole: a control character is measured apart from its neighbours.
        std::vector<TPrintGlyphRun> shaped;
        thread.ShapeText(testCase.font, testCase.seen + "\x01" + testCase.unseen, shaped);
        ASSERT_FALSE(shaped.empty());
        EXPECT_EQ(shaped.front().face, run.face);
    }
}
