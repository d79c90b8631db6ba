// Printing a multi-page Japanese text for real on the embedded PDF printer (Qt's font engine
// with IPAGothic at 600 pixels per inch) and reading the file back with poppler.
#include <gtest/gtest.h>

#include <QFileInfo>
#include <QTemporaryDir>

#include <memory>
#include <string>

#include "platform/EmbeddedPdfPrinter.h"
#include "platform/PrinterSelection.h"
#include "tests/integration/print_checks.h"

namespace {

using namespace print_checks;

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
        box_.reset();
        SetPrinter(nullptr);
    }

    QTemporaryDir folder_;
    std::unique_ptr<TPreviewBox> box_;
};

TEST_F(PdfPrinting, EverySheetComesOutAsThePreviewShowsIt)
{
    for (const int partition : {1, 2}) {
        SCOPED_TRACE("Partition " + std::to_string(partition));
        box_->SetFileName(Utf8ToCp932("/home/someone/印刷テスト" + std::to_string(partition) + ".txt"));
        box_->SetPrintOption(poFileName | poTimeStamp | poPageNumber);
        box_->SetPartition(partition);
        box_->SetText(JapaneseText(150));
        ASSERT_GE(box_->GetPageCount(), 3);

        box_->Print();
        const std::string pdf = Printer().LastOutputPath();
        ASSERT_TRUE(QFileInfo(QString::fromStdString(pdf)).isFile()) << pdf;
        EXPECT_EQ(QFileInfo(QString::fromStdString(pdf)).fileName().toStdString(),
                  "印刷テスト" + std::to_string(partition) + ".txt.pdf");
        ExpectJobMatchesPreview(*box_, pdf);
    }
}

TEST_F(PdfPrinting, AnAwkwardTitleGivesASafeNameAndNoFileIsReplaced)
{
    box_->SetFileName("dir/" +
                      std::string("tab\tand\x01"
                                  "control ") +
                      std::string(40, 'n') + ".txt");
    box_->SetText(JapaneseText(5));
    box_->Print();
    const std::string first = Printer().LastOutputPath();
    box_->Print();
    const std::string second = Printer().LastOutputPath();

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

} // namespace
