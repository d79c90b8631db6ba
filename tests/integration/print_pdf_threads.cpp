// A print job whose sheets are made on several threads, on the built-in PDF printer with Qt's
// fonts: the file is the one a job made on the job's thread alone writes, byte for byte but
// for its creation date; a job cancelled from its progress report or failing on one of its
// sheets is discarded and leaves no file, and the caller hears of the failure as it was thrown.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QDir>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <algorithm>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/PrinterSelection.h"
#include "platform/print/PdfPrinter.h"
#include "platform/qt/QtEmbeddedPdfPrinter.h"
#include "preview/PrevBox.h"
#include "tests/integration/print_checks.h"
#include "tests/support/PdfTools.h"

namespace {

using print_checks::JapaneseText;
using print_checks::PdfBytesWithoutCreationDate;
using print_checks::PdfPageCount;

// Text of several scripts, with characters IPAGothic lacks drawn from DejaVu and clusters shaped
// whole, and control characters, whose measure follows the fallback faces a thread's fonts have
// loaded so far, so that the threads meet fallback faces in their own orders.
std::string MixedUtf8Text(int lines)
{
    const std::vector<std::string> samples = {
        "日本語の印刷テスト、ｶﾅとABC",
        "Le cœur déçu, l’âme naïve — « Ça coûte 12 € ».",
        "Ξεσκεπάζω τὴν ψυχοφθόρα βδελυγμία.",
        "Съешь же ещё этих мягких французских булок.",
        "𠮟る、𩸽の塩焼き。吾輩は猫である。",
        "Decomposed e\u0301te\u0301, Vie\u0323\u0302t Nam, n\u0303.",
        "مرحبا بالعالم، שלום עולם",
        "Control \x01 bytes\x07 and \x1B here, ☃ and 🎉 too.",
    };
    std::string text;
    for (int line = 0; line < lines; ++line) {
        // Each script first appears on a later sheet than the one before.
        const std::size_t kinds = std::min(samples.size(), static_cast<std::size_t>(line / 40 + 1));
        text += samples[static_cast<std::size_t>(line) % kinds];
        text += "\r\n";
    }
    return text;
}

class ThreadedPrinting : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(folder_.isValid()); }
    void TearDown() override { SetPrinter(nullptr); }

    // The built-in PDF printer writing to `name` in the folder, its sheets made on `threads`
    // threads (1: on the job's thread alone).
    TPdfPrinter& SelectPrinter(const std::string& name, int threads)
    {
        SetPrinter(MakeEmbeddedPdfFilePrinter(folder_.filePath(QString::fromStdString(name)).toStdString(), true));
        auto* printer = dynamic_cast<TPdfPrinter*>(&Printer());
        EXPECT_NE(printer, nullptr);
        printer->SetPageThreads(threads);
        return *printer;
    }

    QStringList FilesInFolder() const { return QDir(folder_.path()).entryList(QDir::Files | QDir::NoDotAndDotDot); }

    QTemporaryDir folder_;
};

