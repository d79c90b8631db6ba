// Printing through a real CUPS spooler. tests/scripts/print_cups.sh starts a private cupsd with
// a queue that writes the job's PDF to a file and runs this program with:
//   PP_CUPS_QUEUE          the queue, selected through PRINTER as lp would;
//   PP_CUPS_OUTPUT         the file the queue writes;
//   PP_CUPS_STOPPED_QUEUE  (a later run, after the spooler was stopped) the same queue;
//   PP_CUPS_DOOMED_QUEUE   a queue of its own, removed while a job for it is made;
//   PP_CUPS_HANDSHAKE_DIR  (with PP_CUPS_QUEUE and PP_CUPS_OUTPUT) a folder through which the
//                          program asks the script to stop the spooler ("stop" → "stopped")
//                          and to start it again ("start" → "started").
// Without them the tests are skipped.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <QDir>
#include <QProcess>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

#include "platform/Errors.h"

#include "platform/PrinterSelection.h"
#include "platform/qt/QtPrinterSelection.h"
#include "tests/integration/print_checks.h"

namespace {

using namespace print_checks;

std::string Environment(const char* name)
{
    const char* value = std::getenv(name);
    return value != nullptr ? std::string(value) : std::string();
}

// Asks `ready` every `stepMilliseconds` until it holds or `timeoutMilliseconds` have passed.
bool WaitUntil(const std::function<bool()>& ready, int timeoutMilliseconds, int stepMilliseconds)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < timeoutMilliseconds) {
        if (ready()) {
            return true;
        }
        QThread::msleep(static_cast<unsigned long>(stepMilliseconds));
    }
    return false;
}

// The spooler writes the file a moment after the job is handed over (about 0.3 s): wait until
// it is there and poppler reads it whole.
bool WaitForPdf(const std::string& path, int timeoutMilliseconds)
{
    const QString file = QString::fromStdString(path);
    return WaitUntil(
        [&] {
            const QFileInfo info(file);
            if (!info.isFile() || info.size() == 0) {
                return false;
            }
            QThread::msleep(200);
            return QFileInfo(file).size() == info.size() && QFile(file).open(QIODevice::ReadOnly) &&
                   PdfPageCount(path) > 0;
        },
        timeoutMilliseconds, 100);
}

TEST(CupsSpooler, AJobComesOutAsThePreviewShowsIt)
{
    const std::string queue = Environment("PP_CUPS_QUEUE");
    const std::string output = Environment("PP_CUPS_OUTPUT");
    if (queue.empty() || output.empty()) {
        GTEST_SKIP() << "PP_CUPS_QUEUE and PP_CUPS_OUTPUT are not set: no private spooler to print to";
    }
    setenv("PRINTER", queue.c_str(), 1);
    SetPrinter(nullptr);
    ASSERT_EQ(Printer().Name(), queue);

    TPreviewBox box(nullptr);
    box.SetFileName(Utf8ToCp932("/home/someone/スプール試験.txt"));
    box.SetPrintOption(poFileName | poTimeStamp | poPageNumber);
    box.SetPartition(2);
    box.SetText(JapaneseText(250));
    ASSERT_GE(box.GetPaperCount(), 2);

    for (const int partition : {2, 1}) {
        SCOPED_TRACE("Partition " + std::to_string(partition));
        box.SetPartition(partition);
        QFile::remove(QString::fromStdString(output));
        box.Print();
        EXPECT_FALSE(Printer().Printing());
        ASSERT_TRUE(WaitForPdf(output, 15000)) << "no PDF from queue " << queue << " in " << output;
        EXPECT_EQ(PdfTitle(output), "スプール試験.txt");
        ExpectJobMatchesPreview(box, output);
    }
    unsetenv("PRINTER");
    SetPrinter(nullptr);
}

// Leaves `request` in the handshake folder and waits for the script's `answer`.
bool AskScript(const QString& folder, const QString& request, const QString& answer)
{
    QFile requestFile(QDir(folder).filePath(request));
    if (!requestFile.open(QIODevice::WriteOnly)) {
        return false;
    }
    requestFile.close();
    return WaitUntil([&] { return QFileInfo::exists(QDir(folder).filePath(answer)); }, 30000, 50);
}

