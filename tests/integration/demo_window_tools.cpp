// The demo window's tools beyond the tool panel, driven with Qt's test helpers: the font
// dialog's start, the status strip, the printer and paper choice, printing with choices,
// navigation keys, zoom shortcuts, dropping a file and the spin fields' typed numbers.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QDialogButtonBox>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFontDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "demo/Frame.h"
#include "platform/Errors.h"
#include "platform/ScriptedPrinter.h"
#include "platform/qt/QtControls.h"
#include "platform/qt/QtEmbeddedPdfPrinter.h"
#include "tests/support/DemoWindowFixture.h"
#include "tests/support/PdfTools.h"

namespace {

// Runs `act` on the modal dialog of type Dialog once it is shown, while `open` runs.
template <typename Dialog>
void OnModalDialog(const std::function<void()>& open, const std::function<void(Dialog&)>& act)
{
    // Set before act runs, and later ticks of the poll check it, so a dialog that stays open after
    // act, or a second one opened from inside it, isn't acted on again.
    bool acted = false;
    QTimer poll;
    // The poll is needed because open blocks in the dialog's own event loop, and timer ticks are
    // what still runs there. Act therefore has to close the dialog itself, or open does not
    // return.
    poll.setInterval(20);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (auto* dialog = qobject_cast<Dialog*>(QApplication::activeModalWidget()); dialog != nullptr && !acted) {
            acted = true;
            act(*dialog);
        }
    });
    poll.start();
    open();
    // Reached once the dialog has closed. If open returned without showing a dialog of the wanted
    // type, acted is still false and the test fails here.
    EXPECT_TRUE(acted) << "no dialog was shown";
}

// The window over two printers to choose from: the embedded PDF printer writing into the
// test's folder, and a scripted printer with a narrower paper (A5-like, 600 pixels per inch).
class DemoWindowTools : public DemoWindow {
protected:
    void SetUp() override
    {
        DemoWindow::SetUp();
        // Copied into a string that each lambda captures by value, because the window calls the
        // catalogue, and the entries' makers, long after SetUp has returned.
        const std::string folder = pdfFolder.path().toStdString();
        // Each entry holds the label for the strip's list, the printer's own name and a maker. The
        // tests find the item by its label and check the choice by Printer().Name(), and the maker
        // gives a new printer each time it runs.
        form->SetPrinterCatalogue([folder] {
            std::vector<TPrinterEntry> entries;
            entries.push_back(TPrinterEntry{U("PDF ファイル"), MakeEmbeddedPdfPrinter(folder)->Name(),
                                            [folder] { return MakeEmbeddedPdfPrinter(folder); }});
            entries.push_back(TPrinterEntry{U("試験用"), "scripted printer", [] {
                                                TScriptedPrinterMetrics narrow;
                                                // At 600 pixels per inch 3496 pixels are about 148
                                                // mm, or 3496 × 72 / 600 = 419.52 points, the page
                                                // width a later test expects in a PDF. The printable
                                                // width is 100 pixels less, 3396, which is about 144
                                                // mm.
                                                narrow.PaperWidth = 3496;
                                                narrow.PrintableWidth = 3396;
                                                narrow.PrintableWidthMm = 144;
                                                narrow.PaperSizes = {"Narrow"};
                                                return std::make_unique<TScriptedPrinter>(narrow);
                                            }});
            return entries;
        });
        // Fills the strip from the catalogue just set; the tests choose among these two entries by
        // their labels.
        form->RefreshPrinterChoice();
    }

    void ShowActive()
    {
        // Key events reach shortcuts and focused fields dependably only in an active window, so
        // tests that send keys start here, and the others can do with ShowAndWaitForReport.
        ShowAndWaitForReport();
        form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    }

    QString SheetsText() const { return form->StatusStrip1->Sheets()->text(); }

    // Chooses in a strip's combo box as a person does: the item becomes current, then activated.
    static void Choose(QComboBox& combo, const QString& item)
    {
        // Paper sizes are found by the printer's name for them, their text also telling the size.
        const int index = combo.findText(item) >= 0 ? combo.findText(item) : combo.findData(item);
        // A failed assertion here leaves only this helper, not the test that called it, so a test
        // that depends on the choice checks the printer or paper afterwards.
        ASSERT_GE(index, 0) << item.toStdString() << " is not offered";
        // Setting the index from code does not emit activated, which Qt keeps for a person's
        // choice, so the signal is sent by hand on the next line. A "A4" passed in does not equal
        // the text "A4 (210 × 297 mm)" and is found by the item's data instead.
        combo.setCurrentIndex(index);
        emit combo.activated(index);
    }

    // Japanese lines long enough to wrap on A4 portrait.
    static std::string LongLines(int count)
    {
        // A line has 54 full-width characters besides its number: three sentences of 17 and the
        // three around the number. At 12 points each that is 648 points, more than the 595 of A4's
        // width even without margins.
        std::string text;
        for (int line = 1; line <= count; ++line) {
            text += Utf8ToCp932("第" + std::to_string(line) +
                                "行：長い行は用紙の幅で折り返されます。長い行は用紙の幅で折り返されます。"
                                "長い行は用紙の幅で折り返されます。") +
                    "\r\n";
        }
        return text;
    }

    std::vector<QString> FilesInPdfFolder() const
    {
        // Hidden files are listed too, so a half-written output under a hidden name also counts as
        // something left behind.
        std::vector<QString> names;
        for (const QString& name : QDir(pdfFolder.path()).entryList(QDir::Files | QDir::Hidden)) {
            names.push_back(name);
        }
        return names;
    }
};

TEST_F(DemoWindowTools, TheFontDialogStartsOnTheCurrentFontAndOkWithoutAChangeKeepsTheLayout)
{
    ShowAndWaitForReport();
    TPreviewBox& box = *form->PreviewBox1;
    Open(Write("font.txt", JapaneseLines(300, "\r\n")));
    // Taken before the dialog opens, as the measure for both rounds: the same count after an
    // unchanged OK, a higher one after the larger size.
    const int pages = box.GetPageCount();
    // A copy of the font, not a pointer to it, so that it still holds the old values when the
    // box's font changes.
    const TFont before = *box.GetFont();
    ASSERT_GT(pages, 1);

    QFont shown;
    // The click handler returns only after the dialog has closed, so shown is filled in when the
    // checks below read it.
    OnModalDialog<QFontDialog>([&] { form->Button4Click(form->Button4.get()); },
                               [&](QFontDialog& dialog) {
                                   shown = dialog.currentFont();
                                   dialog.accept();
                               });
    WaitForLayout();
    EXPECT_EQ(shown.family(), QString("IPAGothic")) << "the family the designed face name stands for";
    EXPECT_EQ(shown.pointSize(), 12);
    EXPECT_FALSE(shown.bold());
    EXPECT_FALSE(shown.italic());
    EXPECT_TRUE(*box.GetFont() == before) << "font name " << box.GetFont()->Name() << ", height "
                                          << box.GetFont()->Height() << ", style " << box.GetFont()->Style();
    EXPECT_EQ(box.GetPageCount(), pages);
    EXPECT_TRUE(errors.empty());

    // A larger size reaches the component as the font button's handler gives it; the face
    // keeps its designed name.
    OnModalDialog<QFontDialog>([&] { form->Button4Click(form->Button4.get()); },
                               [&](QFontDialog& dialog) {
                                   QFont larger = dialog.currentFont();
                                   larger.setPointSize(20);
                                   dialog.setCurrentFont(larger);
                                   dialog.accept();
                               });
    WaitForLayout();
    EXPECT_EQ(box.GetFont()->Size(), 20);
    // 20 × 96 / 72 is 26.67, rounded to 27. The height is negative, the convention for a character
    // height without the line's internal leading.
    EXPECT_EQ(box.GetFont()->Height(), -27) << "20 points at 96 pixels per inch";
    EXPECT_EQ(box.GetFont()->Name(), before.Name());
    // Larger letters leave fewer rows on a page and fewer characters in a row, so the same text
    // needs more pages.
    EXPECT_GT(box.GetPageCount(), pages);
}

