// Start-up of the Qt adapters for programs and tests.
#pragma once

// Installs the toolkit's side of the core's seams: the screen's resolution, the date and time
// text of the user's locale, the controls' widgets, steps between the event loop's events and the
// printer chosen as lp chooses one.
// Maps the Windows face names the program uses to the installed metric-compatible faces
// ("ＭＳ ゴシック" → IPAGothic, "ＭＳ Ｐゴシック" → IPAPGothic, and the Mincho faces) with
// Qt's font substitution, so layout does not depend on the user's fontconfig set-up.
// Call once after the Qt application object exists.
void InstallQtPlatform();
