/*
 * Creates a tool button in one call; the name is read as Latin-1 but the hint as UTF-8, so hints
 * may be Ukrainian.
 */
#include "warehouse/widgets/tool_button.h"

#include <QString>
#include <QToolButton>

#include "gui/app/icons.h"

namespace warehouse {

QToolButton* NewButton(const char* name, const char* icon, const char* hint, QWidget* parent) {
  auto* button = new QToolButton(parent);
  button->setObjectName(QString::fromLatin1(name));
  button->setIcon(gui::ThemeIcon(icon));
  button->setToolTip(QString::fromUtf8(hint));
  button->setAutoRaise(true);
  return button;
}

}  // namespace warehouse
