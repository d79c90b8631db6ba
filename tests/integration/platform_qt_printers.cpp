// The printers behind Printer(): the embedded PDF printer writing real PDF files, a CUPS
// queue that does not exist, the selection from the environment, and (when a test script
// provides a private spooler in PP_CUPS_QUEUE / PP_CUPS_OUTFILE) a job through a real queue.
#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QPrinterInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>

#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

#include "platform/DeviceCaps.h"
#include "platform/Errors.h"
#include "platform/Printer.h"
#include "platform/PrinterSelection.h"
#include "platform/qt/QtEmbeddedPdfPrinter.h"
#include "platform/qt/QtPrinterSelection.h"
#include "tests/integration/platform_qt_support.h"
#include "tests/support/ScopedEnvironment.h"

using namespace platform_qt_test;

namespace {

// Prints page texts, one text line per page, at the top left of the printable area.
void PrintPages(TPrinter& printer, const AnsiString& title, std::initializer_list<const char*> pages)
{
    // The title is set before the job begins because the folder printer names its PDF after it.
    printer.SetTitle(title);
    printer.BeginDoc();
    bool first = true;
    for (const char* page : pages) {
        // BeginDoc already opens the first page, so NewPage is called only between texts: two
        // texts make one call and two pages.
        if (!first) {
            printer.NewPage();
        }
        first = false;
        // The font is set again for each page, at the printer's own resolution: at 600 pixels per
        // inch, 12 points are 100 pixels.
        printer.Canvas().Font() = WindowsFont("ＭＳ ゴシック", 12, printer.GetDeviceCaps(LOGPIXELSY));
        printer.Canvas().TextOut(0, 0, Sjis(page));
    }
    // Errors from any step of the job pass through to the caller; the tests of refused jobs rely
    // on that.
    printer.EndDoc();
}

// Hidden and system files are listed too, so that a leftover temporary file with a leading dot
// fails the comparisons.
QStringList FilesIn(const QString& folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System);
}

} // namespace

TEST(EmbeddedPdfPrinter, MetricsAreA4At600PixelsPerInchWithFiftyPixelStrips)
{
    const std::unique_ptr<TPrinter> printer = MakeEmbeddedPdfPrinter("unused");
    // The values depend on each other: 4960 - 2 × 50 = 4860 and 7016 - 2 × 50 = 6916 printable
    // pixels, and in millimetres 4860 / 600 × 25.4 = 205.7, rounded to 206, and 6916 / 600 × 25.4
    // = 292.8, rounded to 293. A change to the strips has to be carried through to all of them.
    const std::pair<TDeviceCap, int> expected[] = {
        {LOGPIXELSX, 600},     {LOGPIXELSY, 600}, {PHYSICALWIDTH, 4960}, {PHYSICALHEIGHT, 7016}, {PHYSICALOFFSETX, 50},
        {PHYSICALOFFSETY, 50}, {HORZRES, 4860},   {VERTRES, 6916},       {HORZSIZE, 206},        {VERTSIZE, 293},
    };
    for (const auto& [capability, value] : expected) {
        EXPECT_EQ(printer->GetDeviceCaps(capability), value) << capability;
    }
    EXPECT_EQ(printer->Name(), "PDF file printer (unused)");
    EXPECT_FALSE(printer->Printing());
}

