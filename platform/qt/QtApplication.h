// Start-up of the Qt adapters for programs and tests.
#pragma once

#include <thread>

// Installs the toolkit's side of the core's seams: the screen's resolution, the date and time
// text of the user's locale, the controls' widgets, steps between the event loop's events and the
// printer chosen as lp chooses one.
// Maps the Windows face names the program uses to the installed metric-compatible faces
// ("ＭＳ ゴシック" → IPAGothic, "ＭＳ Ｐゴシック" → IPAPGothic, and the Mincho faces) with
// Qt's font substitution, so layout does not depend on the user's fontconfig set-up.
// Call once after the Qt application object exists.
void InstallQtPlatform();

// Ends the process with `status` once the standard streams are flushed, leaving the toolkit's
// application object, the libraries' static objects and the heap to the process's end (some
// 2 ms of a short print job on a slow machine, half the time from main's return to the
// process's end). Whatever the program itself owes at its end (files closed, temporary folders
// removed, the printer let go) must be done before.
[[noreturn]] void EndProcess(int status);

// The system's font configuration (fontconfig's files, the font folders' caches: some 12 ms on a
// slow machine) read on a thread of its own, while the program goes on making its application
// object and reading its text. Make it before the Qt application object, once the environment
// is set (fontconfig reads it), and call Wait() before the first font is measured or drawn: Qt
// would read the configuration a second time alongside the thread otherwise. Its destructor
// waits too.
class TFontConfigurationLoad {
public:
    TFontConfigurationLoad();
    TFontConfigurationLoad(const TFontConfigurationLoad&) = delete;
    TFontConfigurationLoad& operator=(const TFontConfigurationLoad&) = delete;
    ~TFontConfigurationLoad();

    // Returns once the configuration is read; at once after the first time.
    void Wait();

private:
    std::thread thread_;
};
