// The demo window's tools beyond the tool panel, driven with Qt's test helpers: the font
// dialog's start, the status strip, the printer and paper choice, printing with choices,
// navigation keys, zoom shortcuts, dropping a file and the spin fields' typed numbers.
#include <QApplication>
#include <QFontDialog>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "demo/Frame.h"
#include "tests/support/DemoWindowFixture.h"

namespace {

// Runs `act` on the modal dialog of type Dialog once it is shown, while `open` runs.
template <typename Dialog>
void OnModalDialog(const std::function<void()>& open, const std::function<void(Dialog&)>& act)
{
    bool acted = false;
    QTimer poll;
    poll.setInterval(20);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (auto* dialog = qobject_cast<Dialog*>(QApplication::activeModalWidget()); dialog != nullptr && !acted) {
            acted = true;
            act(*dialog);
        }
    });
    poll.start();
    open();
    EXPECT_TRUE(acted) << "no dialog was shown";
}

using DemoWindowTools = DemoWindow;

TEST_F(DemoWindowTools, TheFontDialogStartsOnTheCurrentFontAndOkWithoutAChangeKeepsTheLayout)
{
    ShowAndWaitForReport();
    TPreviewBox& box = *form->PreviewBox1;
    Open(Write("font.txt", JapaneseLines(300, "\r\n")));
    const int pages = box.GetPageCount();
    const TFont before = *box.GetFont();
    ASSERT_GT(pages, 1);

    QFont shown;
    OnModalDialog<QFontDialog>([&] { form->Button4Click(form->Button4.get()); },
                               [&](QFontDialog& dialog) {
                                   shown = dialog.currentFont();
                                   dialog.accept();
                               });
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
    EXPECT_EQ(box.GetFont()->Size(), 20);
    EXPECT_EQ(box.GetFont()->Height(), -27) << "20 points at 96 pixels per inch";
    EXPECT_EQ(box.GetFont()->Name(), before.Name());
    EXPECT_GT(box.GetPageCount(), pages);
}

} // namespace
