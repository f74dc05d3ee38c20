/*
 * Chooses mnemonic letters for menu entries, one menu at a time. MarkActions strips the old marker
 * from each text, asks PickLetter for a letter still free in that menu, writes the text back with
 * the new marker and descends into submenus.
 */
#include "gui/keys/menu_mnemonics.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QSet>

namespace gui {
namespace {

// Position of the letter to underline, -1 when every letter is taken.
qsizetype PickLetter(const QString& text, const QSet<QChar>& taken) {
  const auto free = [&](qsizetype i) { return text[i].isLetter() && !taken.contains(text[i].toLower()); };
  // Word starts come first: after "Save" has taken s, "Save as" becomes "Save &as".
  for (qsizetype i = 0; i < text.size(); ++i) {
    if ((i == 0 || !text[i - 1].isLetter()) && free(i)) {
      return i;
    }
  }
  for (qsizetype i = 0; i < text.size(); ++i) {
    if (free(i)) {
      return i;
    }
  }
  return -1;
}

void MarkActions(const QList<QAction*>& actions) {
  // The set is local to one call, so a submenu may reuse letters of its parent.
  QSet<QChar> taken;
  for (QAction* action : actions) {
    if (action->isSeparator() || !action->isVisible()) {
      continue;
    }
    const QString text = WithoutMnemonic(action->text());
    const qsizetype at = PickLetter(text, taken);
    QString marked;
    for (qsizetype i = 0; i < text.size(); ++i) {
      if (i == at) {
        marked += QLatin1Char('&');
      }
      marked += text[i];
      // A literal ampersand is doubled again, since WithoutMnemonic reduced it to one and a single
      // one would mark a letter.
      if (text[i] == QLatin1Char('&')) {
        marked += QLatin1Char('&');
      }
    }
    if (at >= 0) {
      taken.insert(text[at].toLower());
    }
    action->setText(marked);
    if (const QMenu* menu = action->menu()) {
      MarkActions(menu->actions());
    }
  }
}

}  // namespace

void AssignMnemonics(QMenuBar& bar) {
  MarkActions(bar.actions());
}

void AssignMnemonics(QMenu& menu) {
  MarkActions(menu.actions());
}

QString WithoutMnemonic(const QString& text) {
  QString plain;
  for (qsizetype i = 0; i < text.size(); ++i) {
    if (text[i] == QLatin1Char('&')) {
      if (i + 1 < text.size() && text[i + 1] == QLatin1Char('&')) {
        plain += QLatin1Char('&');
        ++i;
      }
      // A single marker is dropped, also at the end of the text.
      continue;
    }
    plain += text[i];
  }
  return plain;
}

}  // namespace gui
