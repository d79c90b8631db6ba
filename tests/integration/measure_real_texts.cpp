// Summed advances against Qt's whole-string measure on real texts (Japanese and English
// messages, C headers with tabs) in the IPA fonts, whose widths add up, and in DejaVu Sans,
// which kerns: every summed width is the whole-string figure, and the pages and rows come out
// as with whole-string measuring and as the bisection over whole lines gives them.
#include <gtest/gtest.h>

#include <QFontMetricsF>
#include <QGlyphRun>
#include <QRawFont>
#include <QTextLayout>

#include <algorithm>
#include <cmath>
#include <memory>
#include <numeric>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "platform/ByteText.h"
#include "platform/Canvas.h"
#include "platform/PrinterSelection.h"
#include "platform/ScriptedPrinter.h"
#include "platform/Utf8Text.h"
#include "platform/qt/QtBridge.h"
#include "platform/qt/QtFontCache.h"
#include "platform/qt/QtTextDevice.h"
#include "preview/LayoutRules.h"
#include "preview/PrevBox.h"
#include "tests/support/DesignRows.h"
#include "tests/support/Probe.h"
#include "tests/support/RealTexts.h"
#include "tests/support/ScriptedPrinterFixture.h"

namespace {

using Probe = TPreviewBoxProbe;

// Qt's measure of every string whole, never summed: what the layout rules were written for.
class TWholeStringQtDevice final : public TTextDevice {
public:
    TSize TextExtent(const TFont& font, std::string_view bytes) const override
    {
        if (!metrics_ || !(metrics_->first == font)) {
            metrics_.emplace(font, QFontMetricsF(ToQFont(font)));
        }
        const QFontMetricsF& metrics = metrics_->second;
        return TSize{static_cast<int>(std::lround(metrics.horizontalAdvance(TextToQString(bytes, font)))),
                     static_cast<int>(std::lround(metrics.ascent() + metrics.descent()))};
    }

private:
    mutable std::optional<std::pair<TFont, QFontMetricsF>> metrics_;
};

struct TFace {
    const char* name;
    // Its advances add up; else it kerns pairs, and text of the scripts it kerns (here the
    // English messages and the C headers, not the Japanese lines drawn from a fallback face) is
    // summed through the pairs' adjustments.
    bool widthsAddUp;
};
const TFace kFaces[] = {{"IPAGothic", true}, {"IPAPGothic", true}, {"IPAMincho", true}, {"DejaVu Sans", false}};

bool SummedIn(const TFace& face, const char* textName)
{
    return face.widthsAddUp || std::string(textName) != "Japanese messages";
}

struct TNamedText {
    const char* name;
    AnsiString text;
};

const std::vector<TNamedText>& Texts()
{
    static const std::vector<TNamedText> texts = {
        {"Japanese messages", real_texts::JapaneseText()},
        {"English messages", real_texts::EnglishText()},
        {"C headers", real_texts::CSourceText()},
    };
    return texts;
}

TFont PrinterFont(const char* face)
{
    TFont font;
    font.SetPixelsPerInch(600);
    font.SetName(Utf8ToCp932(face));
    font.SetSize(12);
    return font;
}

TFont Utf8PrinterFont(const char* face)
{
    TFont font = PrinterFont(face);
    font.SetName(face);
    font.SetCharset(UTF8_CHARSET);
    return font;
}

std::vector<std::string> Lines(const AnsiString& text)
{
    std::vector<std::string> lines;
    for (std::size_t start = 0; start < text.size();) {
        const int length = LineLength(text.c_str() + start);
        lines.push_back(text.substr(start, static_cast<std::size_t>(length)));
        start += static_cast<std::size_t>(length) + 2;
    }
    return lines;
}

class RealTextsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const TNamedText& text : Texts()) {
            if (text.text.empty()) {
                GTEST_SKIP() << "no " << text.name << " on this system";
            }
        }
    }
};

