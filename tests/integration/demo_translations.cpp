// Qt's own dialogs speak the window's language once its catalogue is installed; without it
// they speak English, as the command line does.
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QPushButton>
#include <QTranslator>

#include <gtest/gtest.h>

#include "demo/Translations.h"

namespace {

// Checks that Qt's own dialogs change language exactly as long as the object from
// InstallToolkitTranslations is alive. The helper builds a fresh non-native file dialog on each
// call, because the label takes its text when the dialog is built; the test reads it before,
// during and after the scope that owns the translator.
QString FileDialogLookIn()
{
    QFileDialog dialog;
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    const QLabel* const label = dialog.findChild<QLabel*>(QStringLiteral("lookInLabel"));
    return label != nullptr ? label->text() : QString();
}

TEST(ToolkitTranslations, QtsDialogsAndButtonsSpeakJapaneseWhileInstalled)
{
    ASSERT_EQ(FileDialogLookIn(), QStringLiteral("Look in:"));
    {
        // The pointer owns the catalogue: leaving this block destroys it, and the last check
        // relies on that.
        const std::unique_ptr<QTranslator> translations = InstallToolkitTranslations();
        ASSERT_NE(translations, nullptr) << "Qt's Japanese catalogue is missing (qt6-translations-l10n)";
        const QString lookIn = FileDialogLookIn();
        EXPECT_NE(lookIn, QStringLiteral("Look in:"));
        EXPECT_EQ(lookIn, QString::fromUtf8("アドレス:"));
        QDialogButtonBox buttons(QDialogButtonBox::Cancel);
        EXPECT_NE(buttons.button(QDialogButtonBox::Cancel)->text(), QStringLiteral("&Cancel"));
        EXPECT_NE(QCoreApplication::translate("QFontDialog", "Select Font"), QStringLiteral("Select Font"));
    }
    EXPECT_EQ(FileDialogLookIn(), QStringLiteral("Look in:")) << "released, the catalogue is no longer used";
}

} // namespace
