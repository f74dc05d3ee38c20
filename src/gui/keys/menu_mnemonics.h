#pragma once

#include <QString>

class QMenu;
class QMenuBar;

namespace gui {

// Gives the items of the menu bar, and the items of each of its menus, underlined letters (Alt+letter
// opens or runs them): the first letter of a word that no other visible item of the same menu took,
// else any free letter. Texts set again later need this again.
void AssignMnemonics(QMenuBar& bar);
void AssignMnemonics(QMenu& menu);

// The text as the user reads it: without the mnemonic marker ("&&" is one "&").
QString WithoutMnemonic(const QString& text);

}  // namespace gui