TEST_F(ThreadedPrinting, SheetsMadeOnThreadsGiveTheFileOfOneThread)
{
    struct TJob {
        const char* name;
        TCodePage codePage;
        int partition;
        std::string text;
    };
    const std::vector<TJob> jobs = {
        {"code page 932, one page a sheet", TCodePage::cp932, 1, JapaneseText(1000)},
        {"code page 932, two pages a sheet", TCodePage::cp932, 2, JapaneseText(1000)},
        {"UTF-8 of several scripts and faces", TCodePage::cpUtf8, 1, MixedUtf8Text(480)},
        {"code page 932 with control bytes", TCodePage::cp932, 1,
         JapaneseText(300) + "\x01\x02 control \x07\x1B bytes\r\n" + JapaneseText(300)},
        // Long enough that most sheets are made after the document has painted one of each
        // thread's and knows the ink of the face: those are written on the threads.
        {"code page 932, many sheets", TCodePage::cp932, 1, JapaneseText(8000)},
    };
    // Laid out first and printed, or printed while laid out (PrintText): the sheets on the
    // threads are then made from the pages known so far.
    struct TRun {
        int threads;
        bool whileLaidOut;
    };
    for (const TJob& job : jobs) {
        SCOPED_TRACE(job.name);
        std::vector<std::string> outputs;
        const std::vector<TRun> runs = {TRun{1, false}, TRun{4, false}, TRun{3, false}, TRun{4, true}, TRun{1, true}};
        for (const TRun run : runs) {
            SCOPED_TRACE(std::to_string(run.threads) + (run.whileLaidOut ? " threads, while laid out" : " threads"));
            const int threads = run.threads;
            TPdfPrinter& printer = SelectPrinter("job" + std::to_string(outputs.size()) + ".pdf", threads);
            TPreviewBox box(nullptr);
            box.SetCodePage(job.codePage);
            box.SetFileName("threads.txt");
            box.SetPrintOption(poFileName | poPageNumber);
            box.SetPartition(job.partition);
            std::vector<int> reported;
            box.SetOnProgress([&reported](TObject*, TProgressStage stage, int done, int) {
                if (stage == TProgressStage::psPrint) {
                    reported.push_back(done);
                }
                return true;
            });
            if (run.whileLaidOut) {
                EXPECT_TRUE(box.PrintText(AnsiString(job.text)));
            } else {
                box.SetText(job.text);
            }
            ASSERT_GE(box.GetPaperCount(), 8) << "more sheets than threads";
            if (!run.whileLaidOut) {
                box.Print();
            }
            // Every sheet is reported once, in order, whatever thread made it.
            ASSERT_EQ(static_cast<int>(reported.size()), box.GetPaperCount());
            for (std::size_t sheet = 0; sheet < reported.size(); ++sheet) {
                EXPECT_EQ(reported[sheet], static_cast<int>(sheet) + 1);
            }
            if (threads == 1) {
                EXPECT_EQ(printer.PagesWrittenAhead(), 0);
            }
            // Its one face, IPAGothic, is written from the program made while the sheets were.
            if (run.whileLaidOut && job.codePage == TCodePage::cp932) {
                EXPECT_EQ(printer.FacesForeseen(), 1);
            }
            outputs.push_back(Printer().LastOutputPath());
            EXPECT_EQ(PdfPageCount(outputs.back()), box.GetPaperCount());
        }
        // A job printed while laid out is told its characters beforehand and may embed glyphs
        // of them that no page drew: its file is that of the first job printed so.
        const auto firstAlike = [&runs](std::size_t run) {
            std::size_t first = 0;
            while (runs[first].whileLaidOut != runs[run].whileLaidOut) {
                ++first;
            }
            return first;
        };
        ASSERT_EQ(outputs.size(), runs.size());
        for (std::size_t run = 1; run < outputs.size(); ++run) {
            const std::size_t first = firstAlike(run);
            const QByteArray alone = PdfBytesWithoutCreationDate(outputs[first]);
            ASSERT_FALSE(alone.isEmpty());
            if (first != run) {
                EXPECT_TRUE(PdfBytesWithoutCreationDate(outputs[run]) == alone)
                    << outputs[run] << " differs from " << outputs[first];
            }
            EXPECT_EQ(pdf_tools::RunTool("pdftotext", {QString::fromStdString(outputs[run]), "-"}).toStdString(),
                      pdf_tools::RunTool("pdftotext", {QString::fromStdString(outputs[0]), "-"}).toStdString());
        }
    }
}

