// Subsets of the real fonts (IPAGothic; DejaVu Sans, whose accented letters are composite
// glyphs, some built from composites; URW Gothic, CFF outlines), from the faces' files as print
// jobs read them and from Qt's copies of their tables, loaded back by Qt's font engine: every
// glyph kept draws and advances as in the face, glyph ids unchanged, every other glyph is
// empty, only the tables a reader draws from are kept, as long as the highest glyph needs;
// what is no font makes no subset.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QFile>
#include <QFont>
#include <QList>
#include <QPainterPath>
#include <QRawFont>
#include <QString>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/FontFace.h"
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

// The face as the PDF writer reads it: its file, found through fontconfig.
std::unique_ptr<TFontFace> FileFace(const QRawFont& face)
{
    const TQtFontTables tables(face);
    EXPECT_FALSE(tables.FilePath().empty()) << face.familyName().toStdString() << ": no file found";
    return TFontFace::FromFile(tables.FilePath(), tables.FaceIndex());
}

// The tables of an sfnt font file, by tag.
std::vector<std::string> TableTags(const std::string& font)
{
    std::vector<std::string> tags;
    const std::size_t count = ReadFontNumber(font, 4, 2);
    for (std::size_t entry = 0; entry < count; ++entry) {
        tags.push_back(font.substr(12 + entry * 16, 4));
    }
    return tags;
}

std::string TableOf(const std::string& font, const char* tag)
{
    const std::size_t count = ReadFontNumber(font, 4, 2);
    for (std::size_t entry = 0; entry < count; ++entry) {
        if (font.compare(12 + entry * 16, 4, tag) == 0) {
            return font.substr(ReadFontNumber(font, 12 + entry * 16 + 8, 4),
                               ReadFontNumber(font, 12 + entry * 16 + 12, 4));
        }
    }
    return {};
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

TEST(FontSubset, KeptGlyphsDrawAndAdvanceAsInTheFaceAndTheRestAreEmpty)
{
    for (const TSubsetCase& subsetCase : kSubsetCases) {
        SCOPED_TRACE(subsetCase.family);
        const QRawFont face = Face(subsetCase.family);
        ASSERT_EQ(face.familyName(), QString::fromUtf8(subsetCase.family));
        const QList<quint32> requested = face.glyphIndexesForString(QString::fromUtf8(subsetCase.requested));
        std::vector<std::uint16_t> glyphs(requested.begin(), requested.end());

        const std::unique_ptr<TFontFace> file = FileFace(face);
        ASSERT_NE(file, nullptr);
        ASSERT_EQ(file->Outlines(), TFontFace::TOutlines::kTrueType);
        const std::optional<std::string> subset = file->Subset(glyphs);
        ASSERT_TRUE(subset.has_value());
        const std::unique_ptr<TFontFace> tables =
            TFontFace::FromTables([face](const char* tag) { return Owning(face.fontTable(tag).toStdString()); });
        const std::optional<std::string> fromTables = tables->Subset(glyphs);
        ASSERT_TRUE(fromTables.has_value()) << "from Qt's copies of the tables";
        EXPECT_LT(subset->size(), static_cast<std::size_t>(face.fontTable("glyf").size()) / 4);

        // Only what a PDF reader draws from, and the glyph tables as long as the highest glyph
        // id asks.
        for (const std::string& tag : TableTags(*subset)) {
            EXPECT_NE(std::string("head hhea maxp hmtx loca glyf cvt  fpgm prep").find(tag), std::string::npos) << tag;
        }
        const std::uint32_t glyphCount = ReadFontNumber(TableOf(*subset, "maxp"), 4, 2);
        const std::uint32_t highest = *std::max_element(glyphs.begin(), glyphs.end());
        EXPECT_GT(glyphCount, highest);
        EXPECT_LT(glyphCount, static_cast<std::uint32_t>(ReadUnsigned(face.fontTable("maxp"), 4, 2)));
        const bool longOffsets = ReadFontNumber(TableOf(*subset, "head"), 50, 2) == 1;
        EXPECT_EQ(TableOf(*subset, "loca").size(), (glyphCount + 1) * (longOffsets ? 4 : 2));
        EXPECT_LE(TableOf(*subset, "hmtx").size(), glyphCount * 4);

        for (const std::string* made : {&*subset, &*fromTables}) {
            SCOPED_TRACE(made == &*subset ? "from the file" : "from Qt's tables");
            QRawFont loaded;
            loaded.loadFromData(QByteArray::fromStdString(*made), kPixelSize, QFont::PreferNoHinting);
            ASSERT_TRUE(loaded.isValid());
            // The last glyph is one the subset holds (asked for or a component): nothing after it.
            EXPECT_FALSE(loaded.pathForGlyph(glyphCount - 1).isEmpty());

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
}

// A CFF face's subset is its bare CFF table, smaller than the face's, in the CFF format.
TEST(FontSubset, ACffFaceMakesACffSubset)
{
    const QRawFont face = Face("URW Gothic");
    ASSERT_FALSE(face.fontTable("CFF ").isEmpty()) << face.familyName().toStdString() << " has no CFF outlines";
    const std::unique_ptr<TFontFace> file = FileFace(face);
    ASSERT_NE(file, nullptr);
    ASSERT_EQ(file->Outlines(), TFontFace::TOutlines::kCff);
    const QList<quint32> glyphs = face.glyphIndexesForString("AVAST Gothic");
    const std::optional<std::string> subset = file->Subset(std::vector<std::uint16_t>(glyphs.begin(), glyphs.end()));
    ASSERT_TRUE(subset.has_value());
    EXPECT_EQ(ReadFontNumber(*subset, 0, 1), 1u) << "CFF major version";
    EXPECT_LT(subset->size(), static_cast<std::size_t>(face.fontTable("CFF ").size()) / 4);
}

// What is no font, or a font cut short, makes no subset.
TEST(FontSubset, WhatIsNoFontMakesNoSubset)
{
    const QRawFont face = Face("IPAGothic");
    const TQtFontTables tables(face);
    QFile file(QString::fromStdString(tables.FilePath()));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const std::string bytes = file.read(4096).toStdString();
    for (const std::string& broken : {std::string(), std::string("not a font at all"), bytes}) {
        const std::unique_ptr<TFontFace> brokenFace = TFontFace::FromBytes(broken, 0);
        ASSERT_NE(brokenFace, nullptr);
        EXPECT_FALSE(brokenFace->Subset({1, 2, 3}).has_value()) << broken.size() << " bytes";
    }
    EXPECT_EQ(TFontFace::FromFile("/nonexistent/font.ttf", 0), nullptr);
}

} // namespace
