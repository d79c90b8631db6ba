#include "platform/qt/QtApplication.h"

#include <QFont>
#include <QString>

#include <fontconfig/fontconfig.h>
#include <pthread.h>
#include <unistd.h>

#include <cstdio>
#include <iostream>

#include "platform/ByteText.h"
#include "platform/Controls.h"
#include "platform/IdleWork.h"
#include "platform/PrinterSelection.h"
#include "platform/Screen.h"
#include "platform/qt/QtBridge.h"
#include "platform/qt/QtControls.h"
#include "platform/qt/QtIdleWork.h"
#include "platform/qt/QtPrinterSelection.h"

namespace {

void InstallFontSubstitutions()
{
    // The Windows face names in both their full-width (as stored in code page 932 by the
    // component) and ASCII spellings.
    struct Substitution {
        const char* windowsName;
        const char* installedFamily;
    };
    static constexpr Substitution substitutions[] = {
        {"ＭＳ ゴシック", "IPAGothic"}, {"MS Gothic", "IPAGothic"},   {"ＭＳ Ｐゴシック", "IPAPGothic"},
        {"MS PGothic", "IPAPGothic"},   {"ＭＳ 明朝", "IPAMincho"},   {"MS Mincho", "IPAMincho"},
        {"ＭＳ Ｐ明朝", "IPAPMincho"},  {"MS PMincho", "IPAPMincho"},
    };
    for (const Substitution& substitution : substitutions) {
        QFont::insertSubstitution(QString::fromUtf8(substitution.windowsName),
                                  QString::fromUtf8(substitution.installedFamily));
    }
}

} // namespace

void InstallQtPlatform()
{
    SetScreenDeviceCapsSource(QtScreenDeviceCaps);
    SetDateTimeTextSource(QtDateTimeNowText);
    SetControlToolkit(MakeQtControlToolkit());
    SetIdleWorkSource(MakeQtIdleWork);
    SetPrinterSource(MakeSelectedPrinter);
    InstallFontSubstitutions();
}

void EndProcess(int status)
{
    std::cout.flush();
    std::clog.flush();
    std::cerr.flush();
    std::fflush(nullptr);
    ::_exit(status);
}

TFontConfigurationLoad::TFontConfigurationLoad()
    : thread_([] {
          pthread_setname_np(pthread_self(), "font-config");
          // Fontconfig tells what it cannot read on standard error, here as it would for Qt, which
          // then takes the configuration as it was read.
          FcInit();
      })
{}

TFontConfigurationLoad::~TFontConfigurationLoad()
{
    Wait();
}

void TFontConfigurationLoad::Wait()
{
    if (thread_.joinable()) {
        thread_.join();
    }
}