TEST_F(RealTextsTest, SummedWidthsAreTheWholeStringMeasure)
{
    const std::unique_ptr<TTextDevice> device = MakeQtTextDevice();
    for (const TFace& face : kFaces) {
        const TFont font = PrinterFont(face.name);
        const QFontMetricsF metrics(ToQFont(font));
        const auto whole = [&](std::string_view bytes) {
            return static_cast<int>(std::lround(metrics.horizontalAdvance(Cp932ToQString(bytes))));
        };
        ASSERT_EQ(QRawFont::fromFont(ToQFont(font)).familyName(), face.name) << "the face is not installed";
        for (const TNamedText& named : Texts()) {
            int lines = 0;
            int summedLines = 0;
            long long comparedWidths = 0;
            for (const std::string& sourceLine : Lines(named.text)) {
                // What the layout measures: tabs as the spaces they expand to.
                const std::string line = ExpandTabs(sourceLine, 8);
                ++lines;
                std::vector<std::int32_t> advances64(line.size());
                if (!device->CharacterAdvances(font, line, advances64.data())) {
                    continue;
                }
                ++summedLines;
                // Every candidate of the first lines, then a few of each line: character ends and
                // a cut-off lead byte, which measures as the replacement character.
                const bool everyCandidate = lines <= 300;
                std::int64_t sum64 = 0;
                ForEachCp932Character(line, [&](std::size_t offset, std::size_t characterBytes) {
                    const std::size_t end = offset + characterBytes;
                    const bool sampled = everyCandidate || end == line.size() || end % 17 < 2;
                    if (characterBytes == 2 && sampled) {
                        std::int32_t lone64 = 0;
                        EXPECT_TRUE(device->CharacterAdvances(font, line.substr(offset, 1), &lone64));
                        const std::string cut = line.substr(0, offset + 1);
                        EXPECT_EQ(RoundedAdvancePixels(sum64 + lone64), whole(cut)) << face.name << ": " << cut;
                        ++comparedWidths;
                    }
                    sum64 = std::accumulate(advances64.begin() + static_cast<std::ptrdiff_t>(offset),
                                            advances64.begin() + static_cast<std::ptrdiff_t>(end), sum64);
                    if (sampled) {
                        const std::string prefix = line.substr(0, end);
                        EXPECT_EQ(RoundedAdvancePixels(sum64), whole(prefix)) << face.name << ": " << prefix;
                        ++comparedWidths;
                    }
                });
                EXPECT_EQ(device->TextExtent(font, line).cx, whole(line)) << face.name << ": " << line;
            }
            if (SummedIn(face, named.name)) {
                EXPECT_GE(summedLines, lines * 95 / 100) << face.name << ", " << named.name;
                EXPECT_GT(comparedWidths, 10'000) << face.name << ", " << named.name;
            } else {
                // Only its lines without Japanese characters are summed.
                EXPECT_LT(summedLines, lines / 2) << face.name << ", " << named.name;
            }
        }
    }
}

// Rows of kerned text are drawn from the same sums: where the glyphs of an English line in
// DejaVu Sans are placed from the characters' advances, the pairs' adjustments and the words
// with ligatures as Qt shapes them alone, they are the glyphs Qt's layout shapes for the whole
// line, at its positions, and together they stand for the line's characters.
TEST_F(RealTextsTest, KernedGlyphsArePlacedWhereQtsLayoutPutsThem)
{
    const TFont font = PrinterFont("DejaVu Sans");
    TQtFontCache fonts;
    TQtFont& qtFont = fonts.For(font);
    ASSERT_TRUE(qtFont.KernsPairs());
    int lines = 0;
    int placedLines = 0;
    int kernedLines = 0;
    int ligatureLines = 0;
    for (const std::string& line : Lines(real_texts::EnglishText())) {
        if (line.find_first_not_of(' ') == std::string::npos) {
            continue;
        }
        if (++lines > 3000) {
            break;
        }
        std::vector<TPlacedGlyph> placed;
        std::vector<std::u16string> texts;
        std::int64_t width64 = 0;
        if (!qtFont.PlaceGlyphs(line, placed, width64, &texts)) {
            continue;
        }
        ++placedLines;
        const QString decoded = Cp932ToQString(line);
        QTextLayout layout(decoded, qtFont.Font());
        layout.beginLayout();
        QTextLine textLine = layout.createLine();
        layout.endLayout();
        const QList<QGlyphRun> runs = textLine.glyphRuns();
        ASSERT_EQ(runs.size(), 1) << line;
        const QList<quint32> glyphs = runs.front().glyphIndexes();
        const QList<QPointF> positions = runs.front().positions();
        ASSERT_EQ(static_cast<qsizetype>(placed.size()), glyphs.size()) << line;
        bool kerned = false;
        for (qsizetype index = 0; index < glyphs.size(); ++index) {
            const auto at = static_cast<std::size_t>(index);
            EXPECT_EQ(placed[at].glyph, glyphs[index]) << line;
            EXPECT_EQ(placed[at].x64, std::lround(positions[index].x() * 64)) << line;
            kerned = kerned || (at > 0 && placed[at].x64 != placed[at - 1].x64 + placed[at - 1].advance64);
        }
        kernedLines += kerned ? 1 : 0;
        EXPECT_EQ(width64, std::lround(textLine.horizontalAdvance() * 64)) << line;
        if (!texts.empty()) {
            ++ligatureLines;
            ASSERT_EQ(texts.size(), placed.size()) << line;
            std::u16string joined;
            for (const std::u16string& text : texts) {
                joined += text;
            }
            EXPECT_EQ(joined, decoded.toStdU16String()) << line;
        }
    }
    EXPECT_GT(placedLines, lines * 9 / 10);
    EXPECT_GT(kernedLines, placedLines / 10) << "the sample kerns";
    EXPECT_GT(ligatureLines, 10) << "the sample has ligatures";
}

// Rows of code page 932 and of UTF-8 text in faces whose widths add up are drawn as the glyphs
// Qt's layout of the whole row shapes, at its positions: the first time a row's characters are
// met (each looked up as it comes, after those met on earlier rows), and again once all are
// known. A row with bytes that are no character (cut off, or a broken sequence), which stand
// for the replacement character, or with a character the face lacks draws from another face,
// and is not placed; a line end in a row draws nothing.
TEST_F(RealTextsTest, RowsArePlacedAsQtLaysThemOut)
{
    const std::string utf8Japanese = Cp932ToUtf8(real_texts::JapaneseText());
    const struct {
        const char* what;
        TFont (*font)(const char* face);
        std::string text;
        std::vector<std::string> brokenEnds;
    } codePages[] = {
        {"code page 932", PrinterFont, real_texts::JapaneseText(), {"\x88", "\x81\x0D"}},
        {"UTF-8", Utf8PrinterFont, utf8Japanese, {"\xE3\x81", "\xE3\x41", "\xFF", "\xE1\x83\x90"}},
    };
    for (const auto& codePage : codePages) {
        for (const TFace& face : kFaces) {
            if (!face.widthsAddUp) {
                continue;
            }
            SCOPED_TRACE(std::string(codePage.what) + ", " + face.name);
            const TFont font = codePage.font(face.name);
            const bool utf8 = CodePageOfCharset(font.Charset()) == TCodePage::cpUtf8;
            const auto decoded = [utf8](const std::string& bytes) {
                return utf8 ? QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size())) : Cp932ToQString(bytes);
            };
            TQtFontCache fonts;
            TQtFont& qtFont = fonts.For(font);
            std::vector<std::string> rows;
            for (const std::string& line : Lines(codePage.text)) {
                if (!line.empty() && rows.size() < 2000) {
                    rows.push_back(ExpandTabs(line, 8, utf8 ? TCodePage::cpUtf8 : TCodePage::cp932));
                }
            }
            std::vector<std::vector<TPlacedGlyph>> firstPlaced(rows.size());
            std::vector<bool> placedFirst(rows.size(), false);
            for (const bool known : {false, true}) {
                int placedRows = 0;
                for (std::size_t row = 0; row < rows.size(); ++row) {
                    const std::string& line = rows[row];
                    std::vector<TPlacedGlyph> placed;
                    std::int64_t width64 = 0;
                    const bool placedNow = qtFont.PlaceGlyphs(line, placed, width64);
                    if (known) {
                        EXPECT_EQ(placedNow, placedFirst[row]) << line;
                    } else {
                        placedFirst[row] = placedNow;
                    }
                    if (!placedNow) {
                        continue;
                    }
                    ++placedRows;
                    const QString units = decoded(line);
                    QTextLayout layout(units, qtFont.Font());
                    const QTextLine textLine = LayOutOneLine(layout);
                    std::vector<std::pair<quint32, long>> theirs;
                    for (const QGlyphRun& run : textLine.glyphRuns()) {
                        ASSERT_EQ(run.rawFont().familyName(), face.name) << line;
                        const QList<quint32> glyphs = run.glyphIndexes();
                        const QList<QPointF> positions = run.positions();
                        for (qsizetype index = 0; index < glyphs.size(); ++index) {
                            theirs.emplace_back(glyphs[index], std::lround(positions[index].x() * 64));
                        }
                    }
                    std::vector<std::pair<quint32, long>> ours;
                    for (const TPlacedGlyph& glyph : placed) {
                        ours.emplace_back(glyph.glyph, glyph.x64);
                    }
                    EXPECT_EQ(ours, theirs) << line;
                    EXPECT_EQ(width64, std::lround(textLine.horizontalAdvance() * 64)) << line;
                    ASSERT_EQ(static_cast<qsizetype>(placed.size()), units.size()) << line;
                    for (std::size_t index = 0; index < placed.size(); ++index) {
                        EXPECT_EQ(placed[index].character, units[static_cast<qsizetype>(index)].unicode()) << line;
                        EXPECT_EQ(placed[index].advance64,
                                  (index + 1 < placed.size() ? placed[index + 1].x64 : width64) - placed[index].x64)
                            << line;
                    }
                    if (known) {
                        ASSERT_EQ(placed.size(), firstPlaced[row].size()) << line;
                        for (std::size_t index = 0; index < placed.size(); ++index) {
                            EXPECT_EQ(placed[index].glyph, firstPlaced[row][index].glyph) << line;
                            EXPECT_EQ(placed[index].x64, firstPlaced[row][index].x64) << line;
                        }
                    } else {
                        firstPlaced[row] = placed;
                    }
                }
                EXPECT_GT(placedRows, static_cast<int>(rows.size()) * 95 / 100);
            }
            // Rows whose end or middle draws from another face, after a row of the same
            // characters placed.
            const std::string row = rows.front();
            std::vector<TPlacedGlyph> rowGlyphs;
            std::int64_t rowWidth64 = 0;
            ASSERT_TRUE(qtFont.PlaceGlyphs(row, rowGlyphs, rowWidth64));
            for (const std::string& brokenEnd : codePage.brokenEnds) {
                for (const std::string& broken : {row + brokenEnd, row + brokenEnd + row, brokenEnd + row}) {
                    std::vector<TPlacedGlyph> placed;
                    std::int64_t width64 = 0;
                    EXPECT_FALSE(qtFont.PlaceGlyphs(broken, placed, width64)) << broken;
                }
            }
            // Line and page ends inside a row take no room and draw nothing, the first time they
            // are met and once known.
            for (const char* end : {"\r", "\n", "\f", "\r", "\n", "\f"}) {
                std::vector<TPlacedGlyph> placed;
                std::int64_t width64 = 0;
                ASSERT_TRUE(qtFont.PlaceGlyphs(row + end + row, placed, width64));
                EXPECT_EQ(width64, 2 * rowWidth64);
                ASSERT_EQ(placed.size(), 2 * rowGlyphs.size());
                for (std::size_t index = 0; index < rowGlyphs.size(); ++index) {
                    EXPECT_EQ(placed[index + rowGlyphs.size()].glyph, rowGlyphs[index].glyph);
                    EXPECT_EQ(placed[index + rowGlyphs.size()].x64, rowGlyphs[index].x64 + rowWidth64);
                }
            }
        }
    }
}