// The spooler stops, a line-number change fails at its re-layout, the spooler comes back and
// the text is printed: every line is in the spooled PDF, cut as the preview shows it.
TEST(CupsSpooler, APrintAfterAFailedRelayoutHoldsEveryLine)
{
    const std::string queue = Environment("PP_CUPS_QUEUE");
    const std::string output = Environment("PP_CUPS_OUTPUT");
    const QString handshake = QString::fromStdString(Environment("PP_CUPS_HANDSHAKE_DIR"));
    if (queue.empty() || output.empty() || handshake.isEmpty()) {
        GTEST_SKIP() << "PP_CUPS_QUEUE, PP_CUPS_OUTPUT and PP_CUPS_HANDSHAKE_DIR are not set";
    }
    setenv("PRINTER", queue.c_str(), 1);
    SetPrinter(nullptr);
    ASSERT_EQ(Printer().Name(), queue);

    // 120 lines of 80 bytes with their CR LF: without line numbers every line is one row.
    AnsiString text;
    for (int line = 1; line <= 120; ++line) {
        AnsiString number = std::to_string(line);
        number.insert(0, 3 - number.size(), '0');
        text += "L" + number + AnsiString(76, static_cast<char>('a' + line % 26)) + "\r\n";
    }
    TPreviewBox box(nullptr);
    box.SetFileName("lines.txt");
    box.SetText(text);
    const int pages = box.GetPageCount();
    ASSERT_GE(pages, 2);

    ASSERT_TRUE(AskScript(handshake, "stop", "stopped")) << "the script did not stop the spooler";
    EXPECT_THROW(box.SetLineNumber(1), EPrinterError);
    EXPECT_EQ(box.GetLineNumber(), 0);
    EXPECT_EQ(box.GetPageCount(), pages);
    ASSERT_TRUE(AskScript(handshake, "start", "started")) << "the script did not start the spooler again";

    QFile::remove(QString::fromStdString(output));
    box.Print();
    ASSERT_TRUE(WaitForPdf(output, 15000)) << "no PDF from queue " << queue << " in " << output;
    ExpectJobMatchesPreview(box, output);
    QString printed;
    for (int page = 1; page <= PdfPageCount(output); ++page) {
        printed += pdf_tools::PdfPageText(output, page);
    }
    for (int line = 1; line <= 120; ++line) {
        const QString number = QString::asprintf("L%03d", line);
        EXPECT_EQ(printed.count(number), 1) << number.toStdString() << " is not printed once";
    }
    unsetenv("PRINTER");
    SetPrinter(nullptr);
}

// The queue goes away between the start of a job and its hand-over: the message says so.
TEST(CupsSpooler, AQueueRemovedDuringAJobIsNamed)
{
    const std::string queue = Environment("PP_CUPS_DOOMED_QUEUE");
    if (queue.empty()) {
        GTEST_SKIP() << "PP_CUPS_DOOMED_QUEUE is not set: no queue to remove";
    }
    std::unique_ptr<TPrinter> printer = MakeCupsPrinter(queue);
    printer->SetTitle("doomed.txt");
    printer->BeginDoc();
    printer->Canvas().TextOut(100, 100, "a job for a queue that goes away");
    ASSERT_EQ(QProcess::execute("lpadmin", {"-x", QString::fromStdString(queue)}), 0);
    try {
        printer->EndDoc();
        FAIL() << "the job went to a removed queue";
    } catch (const EPrinterError& error) {
        const std::string message = error.what();
        EXPECT_EQ(message.rfind("Cannot hand the print job to printer \"" + queue + "\": the queue " + queue +
                                    " no longer exists (",
                                0),
                  0U)
            << message;
        EXPECT_NE(message.find("lp: "), std::string::npos) << "the spooler's own words are kept: " << message;
    }
    EXPECT_FALSE(printer->Printing());
}

TEST(CupsSpooler, AStoppedSpoolerIsNamedInEveryFailure)
{
    const std::string queue = Environment("PP_CUPS_STOPPED_QUEUE");
    if (queue.empty()) {
        GTEST_SKIP() << "PP_CUPS_STOPPED_QUEUE is not set: no stopped spooler to try";
    }
    ExpectUnreachableQueueIsNamed(queue);
}

} // namespace
