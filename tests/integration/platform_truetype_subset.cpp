// TrueType subsets of the real fonts (IPAGothic; DejaVu Sans, whose accented letters are
// composite glyphs, some built from composites), from Qt's copies of their tables and as print
// jobs read them from the faces' files, loaded back by Qt's font engine: every glyph kept draws
// and advances as in the face, glyph ids unchanged, and every other glyph is empty; tables that
// cannot make a subset are refused.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QFont>
#include <QList>
#include <QPainterPath>
#include <QRawFont>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/print/TrueTypeSubset.h"
#include "platform/qt/QtFontTables.h"

namespace {

constexpr int kPixelSize = 100;

QRawFont Face(const char* family)
{
    QFont font(QString::fromUtf8(family));
    font.setPixelSize(kPixelSize);
    font.setHintingPreference(QFont::PreferNoHinting);
    return QRawFont::fromFont(font);
}

TFontTable Owning(std::string bytes)
{
    const auto owner = std::make_shared<const std::string>(std::move(bytes));
    return TFontTable(owner, *owner);
}

// Qt's copies of the face's tables.
TFontTableSource TablesOf(const QRawFont& face)
{
    return [face](const char* tag) { return Owning(face.fontTable(tag).toStdString()); };
}

std::uint32_t ReadUnsigned(const QByteArray& table, qsizetype offset, int bytes)
{
    std::uint32_t value = 0;
    for (int i = 0; i < bytes; ++i) {
        value = (value << 8) | static_cast<unsigned char>(table.at(offset + i));
    }
    return value;
}

// The glyph's count of contours in the face's own tables: -1 for a composite glyph.
int ContourCount(const QRawFont& face, std::uint32_t glyph)
{
    const QByteArray loca = face.fontTable("loca");
    const QByteArray glyf = face.fontTable("glyf");
    const bool longOffsets = ReadUnsigned(face.fontTable("head"), 50, 2) == 1;
    const qsizetype offset = longOffsets ? ReadUnsigned(loca, glyph * 4, 4) : ReadUnsigned(loca, glyph * 2, 2) * 2;
    return static_cast<std::int16_t>(ReadUnsigned(glyf, offset, 2));
}

quint32 GlyphOf(const QRawFont& face, const char* utf8Character)
{
    const QList<quint32> glyphs = face.glyphIndexesForString(QString::fromUtf8(utf8Character));
    return glyphs.size() == 1 ? glyphs.front() : 0;
}

struct TSubsetCase {
    const char* family;
    // The characters whose glyphs are asked for. `composites` are composite glyphs among them
    // and among their components, which hold the glyphs of `components`, not asked for.
    const char* requested;
    std::vector<const char*> composites;
    std::vector<const char*> components;
    // Characters whose glyphs are neither asked for nor components.
    std::vector<const char*> leftOut;
};

const TSubsetCase kSubsetCases[] = {
    {"IPAGothic", "漢字かなカナABCｶﾅ", {}, {}, {"語", "x", "ア"}},
    // é is e with an acute; ǻ is å, itself a with a ring, with an acute above; ¼ is three
    // glyphs, the first two placed by 16-bit offsets.
    {"DejaVu Sans", "Wǻé¼", {"ǻ", "å", "é", "¼"}, {"a", "e"}, {"x", "b", "E"}},
};

TEST(TrueTypeSubset, KeptGlyphsDrawAndAdvanceAsInTheFaceAndTheRestAreEmpty)
{
    for (const TSubsetCase& subsetCase : kSubsetCases) {
        SCOPED_TRACE(subsetCase.family);
        const QRawFont face = Face(subsetCase.family);
        ASSERT_EQ(face.familyName(), QString::fromUtf8(subsetCase.family));
        const QList<quint32> requested = face.glyphIndexesForString(QString::fromUtf8(subsetCase.requested));
        std::vector<std::uint16_t> glyphs(requested.begin(), requested.end());

        const TQtFontTables fileTables(face);
        ASSERT_TRUE(fileTables.ReadsFile());
        const std::optional<std::string> subset = SubsetTrueType(TablesOf(face), glyphs);
        ASSERT_TRUE(subset.has_value());
        EXPECT_EQ(SubsetTrueType(fileTables, glyphs), subset) << "from the face's file";
        EXPECT_LT(subset->size(), static_cast<std::size_t>(face.fontTable("glyf").size()) / 4);
        QRawFont loaded;
        loaded.loadFromData(QByteArray::fromStdString(*subset), kPixelSize, QFont::PreferNoHinting);
        ASSERT_TRUE(loaded.isValid());

        const auto expectKept = [&](quint32 glyph, const std::string& what) {
            const QPainterPath original = face.pathForGlyph(glyph);
            ASSERT_FALSE(original.isEmpty()) << what << ": no outline in the face";
            const QPainterPath kept = loaded.pathForGlyph(glyph);
            EXPECT_TRUE(kept == original) << what << " (glyph " << glyph << "): " << kept.elementCount()
                                          << " outline elements, the face's " << original.elementCount();
            EXPECT_EQ(loaded.advancesForGlyphIndexes({glyph}), face.advancesForGlyphIndexes({glyph}))
                << what << " (glyph " << glyph << ")";
        };
        for (const quint32 glyph : requested) {
            expectKept(glyph, "asked for");
        }
        expectKept(0, "the missing glyph");
        for (const char* composite : subsetCase.composites) {
            EXPECT_EQ(ContourCount(face, GlyphOf(face, composite)), -1) << composite << " is not composite here";
        }
        for (const char* component : subsetCase.components) {
            expectKept(GlyphOf(face, component), std::string("component ") + component);
        }
        for (const char* other : subsetCase.leftOut) {
            const quint32 glyph = GlyphOf(face, other);
            ASSERT_FALSE(face.pathForGlyph(glyph).isEmpty()) << other;
            EXPECT_TRUE(loaded.pathForGlyph(glyph).isEmpty()) << other << " (glyph " << glyph << ") is kept";
        }
    }
}

// The face's tables with one of them replaced, "" for a table the face lacks.
TFontTableSource WithTable(const QRawFont& face, const char* replacedTag,
                           const std::function<std::string(std::string)>& replace)
{
    return [face, replacedTag, replace](const char* tag) {
        std::string table = face.fontTable(tag).toStdString();
        return Owning(std::string(tag) == replacedTag ? replace(std::move(table)) : std::move(table));
    };
}

void PutUnsigned(std::string& table, std::size_t offset, std::uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i) {
        table[offset + static_cast<std::size_t>(i)] = static_cast<char>((value >> (8 * (bytes - 1 - i))) & 0xFF);
    }
}

