#include "gui/keys/menu_mnemonics.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>

namespace gui {
namespace {

TEST(MenuMnemonicsTest, EachItemGetsAFreeLetterPreferablyAtAWordStart) {
  const struct {
    QStringList texts;
    QStringList marked;
  } cases[] = {
      {{"Файл", "Документи", "Довідники", "Звіти"}, {"&Файл", "&Документи", "Д&овідники", "&Звіти"}},
      // A word start taken by an earlier item gives way to the next word, then to any letter.
      {{"Прихідні накладні", "Повернення клієнтом", "Повернення постачальнику"},
       {"&Прихідні накладні", "Повернення &клієнтом", "П&овернення постачальнику"}},
      {{"Каса", "Кава", "&Кекс"}, {"&Каса", "К&ава", "К&екс"}},
      // A text without a free letter gets no marker.
      {{"Ab", "b", "a"}, {"&Ab", "&b", "a"}},
  };
  for (const auto& c : cases) {
    QMenu menu;
    for (const QString& text : c.texts) {
      menu.addAction(text);
    }
    menu.addSeparator();
    AssignMnemonics(menu);
    QStringList marked;
    for (const QAction* action : menu.actions()) {
      if (!action->isSeparator()) {
        marked << action->text();
      }
    }
    EXPECT_EQ(marked, c.marked) << c.texts.join('|').toStdString();
    for (int i = 0; i < marked.size(); ++i) {
      EXPECT_EQ(WithoutMnemonic(marked[i]), WithoutMnemonic(c.texts[i]));
    }
  }
}

}  // namespace
}  // namespace gui
