#pragma once

#include <QKeyCombination>
#include <QString>

class QAbstractButton;
class QAction;

namespace gui {

// Shows the key a window binds (HotKeys) on the control that does the same, so that the keys can
// be learnt: "Оновити (F5)" as the hint, and the key beside a menu entry. The key stays the window's.
QString KeyText(QKeyCombination key);
QString HintWithKey(const QString& hint, QKeyCombination key);
// The hint as stored in a configuration: without the key, which is the program's to show.
QString HintWithoutKey(const QString& hint, QKeyCombination key);
// The action's hint gains the key, and a menu shows it beside the entry; pressing it is still the
// window's to handle, so the action does not take the key itself.
void ShowKey(QAction& action, QKeyCombination key);
void ShowKey(QAbstractButton& button, QKeyCombination key);

}  // namespace gui