TEST_F(DemoWindowTools, TheStripShowsTheSheetsShownThePrinterAndThePaper)
{
    ShowAndWaitForReport();
    EXPECT_EQ(SheetsText(), U("シート 1 / 1")) << "the report's one sheet";
    EXPECT_EQ(form->StatusStrip1->PrinterChoice()->currentText(), U("PDF ファイル"));
    EXPECT_EQ(form->StatusStrip1->PaperChoice()->currentText(), U("A4 (210 × 297 mm)"));
    EXPECT_GE(form->StatusStrip1->PaperChoice()->findText(U("B4 (257 × 364 mm)")), 0) << "the Japanese B4";
    EXPECT_GE(form->StatusStrip1->PaperChoice()->findText(U("Letter (216 × 279 mm)")), 0);
    EXPECT_EQ(form->StatusStrip1->OrientationChoice()->currentText(), U("縦"));
    EXPECT_FALSE(form->StatusStrip1->Progress()->isVisible());
    EXPECT_FALSE(form->StatusStrip1->CancelButton()->isVisible());

    // One page to a sheet gives 25 sheets, of which the window shows eight at a time; hence the
    // range 1–8.
    Open(Write("sheets.txt", TextOfPages(25)));
    ASSERT_EQ(form->PreviewBox1->GetPaperCount(), 25);
    EXPECT_EQ(SheetsText(), U("シート 1–8 / 25"));
    form->PreviewBox1->SetPartition(2);
    form->UpDown2Click(form->UpDown2.get(), TUDBtnType::btNext);
    WaitForLayout();
    // The total is read from the box instead of being written as a number, since it depends on how
    // many pages now share a sheet.
    EXPECT_EQ(SheetsText(), U("シート 1–8 / %1").arg(form->PreviewBox1->GetPaperCount()));
    // The printer list is made anew when it opens.
    std::vector<QString> offered{U("PDF ファイル")};
    const std::string folder = pdfFolder.path().toStdString();
    // The labels are captured by reference, so the one added after this call is seen the next time
    // the catalogue is asked. The folder is captured by value.
    form->SetPrinterCatalogue([&offered, folder] {
        std::vector<TPrinterEntry> entries;
        for (const QString& label : offered) {
            entries.push_back(TPrinterEntry{label, MakeEmbeddedPdfPrinter(folder)->Name(),
                                            [folder] { return MakeEmbeddedPdfPrinter(folder); }});
        }
        return entries;
    });
    offered.push_back(U("新しいキュー"));
    form->StatusStrip1->PrinterChoice()->showPopup();
    // The list from SetUp had two entries as well, so the count alone would not show that it was
    // made anew; the text of item 1 does.
    EXPECT_EQ(form->StatusStrip1->PrinterChoice()->count(), 2);
    EXPECT_EQ(form->StatusStrip1->PrinterChoice()->itemText(1), U("新しいキュー"));
    form->StatusStrip1->PrinterChoice()->hidePopup();
    // The arguments are the first sheet shown, the last one and the total. The function is static,
    // so it can be tried with values that the window does not have at the moment.
    EXPECT_EQ(TStatusStrip::SheetsText(3, 10, 25), U("シート 3–10 / 25"));
    // With no sheets the range shrinks to a single 0 instead of "0–0". The same short form appears
    // when one sheet is shown, as in "シート 20 / 20".
    EXPECT_EQ(TStatusStrip::SheetsText(0, 0, 0), U("シート 0 / 0"));
    EXPECT_TRUE(errors.empty());
}

TEST_F(DemoWindowTools, TheStripShowsTheZoomAndTheEncodingReadAndTheKeysAreOneKeyAway)
{
    ShowActive();
    // A reference to the label itself, so each check below reads its text as it is at that moment.
    QLabel& zoomAndEncoding = *form->StatusStrip1->ZoomAndEncoding();
    EXPECT_EQ(zoomAndEncoding.text(), U("20%")) << "the report is read from no file";
    Open(Write("utf8.txt", "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\n"));
    EXPECT_EQ(zoomAndEncoding.text(), U("20%  UTF-8"));
    QTest::keyClick(form.get(), Qt::Key_Plus, Qt::ControlModifier);
    // One press adds 10 to the starting 20, and the encoding stays beside the new zoom.
    EXPECT_EQ(zoomAndEncoding.text(), U("30%  UTF-8"));
    Open(Write("sjis.txt", Utf8ToCp932("日本語") + "\r\n"));
    // Opening another file changes the encoding but keeps the zoom set before.
    EXPECT_EQ(zoomAndEncoding.text(), U("30%  CP932"));
    // This button brings back the paper report, which comes from no file, so the encoding
    // disappears and the zoom of 30 stays.
    form->Button3Click(form->Button3.get());
    EXPECT_EQ(zoomAndEncoding.text(), U("30%"));

    // Both keys close the window, so it has to be shown and made active again before each one; a
    // hidden window would take no shortcut.
    for (const Qt::Key key : {Qt::Key_Q, Qt::Key_W}) {
        form->show();
        form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
        QTest::keyClick(form.get(), key, Qt::ControlModifier);
        // The key codes of letters are the same as their ASCII codes, so the cast prints Q or W in
        // the message.
        EXPECT_FALSE(form->isVisible()) << "Ctrl+" << char(key);
    }
    form->show();
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    // The list of keys appears as the window's notice, not in a dialog that would block the test.
    QTest::keyClick(form.get(), Qt::Key_F1);
    for (const char* key : {"PgDn", "Ctrl+O", "Ctrl+P", "Esc", "Ctrl+Q", "F1"}) {
        EXPECT_TRUE(form->Notice().contains(QString::fromUtf8(key))) << key;
    }
    EXPECT_TRUE(errors.empty());
}

TEST_F(DemoWindowTools, TheFormFeedChoiceEndsPagesAtFormFeedsInPreviewAndPrint)
{
    ShowAndWaitForReport();
    TPreviewBox& box = *form->PreviewBox1;
    QCheckBox& formFeed = *form->StatusStrip1->FormFeedChoice();
    EXPECT_FALSE(formFeed.isChecked()) << "off, as the box starts";
    // One form feed stands on a line of its own and the other directly before text, so both places
    // are tried. With the choice off, neither ends a page.
    Open(Write("pages.txt", "one\n\f\ntwo\n\fthree\n"));
    EXPECT_EQ(box.GetPageCount(), 1);
    EXPECT_EQ(form->Caption(), U("pages.txt - 1 Pages  ( 1 枚 )"));

    // A real click, so that the check box's signal takes the new state to the box; setting the box
    // directly would leave that path untried.
    QTest::mouseClick(&formFeed, Qt::LeftButton);
    EXPECT_TRUE(box.GetFormFeed());
    EXPECT_TRUE(formFeed.isChecked());
    // Two form feeds part the text into three pages. This is an assertion that stops the test,
    // because the next line asks for page 3.
    ASSERT_EQ(box.GetPageCount(), 3);
    EXPECT_EQ(box.GetPageLine(3), 3);
    EXPECT_EQ(form->Caption(), U("pages.txt - 3 Pages  ( 3 枚 )"));
    // Prints on the embedded PDF printer, the one in use from the start, which names its output
    // after the text: pages.txt becomes pages.pdf.
    form->Button1Click(form->Button1.get());
    const std::vector<QString> written = FilesInPdfFolder();
    ASSERT_EQ(written.size(), 1u);
    EXPECT_EQ(written.front(), U("pages.pdf"));
    const std::string pdf = QFile::encodeName(QDir(pdfFolder.path()).filePath(written.front())).toStdString();
    ASSERT_EQ(pdf_tools::PdfInfoField(pdf, "Pages").toInt(), 3);
    const char* const pageWords[] = {"one", "two", "three"};
    for (int page = 1; page <= 3; ++page) {
        const QString text = pdf_tools::PdfPageText(pdf, page);
        // Each page is searched for all three words. Page 2, for example, must contain "two"
        // (index 1) and neither "one" nor "three", which shows that nothing ran over a page end.
        for (int word = 0; word < 3; ++word) {
            EXPECT_EQ(text.contains(QString::fromUtf8(pageWords[word])), word == page - 1)
                << "page " << page << ": " << text.toStdString();
        }
    }

    QTest::mouseClick(&formFeed, Qt::LeftButton);
    EXPECT_FALSE(box.GetFormFeed());
    // With the choice off again the text goes back to a single page, without being opened anew.
    EXPECT_EQ(box.GetPageCount(), 1);
    EXPECT_TRUE(errors.empty());
}

// A print queue as the window sees one: the scripted printer's pages, and job options that it
// takes unless one names "Refused".
class TOptionTakingPrinter final : public TPrinter {
public:
    explicit TOptionTakingPrinter(std::string name) : name_(std::move(name)) {}
    std::string Name() const override { return name_; }
    // This and the other forwarding calls go to the scripted printer, which keeps the pages. Calls
    // not overridden here, such as PaperSizes and SetPaper, get TPrinter's own behaviour instead.
    int GetDeviceCaps(TDeviceCap capability) override { return inner_.GetDeviceCaps(capability); }
    std::optional<TDevMode> DevMode() override { return inner_.DevMode(); }
    const TTextDevice& TextDevice() const override { return inner_.TextDevice(); }
    void BeginDoc() override { inner_.BeginDoc(); }
    TCanvas& Canvas() override { return inner_.Canvas(); }
    void NewPage() override { inner_.NewPage(); }
    void EndDoc() override { inner_.EndDoc(); }
    void Abort() override { inner_.Abort(); }
    bool Printing() const override { return inner_.Printing(); }
    bool TakesJobOptions() const override { return true; }
    void SetJobOptions(const std::vector<TJobOption>& options) override
    {
        // The whole list is looked through before anything is stored, so a refused list leaves the
        // former options as they were, even if the options before the refused one would have been
        // taken.
        for (const TJobOption& option : options) {
            if (option.name == "Refused") {
                throw EPrinterError("Printer \"" + name_ + "\" offers no Refused=" + option.value);
            }
        }
        // Replaces the former list, so options do not pile up from one call to the next.
        options_ = options;
    }
    const std::vector<TJobOption>& Options() const { return options_; }

private:
    std::string name_;
    TScriptedPrinter inner_;
    std::vector<TJobOption> options_;
};

