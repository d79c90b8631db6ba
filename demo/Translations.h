// The toolkit's own texts in the window's language: Qt's dialogs (open, font, print, message
// boxes) speak Japanese as the tool panel does. The command line stays English.
#pragma once

#include <memory>

class QTranslator;

// Loads Qt's Japanese catalogue (Debian's qt6-translations-l10n) from Qt's translations
// folder and installs it in the application; none when the catalogue is not there, and the
// dialogs then stay English. The translator lives as long as the returned object.
std::unique_ptr<QTranslator> InstallToolkitTranslations();
