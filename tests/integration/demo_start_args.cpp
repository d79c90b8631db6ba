// The window started from the command line, on the offscreen platform: with FILE it shows
// the file instead of the paper information report, with the options' settings; the open
// dialog offers the encoding; an unknown print queue does not stop the window but is told.
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QPrinterInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "demo/CommandLine.h"
#include "demo/Frame.h"
#include "demo/StartUp.h"
#include "platform/ByteText.h"
#include "platform/Errors.h"
#include "platform/PrinterSelection.h"
#include "platform/qt/QtEmbeddedPdfPrinter.h"
#include "tests/support/ScopedEnvironment.h"

namespace {

// Drives the preview window's start through the functions the program itself uses and reads back
// what the window then holds. The fixture swaps the process-wide printer for one that writes PDF
// files into a temporary folder, and puts the former one back at the end. A test usually makes the
// window, passes parsed arguments to PrepareWindow, then shows the window and lets its events run
// before it checks pages, caption and notice. Dialogs are replaced by callbacks, except in one
// test that operates Qt's own file dialog from a timer. Texts are compared in the code page the
// box holds, so expected strings are converted where that is code page 932.
QString U(const char* utf8)
{
    return QString::fromUtf8(utf8);
}

// The error callback of the window captures this fixture and writes to errors_, which is declared
// after form_ and so would be destroyed before it. TearDown therefore destroys the window by hand
// while all members still exist.
class WindowStart : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A failed ASSERT in SetUp makes GoogleTest skip the test body, so the tests can rely on
        // the folder.
        ASSERT_TRUE(folder_.isValid());
        // SetPrinter hands back the printer that was in place. Keeping it in previous_ lets
        // TearDown undo the change, so that later tests in the same process do not print into a
        // deleted folder.
        previous_ = SetPrinter(MakeEmbeddedPdfPrinter(folder_.filePath("pdf").toStdString()));
    }
    void TearDown() override
    {
        // The window goes first, while the printer it worked with is still installed; only then is
        // the former printer put back. The folder is removed later still, when the fixture's
        // members are destroyed.
        form_.reset();
        SetPrinter(std::move(previous_));
    }

    std::string Write(const std::string& name, const std::string& bytes)
    {
        // The name goes through QString, so it must be valid UTF-8: bytes that are not would be
        // replaced on the way. A test that needs such a name has to build its path itself.
        const std::string path = QFile::encodeName(folder_.filePath(QString::fromStdString(name))).toStdString();
        // The stream is a temporary, closed at the end of this statement, so the bytes are on file
        // before the path is returned. Binary mode keeps line ends and NUL bytes as given.
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }

    // May be called more than once in a test. Each call destroys the window of the call before, so
    // references to that one, or to its box, must not be used afterwards.
    TForm1& MakeForm()
    {
        // The new window is complete before the assignment destroys the old one, so for a moment
        // both exist.
        form_ = std::make_unique<TForm1>();
        // Messages go to errors_ from here on; one reported by the constructor would not be
        // collected.
        form_->SetErrorReporter([this](QWidget*, const QString& message) { errors_.push_back(message); });
        return *form_;
    }

    // Shown, with its first paint handled and the events after it.
    void ShowAndSettle()
    {
        form_->show();
        // ASSERT leaves only this helper when it fails, not the test that called it, so the
        // caller's checks still run and may fail as well.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form_.get()));
        // Being exposed does not mean that the work queued by the first paint is done. qWait keeps
        // the event loop running, where a plain sleep would hold that work up.
        QTest::qWait(300);
    }

    QTemporaryDir folder_;
    std::unique_ptr<TPrinter> previous_;
    std::unique_ptr<TForm1> form_;
    std::vector<QString> errors_;
};