TEST_F(DemoWindowTools, QueueOptionsGoWithEveryQueueChosenAndARefusalIsTold)
{
    form->SetPrinterCatalogue([] {
        std::vector<TPrinterEntry> entries;
        // The names are string literals, so the pointer captured by each maker stays valid for as
        // long as the catalogue is kept.
        for (const char* queue : {"queue-a", "queue-b"}) {
            entries.push_back(TPrinterEntry{QString::fromUtf8(queue), queue,
                                            [queue] { return std::make_unique<TOptionTakingPrinter>(queue); }});
        }
        return entries;
    });
    // Puts the first queue in use before the list is refreshed, so the strip and Printer() both
    // start from queue-a.
    SetPrinter(std::make_unique<TOptionTakingPrinter>("queue-a"));
    form->RefreshPrinterChoice();
    const std::vector<TJobOption> sides{{"sides", "two-sided-long-edge"}};
    form->SetQueueOptions(sides);
    // The options reach the printer in use at once, before any printer is chosen. The cast to a
    // reference throws if another kind of printer is in use, and that fails the test as well.
    EXPECT_EQ(dynamic_cast<TOptionTakingPrinter&>(Printer()).Options(), sides);
    ShowAndWaitForReport();

    // The maker gives a new printer with no options, so finding the list there afterwards shows
    // that the window kept the options and passed them on.
    Choose(*form->StatusStrip1->PrinterChoice(), U("queue-b"));
    ASSERT_EQ(Printer().Name(), "queue-b");
    EXPECT_EQ(dynamic_cast<TOptionTakingPrinter&>(Printer()).Options(), sides) << "the chosen queue takes them too";
    EXPECT_TRUE(form->Notice().isEmpty());

    const std::vector<TJobOption> refused{{"Refused", "yes"}};
    // The exception reaches the caller, yet the window keeps the refused list: the next choice of
    // a queue runs into the same refusal and tells it in the notice.
    EXPECT_THROW(form->SetQueueOptions(refused), EPrinterError) << "the printer in use refuses at once";
    Choose(*form->StatusStrip1->PrinterChoice(), U("queue-a"));
    ASSERT_EQ(Printer().Name(), "queue-a");
    // A new queue-a starts with an empty list, and the refusal comes before anything is stored, so
    // nothing of the earlier "sides" option is found either.
    EXPECT_TRUE(dynamic_cast<TOptionTakingPrinter&>(Printer()).Options().empty());
    EXPECT_TRUE(form->Notice().contains(U("Refused=yes"))) << form->Notice().toStdString();
    EXPECT_TRUE(errors.empty()) << "a queue that refuses the options is still chosen";
}

TEST_F(DemoWindowTools, TheOpenDialogOffersTextFilesOfManyKindsAndAllFiles)
{
    const QStringList& filters = form->OpenDialog1->Filters();
    // Stops the test when the count is wrong, since both filters are read by index below.
    ASSERT_EQ(filters.size(), 2);
    EXPECT_TRUE(filters[0].startsWith(U("ﾃｷｽﾄ文書 (")));
    for (const char* glob : {"*.txt", "*.c", "*.log", "*.h", "*.cpp", "*.md"}) {
        // The pattern must be followed by a space or the closing bracket; otherwise "*.c" would be
        // found inside "*.cpp" even if it were not offered.
        EXPECT_TRUE(filters[0].contains(QString::fromUtf8(glob) + ' ') ||
                    filters[0].contains(QString::fromUtf8(glob) + ')'))
            << glob;
    }
    EXPECT_EQ(filters[1], U("すべてのﾌｧｲﾙ (*)"));
}

TEST_F(DemoWindowTools, NavigationKeysMoveTheFirstShownSheetWithinTheSheets)
{
    ShowActive();
    Open(Write("keys.txt", TextOfPages(20)));
    TPreviewBox& box = *form->PreviewBox1;
    ASSERT_EQ(box.GetPaperCount(), 20);
    struct Step {
        Qt::Key key;
        int startPage;
        const char* sheets;
    };
    // Each step starts where the one before ended. Page keys move by the eight sheets shown: 1, 9,
    // 17, and then 25 is held to 20. Page Up from 3 would give -5 and is held to 1. End puts sheet
    // 20 first, alone in view, and does not stop at 13 where eight would still fit.
    const Step steps[] = {
        {Qt::Key_PageDown, 9, "シート 9–16 / 20"}, {Qt::Key_PageDown, 17, "シート 17–20 / 20"},
        {Qt::Key_PageDown, 20, "シート 20 / 20"},  {Qt::Key_PageUp, 12, "シート 12–19 / 20"},
        {Qt::Key_Home, 1, "シート 1–8 / 20"},      {Qt::Key_Left, 1, "シート 1–8 / 20"},
        {Qt::Key_Right, 2, "シート 2–9 / 20"},     {Qt::Key_End, 20, "シート 20 / 20"},
        {Qt::Key_Right, 20, "シート 20 / 20"},     {Qt::Key_Left, 19, "シート 19–20 / 20"},
        {Qt::Key_PageUp, 11, "シート 11–18 / 20"}, {Qt::Key_PageUp, 3, "シート 3–10 / 20"},
        {Qt::Key_PageUp, 1, "シート 1–8 / 20"},
    };
    for (const Step& step : steps) {
        // Names the key in any failure message, as the loop's checks look alike.
        SCOPED_TRACE(QKeySequence(step.key).toString().toStdString());
        QTest::keyClick(NativeWidget(*form->PreviewBox1), step.key);
        EXPECT_EQ(box.GetStartPage(), step.startPage);
        EXPECT_EQ(SheetsText(), U(step.sheets));
    }

    // In a spin field the keys edit the number.
    form->Edit3->setFocus();
    QTest::keyClick(form->Edit3.get(), Qt::Key_End);
    // Had the key gone on to the preview, End would have shown sheet 20 first.
    EXPECT_EQ(box.GetStartPage(), 1);
    EXPECT_TRUE(errors.empty());
}

