// The window printing through a real CUPS spooler. tests/scripts/print_cups_window.sh starts a
// private cupsd with a queue that writes each job's PDF to a file and runs this program with:
//   PP_CUPS_QUEUE   the queue, selected through PRINTER as lp would;
//   PP_CUPS_OUTPUT  the file the queue writes;
//   TMPDIR          a folder of this run alone, where the jobs' files are written first.
// Without them the tests are skipped.
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

#include "demo/Frame.h"
#include "platform/ByteText.h"
#include "platform/DeviceCaps.h"
#include "platform/PrinterSelection.h"
#include "tests/support/PdfTools.h"

namespace {

// An unset variable and an empty one both give an empty string, so callers need just one test for
// "not configured".
std::string Environment(const char* name)
{
    const char* value = std::getenv(name);
    return value != nullptr ? std::string(value) : std::string();
}

// The jobs the spooler knows of on `queue`, finished or not, as lpstat lists them.
QStringList JobsOn(const std::string& queue)
{
    // With `-W all` finished jobs are listed too, so a job that was already printed still shows
    // up. The first column of each line is the request id, and that is all that is kept.
    QProcess lpstat;
    lpstat.start("lpstat", {"-W", "all", "-o", QString::fromStdString(queue)});
    EXPECT_TRUE(lpstat.waitForFinished(30000)) << "lpstat did not finish";
    QStringList jobs;
    for (const QString& line : QString::fromLocal8Bit(lpstat.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts)) {
        jobs << line.section(' ', 0, 0);
    }
    return jobs;
}

// Polls until the PDF has exactly `pages` pages. A missing file has size 0, and a "Pages" field
// that is not a number reads as 0, so a file still being written counts as not ready.
bool WaitForPdfPages(const std::string& path, int pages, int timeoutMilliseconds)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < timeoutMilliseconds) {
        if (QFileInfo(QString::fromStdString(path)).size() > 0 &&
            pdf_tools::PdfInfoField(path, "Pages").toInt() == pages) {
            return true;
        }
        QThread::msleep(200);
    }
    return false;
}

// Each test gets a shown, active window on the private queue with a text of several sheets already
// loaded. Errors the window would report are collected in `errors`, so a test can assert that
// there were none.
class CupsWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        queue = Environment("PP_CUPS_QUEUE");
        output = Environment("PP_CUPS_OUTPUT");
        // A skip here also skips the test body, but TearDown still runs, with `form` still null.
        if (queue.empty() || output.empty()) {
            GTEST_SKIP() << "PP_CUPS_QUEUE and PP_CUPS_OUTPUT are not set: no private spooler to print to";
        }
        setenv("PRINTER", queue.c_str(), 1);
        // PRINTER is set first, then the current printer is dropped, so that the next Printer()
        // picks the queue by that variable; the assertion below confirms it.
        SetPrinter(nullptr);
        ASSERT_EQ(Printer().Name(), queue);
        ASSERT_TRUE(samples.isValid());
        form = std::make_unique<TForm1>();
        form->SetErrorReporter([this](QWidget*, const QString& message) { errors.push_back(message); });
        form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
        // The window lays out a text of its own after it is shown; the sample is opened only once
        // that is there.
        ASSERT_TRUE(QTest::qWaitFor([this] { return form->PreviewBox1->GetPageCount() > 0; }, 10000));
        form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));

        std::string text;
        for (int line = 1; line <= 400; ++line) {
            text += Utf8ToCp932("第" + std::to_string(line) + "行：スプーラへ送る試験の行です。") + "\r\n";
        }
        const std::string path = QFile::encodeName(samples.filePath("spool.txt")).toStdString();
        // The stream is a temporary, closed at the end of this statement, so the file is complete
        // before Button2Click reads it. Binary mode keeps the CR LF as written.
        std::ofstream(path, std::ios::binary) << text;
        form->OpenDialog1->SetChoice([path](QWidget*, const QStringList&) { return std::optional<std::string>(path); });
        form->Button2Click(form->Button2.get());
        // The test with print choices prints sheets 2 to 3, so the text must fill at least three.
        ASSERT_GE(form->PreviewBox1->GetPaperCount(), 3);
    }

    void TearDown() override
    {
        // The window goes first, while its printer selection is still in place.
        form.reset();
        unsetenv("PRINTER");
        SetPrinter(nullptr);
    }

    // Job files the printer leaves in the temporary folder.
    static QStringList LeftoverJobFiles()
    {
        return QDir(QDir::tempPath()).entryList({"print-job-*"}, QDir::Files | QDir::Hidden);
    }

    std::string queue;
    std::string output;
    QTemporaryDir samples;
    std::unique_ptr<TForm1> form;
    std::vector<QString> errors;
};