TEST_F(WindowStart, AFileOnTheCommandLineIsShownInsteadOfTheReport)
{
    std::string lines;
    // Enough lines to fill at least two pages, which the page count check below insists on.
    for (int line = 1; line <= 200; ++line) {
        lines += "第" + std::to_string(line) + "行：コマンド行から開いたファイル\n";
    }
    const std::string path = Write("開始.txt", lines);
    TForm1& form = MakeForm();
    // The window is prepared before it is shown, as at program start. The margins are given as
    // left, top, right, bottom, and all four differ, so that a swapped pair would be noticed.
    PrepareWindow(form, ParseCommandLine({"--partition", "2", "--line-numbers", "-4", "--margins", "90,80,70,60",
                                          "--no-time-stamp", path}));
    ShowAndSettle();

    TPreviewBox& box = *form.PreviewBox1;
    // UTF-8 text goes into a UTF-8 box, with its name as it is.
    EXPECT_EQ(box.GetCodePage(), TCodePage::cpUtf8);
    EXPECT_EQ(box.GetFileName(), path);
    // The box ends its lines with CR LF, so the expected text is the file's with each LF replaced.
    EXPECT_EQ(QString::fromStdString(box.GetText()), QString::fromStdString(lines).replace("\n", "\r\n"));
    EXPECT_EQ(form.OpenDialog1->FileName(), path);
    const int pages = box.GetPageCount();
    ASSERT_GE(pages, 2);
    // With two pages to a sheet the number of sheets is rounded up: 5 pages give (5 + 1) / 2 = 3
    // sheets.
    EXPECT_EQ(form.Caption(), U("開始.txt - %1 Pages  ( %2 枚 )").arg(pages).arg((pages + 1) / 2));
    EXPECT_EQ(box.GetPartition(), 2);
    EXPECT_EQ(box.GetLineNumber(), -4);
    EXPECT_EQ(box.GetPILeftMargin(), 90);
    EXPECT_EQ(box.GetPITopMargin(), 80);
    EXPECT_EQ(box.GetPIRightMargin(), 70);
    EXPECT_EQ(box.GetPIBottomMargin(), 60);
    // Leaving out the time stamp must not clear the other two parts of the heading, so the whole
    // set of flags is compared.
    EXPECT_EQ(box.GetPrintOption(), poFileName | poPageNumber);
    // The spin controls step on from the values set.
    EXPECT_EQ(form.UpDown1->Position(), -4);
    EXPECT_EQ(form.UpDown2->Position(), 2);
    // The controls do not follow the order of the option: UpDown3 to UpDown6 hold top, bottom,
    // left and right.
    EXPECT_EQ(form.UpDown3->Position(), 80);
    EXPECT_EQ(form.UpDown4->Position(), 60);
    EXPECT_EQ(form.UpDown5->Position(), 90);
    EXPECT_EQ(form.UpDown6->Position(), 70);
    EXPECT_TRUE(form.Notice().isEmpty()) << form.Notice().toStdString();
    EXPECT_TRUE(errors_.empty());

    // Later the report button works as ever, in code page 932.
    form.Button3Click(form.Button3.get());
    EXPECT_EQ(form.Caption(), U("紙情報"));
    EXPECT_EQ(box.GetCodePage(), TCodePage::cp932);
}