TEST(EmbeddedPdfPrinter, ATwoPageJobBecomesATwoPageA4PdfWithItsText)
{
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    // A folder that does not exist yet is made.
    const QString folder = root.filePath("out/pdf");
    const std::unique_ptr<TPrinter> printer = MakeEmbeddedPdfPrinter(folder.toStdString());
    PrintPages(*printer, Sjis("メモ.txt"), {"First page 漢字", "Second page かな"});

    const std::string expectedPath = QDir(folder).filePath(QString::fromUtf8("メモ.pdf")).toStdString();
    EXPECT_EQ(printer->LastOutputPath(), expectedPath);
    EXPECT_FALSE(printer->Printing());
    // The list must match exactly: a temporary file left beside the PDF would fail here.
    EXPECT_EQ(FilesIn(folder), QStringList{QString::fromUtf8("メモ.pdf")});
    EXPECT_EQ(PdfInfoField(expectedPath, "Pages"), "2");
    EXPECT_TRUE(PdfInfoField(expectedPath, "Page size").contains("(A4)"))
        << PdfInfoField(expectedPath, "Page size").toStdString();
    // Only the file name loses the extension; the title inside the document keeps the job's full
    // name.
    EXPECT_EQ(PdfInfoField(expectedPath, "Title"), QString::fromUtf8("メモ.txt"));
    EXPECT_EQ(PdfPageText(expectedPath, 1), QString::fromUtf8("First page 漢字"));
    EXPECT_EQ(PdfPageText(expectedPath, 2), QString::fromUtf8("Second page かな"));

    // The text cell's top left is the printable corner: 50 pixels (6 points) in.
    const std::vector<PdfWord> words = PdfWords(expectedPath, 1);
    ASSERT_FALSE(words.empty());
    EXPECT_NEAR(words.front().xMinPoints, 6.0, 0.2);
    EXPECT_NEAR(words.front().yMinPoints, 6.0, 1.5);
}

TEST(EmbeddedPdfPrinter, NeverOverwritesAFileThatExists)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    QFile existing(folder.filePath("report.pdf"));
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    // These bytes mark the file, so that the end of the test can tell whether a job touched it.
    existing.write("not ours");
    existing.close();

    const std::unique_ptr<TPrinter> printer = MakeEmbeddedPdfPrinter(folder.path().toStdString());
    // report.pdf is taken, so this job gets the number 2. The next title, report.txt, has the same
    // stem and finds both names taken, so it gets 3.
    PrintPages(*printer, "report", {"one"});
    EXPECT_EQ(printer->LastOutputPath(), folder.filePath("report (2).pdf").toStdString());
    PrintPages(*printer, "report.txt", {"two"});
    EXPECT_EQ(printer->LastOutputPath(), folder.filePath("report (3).pdf").toStdString());

    ASSERT_TRUE(existing.open(QIODevice::ReadOnly));
    EXPECT_EQ(existing.readAll(), QByteArray("not ours"));
    // Each numbered file holds its own job's text, which shows that the second job did not replace
    // the first one's output.
    EXPECT_EQ(PdfPageText(folder.filePath("report (2).pdf").toStdString(), 1), "one");
    EXPECT_EQ(PdfPageText(folder.filePath("report (3).pdf").toStdString(), 1), "two");
}

TEST(EmbeddedPdfPrinter, APdfIsNamedAfterTheTextWithoutItsExtension)
{
    // Only the last extension is cut, so notes.tar.gz keeps its .tar. A name stays whole when its
    // only dot leads it, when nothing follows the dot, when a space follows within the ending as
    // in "2 draft", or when the ending is as long as the ten characters of "extension9".
    const std::pair<const char*, const char*> cases[] = {
        {"a.txt", "a"},           {"notes.tar.gz", "notes.tar"},          {"README", "README"},
        {".profile", ".profile"}, {"v1.2 draft", "v1.2 draft"},           {"trailing.", "trailing."},
        {"main.c", "main"},       {"long.extension9", "long.extension9"},
    };
    for (const auto& [jobName, stem] : cases) {
        EXPECT_EQ(PdfFileStem(jobName), stem) << jobName;
    }
}