// Qt's measure of a UTF-8 string whole, in 1/64 pixel.
std::int64_t QtWidth64(TQtFont& qtFont, std::string_view bytes)
{
    return std::llround(qtFont.Metrics().horizontalAdvance(QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()))) * 64);
}

// A UTF-8 line measured and placed as Qt's layout of the whole line measures and draws it:
// the device's width is Qt's; where the characters' advances are summed, every character's end
// is Qt's measure of the line up to there, and the glyphs placed across faces are the ones Qt
// shapes for the line, of the same faces, at its positions. Whether the line was summed.
bool ExpectAsQtLaysOut(TQtFont& qtFont, const std::string& line)
{
    EXPECT_EQ(std::llround(qtFont.Width(line) * 64), QtWidth64(qtFont, line)) << line;
    std::vector<std::int32_t> advances64(line.size());
    if (!qtFont.CharacterAdvances(line, advances64.data())) {
        return false;
    }
    std::int64_t sum64 = 0;
    ForEachUtf8Character(line, [&](std::size_t offset, std::size_t characterBytes, char32_t) {
        sum64 = std::accumulate(advances64.begin() + static_cast<std::ptrdiff_t>(offset),
                                advances64.begin() + static_cast<std::ptrdiff_t>(offset + characterBytes), sum64);
        const std::string_view prefix(line.data(), offset + characterBytes);
        EXPECT_EQ(sum64, QtWidth64(qtFont, prefix)) << prefix;
        return true;
    });
    std::vector<TPlacedGlyph> placed;
    std::vector<TQtFont::TFaceSpan> faceSpans;
    std::int64_t width64 = 0;
    EXPECT_TRUE(qtFont.PlaceGlyphs(line, placed, width64, nullptr, &faceSpans)) << line;
    EXPECT_EQ(width64, sum64) << line;
    // Glyphs as (face, glyph, position): a run per face, in whatever order the runs come.
    using TDrawn = std::multiset<std::tuple<QString, quint32, long long>>;
    TDrawn ours;
    for (std::size_t glyph = 0; glyph < placed.size(); ++glyph) {
        int face = 0;
        for (const TQtFont::TFaceSpan& span : faceSpans) {
            if (span.firstGlyph <= glyph) {
                face = span.face;
            }
        }
        const QRawFont& raw = face == 0 ? qtFont.Face() : qtFont.FallbackFace(face);
        ours.emplace(raw.familyName() + " " + raw.styleName(), placed[glyph].glyph, placed[glyph].x64);
    }
    const QString decoded = QString::fromUtf8(line.data(), static_cast<qsizetype>(line.size()));
    QTextLayout layout(decoded, qtFont.Font());
    const QTextLine textLine = LayOutOneLine(layout);
    TDrawn theirs;
    for (const QGlyphRun& run : textLine.glyphRuns()) {
        const QList<quint32> glyphs = run.glyphIndexes();
        const QList<QPointF> positions = run.positions();
        for (qsizetype index = 0; index < glyphs.size(); ++index) {
            theirs.emplace(run.rawFont().familyName() + " " + run.rawFont().styleName(), glyphs[index],
                           std::llround(positions[index].x() * 64));
        }
    }
    EXPECT_EQ(ours, theirs) << line;
    return true;
}

