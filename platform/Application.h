// Start-up services of the platform for programs and tests.
#pragma once

// Maps the Windows face names the program uses to the installed metric-compatible faces
// ("ＭＳ ゴシック" → IPAGothic, "ＭＳ Ｐゴシック" → IPAPGothic, and the Mincho faces) with
// Qt's font substitution, so layout does not depend on the user's fontconfig set-up.
// Call once after the Qt application object exists.
void InstallFontSubstitutions();