// A subset of nothing but empty glyphs (spaces, and a missing glyph without an outline) is still
// a font that readers load and that makes a subset again.
TEST(TrueTypeSubset, ASubsetOfEmptyGlyphsIsAFont)
{
    const QRawFont face = Face("IPAGothic");
    const TFontTableSource emptyGlyphs =
        WithTable(face, "loca", [](std::string loca) { return std::string(loca.size(), '\0'); });
    const std::vector<std::uint16_t> space{static_cast<std::uint16_t>(GlyphOf(face, " "))};
    const std::optional<std::string> subset = SubsetTrueType(emptyGlyphs, space);
    ASSERT_TRUE(subset.has_value());
    QRawFont loaded;
    loaded.loadFromData(QByteArray::fromStdString(*subset), kPixelSize, QFont::PreferNoHinting);
    EXPECT_TRUE(loaded.isValid());
    EXPECT_FALSE(loaded.fontTable("glyf").isEmpty());
    EXPECT_TRUE(SubsetTrueType(TablesOf(loaded), space).has_value());
}

TEST(TrueTypeSubset, TablesThatCannotMakeASubsetAreRefused)
{
    const QRawFont face = Face("IPAGothic");
    ASSERT_EQ(face.fontTable("loca").size(), (ReadUnsigned(face.fontTable("maxp"), 4, 2) + 1) * 4)
        << "IPAGothic's loca table was long offsets, one more than its glyphs";
    ASSERT_TRUE(SubsetTrueType(TablesOf(face), {100}).has_value());
    const auto remove = [](std::string) { return std::string(); };
    const auto setLoca = [](std::size_t entry, std::uint32_t offset) {
        return [entry, offset](std::string loca) {
            PutUnsigned(loca, entry * 4, offset, 4);
            return loca;
        };
    };
    const std::uint32_t glyfBytes = static_cast<std::uint32_t>(face.fontTable("glyf").size());
    const std::uint32_t glyph101 = ReadUnsigned(face.fontTable("loca"), 101 * 4, 4);
    const struct {
        const char* what;
        TFontTableSource tables;
    } cases[] = {
        {"no glyf table", WithTable(face, "glyf", remove)},
        {"no loca table", WithTable(face, "loca", remove)},
        {"no hmtx table", WithTable(face, "hmtx", remove)},
        {"a head table cut short", WithTable(face, "head", [](std::string head) { return head.substr(0, 50); })},
        {"no glyphs in maxp", WithTable(face, "maxp",
                                        [](std::string maxp) {
                                            PutUnsigned(maxp, 4, 0, 2);
                                            return maxp;
                                        })},
        {"a loca table without the end of the last glyph",
         WithTable(face, "loca", [](std::string loca) { return loca.substr(0, loca.size() - 1); })},
        {"a loca offset past the glyf table", WithTable(face, "loca", setLoca(101, glyfBytes + 4))},
        {"loca offsets going back", WithTable(face, "loca", setLoca(100, glyph101 + 2))},
        {"short loca offsets read from a long loca table", WithTable(face, "head",
                                                                     [](std::string head) {
                                                                         PutUnsigned(head, 50, 0, 2);
                                                                         return head;
                                                                     })},
    };
    for (const auto& refused : cases) {
        EXPECT_FALSE(SubsetTrueType(refused.tables, {100}).has_value()) << refused.what;
    }

    const QRawFont cff = Face("URW Gothic");
    ASSERT_FALSE(cff.fontTable("CFF ").isEmpty()) << cff.familyName().toStdString() << " has no CFF outlines";
    EXPECT_FALSE(SubsetTrueType(TablesOf(cff), {1}).has_value()) << "a face with CFF outlines";
}

} // namespace