// Characters the face lacks (the narrow no-break space of French punctuation, letters of place
// names) are summed from the fallback faces Qt draws them from: rows of French messages in
// IPAGothic measure and draw as Qt's layout of the whole row does.
TEST_F(RealTextsTest, CharactersOfFallbackFacesAreSummedAsQtLaysOutTheLine)
{
    const std::string text = real_texts::FrenchText();
    if (text.empty()) {
        GTEST_SKIP() << "no French message catalogues on this system";
    }
    TQtFontCache fonts;
    TQtFont& qtFont = fonts.For(Utf8PrinterFont("IPAGothic"));
    ASSERT_EQ(qtFont.Face().familyName(), "IPAGothic");
    int fallbackLines = 0;
    int summedFallbackLines = 0;
    for (const std::string& line : Lines(text)) {
        const QString decoded = QString::fromUtf8(line.data(), static_cast<qsizetype>(line.size()));
        const QList<uint> codePoints = decoded.toUcs4();
        if (std::all_of(codePoints.begin(), codePoints.end(),
                        [&](uint codePoint) { return qtFont.Face().supportsCharacter(codePoint); })) {
            continue;
        }
        ++fallbackLines;
        summedFallbackLines += ExpectAsQtLaysOut(qtFont, line) ? 1 : 0;
    }
    EXPECT_GT(fallbackLines, 100);
    EXPECT_GE(summedFallbackLines, fallbackLines * 9 / 10);
}

