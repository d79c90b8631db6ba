// Printing through a real CUPS spooler. tests/scripts/print_cups.sh starts a private cupsd with
// a queue that writes the job's PDF to a file and runs this program with:
//   PP_CUPS_QUEUE          the queue, selected through PRINTER as lp would;
//   PP_CUPS_OUTPUT         the file the queue writes;
//   PP_CUPS_STOPPED_QUEUE  (a later run, after the spooler was stopped) the same queue.
// Without them the tests are skipped.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <cstdlib>
#include <memory>
#include <string>

#include "platform/PrinterSelection.h"
#include "tests/integration/print_checks.h"

namespace {

using namespace print_checks;

std::string Environment(const char* name)
{
    const char* value = std::getenv(name);
    return value != nullptr ? std::string(value) : std::string();
}

// The spooler writes the file a moment after the job is handed over (about 0.3 s): wait until
// it is there and poppler reads it whole.
bool WaitForPdf(const std::string& path, int timeoutMilliseconds)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < timeoutMilliseconds) {
        const QFileInfo info(QString::fromStdString(path));
        if (info.isFile() && info.size() > 0) {
            QThread::msleep(200);
            if (QFileInfo(QString::fromStdString(path)).size() == info.size() &&
                QFile(QString::fromStdString(path)).open(QIODevice::ReadOnly)) {
                const int pages = PdfPageCount(path);
                if (pages > 0) {
                    return true;
                }
            }
        }
        QThread::msleep(100);
    }
    return false;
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

TEST(CupsSpooler, AStoppedSpoolerIsNamedInEveryFailure)
{
    const std::string queue = Environment("PP_CUPS_STOPPED_QUEUE");
    if (queue.empty()) {
        GTEST_SKIP() << "PP_CUPS_STOPPED_QUEUE is not set: no stopped spooler to try";
    }
    ExpectUnreachableQueueIsNamed(queue);
}

} // namespace