TEST(EmbeddedPdfPrinter, AFilePrinterWritesExactlyItsFileAndReplacesOneOnlyWhenAllowed)
{
    // The four combinations of an existing file and the permission to replace it; the job is
    // refused in just one, an existing file without permission.
    const struct {
        const char* name;
        bool fileExists;
        bool replaceExisting;
        bool written;
    } cases[] = {
        {"new file", false, false, true},
        {"new file, replacing allowed", false, true, true},
        {"existing file kept", true, false, false},
        {"existing file replaced", true, true, true},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        QTemporaryDir folder;
        ASSERT_TRUE(folder.isValid());
        const QString path = folder.filePath(QString::fromUtf8("出力.pdf"));
        if (testCase.fileExists) {
            // The block ends the life of `existing`, which closes the file and flushes its bytes
            // before the printer looks at it.
            QFile existing(path);
            ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
            existing.write("not ours");
        }
        const std::string pathText = QFile::encodeName(path).toStdString();
        const std::unique_ptr<TPrinter> printer = MakeEmbeddedPdfFilePrinter(pathText, testCase.replaceExisting);
        EXPECT_EQ(printer->Name(), "PDF file printer (" + pathText + ")");
        EXPECT_EQ(printer->GetDeviceCaps(HORZRES), 4860);
        // The whole job stands in the try block, so the refusal may come from any of its steps.
        // Each way out is checked against `written`: a finished job where a refusal was due fails,
        // and so does an error where the file should have been written.
        try {
            // The title must have no influence on the file name here, unlike with the folder
            // printer.
            PrintPages(*printer, "any title", {"exact file"});
            EXPECT_TRUE(testCase.written) << "the job replaced a file it was to keep";
        } catch (const EPrinterError& error) {
            EXPECT_FALSE(testCase.written) << error.what();
            EXPECT_NE(std::string(error.what()).find("\"" + pathText + "\" exists already and is kept"),
                      std::string::npos)
                << error.what();
        }
        EXPECT_FALSE(printer->Printing());
        // Checked after both outcomes: a refused job must not fall back on a numbered name, nor
        // leave a partial file.
        EXPECT_EQ(FilesIn(folder.path()), QStringList{QString::fromUtf8("出力.pdf")}) << "only the one file";
        if (testCase.written) {
            EXPECT_EQ(printer->LastOutputPath(), pathText);
            // A job written to a file went through no print queue, so the destination names none.
            EXPECT_EQ(printer->LastJobDestination().queue, "");
            EXPECT_EQ(PdfPageText(pathText, 1), "exact file");
        } else {
            EXPECT_EQ(printer->LastOutputPath(), "");
            QFile kept(path);
            ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
            EXPECT_EQ(kept.readAll(), QByteArray("not ours"));
        }
    }
}

TEST(EmbeddedPdfPrinter, AFilePrinterNamesAMissingFolder)
{
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    const std::string folder = root.filePath("missing").toStdString();
    // Replacing is allowed, so the missing folder is the one thing that can stop this job.
    const std::unique_ptr<TPrinter> printer = MakeEmbeddedPdfFilePrinter(folder + "/out.pdf", true);
    printer->SetTitle("job");
    try {
        printer->BeginDoc();
        // FAIL records the failure and returns from the test; it throws nothing, so the handler
        // below sees only the printer's own error.
        FAIL() << "BeginDoc succeeded without the folder";
    } catch (const EPrinterError& error) {
        EXPECT_EQ(std::string(error.what()),
                  "Cannot write the PDF file \"" + folder + "/out.pdf\": the folder \"" + folder + "\" does not exist");
    }
    EXPECT_FALSE(printer->Printing());
    // The folder printer makes a missing folder, but this one must leave the disk as it was.
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(folder)));
}

TEST(EmbeddedPdfPrinter, AbortLeavesNothingBehind)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const std::unique_ptr<TPrinter> printer = MakeEmbeddedPdfPrinter(folder.path().toStdString());
    printer->SetTitle("aborted");
    printer->BeginDoc();
    EXPECT_TRUE(printer->Printing());
    printer->Canvas().TextOut(0, 0, "half a job");
    // The abort comes on the second page, so a page already finished has to be discarded as well.
    printer->NewPage();
    printer->Abort();
    EXPECT_FALSE(printer->Printing());
    EXPECT_TRUE(FilesIn(folder.path()).isEmpty()) << FilesIn(folder.path()).join(", ").toStdString();
    EXPECT_EQ(printer->LastOutputPath(), "");

    // The printer is usable again afterwards.
    PrintPages(*printer, "after", {"fine"});
    // The list holds the new job's file alone, so the aborted job does not turn up late either.
    EXPECT_EQ(FilesIn(folder.path()), QStringList{"after.pdf"});
}