TEST_F(DemoWindowTools, CtrlPlusMinusAndCtrlWheelZoomWithinTenToOneHundred)
{
    ShowActive();
    TPreviewBox& box = *form->PreviewBox1;
    QWidget* const target = NativeWidget(box);
    QTest::keyClick(target, Qt::Key_Plus, Qt::ControlModifier);
    // The steps are 10 each, from 20 to 30, then with two presses down to 10, the smallest.
    EXPECT_EQ(box.GetRatio(), 30);
    QTest::keyClick(target, Qt::Key_Minus, Qt::ControlModifier);
    QTest::keyClick(target, Qt::Key_Minus, Qt::ControlModifier);
    EXPECT_EQ(box.GetRatio(), 10);
    QTest::keyClick(target, Qt::Key_Minus, Qt::ControlModifier);
    EXPECT_EQ(box.GetRatio(), 10) << "not below 10";

    // Wheel events arrive at a scroll area's viewport, not at the area itself, so they are sent
    // there.
    QWidget* const viewport = qobject_cast<QScrollArea*>(target)->viewport();
    const auto wheel = [&](int notches, Qt::KeyboardModifiers modifiers) {
        const QPointF at(20, 20);
        // 120 is Qt's angle for one notch of an ordinary wheel, in eighths of a degree. A positive
        // value turns away from the person and zooms in.
        QWheelEvent event(at, viewport->mapToGlobal(at), QPoint(), QPoint(0, 120 * notches), Qt::NoButton, modifiers,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(viewport, &event);
    };
    // Three notches in a single event count as three steps: 10 + 3 × 10 = 40.
    wheel(3, Qt::ControlModifier);
    EXPECT_EQ(box.GetRatio(), 40);
    wheel(-1, Qt::ControlModifier);
    EXPECT_EQ(box.GetRatio(), 30);
    wheel(2, Qt::NoModifier);
    EXPECT_EQ(box.GetRatio(), 30) << "a wheel without Ctrl scrolls";
    // 30 + 20 × 10 would be 230 and is held at 100, the largest.
    wheel(20, Qt::ControlModifier);
    EXPECT_EQ(box.GetRatio(), 100) << "not above 100";

    // Over a sheet image the wheel reaches the box's visible area too.
    ASSERT_NE(box.SheetImage(1), nullptr);
    QWidget* const sheet = NativeWidget(*box.SheetImage(1));
    const QPointF onSheet(10, 10);
    QWheelEvent overSheet(onSheet, sheet->mapToGlobal(onSheet), QPoint(), QPoint(0, -120), Qt::NoButton,
                          Qt::ControlModifier, Qt::NoScrollPhase, false);
    // One notch towards the person over a sheet takes 100 down to 90, the same step as over the
    // empty area around the sheets.
    QApplication::sendEvent(sheet, &overSheet);
    EXPECT_EQ(box.GetRatio(), 90);
    EXPECT_TRUE(errors.empty());
}

TEST_F(DemoWindowTools, CtrlOOpensAFileAndADroppedFileOpensLikeAChosenOne)
{
    ShowActive();
    const std::string chosen = Write("chosen.txt", JapaneseLines(10, "\r\n"));
    // Replaces the dialog by a function that answers at once with this path, so nothing modal
    // opens and the shortcut's whole way to the preview runs in one call.
    form->OpenDialog1->SetChoice([chosen](QWidget*, const QStringList&) { return std::optional<std::string>(chosen); });
    QTest::keyClick(form.get(), Qt::Key_O, Qt::ControlModifier);
    EXPECT_EQ(form->Caption(), U("chosen.txt - 1 Pages  ( 1 枚 )"));

    const std::string dropped = Write("dropped.txt", JapaneseLines(100, "\r\n"));
    // The drag and drop events hold only a pointer to the data, so it has to outlive both of them.
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(QFile::decodeName(dropped.c_str()))});
    const QPoint at(100, 100);
    // The events are sent straight to the window without a real drag. The enter event comes first,
    // as a window receives a drop only where it has accepted the drag.
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(form.get(), &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(form.get(), &drop);
    // QString::arg replaces every place of the lowest marker, so both %1 get the same number; here
    // each sheet holds one page.
    EXPECT_EQ(form->Caption(), U("dropped.txt - %1 Pages  ( %1 枚 )").arg(form->PreviewBox1->GetPageCount()));
    EXPECT_GT(form->PreviewBox1->GetPageCount(), 1);
    // The open dialog remembers the dropped file as if it had been chosen there.
    EXPECT_EQ(form->OpenDialog1->FileName(), dropped);

    // The open dialog asks again next time.
    QTest::keyClick(form.get(), Qt::Key_O, Qt::ControlModifier);
    EXPECT_EQ(form->Caption(), U("chosen.txt - 1 Pages  ( 1 枚 )"));
    EXPECT_TRUE(errors.empty());
}

TEST_F(DemoWindowTools, ChoosingAPrinterOrPaperLaysTheTextOutForIt)
{
    ShowAndWaitForReport();
    TPreviewBox& box = *form->PreviewBox1;
    Open(Write("paper.txt", LongLines(200)));
    // The page count and image width on A4 are kept as the measure for each paper that follows.
    const int a4Pages = box.GetPageCount();
    const int a4ImageWidth = box.GetImageWidth();
    TStatusStrip& strip = *form->StatusStrip1;

    // The opening has already counted layouts, so the counter is set to zero to count only those
    // caused by the choice.
    rebuilds = 0;
    Choose(*strip.PrinterChoice(), U("試験用"));
    WaitForLayout();
    EXPECT_EQ(Printer().Name(), "scripted printer");
    EXPECT_EQ(rebuilds, 1);
    EXPECT_GT(box.GetPageCount(), a4Pages) << "narrower paper, more rows per line";
    EXPECT_LT(box.GetImageWidth(), a4ImageWidth);
    EXPECT_EQ(form->Caption(), U("paper.txt - %1 Pages  ( %1 枚 )").arg(box.GetPageCount()));
    EXPECT_EQ(strip.PaperChoice()->currentText(), U("Narrow"));

    // Turned, the scripted paper swaps its sides.
    const int narrowPages = box.GetPageCount();
    Choose(*strip.OrientationChoice(), U("横"));
    WaitForLayout();
    // The scripted paper is 7016 pixels high upright, and this becomes its width when turned.
    EXPECT_EQ(Printer().GetDeviceCaps(PHYSICALWIDTH), 7016);
    EXPECT_NE(box.GetPageCount(), narrowPages);

    // The built-in printer offers no such paper: it keeps its own.
    Choose(*strip.PrinterChoice(), U("PDF ファイル"));
    WaitForLayout();
    // Neither "Narrow" nor the landscape setting is carried over: the new printer starts on A4
    // portrait, and so the page count from the beginning comes back.
    EXPECT_EQ(Printer().Paper(), (TPaperSetting{"A4", TPaperOrientation::Portrait}));
    EXPECT_EQ(box.GetPageCount(), a4Pages);

    rebuilds = 0;
    Choose(*strip.PaperChoice(), U("A3"));
    Choose(*strip.OrientationChoice(), U("横"));
    WaitForLayout();
    // Each choice lays the text out at once, so the paper and the orientation make two layouts and
    // not one together.
    EXPECT_EQ(rebuilds, 2);
    EXPECT_EQ(Printer().Paper(), (TPaperSetting{"A3", TPaperOrientation::Landscape}));
    EXPECT_EQ(Printer().GetDeviceCaps(PHYSICALWIDTH), 9921);
    EXPECT_EQ(Printer().GetDeviceCaps(PHYSICALHEIGHT), 7016);
    EXPECT_EQ(Printer().GetDeviceCaps(LOGPIXELSX), 600);
    // The divisions cut off fractions in this order: 10071 × 96 / 600 gives 1611, and 1611 × 20 /
    // 100 gives 322. The height goes from 7166 to 1146 and then 229. Reordering the factors could
    // change the result by a pixel.
    EXPECT_EQ(box.GetImageWidth(), (9921 + 150) * 96 / 600 * 20 / 100);
    EXPECT_EQ(box.GetImageHeight(), (7016 + 150) * 96 / 600 * 20 / 100);
    EXPECT_LT(box.GetPageCount(), a4Pages) << "wider paper, fewer rows per line";
    EXPECT_EQ(strip.OrientationChoice()->currentText(), U("横"));

    // The PDF's pages are A3 landscape, 420 × 297 mm: 1190.55 × 841.89 points.
    form->Button1Click(form->Button1.get());
    const std::string output = Printer().LastOutputPath();
    ASSERT_FALSE(output.empty());
    // The sizes follow from the millimetres, 420 / 25.4 × 72 = 1190.55. From the 9921 pixels it
    // would have been 1190.52.
    EXPECT_TRUE(pdf_tools::PdfInfoField(output, "Page size").startsWith("1190.55 x 841.89"))
        << pdf_tools::PdfInfoField(output, "Page size").toStdString() << " in " << output;
    EXPECT_EQ(pdf_tools::PdfInfoField(output, "Pages").toInt(), box.GetPaperCount());
    // The message is evaluated only if the check fails, so front() is not called on an empty list.
    EXPECT_TRUE(errors.empty()) << errors.front().toStdString();
}

TEST_F(DemoWindowTools, ThePaperInformationReportIsMadeAgainForAChosenPrinter)
{
    ShowAndWaitForReport();
    TPreviewBox& box = *form->PreviewBox1;
    // The report's text depends on the paper, so comparing the whole text before and after a
    // choice shows that it was made again.
    const AnsiString a4Report = box.GetText();
    Choose(*form->StatusStrip1->PaperChoice(), U("Letter"));
    EXPECT_NE(box.GetText(), a4Report);
    // The box still carries the report's reserved name, which tells that the report was renewed
    // and not replaced by an ordinary text.
    EXPECT_EQ(box.GetFileName(), kPaperInfoCp932);
    EXPECT_EQ(form->Caption(), U("紙情報"));
    const AnsiString letterReport = box.GetText();
    Choose(*form->StatusStrip1->PrinterChoice(), U("試験用"));
    EXPECT_NE(box.GetText(), letterReport);
    EXPECT_EQ(form->Caption(), U("紙情報"));
    EXPECT_TRUE(errors.empty());
}

