// Start-up of the print preview program: one window, TForm1, until it is closed.
#include <QApplication>
#include <QDir>
#include <QFont>
#include <QMessageBox>
#include <QTemporaryDir>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <optional>
#include <string>

#include "demo/Frame.h"
#include "platform/Application.h"
#include "platform/Errors.h"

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

} // namespace

int main(int argc, char** argv)
{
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

    QApplication application(argc, argv);
    QApplication::setApplicationName(QString::fromUtf8(kProgramName));
    InstallFontSubstitutions();
    QFont windowFont(QString::fromUtf8("ＭＳ Ｐゴシック"));
    windowFont.setPixelSize(12);
    QApplication::setFont(windowFont);

    std::unique_ptr<TForm1> form;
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
    form->show();
    return QApplication::exec();
}