TEST_F(WindowStart, ThePaperSheetsCopiesAndFormFeedsOfTheCommandLineReachTheWindow)
{
    // Three form feeds part the text into four pages of one line each, far less than a page holds.
    // Without the option taking effect the count of 4 below would not come out.
    const std::string path = Write("job.txt", "one\n\ftwo\n\fthree\n\ffour\n");
    TForm1& form = MakeForm();
    std::optional<TPrintRequest> offered;
    // Takes the place of the print dialog: it notes the request the dialog would start from and
    // returns an empty optional, so no request comes back to print with.
    form.SetPrintChoice([&offered](QWidget*, const QStringList&, const TPrintRequest& start, int) {
        offered = start;
        return std::optional<TPrintRequest>();
    });
    // The paper is given in lower case on purpose: the printer and the status strip must both come
    // to the size named "B5".
    PrepareWindow(form, ParseCommandLine({"-M", "b5", "-r", "-n", "3", "-a", "2-3", "--form-feed", path}));
    ShowAndSettle();
    EXPECT_EQ(Printer().Paper(), (TPaperSetting{"B5", TPaperOrientation::Landscape}));
    EXPECT_EQ(form.StatusStrip1->PaperChoice()->currentData().toString(), "B5");
    EXPECT_EQ(form.StatusStrip1->OrientationChoice()->currentIndex(), 1) << "landscape";
    TPreviewBox& box = *form.PreviewBox1;
    EXPECT_TRUE(box.GetFormFeed());
    EXPECT_TRUE(form.StatusStrip1->FormFeedChoice()->isChecked());
    ASSERT_EQ(box.GetPageCount(), 4);
    EXPECT_GT(box.GetImageWidth(), box.GetImageHeight()) << "sheets drawn turned";
    form.PrintWithChoices();
    // Must be an ASSERT, since the lines after it dereference the optional, which stays empty if
    // the callback was not called.
    ASSERT_TRUE(offered);
    EXPECT_EQ(offered->firstSheet, 2);
    EXPECT_EQ(offered->lastSheet, 3);
    EXPECT_EQ(offered->copies, 3);
    EXPECT_TRUE(errors_.empty());
}

TEST_F(WindowStart, APaperThePrinterLacksIsToldAndTheFileOpensAllTheSame)
{
    const std::string path = Write("still.txt", "still opens\n");
    TForm1& form = MakeForm();
    try {
        PrepareWindow(form, ParseCommandLine({"-M", "A0", path}));
        // Reached only when PrepareWindow returns without throwing.
        ADD_FAILURE() << "an unknown paper was taken";
    } catch (const ECommandLineError& error) {
        // Only the start is compared, because the printer's name follows. The message names the
        // long option although the short -M was given.
        EXPECT_TRUE(std::string(error.what()).starts_with("--paper A0: printer ")) << error.what();
    }
    // PrepareWindow threw, yet the file is in the box: the paper error must leave it only after
    // the file has been opened. The converted name has the same bytes as the path if that is plain
    // ASCII.
    EXPECT_EQ(form.PreviewBox1->GetFileName(), Utf8ToCp932(path));
    EXPECT_EQ(Printer().Paper().size, "A4");
}

TEST_F(WindowStart, WithoutAFileTheOptionsApplyAndTheReportComesFirst)
{
    TForm1& form = MakeForm();
    // The family name itself contains a space, so only the last word may be taken as the size: "ＭＳ
    // 明朝" and 10.
    PrepareWindow(form, ParseCommandLine({"--font", "ＭＳ 明朝 10", "--tab-size", "4"}));
    ShowAndSettle();
    EXPECT_EQ(form.Caption(), U("紙情報"));
    EXPECT_GT(form.PreviewBox1->GetPageCount(), 0) << "the report is on show";
    EXPECT_EQ(form.PreviewBox1->GetFont()->Name(), Utf8ToCp932("ＭＳ 明朝"));
    EXPECT_EQ(form.PreviewBox1->GetFont()->Size(), 10);
    EXPECT_EQ(form.FontDialog1->Font(), *form.PreviewBox1->GetFont()) << "refresh keeps the font asked for";
    EXPECT_FALSE(form.PreviewBox1->GetDefaultExt());
    EXPECT_EQ(form.PreviewBox1->GetTabSize(), 4);
}

