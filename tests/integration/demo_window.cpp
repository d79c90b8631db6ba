// The demo window driven through its handlers and with Qt's test helpers, on the embedded PDF
// printer (A4, 600 pixels per inch, strips of 50 pixels) and the real Qt font engine.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QWindow>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "demo/Frame.h"
#include "platform/ByteText.h"
#include "platform/Printer.h"
#include "platform/PrinterSelection.h"
#include "platform/ScriptedPrinter.h"
#include "platform/print/EmbeddedPdfPrinter.h"
#include "platform/qt/QtControls.h"
#include "preview/Cp932Texts.h"
#include "tests/support/DemoWindowFixture.h"

namespace {

// Drives the demo window from the DemoWindow fixture, by real clicks and keys or by calling its
// handlers, and reads the effect back from the preview box, the fields, the caption and the
// fixture's records of errors and rebuilds. Most tests begin with ShowAndWaitForReport, because
// the first paint is what lays out the report; Write and Open then put a sample file on show. Two
// states run through the tests: with the report on show the caption stays fixed, while with a file
// on show it follows the page and sheet counts. Tests that need a failing printer swap one in with
// SetPrinter and put the embedded one back at the end.
TEST_F(DemoWindow, StartsWithThePaperInformationReportInAFourByTwoGridAtTwentyPercent)
{
    TPreviewBox& box = *form->PreviewBox1;
    EXPECT_EQ(form->Caption(), U("紙情報"));
    EXPECT_EQ(box.GetPageCount(), 0) << "nothing is laid out before the first paint";

    ShowAndWaitForReport();
    EXPECT_EQ(form->Caption(), U("紙情報"));
    EXPECT_EQ(form->windowTitle(), U("紙情報"));
    EXPECT_EQ(box.GetColumn(), 4);
    EXPECT_EQ(box.GetRow(), 2);
    EXPECT_EQ(box.GetRatio(), 20);
    EXPECT_EQ(box.GetPrintOption(), 7);
    EXPECT_EQ(box.GetFileName(), kPaperInfoCp932);
    EXPECT_EQ(box.GetTabSize(), 8);
    // The report's last line has no line end, so 36 lines hold 35 of them. An opened file differs:
    // its last line is given one if it lacks it.
    EXPECT_EQ(CountCrLf(box.GetText()), 35) << "the report's 36 lines are the previewed text";
    // The grid of 4 columns by 2 rows has room for 8 sheet images; a report of fewer sheets makes
    // only as many images as it has sheets.
    EXPECT_EQ(box.GetImageCount(), std::min(box.GetPaperCount(), 8)) << box.GetPageCount() << " pages";
    ASSERT_NE(box.SheetImage(1), nullptr);
    EXPECT_NE(box.SheetImage(1)->Picture(), nullptr);

    const TFont& font = *box.GetFont();
    EXPECT_EQ(font.Name(), std::string(kGothicFaceName));
    EXPECT_EQ(font.Height(), -16);
    EXPECT_EQ(font.PixelsPerInch(), 96);
    // The size in points follows from the height and the resolution: 16 × 72 / 96 = 12. The
    // negative height means character height, without the leading that a positive height includes.
    EXPECT_EQ(font.Size(), 12);
    EXPECT_EQ(font.Charset(), SHIFTJIS_CHARSET);
    EXPECT_EQ(font.Color(), clWindowText);
    EXPECT_EQ(font.Style(), 0u);

    // Fitted to 4 × 2 sheet images: ImageWidth = (4960 + 150) × 96 / 600 × 20 / 100 = 163,
    // ImageHeight = (7016 + 150) × 96 / 600 × 20 / 100 = 229.
    EXPECT_EQ(box.GetImageWidth(), 163);
    EXPECT_EQ(box.GetImageHeight(), 229);
    // The status strip below the grid adds its height.
    EXPECT_EQ(form->size(), QSize(163 * 4 + 5, 229 * 2 + 54 + 5 + TStatusStrip::kHeight));
    const QPoint screenCentre = form->screen()->availableGeometry().center();
    // The centre of a QRect is rounded to whole pixels, so an odd width or height can put it one
    // pixel off; hence the tolerance of 1.
    EXPECT_LE(std::abs(form->frameGeometry().center().x() - screenCentre.x()), 1);
    EXPECT_LE(std::abs(form->frameGeometry().center().y() - screenCentre.y()), 1);
    // The preview fills the client area between the 54-pixel tool panel and the strip.
    EXPECT_EQ(form->Panel1->geometry(), QRect(0, 0, form->width(), 54));
    EXPECT_EQ(NativeWidget(box)->geometry(), QRect(0, 54, form->width(), form->height() - 54 - TStatusStrip::kHeight));
    EXPECT_EQ(form->StatusStrip1->geometry(),
              QRect(0, form->height() - TStatusStrip::kHeight, form->width(), TStatusStrip::kHeight));
    EXPECT_TRUE(errors.empty()) << errors.front().toStdString();
}

TEST_F(DemoWindow, ControlsHaveTheirPlacesCaptionsHintsFontsAndTabOrder)
{
    // One row for each control on the tool panel. A null text marks a control that has no text to
    // compare, as with the spin controls.
    struct Placed {
        const char* name;
        QWidget* widget;
        QRect geometry;
        const char* text;
    };
    const Placed placed[] = {
        {"Panel4", form->Panel4.get(), {72, 30, 57, 19}, "先頭ﾍﾟｰｼﾞ"},
        {"Panel5", form->Panel5.get(), {136, 6, 57, 19}, "列の数"},
        {"Panel6", form->Panel6.get(), {136, 30, 57, 19}, "行の数"},
        {"Button2", form->Button2.get(), {8, 6, 57, 19}, "開く"},
        {"Button1", form->Button1.get(), {8, 30, 57, 19}, "印刷"},
        {"Button3", form->Button3.get(), {200, 6, 57, 19}, "紙情報"},
        {"Button4", form->Button4.get(), {72, 6, 57, 19}, "ﾌｫﾝﾄ"},
        {"Button5", form->Button5.get(), {200, 30, 57, 19}, "ﾘﾌﾚｯｼｭ"},
        {"Edit1", form->Edit1.get(), {266, 7, 33, 20}, "0"},
        {"UpDown1", form->UpDown1.get(), {299, 7, 15, 20}, nullptr},
        {"Edit2", form->Edit2.get(), {266, 30, 33, 20}, "1"},
        {"UpDown2", form->UpDown2.get(), {299, 30, 15, 20}, nullptr},
        {"Edit3", form->Edit3.get(), {400, 8, 33, 20}, "76"},
        {"UpDown3", form->UpDown3.get(), {433, 8, 15, 20}, nullptr},
        {"Edit4", form->Edit4.get(), {400, 32, 33, 20}, "92"},
        {"UpDown4", form->UpDown4.get(), {433, 32, 15, 20}, nullptr},
        {"Edit5", form->Edit5.get(), {504, 8, 33, 20}, "76"},
        {"UpDown5", form->UpDown5.get(), {537, 8, 15, 20}, nullptr},
        {"Edit6", form->Edit6.get(), {504, 32, 33, 20}, "76"},
        {"UpDown6", form->UpDown6.get(), {537, 32, 15, 20}, nullptr},
        {"Label1", form->Label1.get(), {320, 9, 60, 11}, ": 行番号の桁"},
        {"Label2", form->Label2.get(), {320, 32, 71, 11}, ": 段組印刷の段"},
        {"Label3", form->Label3.get(), {456, 9, 38, 11}, ": 上余白"},
        {"Label4", form->Label4.get(), {456, 32, 38, 11}, ": 下余白"},
        {"Label5", form->Label5.get(), {560, 9, 38, 11}, ": 左余白"},
        {"Label6", form->Label6.get(), {560, 32, 38, 11}, ": 右余白"},
    };
    const QString pressHint = U("ﾏｳｽの右ｸﾘｯｸで + 左ｸﾘｯｸで -");
    for (const Placed& p : placed) {
        SCOPED_TRACE(p.name);
        // A widget's geometry is relative to its parent, so the table's positions hold only while
        // each control sits directly on Panel1.
        EXPECT_EQ(p.widget->parentWidget(), form->Panel1.get());
        EXPECT_EQ(p.widget->geometry(), p.geometry);
        if (p.text != nullptr) {
            // A widget that is none of the three classes below leaves this empty and so fails
            // against the text in its row.
            QString shown;
            if (auto* label = qobject_cast<QLabel*>(p.widget)) {
                shown = label->text();
            } else if (auto* button = qobject_cast<QPushButton*>(p.widget)) {
                shown = button->text();
            } else if (auto* edit = qobject_cast<QLineEdit*>(p.widget)) {
                shown = edit->text();
            }
            EXPECT_EQ(shown, U(p.text));
        }
        // Only the press panels, which react to both mouse buttons, carry the hint; the other
        // controls in the table must have an empty tooltip.
        const bool pressPanel = dynamic_cast<TPressPanel*>(p.widget) != nullptr;
        EXPECT_EQ(p.widget->toolTip(), pressPanel ? pressHint : QString());
        // Searching backwards from position 0 can match only at the start of the name, so this is
        // a prefix test. It picks out the labels, whose font is 11 pixels high against 12 for the
        // rest.
        const bool label = std::string(p.name).rfind("Label", 0) == 0;
        EXPECT_EQ(p.widget->font().family(), U("ＭＳ Ｐゴシック"));
        EXPECT_EQ(p.widget->font().pixelSize(), label ? 11 : 12);
    }
    EXPECT_EQ(form->PreviewBox1->Hint(), "ﾏｳｽの右ｸﾘｯｸで拡大、左ｸﾘｯｸで縮小");

    // The range and start value of each spin control. The positions must agree with the texts of
    // the edit fields in the table above, since each control is tied to its field through
    // Associate.
    const struct {
        TUpDown* upDown;
        QLineEdit* edit;
        int minimum, maximum, position;
    } spins[] = {
        {form->UpDown1.get(), form->Edit1.get(), -8, 8, 0},   {form->UpDown2.get(), form->Edit2.get(), 1, 256, 1},
        {form->UpDown3.get(), form->Edit3.get(), 0, 100, 76}, {form->UpDown4.get(), form->Edit4.get(), 0, 100, 92},
        {form->UpDown5.get(), form->Edit5.get(), 0, 100, 76}, {form->UpDown6.get(), form->Edit6.get(), 0, 100, 76}};
    for (const auto& spin : spins) {
        EXPECT_EQ(spin.upDown->Associate(), spin.edit);
        EXPECT_EQ(spin.upDown->Min(), spin.minimum);
        EXPECT_EQ(spin.upDown->Max(), spin.maximum);
        EXPECT_EQ(spin.upDown->Position(), spin.position);
    }

    // Text documents first, "*.txt" among other text files' names, then all files.
    ASSERT_EQ(form->OpenDialog1->Filters().size(), 2);
    EXPECT_TRUE(form->OpenDialog1->Filters()[0].startsWith(U("ﾃｷｽﾄ文書 (*.txt ")));
    EXPECT_EQ(form->OpenDialog1->Filters()[1], U("すべてのﾌｧｲﾙ (*)"));
    // The font dialog has to start from the box's own font, because the refresh button later takes
    // the font from the dialog and would otherwise change the look of the text.
    EXPECT_EQ(form->FontDialog1->Font(), *form->PreviewBox1->GetFont());

    // Focus moves through the buttons, then the edit fields, in the order of the table.
    const std::vector<QWidget*> expected = {form->Button2.get(), form->Button1.get(), form->Button3.get(),
                                            form->Button4.get(), form->Button5.get(), form->Edit1.get(),
                                            form->Edit2.get(),   form->Edit3.get(),   form->Edit4.get(),
                                            form->Edit5.get(),   form->Edit6.get()};
    std::vector<QWidget*> order;
    QWidget* widget = form->Button2.get();
    // The focus chain is a ring that also holds widgets outside the list, such as labels, so those
    // are passed over. The walk ends when it comes back to Button2 or when all eleven expected
    // widgets have been met, whichever is first.
    do {
        if (std::find(expected.begin(), expected.end(), widget) != expected.end()) {
            order.push_back(widget);
        }
        widget = widget->nextInFocusChain();
    } while (widget != form->Button2.get() && order.size() < expected.size());
    EXPECT_EQ(order, expected);
}

TEST_F(DemoWindow, OpeningAFileShowsItsTextAndNamesItInTheCaptionWithTheCounts)
{
    ShowAndWaitForReport();
    // Colon and backslash are ordinary characters in a file name on this platform, yet the caption
    // shows only what follows them. "[*]" is Qt's placeholder for the modified mark in window
    // titles, so a name containing it would lose those characters if it were passed on as it is.
    const struct {
        const char* fileName;
        const char* captionName;
    } cases[] = {{"a.txt", "a.txt"}, {"x:y.txt", "y.txt"}, {"dir\\b.txt", "b.txt"}, {"m[*].txt", "m[*].txt"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fileName);
        const std::string path = Write(c.fileName, "one\r\ntwo\r\nthree");
        Open(path);
        // The file ends without a line end and the box's text has one added, so the three lines
        // are complete.
        EXPECT_EQ(form->PreviewBox1->GetText(), "one\r\ntwo\r\nthree\r\n");
        EXPECT_EQ(form->PreviewBox1->GetFileName(), path);
        EXPECT_EQ(form->Caption(), U(c.captionName) + U(" - 1 Pages  ( 1 枚 )"));
        // The title bar shows the caption literally, "[*]" included.
        EXPECT_EQ(form->windowHandle()->title(), form->Caption());
    }

    // Counts follow the text and the pages per sheet: a spin change updates them.
    Open(Write("long.txt", JapaneseLines(300, "\r\n")));
    const int pages = form->PreviewBox1->GetPageCount();
    ASSERT_GE(pages, 3);
    // One call of arg fills both %1 marks, which suits one page per sheet, where pages and sheets
    // are the same number.
    EXPECT_EQ(form->Caption(), U("long.txt - %1 Pages  ( %1 枚 )").arg(pages));
    QTest::mouseClick(form->UpDown2->UpArrow(), Qt::LeftButton);
    EXPECT_EQ(form->PreviewBox1->GetPartition(), 2);
    const int pagesSideBySide = form->PreviewBox1->GetPageCount();
    // Two pages share a sheet here and an odd last page still needs one of its own, so the
    // division rounds up: 5 pages give (5 + 1) / 2 = 3 sheets.
    EXPECT_EQ(form->Caption(), U("long.txt - %1 Pages  ( %2 枚 )").arg(pagesSideBySide).arg((pagesSideBySide + 1) / 2));
    EXPECT_TRUE(errors.empty());
}

TEST_F(DemoWindow, AnEmptyFileGivesNoPagesAndNoSheets)
{
    ShowAndWaitForReport();
    Open(Write("empty.txt", ""));
    // The line end that completes an unfinished last line is not added to an empty text; one line
    // end here would make a row, and so a page.
    EXPECT_EQ(form->PreviewBox1->GetText(), "");
    EXPECT_EQ(form->PreviewBox1->GetPageCount(), 0);
    EXPECT_EQ(form->PreviewBox1->GetImageCount(), 0);
    EXPECT_EQ(form->Caption(), U("empty.txt - 0 Pages  ( 0 枚 )"));
    EXPECT_TRUE(errors.empty());
}

// Line ends are brought to CR LF before layout, so the three other spellings of the same lines
// must give the same text, pages and rows.
TEST_F(DemoWindow, LoneLfAndLoneCrFilesPreviewExactlyLikeTheirCrLfTwin)
{
    ShowAndWaitForReport();
    const std::string crLf = JapaneseLines(150, "\r\n");
    Open(Write("crlf.txt", crLf));
    const AnsiString text = form->PreviewBox1->GetText();
    const int pages = form->PreviewBox1->GetPageCount();
    const int rows = form->PreviewBox1->GetLineCount();
    // With a single page, a difference in where the pages break could go unnoticed.
    ASSERT_GE(pages, 2);
    EXPECT_EQ(text, crLf);

    std::string withoutLastEnd = crLf;
    // Cuts the final CR LF, two bytes, so that this twin differs from the first file only in its
    // unfinished last line.
    withoutLastEnd.resize(withoutLastEnd.size() - 2);
    const struct {
        const char* name;
        std::string bytes;
    } twins[] = {
        {"lf.txt", JapaneseLines(150, "\n")}, {"cr.txt", JapaneseLines(150, "\r")}, {"noend.txt", withoutLastEnd}};
    for (const auto& twin : twins) {
        SCOPED_TRACE(twin.name);
        Open(Write(twin.name, twin.bytes));
        EXPECT_EQ(form->PreviewBox1->GetText(), text);
        EXPECT_EQ(form->PreviewBox1->GetPageCount(), pages);
        EXPECT_EQ(form->PreviewBox1->GetLineCount(), rows);
    }
}

TEST_F(DemoWindow, APascalFileIsLaidOutWithTabSizeTwo)
{
    ShowAndWaitForReport();
    ASSERT_EQ(form->PreviewBox1->GetTabSize(), 8);
    // Rows of tabs: with stops every 8 columns they wrap into more rows than with stops every 2.
    std::string tabbed;
    for (int line = 0; line < 40; ++line) {
        tabbed += "begin";
        // Unwrapped, a line with stops every 8 columns puts its last x at column 160, counted from
        // 0, since each tab moves on to the next multiple of 8. With stops every 2 columns the
        // first x stands at column 6 and the last at 6 + 19 × 2 = 44, so the line is far shorter.
        for (int tab = 0; tab < 20; ++tab) {
            tabbed += "\tx";
        }
        tabbed += "\r\n";
    }
    Open(Write("prog.txt", tabbed));
    const int rowsAtEight = form->PreviewBox1->GetLineCount();

    rebuilds = 0;
    // The bytes are the same as before and only the extension differs, so a smaller number of rows
    // can come only from the tab size.
    Open(Write("prog.pas", tabbed));
    EXPECT_EQ(form->PreviewBox1->GetTabSize(), 2);
    EXPECT_LT(form->PreviewBox1->GetLineCount(), rowsAtEight);
    EXPECT_EQ(rebuilds, 2) << "the old text laid out with tab size 2, then the new text";
    EXPECT_EQ(form->Caption(), U("prog.pas - %1 Pages  ( %1 枚 )").arg(form->PreviewBox1->GetPageCount()));
}

TEST_F(DemoWindow, Panel4StepsTheFirstShownPageWhileAPageFollowsTheShownOnes)
{
    ShowAndWaitForReport();
    TPreviewBox& box = *form->PreviewBox1;
    // The start page is the one expected after the press. A number repeated from the row before
    // marks a press that must change nothing, either because a limit is reached or because the
    // middle button has no meaning here.
    struct Press {
        Qt::MouseButton button;
        int startPage;
    };
    const struct {
        int partition;
        int pages;
        std::vector<Press> presses;
    } cases[] = {
        // 8 sheets of one page shown: a right press needs 8 + StartPage <= 10.
        {1,
         10,
         {{Qt::RightButton, 2},
          {Qt::RightButton, 3},
          {Qt::RightButton, 3},
          {Qt::MiddleButton, 3},
          {Qt::LeftButton, 2},
          {Qt::LeftButton, 1},
          {Qt::LeftButton, 1}}},
        // 8 sheets of two pages: steps of 2 while 16 + StartPage <= 20, back while StartPage > 2.
        {2,
         20,
         {{Qt::RightButton, 3},
          {Qt::RightButton, 5},
          {Qt::RightButton, 5},
          {Qt::MiddleButton, 5},
          {Qt::LeftButton, 3},
          {Qt::LeftButton, 1},
          {Qt::LeftButton, 1}}},
    };
    // With one page per sheet, 8 + 1 = 9 and 8 + 2 = 10 allow two steps forward, and 8 + 3 = 11
    // refuses the third. With two pages per sheet, 16 + 1 = 17 and 16 + 3 = 19 allow two steps of
    // 2, and 16 + 5 = 21 refuses the third. Each case ends at page 1, where the next one starts.
    for (const auto& c : cases) {
        SCOPED_TRACE("Partition " + std::to_string(c.partition));
        box.SetPartition(c.partition);
        const std::string name = "pages" + std::to_string(c.pages) + ".txt";
        Open(Write(name, TextOfPages(c.pages)));
        // The expected start pages hold only for exactly this number of pages and eight shown
        // sheets, so the case stops here if the sample text is laid out differently.
        ASSERT_EQ(box.GetPageCount(), c.pages);
        ASSERT_EQ(box.GetImageCount(), 8);
        for (const Press& press : c.presses) {
            QTest::mouseClick(form->Panel4.get(), press.button);
            EXPECT_EQ(box.GetStartPage(), press.startPage);
            EXPECT_EQ(box.GetImageCount(), 8);
        }
        // Ten pages at one per sheet and twenty pages at two per sheet both come to 10 sheets.
        EXPECT_EQ(form->Caption(), U("%1 - %2 Pages  ( 10 枚 )").arg(QString::fromStdString(name)).arg(c.pages));
    }
}

TEST_F(DemoWindow, Panel5AndPanel6ChangeColumnsAndRowsWithinOneToSixteen)
{
    ShowAndWaitForReport();
    // The getter is held as a pointer to member, so that one loop can check both panels; start is
    // the value the window begins with.
    const struct {
        const char* name;
        TPressPanel* panel;
        int (TPreviewBox::*value)() const;
        int start;
    } panels[] = {{"Panel5", form->Panel5.get(), &TPreviewBox::GetColumn, 4},
                  {"Panel6", form->Panel6.get(), &TPreviewBox::GetRow, 2}};
    for (const auto& p : panels) {
        SCOPED_TRACE(p.name);
        TPreviewBox& box = *form->PreviewBox1;
        EXPECT_EQ((box.*p.value)(), p.start);
        QTest::mouseClick(p.panel, Qt::MiddleButton);
        EXPECT_EQ((box.*p.value)(), p.start);
        // Twenty presses are more than needed in each direction: 4 to 16 takes 12, 2 to 16 takes
        // 14, and 16 down to 1 takes 15. The surplus presses show that the limits hold.
        for (int press = 0; press < 20; ++press) {
            QTest::mouseClick(p.panel, Qt::RightButton);
        }
        EXPECT_EQ((box.*p.value)(), 16);
        for (int press = 0; press < 20; ++press) {
            QTest::mouseClick(p.panel, Qt::LeftButton);
        }
        EXPECT_EQ((box.*p.value)(), 1);
    }
    EXPECT_EQ(form->Caption(), U("紙情報"));
}

TEST_F(DemoWindow, PressesOnThePreviewZoomInTenPercentStepsWithinTenToOneHundred)
{
    ShowAndWaitForReport();
    TPreviewBox& box = *form->PreviewBox1;
    // Real presses through the window: on the box's own area beside the sheets, then on
    // sheet image 1, whose presses reach the box's event.
    QWidget* const boxWidget = NativeWidget(box);
    const QPoint besideSheets = boxWidget->mapTo(form.get(), QPoint(boxWidget->width() - 30, boxWidget->height() - 30));
    // The click goes to the window and not to the box, so Qt itself picks the widget under the
    // point. That is why the position is first mapped to the form's coordinates.
    QTest::mouseClick(form->windowHandle(), Qt::RightButton, Qt::NoModifier, besideSheets);
    EXPECT_EQ(box.GetRatio(), 30);
    ASSERT_NE(box.SheetImage(1), nullptr);
    QWidget* const image = NativeWidget(*box.SheetImage(1));
    QTest::mouseClick(form->windowHandle(), Qt::RightButton, Qt::NoModifier,
                      image->mapTo(form.get(), image->rect().center()));
    EXPECT_EQ(box.GetRatio(), 40);

    // From 40 percent, six steps reach 100 and the other six must be refused. The way down from
    // 100 to 10 takes nine of the twelve presses below.
    for (int press = 0; press < 12; ++press) {
        form->PreviewBox1MouseDown(&box, TMouseButton::mbRight, 0, 0, 0);
    }
    EXPECT_EQ(box.GetRatio(), 100);
    // The counter is cleared to show that the middle button does not even lay the text out again,
    // which an unchanged ratio alone would not tell.
    rebuilds = 0;
    form->PreviewBox1MouseDown(&box, TMouseButton::mbMiddle, 0, 0, 0);
    EXPECT_EQ(rebuilds, 0);
    for (int press = 0; press < 12; ++press) {
        form->PreviewBox1MouseDown(&box, TMouseButton::mbLeft, 0, 0, 0);
    }
    EXPECT_EQ(box.GetRatio(), 10);
    EXPECT_EQ(form->Caption(), U("紙情報"));
}

TEST_F(DemoWindow, SpinControlsStepTheComponentAndRaiseNothingAtTheirEnds)
{
    ShowAndWaitForReport();
    TPreviewBox& box = *form->PreviewBox1;

    // UpDown1 steps the component's value, not its own position; the field then shows the
    // component's value.
    form->UpDown1->SetPosition(7);
    // The component stands at 0, so its step gives 1. A step from the control's own 7 would have
    // given 8.
    QTest::mouseClick(form->UpDown1->UpArrow(), Qt::LeftButton);
    EXPECT_EQ(box.GetLineNumber(), 1);
    EXPECT_EQ(form->UpDown1->Position(), 1);
    EXPECT_EQ(form->Edit1->text(), "1");

    // Setting the value on the box does not go through the spin control, so ShowBoxValuesInFields
    // is called to bring the control and its field to 8, the upper end, before the next step is
    // tried.
    box.SetLineNumber(8);
    form->ShowBoxValuesInFields();
    rebuilds = 0;
    QTest::mouseClick(form->UpDown1->UpArrow(), Qt::LeftButton);
    form->Edit1->setFocus();
    // The Up key in the field takes the same path as the arrow button, so it too must stop at 8.
    QTest::keyClick(form->Edit1.get(), Qt::Key_Up);
    EXPECT_EQ(form->UpDown1->Position(), 8);
    EXPECT_EQ(form->Edit1->text(), "8");
    EXPECT_EQ(box.GetLineNumber(), 8);
    EXPECT_EQ(rebuilds, 0);

    QTest::mouseClick(form->UpDown2->DownArrow(), Qt::LeftButton);
    EXPECT_EQ(form->UpDown2->Position(), 1);
    EXPECT_EQ(box.GetPartition(), 1);
    EXPECT_EQ(rebuilds, 0);

    form->Edit2->setFocus();
    QTest::keyClick(form->Edit2.get(), Qt::Key_Up);
    EXPECT_EQ(form->Edit2->text(), "2");
    EXPECT_EQ(box.GetPartition(), 2);
    // The counter has not been cleared since the value 8 was set, so this 1 also covers the three
    // refused steps before it: only the accepted step laid the text out.
    EXPECT_EQ(rebuilds, 1);
    EXPECT_EQ(form->Caption(), U("紙情報"));
}

TEST_F(DemoWindow, AMarginBelowThePrintersSmallestIsRaisedAndTheFieldShowsTheMarginUsed)
{
    ShowAndWaitForReport();
    const struct {
        const char* name;
        TUpDown* upDown;
        QLineEdit* edit;
        // Pointers to the four getters let one loop check every margin against its own spin
        // control and field.
        TPercent (TPreviewBox::*margin)() const;
    } margins[] = {{"UpDown3", form->UpDown3.get(), form->Edit3.get(), &TPreviewBox::GetPITopMargin},
                   {"UpDown4", form->UpDown4.get(), form->Edit4.get(), &TPreviewBox::GetPIBottomMargin},
                   {"UpDown5", form->UpDown5.get(), form->Edit5.get(), &TPreviewBox::GetPILeftMargin},
                   {"UpDown6", form->UpDown6.get(), form->Edit6.get(), &TPreviewBox::GetPIRightMargin}};
    for (const auto& m : margins) {
        SCOPED_TRACE(m.name);
        m.upDown->SetPosition(51);
        // The box's margins start at 76 or 92, so reaching 50 shows that these controls step from
        // the position just set, whereas UpDown1 steps from the component's value.
        QTest::mouseClick(m.upDown->DownArrow(), Qt::LeftButton);
        EXPECT_EQ((form->PreviewBox1.get()->*m.margin)(), 50);
        // The embedded printer's strips of 50 pixels at 600 pixels per inch: smallest margin 9.
        m.upDown->SetPosition(6);
        // This step asks for 5, which is below the smallest margin, so the box uses 9. The field
        // and the position must then be read back from the box; otherwise they would show 5 for a
        // margin that is not in use.
        QTest::mouseClick(m.upDown->DownArrow(), Qt::LeftButton);
        EXPECT_EQ((form->PreviewBox1.get()->*m.margin)(), 9);
        EXPECT_EQ(m.edit->text(), "9") << "the field shows the margin used";
        EXPECT_EQ(m.upDown->Position(), 9);
    }
}

TEST_F(DemoWindow, TheFontButtonChangesTheFontAndUpdatesTheCaptionOnlyInTheFileState)
{
    ShowAndWaitForReport();
    // Starting from the dialog's current font keeps face, charset and style the same, so that only
    // the height can cause what follows.
    TFont larger = form->FontDialog1->Font();
    larger.SetHeight(-32);
    std::optional<TFont> answer;
    // The function reads answer through a reference, so each later assignment decides what the
    // next dialog returns: an empty value stands for Cancel, a font for OK.
    form->FontDialog1->SetChoice([&answer](QWidget*, const TFont&) { return answer; });

    rebuilds = 0;
    form->Button4Click(form->Button4.get());
    EXPECT_EQ(rebuilds, 0) << "a cancelled font dialog changes nothing";

    answer = larger;
    form->Button4Click(form->Button4.get());
    EXPECT_EQ(rebuilds, 1);
    EXPECT_EQ(form->PreviewBox1->GetFont()->Height(), -32);
    // The dialog keeps the chosen font too, so it opens with that font next time and a refresh
    // does not bring the old one back.
    EXPECT_EQ(form->FontDialog1->Font().Height(), -32);
    EXPECT_EQ(form->Caption(), U("紙情報"));

    Open(Write("font.txt", JapaneseLines(100, "\r\n")));
    const int pagesAt32 = form->PreviewBox1->GetPageCount();
    answer = form->FontDialog1->Font();
    answer->SetHeight(-16);
    form->Button4Click(form->Button4.get());
    const int pagesAt16 = form->PreviewBox1->GetPageCount();
    // Halving the height from 32 to 16 fits more rows on a page, so the same 100 lines need fewer
    // pages. The caption has to follow, since a file is on show.
    EXPECT_LT(pagesAt16, pagesAt32);
    EXPECT_EQ(form->Caption(), U("font.txt - %1 Pages  ( %1 枚 )").arg(pagesAt16));
}

TEST_F(DemoWindow, RefreshLaysTheTextOutAgainWithTheFontDialogsFontAndKeepsTheCaption)
{
    ShowAndWaitForReport();
    Open(Write("refresh.txt", JapaneseLines(100, "\r\n")));
    const QString caption = form->Caption();
    // Makes the box's font differ from the dialog's, which still holds -16. The counter is cleared
    // only afterwards, so a layout caused by this line would not be counted as the button's.
    form->PreviewBox1->GetFont()->SetHeight(-40);
    rebuilds = 0;
    form->Button5Click(form->Button5.get());
    EXPECT_EQ(rebuilds, 1);
    EXPECT_EQ(form->PreviewBox1->GetFont()->Height(), -16);
    // The refresh returns to the height the file was first laid out with, so the page and sheet
    // counts come out the same.
    EXPECT_EQ(form->Caption(), caption);
}

TEST_F(DemoWindow, ThePaperInformationButtonReturnsToTheReport)
{
    ShowAndWaitForReport();
    const AnsiString report = form->PreviewBox1->GetText();
    Open(Write("back.txt", JapaneseLines(10, "\r\n")));
    // Without this check the test could pass with the report never having left the window.
    ASSERT_NE(form->Caption(), U("紙情報"));
    QTest::mouseClick(form->Button3.get(), Qt::LeftButton);
    EXPECT_EQ(form->Caption(), U("紙情報"));
    EXPECT_EQ(form->PreviewBox1->GetFileName(), kPaperInfoCp932);
    EXPECT_EQ(CountCrLf(form->PreviewBox1->GetText()), CountCrLf(report));
    // The report state: spin changes keep the caption.
    QTest::mouseClick(form->UpDown2->UpArrow(), Qt::LeftButton);
    EXPECT_EQ(form->Caption(), U("紙情報"));
}

// The first paint loads the report, so a paint handler that did its work again on a later paint
// would replace the file on show, its name and the caption.
TEST_F(DemoWindow, LaterPaintsOfTheWindowKeepTheFileOnShow)
{
    ShowAndWaitForReport();
    const std::string path = Write("kept.txt", JapaneseLines(20, "\r\n"));
    Open(path);
    const QString caption = form->Caption();
    const AnsiString text = form->PreviewBox1->GetText();

    form->repaint();
    form->update();
    form->resize(form->width() + 40, form->height() + 30);
    // While repaint() paints at once, update() and the resize only queue their paints. Waiting
    // runs the event loop so that they take place before the checks; the handler is then called
    // once more directly.
    QTest::qWait(100);
    form->FormPaint(form.get());
    EXPECT_EQ(form->Caption(), caption);
    EXPECT_EQ(form->PreviewBox1->GetText(), text);
    EXPECT_EQ(form->PreviewBox1->GetFileName(), path);
}

TEST_F(DemoWindow, AFileThatCannotBeOpenedIsReportedAndChangesNothing)
{
    ShowAndWaitForReport();
    const std::string missing = sampleFolder.filePath("missing.txt").toStdString();
    const AnsiString report = form->PreviewBox1->GetText();
    Open(missing);
    ASSERT_EQ(errors.size(), 1u);
    // Only the beginning of the message is compared, with the path filled in; what follows the
    // path is left open.
    EXPECT_TRUE(errors[0].startsWith(U("ファイル %1 は開けません").arg(QString::fromStdString(missing))))
        << errors[0].toStdString();
    EXPECT_EQ(form->PreviewBox1->GetText(), report);
    EXPECT_EQ(form->PreviewBox1->GetFileName(), kPaperInfoCp932);
    EXPECT_EQ(form->Caption(), U("紙情報"));

    // In the file state the caption keeps naming the file on show, also after later updates.
    Open(Write("shown.txt", JapaneseLines(10, "\r\n")));
    const QString caption = form->Caption();
    Open(missing);
    // The second failed opening adds one message to the first, since the list has not been cleared
    // in between.
    EXPECT_EQ(errors.size(), 2u);
    EXPECT_EQ(form->Caption(), caption);
    QTest::mouseClick(form->UpDown1->UpArrow(), Qt::LeftButton);
    EXPECT_TRUE(form->Caption().startsWith(U("shown.txt - "))) << form->Caption().toStdString();

    // Cancelling the dialog changes nothing.
    form->OpenDialog1->SetChoice([](QWidget*, const QStringList&) { return std::optional<std::string>(); });
    // An empty choice stands for a cancelled dialog. It must neither lay the text out nor be taken
    // for a file that cannot be opened, so the count of two errors stays.
    rebuilds = 0;
    form->Button2Click(form->Button2.get());
    EXPECT_EQ(rebuilds, 0);
    EXPECT_EQ(errors.size(), 2u);
}

// A file read whole whose text cannot be laid out (the printer fails at the rebuild): the box
// keeps the previous file's name with its text, so the sheet headers and the job title name
// the file whose text is on show. Once through FileName's re-layout (another tab size), once
// through its redisplay followed by the text's failing re-layout.
TEST_F(DemoWindow, AFileWhoseLayoutFailsLeavesTheNameWithTheTextOnShow)
{
    ShowAndWaitForReport();
    const std::string shownPath = Write("shown.txt", JapaneseLines(120, "\r\n"));
    Open(shownPath);
    ASSERT_TRUE(errors.empty());
    const AnsiString shownText = form->PreviewBox1->GetText();
    const QString caption = form->Caption();

    auto scripted = std::make_unique<TScriptedPrinter>();
    // Moving the pointer into SetPrinter hands over ownership but leaves the object where it is,
    // so this reference stays usable while the scripted printer is installed. It must not be used
    // after the embedded printer is put back.
    TScriptedPrinter& printer = *scripted;
    auto embedded = SetPrinter(std::move(scripted));
    // The GetDeviceCaps calls of one redisplay, so that the next failure is the re-layout's.
    form->PreviewBox1->RefreshPreview();
    const auto redisplayCalls = std::count(printer.Calls().begin(), printer.Calls().end(), "GetDeviceCaps");
    ASSERT_GT(redisplayCalls, 0);

    struct Case {
        const char* name;
        int failingCall;
    };
    // The .pas file changes the tab size, so the very first call fails, while the name is being
    // set. The .txt file keeps the tab size, so the failure is placed one call after a whole
    // redisplay: if that takes 6 calls, the seventh fails, which belongs to the layout of the new
    // text.
    const Case cases[] = {{"next.pas", 1}, {"next.txt", static_cast<int>(redisplayCalls) + 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        errors.clear();
        // FailOn counts from the moment it is set, not from the printer's creation: calls have
        // already been recorded, yet 1 means the next one.
        printer.FailOn("GetDeviceCaps", c.failingCall, "printer gone");
        Open(Write(c.name, JapaneseLines(30, "\r\n")));
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_TRUE(errors[0].contains(U("printer gone"))) << errors[0].toStdString();
        EXPECT_EQ(form->PreviewBox1->GetFileName(), Utf8ToCp932(shownPath));
        EXPECT_EQ(form->PreviewBox1->GetText(), shownText);
        EXPECT_EQ(form->Caption(), caption);

        // The scripted failure is used up by the opening, so printing now works and the error
        // count stays at 1. The job shows which name and text the box really kept.
        form->Button1Click(form->Button1.get());
        EXPECT_EQ(errors.size(), 1u);
        ASSERT_FALSE(printer.JobTitles().empty());
        EXPECT_EQ(printer.JobTitles().back(), "shown.txt");
        // Each printed page is a whole sheet, so the number is compared with the paper count and
        // not with the page count.
        EXPECT_EQ(static_cast<int>(printer.Pages().size()), form->PreviewBox1->GetPaperCount());
    }

    // A spin control whose change the box refused steps back with it.
    errors.clear();
    printer.FailOn("GetDeviceCaps", 1, "printer gone");
    // The refused step would have taken the line number from 0 to 1. Box, control and field must
    // all be back at 0; a control left at 1 would no longer match the layout on show.
    QTest::mouseClick(form->UpDown1->UpArrow(), Qt::LeftButton);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(form->PreviewBox1->GetLineNumber(), 0);
    EXPECT_EQ(form->UpDown1->Position(), 0);
    EXPECT_EQ(form->Edit1->text(), "0");
    // The failure applied to one call only, so the same click now succeeds and goes from 0 to 1.
    // Had the control kept the refused step, the two would have drifted apart.
    QTest::mouseClick(form->UpDown1->UpArrow(), Qt::LeftButton);
    EXPECT_EQ(errors.size(), 1u);
    EXPECT_EQ(form->PreviewBox1->GetLineNumber(), 1);
    EXPECT_EQ(form->Edit1->text(), "1");
    // SetPrinter is a free function and not tied to this form, so the embedded printer is put back
    // before the test ends.
    SetPrinter(std::move(embedded));
}

TEST_F(DemoWindow, AFileTooLongForThirtyTwoBitOffsetsIsRefusedAndTheTextStays)
{
    ShowAndWaitForReport();
    const std::string path = sampleFolder.filePath("huge.txt").toStdString();
    const int descriptor = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(descriptor, 0);
    // The file is 2,147,483,648 bytes long, one more than the largest signed 32-bit number.
    // ftruncate sets the length without writing the data, and the shift is done in 64 bits because
    // the result does not fit into an int.
    ASSERT_EQ(::ftruncate(descriptor, std::int64_t{1} << 31), 0);
    ::close(descriptor);

    const AnsiString report = form->PreviewBox1->GetText();
    Open(path);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_TRUE(errors[0].contains(QString::fromStdString(path)));
    // The message must give the size as the reason, and not be the one for a file that cannot be
    // opened.
    EXPECT_TRUE(errors[0].contains(U("大きすぎます")));
    EXPECT_EQ(form->PreviewBox1->GetText(), report);
    EXPECT_EQ(form->Caption(), U("紙情報"));
}

TEST_F(DemoWindow, AJapaneseFileNameShowsInTheCaptionAndTheSheetHeader)
{
    ShowAndWaitForReport();
    const std::string path = Write("日本語の名前.txt", JapaneseLines(5, "\r\n"));
    Open(path);
    ASSERT_TRUE(errors.empty()) << errors.front().toStdString();
    EXPECT_EQ(form->Caption(), U("日本語の名前.txt - 1 Pages  ( 1 枚 )"));
    // The box holds the name in CP932, while the path from Write is UTF-8. For ASCII names both
    // encodings give the same bytes, which is why other tests can compare the path directly.
    EXPECT_EQ(form->PreviewBox1->GetFileName(), Utf8ToCp932(path));

    const std::unique_ptr<TMetafile> sheet = form->PreviewBox1->MakeSheet(1);
    ASSERT_NE(sheet, nullptr);
    const std::vector<TRecordedText> texts = RecordedTexts(*sheet);
    const AnsiString headerName = Utf8ToCp932("日本語の名前.txt");
    // The comparison is with a whole recorded text, so the header must draw the bare file name as
    // one piece, without its folder.
    EXPECT_TRUE(std::any_of(texts.begin(), texts.end(), [&](const TRecordedText& t) { return t.Text == headerName; }))
        << "the header names the file";
}

TEST_F(DemoWindow, PrintingToTheEmbeddedPdfPrinterTellsWhereTheFileWent)
{
    ShowAndWaitForReport();
    Open(Write("print.txt", JapaneseLines(80, "\r\n")));
    const QString caption = form->Caption();
    QTest::mouseClick(form->Button1.get(), Qt::LeftButton);
    ASSERT_TRUE(errors.empty()) << errors.front().toStdString();
    const QString output = QString::fromStdString(Printer().LastOutputPath());
    ASSERT_FALSE(output.isEmpty());
    EXPECT_TRUE(QFileInfo(output).isFile());
    EXPECT_GT(QFileInfo(output).size(), 0);
    // For a file, absolutePath() gives the folder that holds it; the output has to land in the
    // fixture's own PDF folder.
    EXPECT_EQ(QFileInfo(output).absolutePath(), QDir(pdfFolder.path()).absolutePath());
    EXPECT_TRUE(form->PrintNotice().contains(output)) << form->PrintNotice().toStdString();
    // Where the output went is told through the print notice, so the caption goes on naming the
    // file and its counts.
    EXPECT_EQ(form->Caption(), caption);
}

TEST_F(DemoWindow, AFailureInsideAHandlerIsShownAndTheWindowGoesOn)
{
    ShowAndWaitForReport();
    // A printer with the embedded printer's metrics whose job cannot begin.
    auto jammed = std::make_unique<TScriptedPrinter>();
    // Only the start of the job fails. Metrics can still be read, so the preview stays usable and
    // the error comes from printing alone.
    jammed->FailOn("BeginDoc", 1, "the scripted printer is jammed");
    auto embedded = SetPrinter(std::move(jammed));

    form->Button1Click(form->Button1.get());
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_TRUE(errors[0].contains(U("the scripted printer is jammed"))) << errors[0].toStdString();
    // No file was written, so there must be no notice naming one.
    EXPECT_TRUE(form->PrintNotice().isEmpty());

    SetPrinter(std::move(embedded));
    Open(Write("after.txt", JapaneseLines(10, "\r\n")));
    // The count is still the 1 from the failed print: the next file opens without a new error,
    // which shows that the handler left the window in working order.
    EXPECT_EQ(errors.size(), 1u);
    EXPECT_EQ(form->Caption(), U("after.txt - 1 Pages  ( 1 枚 )"));
}

// Run alone under a virtual X server by tests/scripts/screenshot.sh, which names the sample
// file and the picture through PP_SCREENSHOT_SAMPLE and PP_SCREENSHOT_PNG.
class DemoScreenshot : public DemoWindow {};

TEST_F(DemoScreenshot, GrabsTheWindowWithToolPanelJapaneseSheetsAndTheStrip)
{
    ShowAndWaitForReport();
    const char* const sample = std::getenv("PP_SCREENSHOT_SAMPLE");
    // Without the variable the test writes a sample of its own, so it can also run outside the
    // script.
    const std::string path = sample != nullptr ? std::string(sample) : Write("sample.txt", JapaneseLines(120, "\r\n"));
    Open(path);
    ASSERT_TRUE(errors.empty()) << errors.front().toStdString();
    ASSERT_GE(form->PreviewBox1->GetImageCount(), 2);
    // The strip below the grid, in the window's start size.
    EXPECT_EQ(form->size(), QSize(163 * 4 + 5, 229 * 2 + 54 + 5 + TStatusStrip::kHeight));
    EXPECT_TRUE(form->StatusStrip1->isVisible());
    EXPECT_TRUE(form->StatusStrip1->Sheets()->text().startsWith(U("シート 1–")))
        << form->StatusStrip1->Sheets()->text().toStdString();
    // Lets paints that are still pending finish before the window is drawn into the picture.
    QTest::qWait(200);

    const QImage picture = form->grab().toImage();
    const char* const target = std::getenv("PP_SCREENSHOT_PNG");
    const QString pngPath = target != nullptr ? QString::fromLocal8Bit(target) : sampleFolder.filePath("window.png");
    ASSERT_TRUE(picture.save(pngPath, "PNG")) << pngPath.toStdString();
    const QImage saved(pngPath);
    // The saved picture is measured in device pixels and the form in logical ones: at a ratio of
    // 2, the form's 657 pixels of width become 1314. Reading the file back also shows that the PNG
    // was written in full.
    EXPECT_EQ(saved.size(), form->size() * form->devicePixelRatio());
    // Puts the logical size next to the picture as one line, width, "x" and height, since the PNG
    // alone gives only device pixels.
    QFile sizeFile(pngPath + ".size");
    ASSERT_TRUE(sizeFile.open(QIODevice::WriteOnly));
    sizeFile.write(QByteArray::number(form->width()) + "x" + QByteArray::number(form->height()) + "\n");
}

} // namespace
