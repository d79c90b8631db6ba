// Printing a multi-page Japanese text for real on the embedded PDF printer (Qt's font engine
// with IPAGothic at 600 pixels per inch) and reading the file back with poppler.
#include <gtest/gtest.h>

#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/PrinterSelection.h"
#include "platform/qt/QtEmbeddedPdfPrinter.h"
#include "tests/integration/print_checks.h"

namespace {

using namespace print_checks;

// Prints through the embedded PDF printer into a temporary folder and holds each file against what
// the preview box and its sheet recording say. The fixture makes the printer the selected one
// before it builds the box; a test then sets options and text, calls Print and takes the file's
// path from the printer. Page count, title and word positions are read back from that file. The
// path is read straight after each Print because a later job changes it.
class PdfPrinting : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder_.isValid());
        SetPrinter(MakeEmbeddedPdfPrinter(folder_.path().toStdString()));
        box_ = std::make_unique<TPreviewBox>(nullptr);
    }
    void TearDown() override
    {
        // The box goes first, so it never outlives the printer it was used with.
        box_.reset();
        SetPrinter(nullptr);
    }

    // Removes itself and its files when the fixture is destroyed, so the PDFs stay readable
    // through the whole test.
    QTemporaryDir folder_;
    std::unique_ptr<TPreviewBox> box_;
};

TEST_F(PdfPrinting, EverySheetComesOutAsThePreviewShowsIt)
{
    for (const int partition : {1, 2}) {
        SCOPED_TRACE("Partition " + std::to_string(partition));
        // The number keeps the two jobs' names apart. The directory and ".txt" do not reach the
        // output: the first job gives 印刷テスト1.pdf.
        box_->SetFileName(Utf8ToCp932("/home/someone/印刷テスト" + std::to_string(partition) + ".txt"));
        box_->SetPrintOption(poFileName | poTimeStamp | poPageNumber);
        box_->SetPartition(partition);
        box_->SetText(JapaneseText(150));
        ASSERT_GE(box_->GetPageCount(), 3);

        box_->Print();
        const std::string pdf = Printer().LastOutputPath();
        ASSERT_TRUE(QFileInfo(QString::fromStdString(pdf)).isFile()) << pdf;
        EXPECT_EQ(QFileInfo(QString::fromStdString(pdf)).fileName().toStdString(),
                  "印刷テスト" + std::to_string(partition) + ".pdf");
        ExpectJobMatchesPreview(*box_, pdf);
    }
}

// A UTF-8 text of several scripts, with JIS X 0213 kanji outside code page 932 and characters
// that only a fallback face has: every word starts where the sheet recording puts it.
TEST_F(PdfPrinting, UTF8TextComesOutAsThePreviewShowsIt)
{
    box_->SetCodePage(TCodePage::cpUtf8);
    box_->SetFileName("/home/someone/café – 𠮟.txt");
    box_->SetPrintOption(poFileName | poTimeStamp | poPageNumber);
    AnsiString text;
    for (int line = 1; line <= 120; ++line) {
        text += "Ligne " + std::to_string(line) + " déjà vu, Überfluß, Ελληνικά, Русский, 𠮟る𩸽 日本語の行 € – ";
        // Every third line, 40 of the 120, gets a long tail meant to wrap onto another row.
        text += line % 3 == 0 ? "et une suite assez longue pour que la ligne se replie sur la suivante\r\n" : "\r\n";
    }
    box_->SetText(text);
    ASSERT_GE(box_->GetPageCount(), 3);
    box_->Print();
    const std::string pdf = Printer().LastOutputPath();
    ASSERT_TRUE(QFileInfo(QString::fromStdString(pdf)).isFile()) << pdf;
    ExpectJobMatchesPreview(*box_, pdf);
    EXPECT_TRUE(pdf_tools::PdfPageText(pdf, 1).contains(QString::fromUtf8("café – 𠮟.txt")));
}