TEST_F(WindowStart, AFileThatCannotBeOpenedLeavesTheReport)
{
    TForm1& form = MakeForm();
    // Never created, so that opening it fails.
    const std::string missing = folder_.filePath("missing.txt").toStdString();
    try {
        PrepareWindow(form, ParseCommandLine({"--partition", "3", missing}));
        ADD_FAILURE() << "a missing file opened";
    } catch (const EFOpenError& error) {
        EXPECT_NE(std::string(error.what()).find(missing), std::string::npos) << error.what();
    }
    // The options must be applied before the file is opened, or the exception would have kept them
    // from the box.
    EXPECT_EQ(form.PreviewBox1->GetPartition(), 3) << "the settings stay applied";
    // The window must still be usable after PrepareWindow has thrown; with no file in it, it falls
    // to the report.
    ShowAndSettle();
    EXPECT_EQ(form.Caption(), U("紙情報"));
    EXPECT_GT(form.PreviewBox1->GetPageCount(), 0) << "the report is on show";
}

// The program reads FILE while it makes the application and the window: the window must end
// as it does when the file is read in its place, failures and notices included.
TEST_F(WindowStart, FileReadAheadOfTheWindowShowsTheSameAsFileReadByIt)
{
    std::string longText;
    for (int line = 1; line <= 300; ++line) {
        longText += "第" + std::to_string(line) + "行：先に読んだファイル\n";
    }
    // Longer than the lines laid out before the rest is read, with a NUL in that rest.
    std::string longCp932;
    // 3 << 19 is 1,572,864 bytes. The loop stops after the first whole line that reaches this
    // size, so the text before the NUL ends in a line end.
    while (longCp932.size() < (std::size_t{3} << 19)) {
        // Each line carries the offset at which it starts, so no two are alike and a piece lost,
        // doubled or out of order changes the text.
        longCp932 += Utf8ToCp932("第" + std::to_string(longCp932.size()) + "バイト：長いファイルの行\n");
    }
    // The length is given because a plain literal would end at the NUL. Six bytes are added in
    // all, which the size check further down takes off again.
    longCp932 += std::string("\0", 1) + "after";
    const std::string missing = folder_.filePath("missing.txt").toStdString();
    const std::vector<std::vector<std::string>> commandLines = {
        {Write("long932.txt", longCp932)},
        // The encoding asked for reaches the read: UTF-8 bytes in a code page 932 box.
        {"--encoding", "cp932", Write("long.txt", longText)},
        {"--encoding", "utf-8", Write("marked.txt", std::string("顔\xFE\n後\0見えない", 19))},
        {"--partition", "2", missing},
    };
    // Holds copies, because the next run destroys the window these values were read from.
    struct TShown {
        std::string failure;
        AnsiString text;
        TCodePage codePage;
        int pages;
        std::string caption;
        std::string notice;
        bool textToComeAtStart;
    };
    // Runs one command line in a fresh window, with the file read ahead or by the window itself,
    // and returns the state it ends in. A failure to open is part of that result, not a failed
    // test.
    const auto shown = [&](const std::vector<std::string>& arguments, bool readAhead) {
        TForm1& form = MakeForm();
        const TCommandLine commandLine = ParseCommandLine(arguments);
        std::string failure;
        bool textToComeAtStart = false;
        try {
            if (readAhead) {
                // Must exist before PrepareWindow, which takes the text from it. It lives only to
                // the end of this block, so the layout is finished inside the block.
                TStartFile startFile(commandLine);
                EXPECT_TRUE(startFile.Pending());
                PrepareWindow(form, commandLine, &startFile);
                // Asked before ShowAndSettle runs the event loop, since the rest of the text may
                // be taken there and the answer would then be false.
                textToComeAtStart = form.PreviewBox1->TextToCome();
                ShowAndSettle();
                // As printing does: the whole text is taken.
                EXPECT_TRUE(form.PreviewBox1->FinishLayout());
                EXPECT_FALSE(startFile.Pending()) << "the text read ahead was taken";
            } else {
                PrepareWindow(form, commandLine);
            }
        } catch (const std::exception& error) {
            // Both ways of reading must fail with the same message, so it is kept for comparison.
            failure = error.what();
        }
        // Runs in both cases and also after a failure, when the steps inside the try block were
        // cut short.
        ShowAndSettle();
        EXPECT_TRUE(form.PreviewBox1->FinishLayout());
        // Lets events that the finished layout may have queued run before the caption and notice
        // are read.
        QTest::qWait(50);
        return TShown{failure,
                      form.PreviewBox1->GetText(),
                      form.PreviewBox1->GetCodePage(),
                      form.PreviewBox1->GetPageCount(),
                      form.Caption().toStdString(),
                      form.Notice().toStdString(),
                      textToComeAtStart};
    };
    for (const std::vector<std::string>& arguments : commandLines) {
        SCOPED_TRACE(arguments.back());
        const TShown readByWindow = shown(arguments, false);
        const TShown readAhead = shown(arguments, true);
        EXPECT_EQ(readAhead.failure, readByWindow.failure);
        EXPECT_EQ(readAhead.text, readByWindow.text);
        EXPECT_EQ(readAhead.codePage, readByWindow.codePage);
        EXPECT_EQ(readAhead.pages, readByWindow.pages);
        EXPECT_EQ(readAhead.caption, readByWindow.caption);
        EXPECT_EQ(readAhead.notice, readByWindow.notice);
    }
    // What the cases are about is there to compare.
    const TShown longFile = shown(commandLines[0], true);
    // Without this check the comparison could pass on a file too short to be split, and the
    // reading of the rest would go untested.
    EXPECT_TRUE(longFile.textToComeAtStart) << "its first lines are laid out before the rest is read";
    // The text ends at the NUL, so the 6 bytes from there on are gone, and each LF has gained a
    // CR. A line of 40 bytes with its LF counts 41 in the box.
    EXPECT_EQ(longFile.text.size(), longCp932.size() - 6 + std::count(longCp932.begin(), longCp932.end(), '\n'));
    EXPECT_NE(longFile.notice.find("NUL"), std::string::npos) << longFile.notice;
    EXPECT_EQ(shown(commandLines[1], true).codePage, TCodePage::cp932);
    // The short file has nothing left to come once its first lines are laid out.
    EXPECT_FALSE(shown(commandLines[2], true).textToComeAtStart);
    EXPECT_FALSE(shown(commandLines[2], true).notice.empty());
    EXPECT_NE(shown(commandLines[3], true).failure.find(missing), std::string::npos);
}

