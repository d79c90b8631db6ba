// Without any font (fontconfig finds none, as in a minimal container): the window starts,
// opening and printing a text say which font is missing and the window goes on; the command
// line says the same and exits with 1. Fontconfig reads its configuration once, so the window
// part runs in a child of this test program started with a configuration that names no font.
#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdlib>

#include "tests/support/DemoWindowFixture.h"

namespace {

// Tells the two roles of this program apart: tests look only at whether the variable is set, not
// at its value.
constexpr char kChildVariable[] = "PP_NO_FONTS_CHILD";
const QString kNoFontMessage = QString::fromUtf8("no font for \"ＭＳ ゴシック\" and no fallback face: install "
                                                 "fonts-ipafont-gothic");

// A configuration that knows no font folder, with a cache of its own.
QString WriteEmptyFontConfiguration(const QTemporaryDir& folder)
{
    const QString path = folder.filePath("fonts.conf");
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    // No dir element is written, so fontconfig has no folder to search, and the cache goes into
    // the temporary folder instead of the user's own.
    file.write(QString("<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"fonts.dtd\">\n"
                       "<fontconfig><cachedir>%1</cachedir></fontconfig>\n")
                   .arg(folder.filePath("cache"))
                   .toUtf8());
    return path;
}

// Works on a copy of the environment, so only a process started with it loses its fonts and this
// one keeps them. The offscreen platform lets a window open without a display.
QProcessEnvironment WithoutFonts(const QString& configuration)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("FONTCONFIG_FILE", configuration);
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    return environment;
}

class NoFontsWindow : public DemoWindow {
protected:
    void SetUp() override
    {
        // Skips before the base fixture's SetUp, so the parent builds no window with its own
        // fonts; after a skip in SetUp the test body is not run.
        if (std::getenv(kChildVariable) == nullptr) {
            GTEST_SKIP() << "runs in the child started by NoFonts.TheWindowAndTheCommandLineSaySo";
        }
        DemoWindow::SetUp();
    }
};

TEST_F(NoFontsWindow, OpeningAndPrintingSayWhichFontIsMissingAndTheWindowGoesOn)
{
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    QTest::qWait(50);
    Open(Write("text.txt", JapaneseLines(5, "\r\n")));
    ASSERT_FALSE(errors.empty());
    EXPECT_TRUE(errors.back().contains(kNoFontMessage)) << errors.back().toStdString();
    // Printing may add no message of its own, but whatever it adds from this index on must name
    // the missing font.
    const std::size_t errorsBeforePrint = errors.size();
    QTest::mouseClick(form->Button1.get(), Qt::LeftButton);
    for (std::size_t index = errorsBeforePrint; index < errors.size(); ++index) {
        EXPECT_TRUE(errors[index].contains(kNoFontMessage)) << errors[index].toStdString();
    }
    EXPECT_TRUE(form->isVisible());
    // Checked from both sides: the printer reports no output, and the folder holds no file, not
    // even a partly written one.
    EXPECT_TRUE(Printer().LastOutputPath().empty());
    EXPECT_TRUE(QDir(pdfFolder.path()).entryList(QDir::Files).isEmpty());
}

TEST(NoFonts, TheWindowAndTheCommandLineSaySo)
{
    // Keeps a child from starting a child of its own if it is ever run with a wider filter.
    if (std::getenv(kChildVariable) != nullptr) {
        GTEST_SKIP() << "the child runs the window only";
    }
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString configuration = WriteEmptyFontConfiguration(folder);

    QProcess child;
    QProcessEnvironment childEnvironment = WithoutFonts(configuration);
    // Added to this environment only; the command-line runs below build theirs anew, without the
    // variable.
    childEnvironment.insert(kChildVariable, "1");
    child.setProcessEnvironment(childEnvironment);
    // Test failures and Qt's messages arrive in one stream, so the output attached to a failed
    // check below is complete.
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(),
                {"--gtest_filter=NoFontsWindow.*", "--gtest_also_run_disabled_tests"});
    // False both when the child cannot be started and when it is still running after 60 seconds.
    ASSERT_TRUE(child.waitForFinished(60000));
    const QString childOutput = QString::fromUtf8(child.readAll());
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit) << childOutput.toStdString();
    EXPECT_EQ(child.exitCode(), 0) << childOutput.toStdString();
    // The exit code is 0 as well when the test is skipped or the filter matches nothing, so the
    // count of passed tests proves that the window test really ran.
    EXPECT_TRUE(childOutput.contains("[  PASSED  ] 1 test")) << childOutput.toStdString();

    const char* binaryDir = std::getenv("PP_BINARY_DIR");
    // Must hold before the path is built from it; the variable comes from whoever runs the tests.
    ASSERT_NE(binaryDir, nullptr);
    QFile text(folder.filePath("text.txt"));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("plain text\r\n");
    text.close();
    // One run uses the default font and one names another, so the message has to follow the font
    // asked for.
    for (const QStringList& arguments :
         {QStringList{"--print", "--output", folder.filePath("out.pdf"), text.fileName()},
          QStringList{"--print", "--output", folder.filePath("mincho.pdf"), "--font", QString::fromUtf8("ＭＳ 明朝 12"),
                      text.fileName()}}) {
        QProcess program;
        program.setProcessEnvironment(WithoutFonts(configuration));
        program.start(QString::fromLocal8Bit(binaryDir) + "/printpreview", arguments);
        ASSERT_TRUE(program.waitForFinished(60000));
        const QString standardError = QString::fromUtf8(program.readAllStandardError());
        // A crash also ends the process, so a normal exit is checked apart from the code 1 that
        // reports the error.
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit) << standardError.toStdString();
        EXPECT_EQ(program.exitCode(), 1) << standardError.toStdString();
        // For "ＭＳ 明朝 12" the message is expected to name the face without its size, and the mincho
        // package; without --font it names the gothic pair.
        const QString face =
            arguments.contains("--font") ? QString::fromUtf8("ＭＳ 明朝") : QString::fromUtf8("ＭＳ ゴシック");
        const QString package = arguments.contains("--font") ? "fonts-ipafont-mincho" : "fonts-ipafont-gothic";
        EXPECT_TRUE(standardError.contains(
            QString::fromUtf8("no font for \"%1\" and no fallback face: install %2").arg(face, package)))
            << standardError.toStdString();
        // In both argument lists index 2 is the path after --output: a failed run must leave no
        // PDF there.
        EXPECT_FALSE(QFile::exists(arguments[2]));
    }
}

} // namespace