TEST_F(PdfPrinting, AnAwkwardTitleGivesASafeNameAndNoFileIsReplaced)
{
    // The literal is split after \x01 because a hex escape takes in every hex digit that follows:
    // joined to "control" it would read as \x1c.
    box_->SetFileName("dir/" +
                      std::string("tab\tand\x01"
                                  "control ") +
                      std::string(40, 'n') + ".txt");
    box_->SetText(JapaneseText(5));
    box_->Print();
    const std::string first = Printer().LastOutputPath();
    box_->Print();
    const std::string second = Printer().LastOutputPath();

    // Checked after the second job, so this also shows that the first file survived it.
    ASSERT_TRUE(QFileInfo(QString::fromStdString(first)).isFile()) << first;
    ASSERT_TRUE(QFileInfo(QString::fromStdString(second)).isFile()) << second;
    EXPECT_NE(first, second);
    const std::string title = PdfTitle(first);
    EXPECT_EQ(title, JobName(Printer().Title()));
    EXPECT_LE(title.size(), 31u);
    for (const char c : title) {
        EXPECT_GE(static_cast<unsigned char>(c), 0x20u) << title;
    }
    EXPECT_EQ(PdfPageCount(first), 1);
}

// The printed page places every glyph at the advances the sheet recording was measured with:
// each word of a row starts at the row's origin plus the summed advances of the bytes before it.
TEST_F(PdfPrinting, EveryWordStartsAtTheSummedAdvancesOfTheRecording)
{
    AnsiString text;
    for (int i = 1; i <= 40; ++i) {
        text += Utf8ToCp932("Row " + std::to_string(i) + " 漢字かな mixed ｶﾀｶﾅ with (proportional) words, 全角 end.");
        text += "\r\n";
    }
    // No file name, time stamp or page number is asked for, leaving the rows as the text to
    // compare.
    box_->SetPrintOption(0);
    box_->SetText(text);
    box_->Print();
    const std::string pdf = Printer().LastOutputPath();
    ASSERT_EQ(PdfPageCount(pdf), 1);

    const int strip = TPreviewBoxProbe::FOffsetLeft(*box_);
    const int stripTop = TPreviewBoxProbe::FOffsetTop(*box_);
    // At 600 pixels per inch a pixel is 0.12 points.
    const double pointsPerPixel = 72.0 / TPreviewBoxProbe::FPrinterDpiX(*box_);
    const std::vector<pdf_tools::PdfWord> words = pdf_tools::PdfWords(pdf, 1);
    const auto recording = box_->MakeSheet(1);
    ASSERT_NE(recording, nullptr);
    const TTextDevice& device = Printer().TextDevice();
    int placed = 0;
    for (const TRecordedText& drawn : RecordedTexts(*recording)) {
        // One advance per byte, in 64ths of a pixel; whole numbers keep the running sum free of
        // rounding.
        std::vector<std::int32_t> advances64(drawn.Text.size());
        ASSERT_TRUE(device.CharacterAdvances(drawn.Font, drawn.Text, advances64.data())) << drawn.Text;
        std::int64_t sum64 = 0;
        for (std::size_t offset = 0; offset < drawn.Text.size(); ++offset) {
            // Going byte by byte is sound, as no second byte of a code page 932 character equals a
            // space. In "Row 1 漢字かな" words start at bytes 0, 4 and 6.
            const bool wordStarts = drawn.Text[offset] != ' ' && (offset == 0 || drawn.Text[offset - 1] == ' ');
            if (wordStarts) {
                // The last word has no space after it; find then gives npos, which min cuts to the
                // text's length.
                const std::size_t end = std::min(drawn.Text.find(' ', offset), drawn.Text.size());
                const QString word = QString::fromStdString(Cp932ToUtf8(drawn.Text.substr(offset, end - offset)));
                // A sum of 6400 is 100 pixels, or 12 points at 600 per inch.
                const double x = (drawn.X + strip + static_cast<double>(sum64) / 64.0) * pointsPerPixel;
                const double y = (drawn.Y + stripTop) * pointsPerPixel;
                // The rows share most of their words, so the text alone would not tell which row
                // matched; the height does. Sideways the tolerance is a sixth of a pixel at 600
                // per inch.
                const auto at = std::find_if(words.begin(), words.end(), [&](const pdf_tools::PdfWord& candidate) {
                    return candidate.text == word && std::abs(candidate.yMinPoints - y) <= 0.5 &&
                           std::abs(candidate.xMinPoints - x) <= 0.02;
                });
                EXPECT_NE(at, words.end()) << "\"" << word.toStdString() << "\" expected at " << x << " pt";
                ++placed;
            }
            // Added after the check, so a word's start counts only the bytes before it.
            sum64 += advances64[offset];
        }
    }
    // Ten words in each of 40 rows make 400. The floor of 320 keeps an empty or short recording
    // from passing with little compared.
    EXPECT_GT(placed, 40 * 8);
}

} // namespace