TEST_F(WindowStart, EveryCharacterIsShownAndWhatCannotPrintIsToldInANotice)
{
    TForm1& form = MakeForm();
    PrepareWindow(form, ParseCommandLine({Write("emoji.txt", "顔😀と한국\n")}));
    ShowAndSettle();
    EXPECT_EQ(form.PreviewBox1->GetText(), "顔😀と한국\r\n");
    // The tests' faces have no Hangul: the characters that print as boxes are named.
    EXPECT_EQ(form.Notice(), U("emoji.txt: 한 (U+D55C), 국 (U+AD6D) を印刷できるフォントがありません: 四角で表示します"));

    // A name that is no UTF-8 is shown with its bytes escaped, in the caption and the notice.
    const std::string badName = QFile::encodeName(folder_.path()).toStdString() + "/bad\xFF.txt";
    std::ofstream(badName, std::ios::binary) << "顔\xFE\n";
    // Set outright, so that the stray byte is told as unreadable in UTF-8 and cannot lead
    // detection to another encoding.
    form.OpenDialog1->SetEncoding(TTextEncoding::Utf8);
    form.OpenDialog1->SetChoice([&](QWidget*, const QStringList&) { return std::optional<std::string>(badName); });
    form.Button2Click(form.Button2.get());
    // The box keeps the byte as read; the replacement character named in the notice is for display
    // only.
    EXPECT_EQ(form.PreviewBox1->GetText(), "顔\xFE\r\n");
    EXPECT_EQ(form.Notice(), U("bad\\xFF.txt: utf-8 として読めない 1 バイトを「\uFFFD」で表示します"));
    EXPECT_TRUE(form.Caption().startsWith(U("bad\\xFF.txt - 1 Pages"))) << form.Caption().toStdString();
    EXPECT_EQ(ExtractFileName(form.PreviewBox1->GetFileName(), TCodePage::cpUtf8), "bad\\xFF.txt");
}