TEST_F(DemoWindowTools, TheBuiltInPdfPrinterOffersItsPaperSizesBothWays)
{
    // A printer of its own, not the one in use, so the settings tried here do not touch the
    // window.
    const std::unique_ptr<TPrinter> printer = MakeEmbeddedPdfPrinter(pdfFolder.path().toStdString());
    const std::vector<std::string> sizes = printer->PaperSizes();
    for (const char* size : {"A4", "A3", "B5", "Letter", "Legal"}) {
        EXPECT_NE(std::find(sizes.begin(), sizes.end(), size), sizes.end()) << size;
    }
    struct Case {
        const char* size;
        int width;
        int height;
    };
    // Portrait pixels at 600 per inch. Letter, for example, is 8.5 × 11 inches, which gives 5100 ×
    // 6600, and Legal's 14 inches give 8400.
    const Case cases[] = {
        {"A4", 4960, 7016}, {"A3", 7016, 9921}, {"B5", 4299, 6071}, {"Letter", 5100, 6600}, {"Legal", 5100, 8400}};
    for (const Case& c : cases) {
        for (const TPaperOrientation orientation : {TPaperOrientation::Portrait, TPaperOrientation::Landscape}) {
            SCOPED_TRACE(std::string(c.size) + (orientation == TPaperOrientation::Landscape ? " landscape" : ""));
            printer->SetPaper({c.size, orientation});
            const bool turned = orientation == TPaperOrientation::Landscape;
            EXPECT_EQ(printer->GetDeviceCaps(PHYSICALWIDTH), turned ? c.height : c.width);
            EXPECT_EQ(printer->GetDeviceCaps(PHYSICALHEIGHT), turned ? c.width : c.height);
            // The printable width is 100 pixels less than the paper's, whichever way the paper is
            // turned.
            EXPECT_EQ(printer->GetDeviceCaps(HORZRES), (turned ? c.height : c.width) - 100);
            EXPECT_EQ(printer->GetDeviceCaps(LOGPIXELSY), 600);
            EXPECT_EQ(printer->Paper(), (TPaperSetting{c.size, orientation}));
        }
    }
    EXPECT_THROW(printer->SetPaper({"A0", TPaperOrientation::Portrait}), EPrinterError);
    // The loops above end on Legal landscape, so this is the setting that must still be there
    // after the refusal.
    EXPECT_EQ(printer->Paper().size, "Legal") << "a refused size changes nothing";
}

TEST_F(DemoWindowTools, CtrlPPrintsTheChosenSheetsAndCopiesOnTheChosenPrinterOrIntoAFile)
{
    ShowActive();
    TPreviewBox& box = *form->PreviewBox1;
    Open(Write("choices.txt", TextOfPages(6)));
    ASSERT_EQ(box.GetPaperCount(), 6);

    TPrintRequest answer;
    int offeredSheets = 0;
    QStringList offeredPrinters;
    std::optional<TPrintRequest> given;
    // Takes the place of the print dialog. The window passes the printers' labels, its proposal
    // and the number of sheets; an empty optional in return means cancelled.
    form->SetPrintChoice([&](QWidget*, const QStringList& printers, const TPrintRequest& start, int sheets) {
        offeredPrinters = printers;
        offeredSheets = sheets;
        // Checked at each of the three prints below, so the sheets and copies of an earlier answer
        // must not come back as the next proposal.
        EXPECT_EQ(start.firstSheet, 1);
        EXPECT_EQ(start.lastSheet, 6);
        EXPECT_EQ(start.copies, 1);
        // The proposed PDF is named after the text without its extension, and is no file yet.
        const QFileInfo proposed(QFile::decodeName(start.proposedPdfFilePath.c_str()));
        EXPECT_TRUE(proposed.fileName().startsWith("choices") && proposed.fileName().endsWith(".pdf") &&
                    !proposed.fileName().contains(".txt"))
            << start.proposedPdfFilePath;
        EXPECT_FALSE(proposed.exists());
        // The variable is captured by reference, so assigning it before each key press decides
        // what the dialog would have answered.
        return given;
    });

    // Cancelled: nothing is printed.
    QTest::keyClick(form.get(), Qt::Key_P, Qt::ControlModifier);
    EXPECT_EQ(offeredSheets, 6);
    EXPECT_EQ(offeredPrinters, (QStringList{U("PDF ファイル"), U("試験用")}));
    EXPECT_TRUE(FilesInPdfFolder().empty());

    // Sheets 2 to 3, three copies, on the scripted printer.
    given = TPrintRequest{1, "", 2, 3, 3, ""};
    // In the request just set, 1 is the printer's index in the list offered and the empty string
    // means no file; then come first sheet, last sheet and copies.
    QTest::keyClick(form.get(), Qt::Key_P, Qt::ControlModifier);
    auto* const scripted = dynamic_cast<TScriptedPrinter*>(&Printer());
    ASSERT_NE(scripted, nullptr);
    EXPECT_EQ(scripted->FinishedJobs(), 1);
    // Two sheets three times make 6 pages, all in the one finished job.
    EXPECT_EQ(scripted->Pages().size(), 6u);
    EXPECT_EQ(form->PrintNotice(), U("印刷ジョブをプリンタ scripted printer に送りました"));
    // A printer chosen for a print becomes the printer in use, and the strip follows it.
    EXPECT_EQ(form->StatusStrip1->PrinterChoice()->currentText(), U("試験用"));

    // Sheets 4 to 6, two copies, into a chosen PDF file; the printer in use stays.
    const std::string pdf = QFile::encodeName(sampleFolder.filePath("選んだ.pdf")).toStdString();
    Choose(*form->StatusStrip1->PrinterChoice(), U("PDF ファイル"));
    ASSERT_EQ(box.GetPaperCount(), 6);
    given = TPrintRequest{0, pdf, 4, 6, 2, ""};
    QTest::keyClick(form.get(), Qt::Key_P, Qt::ControlModifier);
    ASSERT_TRUE(QFileInfo::exists(QFile::decodeName(pdf.c_str())));
    // Three sheets, 4 to 6, twice make 6 pages.
    EXPECT_EQ(pdf_tools::PdfInfoField(pdf, "Pages").toInt(), 6);
    // The first page bears the number 4: sheets keep their numbers from the whole text and are not
    // counted anew in the file. Text extraction may drop the spaces, so both spellings are
    // accepted.
    EXPECT_TRUE(pdf_tools::PdfPageText(pdf, 1).contains("- 4 -") || pdf_tools::PdfPageText(pdf, 1).contains("-4-"))
        << pdf_tools::PdfPageText(pdf, 1).toStdString();
    EXPECT_TRUE(form->PrintNotice().contains(QFile::decodeName(pdf.c_str()))) << form->PrintNotice().toStdString();
    EXPECT_EQ(Printer().Name(), MakeEmbeddedPdfPrinter(pdfFolder.path().toStdString())->Name());
    EXPECT_TRUE(FilesInPdfFolder().empty()) << "the printer in use printed nothing";
    EXPECT_TRUE(errors.empty()) << errors.front().toStdString();
}

// A print into a file has a printer of its own, on the paper the text is laid out for: nothing
// is laid out again, the printer in use is not asked (here it would fail whatever it is asked),
// and a print that succeeded ends in its notice, never in an error box.
TEST_F(DemoWindowTools, APrintIntoAFileLaysNothingOutAgainAndLeavesThePrinterInUseAlone)
{
    ShowActive();
    TPreviewBox& box = *form->PreviewBox1;
    Choose(*form->StatusStrip1->PrinterChoice(), U("試験用"));
    Open(Write("into.txt", TextOfPages(4)));
    ASSERT_EQ(box.GetPaperCount(), 4);
    auto* const scripted = dynamic_cast<TScriptedPrinter*>(&Printer());
    ASSERT_NE(scripted, nullptr);
    // Set up only after the text is laid out, as laying it out asks this printer for its sizes and
    // would fail.
    for (const char* call : {"GetDeviceCaps", "DevMode", "BeginDoc", "Canvas", "SetPaper"}) {
        scripted->FailOn(call, 1, "the printer in use was asked");
    }
    // Both counters are read just before the print, so earlier calls and layouts do not matter to
    // the comparisons at the end.
    const std::size_t callsBefore = scripted->Calls().size();
    const int layoutsBefore = rebuilds;

    const std::string pdf = QFile::encodeName(sampleFolder.filePath("into.pdf")).toStdString();
    form->SetPrintChoice([&](QWidget*, const QStringList&, const TPrintRequest& start, int) {
        // Starts from the window's proposal and changes only what the test needs; the file path is
        // what turns the print away from the printer in use.
        TPrintRequest request = start;
        request.pdfFilePath = pdf;
        request.firstSheet = 2;
        request.lastSheet = 3;
        request.copies = 2;
        return std::optional<TPrintRequest>(request);
    });
    QTest::keyClick(form.get(), Qt::Key_P, Qt::ControlModifier);

    EXPECT_TRUE(errors.empty()) << errors.front().toStdString();
    ASSERT_TRUE(QFileInfo::exists(QFile::decodeName(pdf.c_str())));
    // Two sheets, 2 and 3, twice make 4 pages.
    EXPECT_EQ(pdf_tools::PdfInfoField(pdf, "Pages").toInt(), 4);
    // The narrow paper of the printer in use, 3496 × 7016 pixels at 600 per inch.
    EXPECT_TRUE(pdf_tools::PdfInfoField(pdf, "Page size").startsWith("419.52 x 841.92"))
        << pdf_tools::PdfInfoField(pdf, "Page size").toStdString();
    EXPECT_TRUE(pdf_tools::PdfPageText(pdf, 1).contains("- 2 -") || pdf_tools::PdfPageText(pdf, 1).contains("-2-"))
        << pdf_tools::PdfPageText(pdf, 1).toStdString();
    EXPECT_TRUE(form->PrintNotice().contains(QFile::decodeName(pdf.c_str()))) << form->PrintNotice().toStdString();
    EXPECT_EQ(rebuilds, layoutsBefore) << "the text was laid out again";
    // The count is the same as before, so the paper's size for the file came from what the window
    // already held and not from a new question to this printer.
    EXPECT_EQ(scripted->Calls().size(), callsBefore) << "the printer in use was asked: " << scripted->Calls().back();
    EXPECT_EQ(&Printer(), scripted) << "the printer in use stays selected";
    EXPECT_EQ(box.GetPaperCount(), 4);
}