// UTF-8 French in a face that kerns pairs and has ligatures: words without a substitution are
// summed without a look-up of their own, the others as Qt shapes them; every character's end
// measures and every glyph stands as in Qt's layout of the whole line.
TEST_F(RealTextsTest, KernedFrenchIsSummedAndPlacedAsQtLaysOutTheLine)
{
    const std::string text = real_texts::FrenchText();
    if (text.empty()) {
        GTEST_SKIP() << "no French message catalogues on this system";
    }
    TQtFontCache fonts;
    TQtFont& qtFont = fonts.For(Utf8PrinterFont("DejaVu Sans"));
    ASSERT_TRUE(qtFont.KernsPairs());
    int lines = 0;
    int summedLines = 0;
    int ligatureLines = 0;
    for (const std::string& line : Lines(text)) {
        if (line.empty() || ++lines > 2500) {
            continue;
        }
        ligatureLines += line.find("fi") != std::string::npos || line.find("ff") != std::string::npos ? 1 : 0;
        summedLines += ExpectAsQtLaysOut(qtFont, line) ? 1 : 0;
    }
    EXPECT_GE(summedLines, std::min(lines, 2500) * 9 / 10);
    EXPECT_GT(ligatureLines, 100) << "the sample has ligatures";
}

// Where a fallback character's face depends on its neighbours (a character of no script in
// another script's run, letters of a face that kerns side by side), the measure stays Qt's.
TEST_F(RealTextsTest, FallbackCharactersThatShapeWithTheirNeighboursAreMeasuredAsQtDoes)
{
    struct TCase {
        const char* what;
        const char* line;
    };
    const TCase kCases[] = {
        {"narrow no-break spaces in French", "Attention\u202F: le fichier «\u202Fa\u202F» manque\u202F!"},
        {"a narrow no-break space between Han characters", "\u6f22\u5b57\u202F\u6f22\u5b57"},
        {"a narrow no-break space before Han characters", "\u202F\u6f22\u5b57 abc"},
        {"a narrow no-break space after kana", "\u3072\u3089\u304c\u306a\u202F: fin"},
        {"letters of a fallback face that kerns them side by side", "\u0110\u0178 et \u011e\u0178, K\u0131r\u0131kkale"},
        {"a fallback letter alone", "Ia\u0219i et Bac\u0103u"},
        {"Hangul among Japanese", "\u65e5\u672c\u8a9e\uc640 \ud55c\uad6d\uc5b4 \uac00"},
    };
    TQtFontCache fonts;
    for (const char* face : {"IPAGothic", "IPAMincho"}) {
        TQtFont& qtFont = fonts.For(Utf8PrinterFont(face));
        for (const TCase& tested : kCases) {
            SCOPED_TRACE(std::string(face) + ": " + tested.what);
            ExpectAsQtLaysOut(qtFont, tested.line);
        }
        EXPECT_TRUE(ExpectAsQtLaysOut(qtFont, kCases[0].line)) << face << ": French is summed";
        EXPECT_TRUE(ExpectAsQtLaysOut(qtFont, kCases[5].line)) << face << ": a fallback letter alone is summed";
        EXPECT_FALSE(ExpectAsQtLaysOut(qtFont, kCases[4].line)) << face << ": the pairs kern";
    }
}

