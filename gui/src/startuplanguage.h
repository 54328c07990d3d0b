// The catalogues of the user's language, loaded at start.
#pragma once
#include <QString>

class QApplication;

namespace startup {
// Chooses the language, installs the toolkit's and the program's catalogues
// from the current directory (a catalogue that does not load leaves its
// texts as keys) and returns the language code for the data files.
QString installCatalogues(QApplication& app);
}  // namespace startup