TEST_F(DemoWindowTools, ThePrintDialogOffersPrintersSheetsCopiesAndAFile)
{
    ShowActive();
    Open(Write("dialog.txt", TextOfPages(5)));
    ASSERT_EQ(form->PreviewBox1->GetPaperCount(), 5);

    // On the scripted printer: sheets 4 to 5, two copies.
    bool okWithoutFile = true;
    // The dialog opens inside the key press, so keyClick returns only after the dialog is closed
    // and the print is done.
    OnModalDialog<QDialog>([&] { QTest::keyClick(form.get(), Qt::Key_P, Qt::ControlModifier); },
                           [&](QDialog& dialog) {
                               auto* const printers = dialog.findChild<QComboBox*>();
                               // In the order of the dialog: first sheet, last sheet, copies.
                               const QList<QSpinBox*> fields = dialog.findChildren<QSpinBox*>();
                               auto* const ok = dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok);
                               EXPECT_EQ(printers->count(), 3) << "two printers and a PDF file";
                               EXPECT_EQ(printers->itemText(2), U("PDF ファイルへ出力"));
                               // The entry for a file comes after the printers, so with two
                               // printers its index is 2.
                               printers->setCurrentIndex(2);
                               auto* const file = dialog.findChild<QLineEdit*>();
                               EXPECT_TRUE(file->text().endsWith(".pdf")) << "a file name is proposed";
                               file->clear();
                               // Read while the file entry is chosen and its name empty. Choosing
                               // a printer afterwards lets OK work without a name.
                               okWithoutFile = ok->isEnabled();
                               printers->setCurrentIndex(1);
                               ASSERT_EQ(fields.size(), 3);
                               EXPECT_EQ(fields[0]->value(), 1);
                               EXPECT_EQ(fields[1]->value(), 5);
                               EXPECT_EQ(fields[1]->maximum(), 5);
                               fields[0]->setValue(4);
                               fields[2]->setValue(2);
                               ok->click();
                           });
    EXPECT_FALSE(okWithoutFile) << "printing into a file needs a file name";
    auto* const scripted = dynamic_cast<TScriptedPrinter*>(&Printer());
    ASSERT_NE(scripted, nullptr);
    // Sheets 4 and 5 twice make 4 pages.
    EXPECT_EQ(scripted->Pages().size(), 4u);

    // Into a file typed in the dialog; the sheet range follows a first sheet past the last.
    // The offscreen platform gives the activation back to no window when a dialog closes, so
    // the later dialogs are opened by the shortcut's handler itself.
    const QString pdf = sampleFolder.filePath("typed.pdf");
    OnModalDialog<QDialog>([&] { form->PrintWithChoices(); },
                           [&](QDialog& dialog) {
                               dialog.findChild<QComboBox*>()->setCurrentIndex(2);
                               dialog.findChild<QLineEdit*>()->setText(pdf);
                               const QList<QSpinBox*> fields = dialog.findChildren<QSpinBox*>();
                               // The last sheet is set first and the first sheet is then raised
                               // above it, from a range ending at 2 to a start of 3. The last
                               // sheet moves up to 3 instead of leaving an empty range.
                               fields[1]->setValue(2);
                               fields[0]->setValue(3);
                               EXPECT_EQ(fields[1]->value(), 3);
                               dialog.accept();
                           });
    ASSERT_TRUE(QFileInfo::exists(pdf)) << (errors.empty() ? std::string() : errors.back().toStdString());
    // The range is now sheet 3 alone, in one copy.
    EXPECT_EQ(pdf_tools::PdfInfoField(QFile::encodeName(pdf).toStdString(), "Pages").toInt(), 1);
    EXPECT_EQ(Printer().Name(), "scripted printer") << "the printer in use stays";

    // A typed name of a file that exists is asked about: No keeps the dialog and the file.
    const QDateTime written = QFileInfo(pdf).lastModified();
    bool asked = false;
    bool stayedOpen = false;
    OnModalDialog<QDialog>([&] { form->PrintWithChoices(); },
                           [&](QDialog& dialog) {
                               dialog.findChild<QComboBox*>()->setCurrentIndex(2);
                               dialog.findChild<QLineEdit*>()->setText(pdf);
                               // Must be scheduled before OK is clicked: the click blocks in the
                               // question's own event loop, and this timer is what answers it from
                               // inside.
                               QTimer::singleShot(50, [&] {
                                   if (auto* question = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                                       asked = question->text().contains(pdf);
                                       question->button(QMessageBox::No)->click();
                                   }
                               });
                               dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
                               // Read once the click has returned, that is, after No has closed
                               // the question. Reject then closes the dialog, so that
                               // PrintWithChoices can return.
                               stayedOpen = dialog.isVisible();
                               dialog.reject();
                           });
    EXPECT_TRUE(asked);
    EXPECT_TRUE(stayedOpen);
    EXPECT_EQ(QFileInfo(pdf).lastModified(), written);
    EXPECT_TRUE(errors.empty()) << errors.front().toStdString();
}

TEST_F(DemoWindowTools, EscapeCancelsAPrintAndNothingIsLeft)
{
    ShowActive();
    Open(Write("cancel.txt", TextOfPages(12)));
    TStatusStrip& strip = *form->StatusStrip1;
    bool sawProgress = false;
    bool toolsWereOff = false;
    // Waits in the queue until the print first handles events, so the block runs in the middle of
    // Button1Click below, which returns only when the print has ended.
    QTimer::singleShot(0, [&] {
        sawProgress = strip.Progress()->isVisible() && strip.CancelButton()->isVisible();
        toolsWereOff = !form->Panel1->isEnabled() && !strip.PrinterChoice()->isEnabled();
        // Pressed while the print runs; the tool panel's buttons do nothing meanwhile.
        QTest::mouseClick(form->Button3.get(), Qt::LeftButton);
        QTest::keyClick(form.get(), Qt::Key_Escape);
    });
    form->Button1Click(form->Button1.get());
    EXPECT_TRUE(sawProgress);
    EXPECT_TRUE(toolsWereOff);
    EXPECT_TRUE(FilesInPdfFolder().empty()) << "no PDF, finished or half-written";
    EXPECT_TRUE(form->PrintNotice().isEmpty());
    // The job is really ended on the printer and not merely hidden, so the next print below can
    // begin.
    EXPECT_FALSE(Printer().Printing());
    EXPECT_FALSE(strip.Progress()->isVisible());
    EXPECT_TRUE(form->Panel1->isEnabled());
    EXPECT_EQ(form->Caption(), U("cancel.txt - 12 Pages  ( 12 枚 )")) << "the report button waited";

    // The cancel button stops a print with choices the same way.
    form->SetPrintChoice([](QWidget*, const QStringList&, const TPrintRequest&, int) {
        // Index 0 is the embedded printer and no file is named; all 12 sheets twice give the
        // cancel button time to act.
        return std::optional<TPrintRequest>(TPrintRequest{0, "", 1, 12, 2, ""});
    });
    QTimer::singleShot(0, [&] { strip.CancelButton()->click(); });
    form->PrintWithChoices();
    EXPECT_TRUE(FilesInPdfFolder().empty());
    EXPECT_TRUE(errors.empty()) << errors.front().toStdString();
}

