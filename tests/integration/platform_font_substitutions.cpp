// Which words shaping leaves glyph by glyph, as told from the faces' substitution tables
// (TWordSubstitutions): in the installed faces with ligatures and contextual forms (DejaVu,
// the URW faces), every word of the English and French message catalogues and every pair of
// Latin, Greek and Cyrillic characters that the rule lets through shapes as its characters'
// own glyphs, as HarfBuzz shapes it from the face's file; and in DejaVu Sans the rule lets
// through most words, stopping at the f-ligatures only.
#include <gtest/gtest.h>

#include <QFont>
#include <QRawFont>
#include <QRegularExpression>
#include <QString>

#include <memory>
#include <string>
#include <vector>

#include "platform/FontFace.h"
#include "platform/qt/QtFontTables.h"
#include "tests/support/RealTexts.h"

namespace {

std::unique_ptr<TFontFace> FileFace(const char* family)
{
    QFont font(QString::fromUtf8(family));
    font.setPixelSize(50);
    const QRawFont raw = QRawFont::fromFont(font);
    if (raw.familyName() != QString::fromUtf8(family)) {
        return nullptr;
    }
    const TQtFontTables tables(raw);
    return tables.FilePath().empty() ? nullptr : TFontFace::FromFile(tables.FilePath(), tables.FaceIndex());
}

std::vector<std::u16string> CatalogueWords()
{
    std::vector<std::u16string> words;
    std::vector<std::string> messages;
    for (const char* catalogue : real_texts::kCatalogues) {
        for (std::string& message : real_texts::CatalogueMessages(catalogue, false)) {
            messages.push_back(std::move(message));
        }
    }
    for (const char* catalogue : real_texts::kFrenchCatalogues) {
        for (std::string& message : real_texts::CatalogueMessages(catalogue, true)) {
            messages.push_back(std::move(message));
        }
    }
    for (const std::string& message : messages) {
        const QString text = QString::fromUtf8(message.data(), static_cast<qsizetype>(message.size()));
        for (const QString& word : text.split(QRegularExpression(QStringLiteral("[ \\n\\t]")), Qt::SkipEmptyParts)) {
            words.push_back(word.toStdU16String());
        }
    }
    return words;
}

TEST(WordSubstitutions, WordsTheRuleLetsThroughShapeGlyphByGlyph)
{
    const std::vector<std::u16string> catalogueWords = CatalogueWords();
    if (catalogueWords.size() < 10'000) {
        GTEST_SKIP() << "the message catalogues are not installed";
    }
    std::vector<std::u16string> pairs;
    for (char16_t first = 0x21; first < 0x500; ++first) {
        for (const char16_t second : {u'a', u'f', u'i', u'l', u't', u'I', u'T', u'\u0301', u'\u00E9', u'\u03B1', u'\u0430'}) {
            pairs.push_back(std::u16string{first, second});
            pairs.push_back(std::u16string{second, first});
        }
    }
    int facesChecked = 0;
    for (const char* family : {"DejaVu Sans", "DejaVu Serif", "DejaVu Sans Mono", "Nimbus Roman", "Nimbus Sans",
                               "URW Bookman", "C059", "P052", "Symbola"}) {
        const std::unique_ptr<TFontFace> face = FileFace(family);
        if (!face) {
            continue;
        }
        ++facesChecked;
        TWordSubstitutions substitutions(*face);
        int lettersThrough = 0;
        for (const std::vector<std::u16string>* words : {&catalogueWords, static_cast<const std::vector<std::u16string>*>(&pairs)}) {
            for (const std::u16string& word : *words) {
                if (substitutions.MaySubstitute(word)) {
                    continue;
                }
                ++lettersThrough;
                EXPECT_TRUE(face->ShapesCharacterByCharacter(word))
                    << family << ": " << QString::fromStdU16String(word).toStdString();
            }
        }
        EXPECT_GT(lettersThrough, 0) << family;
    }
    EXPECT_GE(facesChecked, 3) << "the DejaVu and URW faces are not installed";
}

TEST(WordSubstitutions, DejaVuSansStopsAtItsLigaturesAlone)
{
    const std::unique_ptr<TFontFace> face = FileFace("DejaVu Sans");
    if (!face) {
        GTEST_SKIP() << "DejaVu Sans is not installed";
    }
    TWordSubstitutions substitutions(*face);
    // Its dotless i and j take a combining mark above, its tone letters the next tone letter.
    const struct {
        const char16_t* word;
        bool maySubstitute;
    } kCases[] = {
        {u"office", true}, {u"fl", true},  {u"ff", true},   {u"fichier", true}, {u"\u02E5\u02E9", true},
        {u"if", false},    {u"ij", false}, {u"f", false},   {u"jiffy", true},   {u"fjord", false},
        {u"\u00EEle", false}, {u"\u0131f", false}, {u"r\u00E9f\u00E9rence", false},
    };
    for (const auto& entry : kCases) {
        EXPECT_EQ(substitutions.MaySubstitute(entry.word), entry.maySubstitute)
            << QString::fromStdU16String(entry.word).toStdString();
        EXPECT_EQ(face->ShapesCharacterByCharacter(entry.word), !entry.maySubstitute)
            << QString::fromStdU16String(entry.word).toStdString();
    }
    int through = 0;
    const std::vector<std::u16string> words = CatalogueWords();
    for (const std::u16string& word : words) {
        through += substitutions.MaySubstitute(word) ? 0 : 1;
    }
    EXPECT_GT(through, static_cast<int>(words.size()) * 9 / 10);
}

} // namespace