TEST_F(WindowStart, TheOpenDialogsEncodingIsUsed)
{
    const std::string utf8Path = Write("utf8.txt", "日本語\n");
    const std::string eucPath = Write("euc.txt", "\xC6\xFC\xCB\xDC\xB8\xEC\n");
    TForm1& form = MakeForm();
    ShowAndSettle();
    const struct {
        std::string path;
        TTextEncoding encoding;
        std::string shown;
    } cases[] = {
        {utf8Path, TTextEncoding::Auto, "日本語\r\n"},
        {eucPath, TTextEncoding::Auto, "日本語\r\n"},
        {eucPath, TTextEncoding::EucJp, "日本語\r\n"},
        // Read as code page 932 on purpose: the bytes stay as they are, in a code page 932 box.
        {utf8Path, TTextEncoding::Cp932, Cp932ToUtf8("日本語") + "\r\n"},
    };
    // The cases share one window, so each file is also loaded over the text and code page of the
    // one before.
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.path + " as " + std::string(TextEncodingName(testCase.encoding)));
        form.OpenDialog1->SetEncoding(testCase.encoding);
        form.OpenDialog1->SetChoice(
            [&testCase](QWidget*, const QStringList&) { return std::optional<std::string>(testCase.path); });
        form.Button2Click(form.Button2.get());
        const TCodePage codePage = form.PreviewBox1->GetCodePage();
        // The box may hold either code page, and the expected strings are UTF-8, so text in a code
        // page 932 box is converted first. For the last case both sides go through the same
        // conversion, which shows that the bytes were left alone.
        EXPECT_EQ(codePage == TCodePage::cpUtf8 ? form.PreviewBox1->GetText()
                                                : Cp932ToUtf8(form.PreviewBox1->GetText()),
                  testCase.shown);
    }
    EXPECT_TRUE(errors_.empty());
}

// Qt's file dialog with the row for the encoding: chosen there, it comes back with the file.
TEST_F(WindowStart, TheFileDialogOffersTheEncodingStartingFromTheCurrentOne)
{
    const std::string path = Write("chosen.txt", "text\n");
    QStringList offered;
    int startIndex = -1;
    // ChooseFileWithDialog blocks until its dialog closes, so the steps are queued beforehand and
    // run inside the dialog's own event loop.
    QTimer::singleShot(0, [&] {
        auto* const dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        QComboBox* encodingChoice = nullptr;
        // The file dialog has combo boxes of its own; the one for the encoding is recognised by an
        // entry that only it should have.
        for (QComboBox* combo : dialog->findChildren<QComboBox*>()) {
            if (combo->findText(U("自動判別")) >= 0) {
                encodingChoice = combo;
            }
        }
        ASSERT_NE(encodingChoice, nullptr) << "no encoding choice in the dialog";
        for (int i = 0; i < encodingChoice->count(); ++i) {
            offered << encodingChoice->itemText(i);
        }
        startIndex = encodingChoice->currentIndex();
        encodingChoice->setCurrentIndex(encodingChoice->findText(U("EUC-JP")));
        dialog->selectFile(QString::fromStdString(path));
        // accept is protected in QFileDialog but public in QDialog, hence the cast. The call is
        // virtual and still runs the file dialog's version.
        static_cast<QDialog*>(dialog)->accept();
    });
    // Goes in as the entry to start from and comes back as the one chosen. Start and choice
    // differ, so a value merely left unchanged would be noticed.
    TTextEncoding encoding = TTextEncoding::Utf8;
    const std::optional<std::string> chosen = ChooseFileWithDialog(nullptr, {U("すべてのﾌｧｲﾙ (*)")}, &encoding);
    EXPECT_EQ(offered, QStringList({U("自動判別"), U("Shift_JIS (CP932)"), U("UTF-8"), U("EUC-JP")}));
    // Counted from 0 in the list above: UTF-8 is the third entry.
    EXPECT_EQ(startIndex, 2) << "the dialog starts from the encoding given";
    ASSERT_TRUE(chosen);
    EXPECT_EQ(*chosen, path);
    EXPECT_EQ(encoding, TTextEncoding::EucJp);
}