TEST_F(DemoWindowTools, ALongTextIsLaidOutBetweenTheWindowsEventsAndEveryControlAnswersMeanwhile)
{
    ShowActive();
    TPreviewBox& box = *form->PreviewBox1;
    const std::string path = Write("long.txt", JapaneseLines(20000, "\r\n"));
    form->OpenDialog1->SetChoice([path](QWidget*, const QStringList&) { return std::optional<std::string>(path); });
    // The opening lays out only a first part and returns; the rest follows in steps while events
    // are handled.
    form->Button2Click(form->Button2.get());
    ASSERT_TRUE(box.LayingOut()) << "the open returned before the text was laid out";
    EXPECT_GT(box.GetImageCount(), 0) << "the first sheets are on show";
    // A layout in steps does not count as busy, unlike a print, and so the tools stay enabled.
    EXPECT_FALSE(form->Busy());
    EXPECT_TRUE(form->Panel1->isEnabled());
    EXPECT_TRUE(NativeWidget(box)->isEnabled());
    // The plus sign and the words after it mark the total as preliminary, since more sheets are
    // still to come.
    EXPECT_TRUE(SheetsText().endsWith(U("+（レイアウト中）"))) << SheetsText().toStdString();

    // End shows the last sheet laid out so far; zoom and Home work on what is there.
    QTest::keyClick(form.get(), Qt::Key_End);
    EXPECT_EQ(box.GetStartPage(), box.GetPaperCount());
    EXPECT_GT(box.GetImageCount(), 0);
    QTest::keyClick(form.get(), Qt::Key_Plus, Qt::ControlModifier);
    EXPECT_EQ(box.GetRatio(), 30);
    QTest::keyClick(form.get(), Qt::Key_Home);
    EXPECT_EQ(box.GetStartPage(), 1);
    // The checks before this line mean something only if the layout was unfinished during them; a
    // machine fast enough to finish earlier stops the test here.
    ASSERT_TRUE(box.LayingOut()) << "the text was laid out before the keys were tried";

    // A spin press starts the layout over from the new setting; the replaced run goes no
    // further, and the index only ever holds whole sheets.
    rebuilds = 0;
    // Takes the partition from 1 to 2, two pages on a sheet, and returns the view to the first
    // sheet.
    QTest::mouseClick(form->UpDown2->UpArrow(), Qt::LeftButton);
    EXPECT_EQ(rebuilds, 1);
    EXPECT_EQ(box.GetPartition(), 2);
    EXPECT_EQ(box.GetStartPage(), 1);
    int steps = 0;
    bool wholeSheets = true;
    box.SetOnProgress(
        [&, windowProgress = box.GetOnProgress()](TObject* sender, TProgressStage stage, int done, int total) {
            ++steps;
            // With two pages on a sheet the number of pages must be even after each step. Only the
            // last step, where done equals total, may leave an odd page.
            wholeSheets = wholeSheets && (box.GetPageCount() % 2 == 0 || done == total);
            return windowProgress(sender, stage, done, total);
        });
    WaitForLayout();
    // The steps that complete a layout belong to the one rebuild already counted.
    EXPECT_EQ(rebuilds, 1);
    EXPECT_GT(steps, 0);
    EXPECT_TRUE(wholeSheets);
    const int pages = box.GetPageCount();
    EXPECT_EQ(form->Caption(), U("long.txt - %1 Pages  ( %2 枚 )").arg(pages).arg(box.GetPaperCount()));
    EXPECT_EQ(SheetsText(), U("シート 1–8 / %1").arg(box.GetPaperCount()));
    EXPECT_FALSE(form->StatusStrip1->Progress()->isVisible());

    // The same pages as a layout at once.
    std::vector<int> firstRows;
    for (int page = 1; page <= pages; ++page) {
        firstRows.push_back(box.GetPageLine(page));
    }
    const int rows = box.GetLineCount();
    // From here Paginate lays out the whole text before it returns, which gives the result to
    // compare the stepped layout with.
    box.SetLayoutInSteps(false);
    box.Paginate();
    ASSERT_EQ(box.GetPageCount(), pages);
    EXPECT_EQ(box.GetLineCount(), rows);
    for (int page = 1; page <= pages; ++page) {
        // Stops at the first page that differs, as all pages after it would most likely differ
        // too.
        ASSERT_EQ(box.GetPageLine(page), firstRows[page - 1]) << "page " << page;
    }
    EXPECT_TRUE(errors.empty());
}

TEST_F(DemoWindowTools, ClosingDuringAPrintDiscardsTheJobAndThenClosesOnce)
{
    ShowActive();
    TPreviewBox& box = *form->PreviewBox1;
    Open(Write("long.txt", JapaneseLines(6000, "\r\n")));
    // Finishes the layout first, so that being busy below means the print itself and not the wait
    // for the layout before it.
    ASSERT_TRUE(box.FinishLayout());
    ASSERT_GT(box.GetPaperCount(), 4);
    bool closeRefused = false;
    QTimer closer;
    // An interval of zero fires each time the event loop has nothing else to do, so the block gets
    // its turn between the steps of the print.
    closer.setInterval(0);
    QObject::connect(&closer, &QTimer::timeout, [&] {
        // Asks once, while the print shows its progress. close() returns false when the window
        // does not accept the event.
        if (form->Busy() && !closeRefused && form->StatusStrip1->Progress()->isVisible()) {
            closeRefused = !form->close();
        }
    });
    closer.start();
    form->Button1Click(form->Button1.get());
    closer.stop();
    ASSERT_TRUE(closeRefused) << "the window closed while the print ran";
    EXPECT_FALSE(form->Busy());
    // The discarded job leaves neither an output path nor a file, hidden ones included.
    EXPECT_TRUE(Printer().LastOutputPath().empty());
    EXPECT_TRUE(QDir(pdfFolder.path()).entryList(QDir::Files | QDir::Hidden).isEmpty());
    // The one close asked for takes effect once the job is gone, without a second one.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !form->isVisible(); }, 5000));
    EXPECT_TRUE(errors.empty());
}

TEST_F(DemoWindowTools, ATextEndedByANulSaysWhereInItsNotice)
{
    ShowActive();
    // The length is given because a string made from the pointer alone would end at the NUL. The
    // 20 bytes are 7 before it, the NUL, 11 after it and the literal's own closing NUL.
    Open(Write("nul.txt", std::string("shown\r\n\0not shown\r\n", 20)));
    // The 7 is the number of bytes before the NUL: five letters, the carriage return and the line
    // feed.
    EXPECT_EQ(form->Notice(), U("nul.txt: 7 バイト目より後は NUL バイトの後にあるため表示しません"));
    EXPECT_EQ(form->PreviewBox1->GetText(), "shown\r\n");
}

TEST_F(DemoWindowTools, PrintingWaitsForTheLayoutsEndAndClosingStopsIt)
{
    ShowActive();
    TPreviewBox& box = *form->PreviewBox1;
    const std::string path = Write("long.txt", JapaneseLines(20000, "\r\n"));
    form->OpenDialog1->SetChoice([path](QWidget*, const QStringList&) { return std::optional<std::string>(path); });
    form->Button2Click(form->Button2.get());
    ASSERT_TRUE(box.LayingOut());

    // The print button waits for the rest of the layout, with its progress and Esc on show.
    bool waitShown = false;
    QTimer watcher;
    watcher.setInterval(0);
    QObject::connect(&watcher, &QTimer::timeout, [&] {
        // The progress bar's text tells the wait for the layout from the print that follows, which
        // uses the same bar and cancel button.
        if (form->Busy() && form->StatusStrip1->Progress()->isVisible() &&
            form->StatusStrip1->Progress()->format().startsWith(U("レイアウト")) &&
            form->StatusStrip1->CancelButton()->isVisible()) {
            waitShown = true;
        }
    });
    watcher.start();
    form->Button1Click(form->Button1.get());
    watcher.stop();
    EXPECT_FALSE(box.LayingOut());
    EXPECT_TRUE(waitShown);
    const std::string output = Printer().LastOutputPath();
    ASSERT_FALSE(output.empty());
    // The PDF has all the sheets of the finished layout, not just those that were ready when the
    // button was pressed.
    EXPECT_EQ(pdf_tools::PdfInfoField(output, "Pages").toInt(), box.GetPaperCount());
    EXPECT_GT(box.GetPaperCount(), 8);
    EXPECT_FALSE(form->Busy());

    // Closing during a layout ends it with the window.
    box.SetText(box.GetText());
    ASSERT_TRUE(box.LayingOut());
    const int pagesAtClose = box.GetPageCount();
    EXPECT_TRUE(form->close());
    EXPECT_FALSE(form->isVisible());
    EXPECT_FALSE(box.LayingOut());
    // Lets events run for a while: a step still waiting in the queue would add pages and change
    // the count below.
    QTest::qWait(50);
    EXPECT_EQ(box.GetPageCount(), pagesAtClose);
    EXPECT_TRUE(errors.empty());
}