// Every page of a text from the start, measured only, with a text device on the printer.
class TPagedText {
public:
    TPagedText(std::unique_ptr<TTextDevice> device, const TFont& font)
        : previous_(SetPrinter(std::make_unique<TScriptedPrinter>(TScriptedPrinterMetrics{}, std::move(device))))
    {
        box_ = std::make_unique<TPreviewBox>(nullptr);
        TFont screenFont = font;
        screenFont.SetPixelsPerInch(96);
        screenFont.SetSize(12);
        box_->SetFont(&screenFont);
    }
    ~TPagedText()
    {
        box_.reset();
        SetPrinter(std::move(previous_));
    }

    std::vector<std::pair<int, int>> Pages(const AnsiString& text)
    {
        TMetafile picture;
        TMetafileCanvas surface(picture, Printer());
        Probe::PrepareSurfaceFont(*box_, surface);
        const TRect column{0, 0, box_->GetPartitionWidth(), box_->GetPartitionHeight()};
        std::vector<std::pair<int, int>> pages;
        std::size_t position = 0;
        int firstRow = 1;
        while (position < text.size()) {
            const auto page = box_->LayoutPage(surface, text.c_str() + position, column, firstRow, true);
            if (page.first == 0) {
                break;
            }
            pages.push_back(page);
            position += static_cast<std::size_t>(page.first);
            firstRow += page.second;
        }
        return pages;
    }