TEST_F(ThreadedPrinting, ACancelledJobLeavesNoFile)
{
    struct TCase {
        bool whileLaidOut;
        int cancelAt;
    };
    for (const auto [whileLaidOut, cancelAt] :
         {TCase{false, 1}, TCase{false, 5}, TCase{false, 12}, TCase{true, 1}, TCase{true, 5}, TCase{true, 12}}) {
        SCOPED_TRACE("cancelled after sheet " + std::to_string(cancelAt) + (whileLaidOut ? ", while laid out" : ""));
        TPdfPrinter& printer = SelectPrinter("cancelled.pdf", 4);
        TPreviewBox box(nullptr);
        if (!whileLaidOut) {
            box.SetText(JapaneseText(900));
            ASSERT_GT(box.GetPaperCount(), 12);
        }
        int lastReported = 0;
        box.SetOnProgress([&](TObject*, TProgressStage stage, int done, int) {
            if (stage != TProgressStage::psPrint) {
                return true;
            }
            lastReported = done;
            return done < cancelAt;
        });
        if (whileLaidOut) {
            EXPECT_FALSE(box.PrintText(JapaneseText(900)));
            EXPECT_GT(box.GetPaperCount(), 12) << "the text stays laid out";
        } else {
            EXPECT_FALSE(box.PrintRange(1, box.GetPaperCount(), 1));
        }
        EXPECT_EQ(lastReported, cancelAt);
        EXPECT_FALSE(printer.Printing());
        EXPECT_TRUE(FilesInFolder().isEmpty()) << FilesInFolder().join(", ").toStdString();
        EXPECT_TRUE(printer.LastOutputPath().empty());
    }
}

// Pages laid out for a smaller font no longer fit: each thread fails on the sheets it makes,
// and the job fails with the first sheet's message.
TEST_F(ThreadedPrinting, ASheetThatNoLongerFitsFailsTheJob)
{
    TPdfPrinter& printer = SelectPrinter("unfit.pdf", 4);
    TPreviewBox box(nullptr);
    box.SetText(JapaneseText(900));
    ASSERT_GT(box.GetPaperCount(), 8);
    // Changed directly, the font takes effect at the next layout, but sheets are drawn with it.
    box.GetFont()->SetSize(box.GetFont()->Size() * 2);
    try {
        box.Print();
        FAIL() << "sheets that no longer fit were printed";
    } catch (const EDrawError& error) {
        EXPECT_NE(std::string(error.what()).find("Page 1 no longer fits"), std::string::npos) << error.what();
    }
    EXPECT_FALSE(printer.Printing());
    EXPECT_TRUE(FilesInFolder().isEmpty()) << FilesInFolder().join(", ").toStdString();
}

// A failure on one sheet's thread reaches the caller as it was thrown, after the sheets before
// it were printed and reported; the job is still open for the caller to discard.
TEST_F(ThreadedPrinting, AFailureOnAThreadReachesTheCaller)
{
    TPdfPrinter& printer = SelectPrinter("failing.pdf", 3);
    TPreviewBox box(nullptr);
    box.SetText(JapaneseText(600));
    const int sheets = box.GetPaperCount();
    ASSERT_GT(sheets, 8);
    constexpr int kFailingSheet = 6;
    printer.BeginDoc();
    std::vector<int> reported;
    try {
        printer.PrintPages(
            sheets,
            [&box](int index, const TPrinter::TPageSurface* surface) -> std::shared_ptr<const TMetafile> {
                EXPECT_NE(surface, nullptr) << "the sheet is made on a thread of the printer's";
                if (index == kFailingSheet) {
                    throw std::runtime_error("sheet 7 failed");
                }
                return box.MakeSheet(index + 1, *surface);
            },
            [&reported](int done) {
                reported.push_back(done);
                return true;
            });
        FAIL() << "the failing sheet was printed";
    } catch (const std::runtime_error& failure) {
        EXPECT_STREQ(failure.what(), "sheet 7 failed");
    }
    EXPECT_EQ(reported, (std::vector<int>{1, 2, 3, 4, 5, 6}));
    EXPECT_TRUE(printer.Printing());
    printer.Abort();
    EXPECT_FALSE(printer.Printing());
    EXPECT_TRUE(FilesInFolder().isEmpty()) << FilesInFolder().join(", ").toStdString();
}

} // namespace