TEST_F(CupsWindow, ACancelledPrintSendsNothingToTheQueueAndLeavesNoFile)
{
    const QStringList jobsBefore = JobsOn(queue);
    bool progressShown = false;
    // Button1Click returns only when the print is over, so Escape is queued beforehand and
    // delivered when the print processes events. If it never does, `progressShown` stays false and
    // the test fails.
    QTimer::singleShot(0, [&] {
        progressShown = form->StatusStrip1->Progress()->isVisible();
        QTest::keyClick(form.get(), Qt::Key_Escape);
    });
    form->Button1Click(form->Button1.get());
    EXPECT_TRUE(progressShown);
    EXPECT_TRUE(form->PrintNotice().isEmpty());
    EXPECT_TRUE(LeftoverJobFiles().isEmpty()) << LeftoverJobFiles().join(' ').toStdString();
    // Gives a job that was sent by mistake time to appear in the list.
    QThread::msleep(1000);
    EXPECT_EQ(JobsOn(queue), jobsBefore) << "no job reached the queue";
    // Nothing here removes the file first: this holds only while no earlier job has written it, so
    // keep this test ahead of those that print.
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(output)));
    EXPECT_TRUE(errors.empty()) << errors.front().toStdString();
}

TEST_F(CupsWindow, APrintWithChoicesNamesTheQueueAndTheRequestIdOfItsJob)
{
    // Stands in for the print dialog: it changes the range and copies and keeps the rest of the
    // request it was given.
    form->SetPrintChoice([](QWidget*, const QStringList&, const TPrintRequest& start, int) {
        TPrintRequest request = start;
        request.firstSheet = 2;
        request.lastSheet = 3;
        request.copies = 2;
        return std::optional<TPrintRequest>(request);
    });
    EXPECT_EQ(form->StatusStrip1->PrinterChoice()->currentText(), QString::fromStdString(queue));
    // Removes an earlier job's PDF, so that the wait below cannot be satisfied by it.
    QFile::remove(QString::fromStdString(output));
    QTest::keyClick(form.get(), Qt::Key_P, Qt::ControlModifier);
    ASSERT_TRUE(errors.empty()) << errors.front().toStdString();

    // The queue name is escaped because it becomes part of the pattern; the first capture is the
    // request id.
    const QRegularExpressionMatch named =
        QRegularExpression(QString::fromUtf8("印刷ジョブ (\\S+) をプリンタ %1 に送りました")
                               .arg(QRegularExpression::escape(QString::fromStdString(queue))))
            .match(form->PrintNotice());
    ASSERT_TRUE(named.hasMatch()) << form->PrintNotice().toStdString();
    EXPECT_TRUE(JobsOn(queue).contains(named.captured(1))) << "the spooler knows the job by the id named";
    // Two sheets times two copies make the 4 pages waited for.
    EXPECT_TRUE(WaitForPdfPages(output, 4, 15000)) << "sheets 2 and 3, twice, in " << output;
    EXPECT_TRUE(LeftoverJobFiles().isEmpty());
}

TEST_F(CupsWindow, ThePaperOfTheQueueCanBeChosenAndTheTextIsLaidOutForIt)
{
    const std::vector<std::string> sizes = Printer().PaperSizes();
    ASSERT_NE(std::find(sizes.begin(), sizes.end(), "Letter"), sizes.end());
    const int a4Width = Printer().GetDeviceCaps(PHYSICALWIDTH);
    const int a4ImageWidth = form->PreviewBox1->GetImageWidth();
    QComboBox& paper = *form->StatusStrip1->PaperChoice();
    const int letter = paper.findData("Letter");
    EXPECT_EQ(paper.itemText(letter), QString::fromUtf8("Letter (216 × 279 mm)"));
    ASSERT_GE(letter, 0);
    paper.setCurrentIndex(letter);
    // setCurrentIndex does not emit `activated`, which Qt keeps for a user's choice, so it is
    // emitted by hand.
    emit paper.activated(letter);
    EXPECT_EQ(Printer().Paper().size, "Letter");
    EXPECT_EQ(Printer().GetDeviceCaps(PHYSICALWIDTH), 5100) << "8.5 inches at 600 pixels per inch";
    EXPECT_NE(Printer().GetDeviceCaps(PHYSICALWIDTH), a4Width);
    // In integer steps from left to right: 5250 * 96 / 600 = 840, and 20 percent of that is 168.
    EXPECT_EQ(form->PreviewBox1->GetImageWidth(), (5100 + 150) * 96 / 600 * 20 / 100);
    EXPECT_NE(form->PreviewBox1->GetImageWidth(), a4ImageWidth);
    EXPECT_TRUE(errors.empty()) << errors.front().toStdString();
}

TEST_F(CupsWindow, AJobForAStoppedQueueIsSaidToWait)
{
    const auto run = [](const QString& program, const QStringList& arguments) {
        QProcess process;
        process.start(program, arguments);
        ASSERT_TRUE(process.waitForFinished(30000) && process.exitCode() == 0)
            << program.toStdString() << ": " << process.readAllStandardError().toStdString();
    };
    // A disabled queue still accepts jobs but does not print them, so the print succeeds and the
    // job waits.
    run("cupsdisable", {QString::fromStdString(queue)});
    form->Button1Click(form->Button1.get());
    // The queue is enabled and emptied before the checks, so a failed one does not leave it
    // stopped for the next test.
    run("cupsenable", {QString::fromStdString(queue)});
    run("cancel", {"-a", QString::fromStdString(queue)});
    EXPECT_TRUE(form->PrintNotice().contains(QString::fromUtf8("停止中"))) << form->PrintNotice().toStdString();
    EXPECT_TRUE(form->PrintNotice().startsWith(QString::fromUtf8("印刷ジョブ ")));
    EXPECT_TRUE(errors.empty()) << errors.front().toStdString();
}

} // namespace
