// Start-up of the print preview program: one window, TForm1, until it is closed; or, with
// --print, every file printed without a window.
#include <QApplication>
#include <QDir>
#include <QFont>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTranslator>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "demo/CommandLine.h"
#include "demo/Frame.h"
#include "demo/HeadlessPrint.h"
#include "demo/StartUp.h"
#include "demo/Translations.h"
#include "platform/Errors.h"
#include "platform/PrinterSelection.h"
#include "platform/qt/QtApplication.h"

namespace {

constexpr const char* kProgramName = "printpreview";

bool Set(const char* variable)
{
    const char* const value = std::getenv(variable);
    return value != nullptr && value[0] != '\0';
}

// Qt wants XDG_RUNTIME_DIR to be a folder of this user with mode 0700, and warns on every
// start otherwise.
bool RuntimeFolderUsable()
{
    const char* const folder = std::getenv("XDG_RUNTIME_DIR");
    if (folder == nullptr || folder[0] == '\0') {
        return false;
    }
    struct stat status {};
    return ::stat(folder, &status) == 0 && S_ISDIR(status.st_mode) && status.st_uid == ::getuid() &&
           (status.st_mode & 0777) == 0700;
}

// Runs the window until it is closed; the toolkit's application object exists.
int RunWindow(const TCommandLine& commandLine, TStartFile& startFile, TFontConfigurationLoad& fontConfiguration)
{
    const std::optional<TPrinterNotice> printerNotice = SelectWindowPrinter(commandLine.printerQueue);
    if (printerNotice) {
        std::fprintf(stderr, "%s: %s\n", kProgramName, printerNotice->line.c_str());
    }
    const std::unique_ptr<QTranslator> toolkitTranslations = InstallToolkitTranslations();
    std::unique_ptr<TForm1> form;
    fontConfiguration.Wait();
    try {
        form = std::make_unique<TForm1>();
    } catch (const EPrinterError& error) {
        std::fprintf(stderr, "%s: cannot start without the printer: %s\n", kProgramName, error.what());
        ShowErrorBox(
            nullptr,
            QString::fromUtf8("プリンタが使えないため起動できません。\n%1").arg(QString::fromUtf8(error.what())));
        return 1;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s: cannot create the window: %s\n", kProgramName, error.what());
        ShowErrorBox(
            nullptr,
            QString::fromUtf8("ウィンドウを作れないため起動できません。\n%1").arg(QString::fromUtf8(error.what())));
        return 1;
    }
    // A file that cannot be opened leaves the window as started without it, and says why.
    QString openFailure;
    try {
        PrepareWindow(*form, commandLine, &startFile);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s: %s\n", kProgramName, error.what());
        openFailure = QString::fromUtf8(error.what());
    }
    form->show();
    if (printerNotice) {
        form->ShowNotice(QString::fromStdString(printerNotice->notice));
    }
    if (!openFailure.isEmpty()) {
        ShowErrorBox(form.get(), openFailure);
    }
    return QApplication::exec();
}

} // namespace

int main(int argc, char** argv)
{
    TCommandLine commandLine;
    try {
        commandLine = ParseCommandLine(std::vector<std::string>(argv + std::min(argc, 1), argv + argc));
    } catch (const ECommandLineError& error) {
        std::fprintf(stderr, "%s: %s\nTry '%s --help'.\n", kProgramName, error.what(), kProgramName);
        return kExitCommandLineError;
    }
    if (commandLine.mode == TRunMode::Help) {
        std::fputs(UsageText(kProgramName).c_str(), stdout);
        return 0;
    }
    if (commandLine.mode == TRunMode::Version) {
        std::printf("%s %s\n", kProgramName, PP_VERSION);
        return 0;
    }
    const bool printing = commandLine.mode == TRunMode::Print;
    if (printing && !Set("QT_QPA_PLATFORM")) {
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    }
    if (!Set("DISPLAY") && !Set("WAYLAND_DISPLAY") && !Set("QT_QPA_PLATFORM")) {
        std::fprintf(stderr, "%s: no display to show the window on (set DISPLAY, or QT_QPA_PLATFORM=offscreen)\n",
                     kProgramName);
        return 1;
    }

    // A private runtime folder for this run when the session has no usable one; removed at exit.
    std::optional<QTemporaryDir> privateRuntimeFolder;
    if (!RuntimeFolderUsable()) {
        privateRuntimeFolder.emplace(QDir::tempPath() + QStringLiteral("/printpreview-runtime-XXXXXX"));
        if (privateRuntimeFolder->isValid()) {
            QFile::setPermissions(privateRuntimeFolder->path(),
                                  QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
            setenv("XDG_RUNTIME_DIR", QFile::encodeName(privateRuntimeFolder->path()).constData(), 1);
        }
    }

    // The font configuration and the first FILE are read while the toolkit and the window are
    // made, or the toolkit and the job's printer; the environment is not changed after this.
    TFontConfigurationLoad fontConfiguration;
    TStartFile startFile(commandLine);

    // The command line is the program's own: the toolkit is given none of it.
    int toolkitArgc = 1;
    char programPath[] = "printpreview";
    char* toolkitArgv[] = {argc > 0 ? argv[0] : programPath, nullptr};
    QApplication application(toolkitArgc, toolkitArgv);
    QApplication::setApplicationName(QString::fromUtf8(kProgramName));
    InstallQtPlatform();
    QFont windowFont(QString::fromUtf8("ＭＳ Ｐゴシック"));
    windowFont.setPixelSize(12);
    QApplication::setFont(windowFont);

    if (printing) {
        const int status = PrintWithoutWindow(commandLine, kProgramName, std::cerr, fontConfiguration, startFile);
        // The jobs are out and their files closed. The printer is let go and the private
        // runtime folder removed here; the toolkit's teardown is left to the process's end.
        SetPrinter(nullptr);
        privateRuntimeFolder.reset();
        EndProcess(status);
    }
    return RunWindow(commandLine, startFile, fontConfiguration);
}