// Every spin field against the box after each typed number and each arrow press.
TEST_F(DemoWindowTools, ATypedNumberGoesToTheBoxAndEveryFieldShowsTheValueTheBoxUses)
{
    // Leaving a field needs the window to have the keyboard, as it has for a person.
    ShowActive();
    TPreviewBox& box = *form->PreviewBox1;
    // In the order of Edit1 to Edit6, so the index in this list, in the list of fields and in the
    // cases' field number all mean the same setting.
    const auto boxValues = [&box] {
        return std::vector<int>{box.GetLineNumber(),     box.GetPartition(),    box.GetPITopMargin(),
                                box.GetPIBottomMargin(), box.GetPILeftMargin(), box.GetPIRightMargin()};
    };
    const std::vector<std::pair<QLineEdit*, TUpDown*>> fields = {
        {form->Edit1.get(), form->UpDown1.get()}, {form->Edit2.get(), form->UpDown2.get()},
        {form->Edit3.get(), form->UpDown3.get()}, {form->Edit4.get(), form->UpDown4.get()},
        {form->Edit5.get(), form->UpDown5.get()}, {form->Edit6.get(), form->UpDown6.get()}};
    const auto expectFieldsShowTheBox = [&] {
        const std::vector<int> values = boxValues();
        for (std::size_t i = 0; i < fields.size(); ++i) {
            EXPECT_EQ(fields[i].first->text(), QString::number(values[i])) << "field " << i + 1;
            // The text and the arrows' position are kept apart, so both are compared; if the
            // position lagged behind, the next arrow press would start from an old number.
            EXPECT_EQ(fields[i].second->Position(), values[i]) << "field " << i + 1;
        }
    };
    enum class TFinish { Enter, LeaveField, ArrowUp, ArrowDown };
    struct Case {
        int field; // 0 for Edit1
        const char* typed;
        TFinish finish;
        int boxValue;
    };
    // The embedded printer's strips of 50 pixels at 600 pixels per inch: smallest margin 9.
    const Case cases[] = {
        {0, "4", TFinish::Enter, 4},        {0, "", TFinish::ArrowUp, 5},    {0, "20", TFinish::Enter, 8},
        {0, "-3", TFinish::LeaveField, -3}, {0, "abc", TFinish::Enter, -3},  {1, "3", TFinish::Enter, 3},
        {1, "", TFinish::ArrowDown, 2},     {1, "0", TFinish::Enter, 1},     {2, "50", TFinish::Enter, 50},
        {2, "3", TFinish::Enter, 9},        {2, "", TFinish::ArrowDown, 9},  {2, "", TFinish::ArrowUp, 10},
        {3, "40", TFinish::LeaveField, 40}, {3, "120", TFinish::Enter, 100}, {4, "5", TFinish::Enter, 9},
        {4, "60", TFinish::Enter, 60},      {5, "33", TFinish::Enter, 33},   {5, "", TFinish::ArrowUp, 34},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("field ") + std::to_string(c.field + 1) + " typed \"" + c.typed + "\"");
        QLineEdit* const edit = fields[c.field].first;
        TUpDown* const upDown = fields[c.field].second;
        edit->setFocus();
        if (c.finish == TFinish::ArrowUp || c.finish == TFinish::ArrowDown) {
            // The arrows work from the box's current value, so nothing is typed in these cases and
            // their text is empty.
            QTest::mouseClick(c.finish == TFinish::ArrowUp ? upDown->UpArrow() : upDown->DownArrow(), Qt::LeftButton);
        } else {
            // Selects the old number so that the typed one replaces it instead of being added to
            // it.
            edit->selectAll();
            QTest::keyClicks(edit, c.typed);
            if (c.finish == TFinish::Enter) {
                QTest::keyClick(edit, Qt::Key_Return);
            } else {
                // Moving the focus to the next field ends the typing as a person's Tab would.
                // After Edit6 the index wraps round to Edit1.
                fields[(c.field + 1) % fields.size()].first->setFocus();
                QApplication::processEvents();
            }
        }
        EXPECT_EQ(boxValues()[c.field], c.boxValue);
        // All six fields are compared, so a change in one that moved another without showing it
        // would be found.
        expectFieldsShowTheBox();
    }
    EXPECT_TRUE(errors.empty());

    // What the fields show is what prints: line numbers 4 wide, left margin 0.60 inch, top
    // 0.50, right 0.80, bottom 0.40. The first line wraps at the right margin.
    std::string text = std::string(300, 'x') + "\r\n";
    for (int line = 2; line <= 120; ++line) {
        text += "row " + std::to_string(line) + "\r\n";
    }
    Open(Write("fields.txt", text));
    // Edit2 is left out because the cases left it at 1. One page to a sheet is what makes the
    // positions below comparable with the margins in inches.
    const std::pair<QLineEdit*, const char*> typed[] = {{form->Edit1.get(), "4"},
                                                        {form->Edit3.get(), "50"},
                                                        {form->Edit5.get(), "60"},
                                                        {form->Edit6.get(), "80"},
                                                        {form->Edit4.get(), "40"}};
    for (const auto& [edit, number] : typed) {
        edit->setFocus();
        edit->selectAll();
        QTest::keyClicks(edit, number);
        QTest::keyClick(edit, Qt::Key_Return);
    }
    expectFieldsShowTheBox();
    form->Button1Click(form->Button1.get());
    const std::vector<QString> written = FilesInPdfFolder();
    ASSERT_EQ(written.size(), 1u);
    const std::string pdf = QFile::encodeName(QDir(pdfFolder.path()).filePath(written.front())).toStdString();
    std::map<QString, pdf_tools::PdfWord> fieldWords;
    // The furthest right and the lowest edge reached by the rows, to be compared with the margins.
    double rowsRightPoints = 0;
    double rowsBottomPoints = 0;
    const std::vector<pdf_tools::PdfWord> words = pdf_tools::PdfWords(pdf, 1);
    for (const pdf_tools::PdfWord& word : words) {
        if (word.text == "1:" || word.text == "10:") {
            // emplace keeps the first word found under each text, so a later one would not replace
            // it.
            fieldWords.emplace(word.text, word);
        }
        if (word.text.startsWith('x')) {
            rowsRightPoints = std::max(rowsRightPoints, word.xMaxPoints);
        }
        // Rows, not the header above the top margin nor the page number below the bottom one.
        if (word.text.startsWith("row") || word.text.endsWith(':') || word.text.startsWith('x')) {
            rowsBottomPoints = std::max(rowsBottomPoints, word.yMaxPoints);
        }
    }
    // A4 in points, about 595.28 × 841.89, from millimetres over 25.4 times 72.
    const double paperWidthPoints = 210 / 25.4 * 72;
    const double paperHeightPoints = 297 / 25.4 * 72;
    // Needed before the lookups below, because [] on a map would quietly add an empty word with
    // zero coordinates for a missing one.
    ASSERT_EQ(fieldWords.size(), 2u) << pdf_tools::PdfPageText(pdf, 1).toStdString();
    // Digits and spaces are one pitch wide: "   1: " and "  10: " begin at the left margin.
    const double pitch = fieldWords["1:"].xMinPoints - fieldWords["10:"].xMinPoints;
    // Numbers are right-aligned, so "1:" starts after three spaces and "10:" after two, and the
    // distance between them is one character. The check keeps a pitch of nearly nothing out of the
    // sums below.
    EXPECT_GT(pitch, 3);
    // Going back two spaces from "10:" gives the start of the row, which must be at 0.60 × 72 =
    // 43.2 points within 0.3.
    EXPECT_NEAR(fieldWords["10:"].xMinPoints - 2 * pitch, 0.60 * 72, 0.3);
    EXPECT_GE(fieldWords["1:"].yMinPoints, 0.50 * 72 - 0.3);
    // The glyphs' top may lie a little below the row's top, so up to 6 points under the margin at
    // 36 are allowed.
    EXPECT_LT(fieldWords["1:"].yMinPoints, 0.50 * 72 + 6);
    EXPECT_LE(rowsRightPoints, paperWidthPoints - 0.80 * 72 + 0.3);
    // The limit is 595.28 - 57.6 = 537.68 points. The rows must also come within two characters of
    // it, otherwise a margin that is too wide would pass the check above.
    EXPECT_GT(rowsRightPoints, paperWidthPoints - 0.80 * 72 - 2 * pitch);
    EXPECT_LE(rowsBottomPoints, paperHeightPoints - 0.40 * 72 + 0.3);
    // The lower limit is 841.89 - 28.8 = 813.09 points. The last row has to end less than two row
    // heights and 4 points above it, which shows that the page is filled and not just kept clear
    // of the margin.
    EXPECT_GT(rowsBottomPoints,
              paperHeightPoints - 0.40 * 72 - 2 * (fieldWords["1:"].yMaxPoints - fieldWords["1:"].yMinPoints) - 4);
}

TEST_F(DemoWindowTools, TheSmallestWindowKeepsTheWholeToolPanel)
{
    ShowAndWaitForReport();
    // Asks for less than the window allows; Qt holds a widget to its minimum size, and the checks
    // look at the size it really took.
    form->resize(400, 300);
    QApplication::processEvents();
    const int panelRight = std::max(
        {form->Label5->geometry().right(), form->Label6->geometry().right(), form->UpDown6->geometry().right()});
    // right() is the last pixel inside a rectangle, so the width must be greater and not just
    // equal for the whole control to be in view.
    EXPECT_GT(form->width(), panelRight);
    EXPECT_GE(form->height(), 54 + TStatusStrip::kHeight);
    // bottom() is the last row inside, y + height - 1, so this means that the strip ends exactly
    // at the window's lower edge.
    EXPECT_EQ(form->StatusStrip1->geometry().bottom(), form->height() - 1);
    // The preview ends on the row directly above the strip, with neither a gap nor an overlap even
    // at the smallest size.
    EXPECT_EQ(NativeWidget(*form->PreviewBox1)->geometry().bottom(), form->StatusStrip1->y() - 1);
}

} // namespace