TEST_F(WindowStart, AnUnknownQueueFallsBackWithANoticeAndPrintingRefusesIt)
{
    if (!QPrinterInfo::availablePrinters().isEmpty()) {
        GTEST_SKIP() << "a print queue exists here: the fallback would be a queue";
    }
    const ScopedEnvironment pdfFolder("PRINTPREVIEW_PDF_DIR", folder_.path().toLocal8Bit().constData());
    // Keeps a queue named in the tester's own environment from being the one reported.
    const ScopedEnvironment noLpdest("LPDEST", nullptr);
    const ScopedEnvironment printer("PRINTER", "pp-no-such-queue");
    const std::string fallback = "PDF file printer (" + folder_.path().toStdString() + ")";

    // The first case gives no option, so PRINTER names the queue. In the second PRINTER is still
    // set, and the option must win over it.
    const struct {
        std::optional<std::string> option;
        const char* queue;
        const char* namedBy;
    } cases[] = {{std::nullopt, "pp-no-such-queue", "PRINTER"}, {"pp-other-missing", "pp-other-missing", "--printer"}};
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.namedBy);
        // Also installs the printer chosen as the process-wide one, which the next check reads.
        // TearDown puts back the original, since previous_ is not touched here.
        const std::optional<TPrinterNotice> notice = SelectWindowPrinter(testCase.option);
        ASSERT_TRUE(notice);
        EXPECT_EQ(Printer().Name(), fallback);
        EXPECT_EQ(notice->line, std::string("print queue \"") + testCase.queue + "\" (named by " + testCase.namedBy +
                                    ") is not available: no such queue, or the print spooler is not running; using \"" +
                                    fallback + "\" instead");
        EXPECT_NE(notice->notice.find(std::string("\"") + testCase.queue + "\""), std::string::npos);
        EXPECT_NE(notice->notice.find(fallback), std::string::npos);

        // Printing without a window never falls back.
        TCommandLine printing = ParseCommandLine({"--print", "a.txt"});
        // Set directly, so that both cases, with and without an option, go through the same parsed
        // command line.
        printing.printerQueue = testCase.option;
        try {
            SelectPrintingPrinter(printing);
            ADD_FAILURE() << "printing accepted the unknown queue";
        } catch (const EPrinterError& error) {
            EXPECT_EQ(std::string(error.what()), std::string("cannot print: print queue \"") + testCase.queue +
                                                     "\" (named by " + testCase.namedBy +
                                                     ") is not available: no such queue, or the print spooler is "
                                                     "not running");
        }
    }

    // The window starts on the fallback printer with the report.
    SelectWindowPrinter(std::nullopt);
    TForm1& form = MakeForm();
    ShowAndSettle();
    EXPECT_EQ(form.Caption(), U("紙情報"));
    EXPECT_GT(form.PreviewBox1->GetPageCount(), 0);
    EXPECT_TRUE(errors_.empty());

    // A queue that is not named uses the default printer and tells nothing.
    const ScopedEnvironment noPrinter("PRINTER", nullptr);
    // The printer is the same fallback as before, but now nothing asked for was refused, so there
    // is no notice.
    EXPECT_FALSE(SelectWindowPrinter(std::nullopt));
    EXPECT_EQ(Printer().Name(), fallback);
}

} // namespace