TEST(EmbeddedPdfPrinter, FileNamesStayInsideTheFolderAndAreNotHidden)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    // One printer and one folder serve all the cases, so their order matters: the empty title
    // takes print.pdf, and "..." then has to become print (2).pdf.
    const std::unique_ptr<TPrinter> printer = MakeEmbeddedPdfPrinter(folder.path().toStdString());
    // A slash becomes an underscore, a tab becomes a space, and leading dots go: "../escape" ends
    // as "_escape". A title with nothing left after that falls back to "print".
    const struct {
        const char* title;
        const char* fileName;
    } cases[] = {
        {"../escape", "_escape.pdf"},
        {"a/b\tc", "a_b c.pdf"},
        {"", "print.pdf"},
        {"...", "print (2).pdf"},
    };
    for (const auto& testCase : cases) {
        PrintPages(*printer, testCase.title, {"x"});
        EXPECT_EQ(printer->LastOutputPath(), folder.filePath(testCase.fileName).toStdString()) << testCase.title;
    }
    // As many files as cases: no job replaced another's output, and none left an extra file.
    EXPECT_EQ(FilesIn(folder.path()).size(), std::size(cases));
}

TEST(EmbeddedPdfPrinter, AFolderThatCannotBeMadeIsNamedInTheError)
{
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    // A plain file stands where a parent folder would be needed, so making the folder fails
    // whatever rights the test runs with.
    QFile blocker(root.filePath("plain-file"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const std::string folder = root.filePath("plain-file/sub").toStdString();
    const std::unique_ptr<TPrinter> printer = MakeEmbeddedPdfPrinter(folder);
    printer->SetTitle("job");
    try {
        printer->BeginDoc();
        FAIL() << "BeginDoc succeeded";
    } catch (const EPrinterError& error) {
        EXPECT_NE(std::string(error.what()).find(folder), std::string::npos) << error.what();
    }
    EXPECT_FALSE(printer->Printing());
}

TEST(EmbeddedPdfPrinter, CallsOutsideAJobFailClearly)
{
    const std::unique_ptr<TPrinter> printer = MakeEmbeddedPdfPrinter("unused");
    EXPECT_THROW(printer->Canvas(), EPrinterError);
    EXPECT_THROW(printer->NewPage(), EPrinterError);
    EXPECT_THROW(printer->EndDoc(), EPrinterError);
    // Unlike the three calls above, Abort is accepted without a job, so cleanup code can call it
    // without asking Printing first.
    EXPECT_NO_THROW(printer->Abort());
}

TEST(CupsPrinter, AQueueThatDoesNotExistIsNamedInTheError)
{
    const std::string queue = "pp-no-such-queue";
    // The test has a meaning only while the system has no queue of this name, so that is settled
    // first.
    ASSERT_TRUE(QPrinterInfo::printerInfo(QString::fromStdString(queue)).isNull());
    // Making the printer succeeds for a missing queue, and so does asking its name; the error
    // comes with the first call that needs the queue itself.
    const std::unique_ptr<TPrinter> printer = MakeCupsPrinter(queue);
    EXPECT_EQ(printer->Name(), queue);
    const std::string expected = "Printer \"pp-no-such-queue\" is not available (no such print queue, or the print "
                                 "spooler is not running)";
    try {
        printer->GetDeviceCaps(LOGPIXELSX);
        FAIL() << "GetDeviceCaps succeeded";
    } catch (const EPrinterError& error) {
        EXPECT_EQ(error.what(), expected);
    }
    printer->SetTitle("job");
    // BeginDoc must give the same message as the metrics did, and must not leave the printer
    // inside a job.
    try {
        printer->BeginDoc();
        FAIL() << "BeginDoc succeeded";
    } catch (const EPrinterError& error) {
        EXPECT_EQ(error.what(), expected);
    }
    EXPECT_FALSE(printer->Printing());
}

TEST(PrinterSelection, LpdestThenPrinterNameTheQueue)
{
    // Both variables are cleared for the whole test, so the values of the machine it runs on have
    // no effect, not even on the final SetPrinter; the guards inside the loop then set each case's
    // own values.
    const ScopedEnvironment noPrinter("PRINTER", nullptr);
    const ScopedEnvironment noLpdest("LPDEST", nullptr);
    // LPDEST wins over PRINTER when both name a queue; an empty LPDEST counts as not set and
    // leaves the choice to PRINTER.
    const struct {
        const char* printer;
        const char* lpdest;
        const char* selected;
    } cases[] = {
        {"pp-queue-a", "pp-queue-b", "pp-queue-b"},
        {"pp-queue-a", nullptr, "pp-queue-a"},
        {"pp-queue-a", "", "pp-queue-a"},
        {nullptr, "pp-queue-b", "pp-queue-b"},
    };
    for (const auto& testCase : cases) {
        const ScopedEnvironment printer("PRINTER", testCase.printer);
        const ScopedEnvironment lpdest("LPDEST", testCase.lpdest);
        // Drops the printer in use, so that the next call of Printer() chooses again from this
        // case's environment instead of answering with the previous case's printer.
        SetPrinter(nullptr);
        EXPECT_EQ(Printer().Name(), testCase.selected);
        // Named but missing: the error names it.
        try {
            Printer().GetDeviceCaps(LOGPIXELSX);
            ADD_FAILURE() << "GetDeviceCaps succeeded on the missing queue " << testCase.selected;
        } catch (const EPrinterError& error) {
            EXPECT_NE(std::string(error.what()).find(std::string("\"") + testCase.selected + "\""), std::string::npos)
                << error.what();
        }
    }
    // Leaves no printer for a missing queue behind for the tests that follow.
    SetPrinter(nullptr);
}

TEST(PrinterSelection, TheEnvironmentNamesAQueueAsLpReadsIt)
{
    // A null `queue` means that the environment names none. That is also the answer for PRINTER
    // set to "lp" and for two empty values, while `variable` tells which of the two the name was
    // taken from.
    const struct {
        const char* printer;
        const char* lpdest;
        const char* queue;
        const char* variable;
    } cases[] = {
        {"pp-queue-a", "pp-queue-b", "pp-queue-b", "LPDEST"},
        {"pp-queue-a", "", "pp-queue-a", "PRINTER"},
        {"pp-queue-a", nullptr, "pp-queue-a", "PRINTER"},
        {"lp", nullptr, nullptr, nullptr},
        {"", "", nullptr, nullptr},
        {nullptr, nullptr, nullptr, nullptr},
    };
    for (const auto& testCase : cases) {
        const ScopedEnvironment printer("PRINTER", testCase.printer);
        const ScopedEnvironment lpdest("LPDEST", testCase.lpdest);
        const std::optional<TNamedQueue> named = QueueNamedByEnvironment();
        SCOPED_TRACE(std::string("PRINTER=") + (testCase.printer ? testCase.printer : "(unset)") +
                     " LPDEST=" + (testCase.lpdest ? testCase.lpdest : "(unset)"));
        ASSERT_EQ(named.has_value(), testCase.queue != nullptr);
        // The names are compared only when there is one: in the other cases the expected strings
        // are null pointers.
        if (named) {
            EXPECT_EQ(named->queue, testCase.queue);
            EXPECT_EQ(named->variable, testCase.variable);
        }
    }
    // Being named and being available are separate questions: QueueNamedByEnvironment answers with
    // names that no queue bears.
    EXPECT_FALSE(QueueIsAvailable("pp-no-such-queue-anywhere"));
}

TEST(PrinterSelection, WithoutAnyQueueTheEmbeddedPdfPrinterIsSelected)
{
    // The embedded printer is chosen when there is no queue at all, so on a machine that has one
    // this test cannot say anything.
    if (!QPrinterInfo::availablePrinters().isEmpty()) {
        GTEST_SKIP() << "a print queue exists here";
    }
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    // The environment must name no queue either, since a named queue is selected even when it does
    // not exist.
    const ScopedEnvironment noPrinter("PRINTER", nullptr);
    const ScopedEnvironment noLpdest("LPDEST", nullptr);
    const ScopedEnvironment pdfFolder("PRINTPREVIEW_PDF_DIR", folder.path().toLocal8Bit().constData());
    EXPECT_EQ(DefaultPdfOutputFolder(), folder.path().toStdString());
    SetPrinter(nullptr);
    EXPECT_EQ(Printer().Name(), "PDF file printer (" + folder.path().toStdString() + ")");
    // 4860 is the embedded printer's printable width, so its metrics as well as its name show
    // which printer was chosen.
    EXPECT_EQ(Printer().GetDeviceCaps(HORZRES), 4860);
    EXPECT_EQ(MakeDefaultPrinter()->Name(), "PDF file printer (" + folder.path().toStdString() + ")");

    // Replacing hands back the printer in use.
    std::unique_ptr<TPrinter> previous = SetPrinter(MakeEmbeddedPdfPrinter("other"));
    ASSERT_NE(previous, nullptr);
    EXPECT_EQ(previous->Name(), "PDF file printer (" + folder.path().toStdString() + ")");
    EXPECT_EQ(Printer().Name(), "PDF file printer (other)");
    // Removes the printer for "other", so that later tests select their own.
    SetPrinter(nullptr);
}

namespace {

// Waits until the spooler has written `path` and its size has settled.
bool WaitForSpooledFile(const QString& path, int timeoutMilliseconds)
{
    QElapsedTimer timer;
    timer.start();
    // No file has this size, so the first look can never pass as settled.
    qint64 lastSize = -1;
    while (timer.elapsed() < timeoutMilliseconds) {
        // QFileInfo keeps what it has read, so each round makes a new one to see the current size.
        const QFileInfo info(path);
        // Two looks in a row, at least 200 ms apart, must find the same size above zero. Sizes of
        // 0, 4000, 9000 and 9000 give true at the fourth look.
        if (info.exists() && info.size() > 0 && info.size() == lastSize) {
            return true;
        }
        // A missing file sets the size back to -1, so a file that appears later needs two looks of
        // its own.
        lastSize = info.exists() ? info.size() : -1;
        QThread::msleep(200);
    }
    return false;
}

} // namespace

TEST(CupsQueue, ATwoPageJobArrivesThroughTheSpooler)
{
    const char* queue = std::getenv("PP_CUPS_QUEUE");
    const char* outFile = std::getenv("PP_CUPS_OUTFILE");
    // Both variables are needed: the queue to print to, and the file in which its output arrives.
    if (queue == nullptr || outFile == nullptr) {
        GTEST_SKIP() << "no private print queue (run through tests/scripts/cups_printer.sh)";
    }
    // Output of an earlier run would satisfy the wait below, so it is removed before the job
    // starts.
    QFile::remove(outFile);
    const std::unique_ptr<TPrinter> printer = MakeCupsPrinter(queue);
    EXPECT_EQ(printer->GetDeviceCaps(LOGPIXELSX), 600);
    EXPECT_EQ(printer->GetDeviceCaps(LOGPIXELSY), 600);
    const int paperWidth = printer->GetDeviceCaps(PHYSICALWIDTH);
    const int offsetLeft = printer->GetDeviceCaps(PHYSICALOFFSETX);
    const int printableWidth = printer->GetDeviceCaps(HORZRES);
    // The paper depends on the queue, so the checks are on relations: the left offset and the
    // printable width together must fit on the paper.
    EXPECT_GT(paperWidth, 4000);
    EXPECT_GE(offsetLeft, 0);
    EXPECT_LE(offsetLeft + printableWidth, paperWidth);
    // HORZSIZE is in whole millimetres, hence the tolerance: 4800 pixels, for example, would be
    // 4800 × 25.4 / 600 = 203.2.
    EXPECT_NEAR(printer->GetDeviceCaps(HORZSIZE), printableWidth * 25.4 / 600, 1.0);

    EXPECT_EQ(printer->LastJobDestination().queue, "") << "no job went yet";
    PrintPages(*printer, Sjis("spooled 帳票.txt"), {"Spooled first 漢字", "Spooled second かな"});
    // lp's answer names the job: "request id is QUEUE-N (1 file(s))".
    const TJobDestination destination = printer->LastJobDestination();
    EXPECT_EQ(destination.queue, queue);
    // The queue name is escaped because it may hold characters that mean something in a regular
    // expression, such as a dot.
    EXPECT_TRUE(QRegularExpression("^" + QRegularExpression::escape(queue) + R"(-\d+$)")
                    .match(QString::fromStdString(destination.requestId))
                    .hasMatch())
        << destination.requestId;
    // The counterpart of the PDF file printers: a job that went to a queue has a request id but no
    // file path.
    EXPECT_EQ(destination.filePath, "");
    // EndDoc returns once the spooler has accepted the job, and the output is written later, so
    // the test waits up to 20 seconds. Everything after this reads the file, hence the ASSERT.
    ASSERT_TRUE(WaitForSpooledFile(outFile, 20000)) << "no output in " << outFile;
    EXPECT_EQ(PdfInfoField(outFile, "Pages"), "2");
    EXPECT_EQ(PdfPageText(outFile, 1), QString::fromUtf8("Spooled first 漢字"));
    EXPECT_EQ(PdfPageText(outFile, 2), QString::fromUtf8("Spooled second かな"));
    // The canvas origin is the corner of the queue's printable area.
    const std::vector<PdfWord> words = PdfWords(outFile, 1);
    ASSERT_FALSE(words.empty());
    // Turns the queue's offset from pixels into points: 50 pixels, for example, would be 50 × 72 /
    // 600 = 6.
    EXPECT_NEAR(words.front().xMinPoints, offsetLeft * 72.0 / 600, 0.5);
}

TEST(CupsQueue, AnAbortedJobPrintsNothing)
{
    const char* queue = std::getenv("PP_CUPS_QUEUE");
    const char* outFile = std::getenv("PP_CUPS_OUTFILE");
    if (queue == nullptr || outFile == nullptr) {
        GTEST_SKIP() << "no private print queue (run through tests/scripts/cups_printer.sh)";
    }
    // The test is about this file staying away, so one from an earlier job has to go first.
    QFile::remove(outFile);
    const std::unique_ptr<TPrinter> printer = MakeCupsPrinter(queue);
    printer->SetTitle("aborted");
    printer->BeginDoc();
    printer->Canvas().TextOut(0, 0, "never printed");
    printer->Abort();
    EXPECT_FALSE(printer->Printing());
    // An aborted job must not be handed to the spooler at all, so there is no request id to
    // report.
    EXPECT_EQ(printer->LastJobDestination().requestId, "");
    // A pass takes the full three seconds, as the wait ends early only when a file arrives.
    EXPECT_FALSE(WaitForSpooledFile(outFile, 3000)) << "an aborted job reached " << outFile;
}

TEST(CupsQueue, ARefusedJobFailsWithTheSpoolersAnswer)
{
    const char* queue = std::getenv("PP_CUPS_REJECTING_QUEUE");
    if (queue == nullptr) {
        GTEST_SKIP() << "no private rejecting queue (run through tests/scripts/cups_printer.sh)";
    }
    const std::unique_ptr<TPrinter> printer = MakeCupsPrinter(queue);
    printer->SetTitle("refused");
    // A queue that accepts no jobs still lets the job begin and the page be drawn; the refusal
    // shows when EndDoc hands the finished job over.
    printer->BeginDoc();
    printer->Canvas().TextOut(0, 0, "refused");
    try {
        printer->EndDoc();
        FAIL() << "EndDoc succeeded on a queue that accepts no jobs";
    } catch (const EPrinterError& error) {
        const std::string message = error.what();
        // The message starts with the printer's own words and then carries the spooler's reason,
        // which the next check looks for.
        EXPECT_NE(message.find("Printer \"" + std::string(queue) + "\" refused the print job: "), std::string::npos)
            << message;
        EXPECT_NE(message.find("not accepting jobs"), std::string::npos) << message;
    }
    // A failed EndDoc ends the job all the same, so the printer does not stay stuck in the
    // printing state.
    EXPECT_FALSE(printer->Printing());
}