    // The rows of the first `pageCount` pages as drawn.
    std::vector<std::string> DrawnRows(const AnsiString& text, int pageCount)
    {
        TMetafile picture;
        TMetafileCanvas surface(picture, Printer());
        Probe::PrepareSurfaceFont(*box_, surface);
        const TRect column{0, 0, box_->GetPartitionWidth(), box_->GetPartitionHeight()};
        std::size_t position = 0;
        for (int page = 0; page < pageCount && position < text.size(); ++page) {
            position +=
                static_cast<std::size_t>(box_->LayoutPage(surface, text.c_str() + position, column, 1, false).first);
        }
        std::vector<std::string> rows;
        for (const TRecordedText& drawn : RecordedTexts(picture)) {
            rows.push_back(drawn.Text);
        }
        return rows;
    }

    TPreviewBox& Box() { return *box_; }
    TFont SurfaceFont()
    {
        TMetafile picture;
        TMetafileCanvas surface(picture, Printer());
        Probe::PrepareSurfaceFont(*box_, surface);
        return surface.Font();
    }

private:
    std::unique_ptr<TPrinter> previous_;
    std::unique_ptr<TPreviewBox> box_;
};

TEST_F(RealTextsTest, PagesAndRowsAreThoseOfWholeStringMeasuring)
{
    for (const TFace& face : kFaces) {
        const TFont font = PrinterFont(face.name);
        for (const TNamedText& named : Texts()) {
            std::vector<std::pair<int, int>> summedPages;
            std::vector<std::string> summedRows;
            {
                TPagedText paged(MakeQtTextDevice(), font);
                summedPages = paged.Pages(named.text);
                summedRows = paged.DrawnRows(named.text, 3);
            }
            TPagedText whole(std::make_unique<TWholeStringQtDevice>(), font);
            EXPECT_EQ(summedPages, whole.Pages(named.text)) << face.name << ", " << named.name;
            ASSERT_GT(summedPages.size(), 3u) << named.name;

            // The first pages' rows are what the bisection over each whole line gives.
            const TFont surfaceFont = whole.SurfaceFont();
            const QFontMetricsF metrics(ToQFont(surfaceFont));
            const auto wholeWidth = [&](std::string_view bytes) {
                return static_cast<int>(std::lround(metrics.horizontalAdvance(Cp932ToQString(bytes))));
            };
            std::vector<std::string> designRows;
            for (const auto& row :
                 design_rows::DesignRowsOf(named.text, wholeWidth, whole.Box().GetPartitionWidth() + 1, 8,
                                           static_cast<int>(summedRows.size()))) {
                designRows.push_back(row.text);
            }
            EXPECT_EQ(summedRows, designRows) << face.name << ", " << named.name;
        }
    }
}

} // namespace
