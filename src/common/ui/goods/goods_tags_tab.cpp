/*
 * Shows one row per tag of a goods group and stores each change at once, without a separate save
 * step. RebuildTags drives the tab: it clears the old widgets, creates the rows through AddRow,
 * puts the stored values in with ShowValue and only then connects the change signals. From there
 * the change handlers go through Save, which finds the tag by an id kept as a property on the
 * control. Editing a tag's values, adding or deleting a tag and importing shop categories start
 * from the row buttons or the button below the rows. The goods id and group of the last
 * RebuildTags call serve all of these handlers.
 */
#include "common/ui/goods/goods_tags_tab.h"

#include <QComboBox>
#include <QDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalBlocker>

#include "common/ui/goods/group_dialogs.h"
#include "common/ui/host/main_host.h"
#include "gui/app/prompter.h"

namespace common {
namespace {

constexpr const char* kTagProperty = "tagId";
// The delete button stands to the right of the first button, which begins where the control ends.
constexpr int kSecondButtonLeft =
    TGoodsTagsTab::kControlLeft + TGoodsTagsTab::kControlWidth + TGoodsTagsTab::kButtonSize;
constexpr int kLabelLeft = 10;
constexpr int kLabelGap = 4;
constexpr int kNewTagWidth = 120;
constexpr int kTreeBottomMargin = 30;
constexpr int kMinTreeHeight = 100;
constexpr int kRemovedRowGap = 5;

QString Q(const std::string& text) {
  return QString::fromStdString(text);
}

const QString kValuesHint = QStringLiteral("Редагувати можливі значення параметра");
const QString kDeleteHint = QStringLiteral("Видалити параметр разом з усіма значеннями");

// The integer edit takes digits only; Backspace is dropped as well, the way the card always had it.
class DigitsOnly : public QObject {
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::KeyPress) {
      const auto* key = static_cast<QKeyEvent*>(event);
      const QString text = key->text();
      // Printable keys and Backspace count as typing, and of these a single 0 to 9 alone gets
      // through. Thus "7" passes and "a" is swallowed, while Tab, Enter and the arrows have no
      // printable text and go on to the edit.
      const bool typed = key->key() == Qt::Key_Backspace || (!text.isEmpty() && text.at(0).isPrint());
      if (typed && !(text.size() == 1 && text.at(0) >= QLatin1Char('0') && text.at(0) <= QLatin1Char('9'))) {
        return true;
      }
    }
    return QObject::eventFilter(watched, event);
  }
};

void FillCombo(QComboBox* combo, const std::vector<TTagChoice>& choices) {
  // Signals are held back because a refill of a connected list would otherwise run TagComboChange
  // and store a value nobody chose.
  const QSignalBlocker blocker(combo);
  combo->clear();
  for (const TTagChoice& choice : choices) {
    combo->addItem(Q(choice.text), Q(choice.value));
    // The item just added is the last one, hence count() - 1. If several choices are marked as
    // default, the last of them is selected.
    if (choice.is_default) {
      combo->setCurrentIndex(combo->count() - 1);
    }
  }
}

}  // namespace

TGoodsTagsTab::TGoodsTagsTab(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("tshTags"));
}

TMainHost& TGoodsTagsTab::Main() const {
  return MainHost();
}

// A run_modal_ function, when set, takes the place of showing the dialog and supplies its result.
bool TGoodsTagsTab::RunModal(QDialog& dialog) const {
  return run_modal_ ? run_modal_(dialog) : dialog.exec() == QDialog::Accepted;
}

// Gives 0 for a widget without the property, such as a label.
int TGoodsTagsTab::TagOf(const QWidget* control) {
  return control->property(kTagProperty).toInt();
}

// Deletes the direct children, and their own children go with them. The new-parameter button is
// one of them, so its pointer is reset first.
void TGoodsTagsTab::Clear() {
  btn_new_tag_ = nullptr;
  for (QWidget* child : findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
    delete child;
  }
}

// Without a group the tab is left empty. The ids are stored before that check, so the later
// handlers see the missing group as well.
void TGoodsTagsTab::RebuildTags(int tovar_id, std::optional<int> first_group) {
  Clear();
  tovar_id_ = tovar_id;
  group_id_ = first_group;
  if (!first_group) {
    return;
  }
  fb::Transaction& read = Main().ftrRead();
  const std::vector<TGoodsTag> tags = ReadGoodsTags(read, *first_group);
  // Maps a tag id to the value stored for these goods. A tag not found in it keeps the state
  // AddRow gave it.
  const std::map<int, std::string> values = ReadGoodsTagValues(read, tovar_id);
  int next_top = kFirstRowTop;
  int rows = 0;
  QWidget* last_tree = nullptr;
  for (const TGoodsTag& tag : tags) {
    QWidget* control = AddRow(tag, kFirstRowTop + kRowHeight * rows);
    ++rows;
    if (const auto value = values.find(tag.id); value != values.end()) {
      ShowValue(control, value->second);
    }
    if (tag.type == TTagType::kTree) {
      last_tree = control;
    }
  }
  // Values shown; only now do changes store.
  for (QComboBox* combo : findChildren<QComboBox*>(QString(), Qt::FindDirectChildrenOnly)) {
    connect(combo, &QComboBox::currentIndexChanged, this, [this, combo] { TagComboChange(combo); });
  }
  for (QLineEdit* edit : findChildren<QLineEdit*>(QString(), Qt::FindDirectChildrenOnly)) {
    connect(edit, &QLineEdit::editingFinished, this, [this, edit] { TagEditExit(edit); });
  }
  for (QListWidget* tree : findChildren<QListWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
    connect(tree, &QListWidget::itemChanged, this,
            [this, tree](QListWidgetItem* item) { TagTreeClickCheck(tree, item); });
  }
  // A tree is taller than a normal row, so with a tree present the button goes under the last one.
  // bottom() is the last pixel inside: a tree at 100 with height 100 ends at 199, and the button
  // starts at 199 + 1 + 5 = 205.
  next_top = last_tree != nullptr ? last_tree->geometry().bottom() + 1 + kRemovedRowGap
                                  : kFirstRowTop + kRowHeight * rows + 10;
  btn_new_tag_ = new QPushButton(QStringLiteral("Новий параметр"), this);
  btn_new_tag_->setObjectName(QStringLiteral("btnNewTag"));
  btn_new_tag_->setGeometry(kLabelLeft, next_top, kNewTagWidth, kButtonSize + 2);
  connect(btn_new_tag_, &QPushButton::clicked, this, [this] { NewTagButtonClick(); });
  // Widgets created while the tab is already visible stay hidden until shown.
  for (QWidget* child : findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
    child->show();
  }
}

QWidget* TGoodsTagsTab::AddRow(const TGoodsTag& tag, int top) {
  QWidget* control = nullptr;
  QPushButton* first = nullptr;
  // Each case has to set both control and first, because they are used without a check after the
  // switch. A new tag type needs its own case here.
  switch (tag.type) {
    case TTagType::kList:
    case TTagType::kTable: {
      QComboBox* combo = NewCombo(tag, top);
      control = combo;
      first = NewButton(QStringLiteral("*"), kValuesHint, kControlLeft + kControlWidth, top);
      connect(first, &QPushButton::clicked, this, [this, combo] { TagValuesButtonClick(combo); });
      break;
    }
    case TTagType::kInteger:
      control = NewEdit(tag, top);
      first = NewButton(QStringLiteral("+"), kValuesHint, kControlLeft + kControlWidth, top);
      // An integer has no list of choices to edit, so this button is disabled and left
      // unconnected.
      first->setEnabled(false);
      break;
    case TTagType::kTree:
      control = NewTree(tag, top);
      first = NewButton(QStringLiteral("↓"), kValuesHint, kControlLeft + kControlWidth, top);
      // Decided when the row is built: a category source supplied later enables the button at the
      // next RebuildTags.
      first->setEnabled(static_cast<bool>(shop_categories_));
      // The id is copied into the handler because tag refers to an element of a vector that ends
      // with RebuildTags.
      connect(first, &QPushButton::clicked, this,
              [this, tag_id = tag.id] { ImportShopCategoriesClick(tag_id); });
      break;
  }
  control->setProperty(kTagProperty, tag.id);
  first->setProperty(kTagProperty, tag.id);
  QPushButton* remove = NewButton(QStringLiteral("-"), kDeleteHint, kSecondButtonLeft, top);
  remove->setProperty(kTagProperty, tag.id);
  // Trees and tags with an id of 0 or less cannot be deleted from here.
  remove->setEnabled(tag.type != TTagType::kTree && tag.id > 0);
  connect(remove, &QPushButton::clicked, this, [this, control] { DeleteTagButtonClick(control); });

  // A long name is shortened to the room before the control and shown whole as a hint.
  auto* label = new QLabel(this);
  label->setObjectName(QStringLiteral("lblTag%1").arg(tag.id));
  const int room = kControlLeft - kLabelLeft - kLabelGap;
  label->setText(label->fontMetrics().elidedText(Q(tag.name), Qt::ElideRight, room));
  label->setToolTip(Q(tag.name));
  label->adjustSize();
  label->move(kLabelLeft, top + (kRowHeight - label->height()) / 2);
  return control;
}

QComboBox* TGoodsTagsTab::NewCombo(const TGoodsTag& tag, int top) {
  auto* combo = new QComboBox(this);
  combo->setObjectName(QStringLiteral("cmbTag%1").arg(tag.id));
  combo->setGeometry(kControlLeft, top, kControlWidth, kButtonSize);
  FillCombo(combo, tag.choices);
  return combo;
}

QLineEdit* TGoodsTagsTab::NewEdit(const TGoodsTag& tag, int top) {
  auto* edit = new QLineEdit(this);
  edit->setObjectName(QStringLiteral("edtTag%1").arg(tag.id));
  edit->setGeometry(kControlLeft, top, kControlWidth, kButtonSize);
  edit->installEventFilter(new DigitsOnly(edit));
  return edit;
}

QListWidget* TGoodsTagsTab::NewTree(const TGoodsTag& tag, int top) {
  auto* tree = new QListWidget(this);
  tree->setObjectName(QStringLiteral("clbTag%1").arg(tag.id));
  tree->setSelectionMode(QAbstractItemView::SingleSelection);
  // Reaches down to 30 pixels above the tab's bottom, but is at least 100 high. With a tab height
  // of 400 and a top of 100 it is 270; with a tab height of 200 the result of 70 is raised to 100.
  tree->setGeometry(kControlLeft, top, kControlWidth,
                    std::max(kMinTreeHeight, height() - kTreeBottomMargin - top));
  for (const TTagChoice& choice : tag.choices) {
    // Passing the list as parent appends the item and makes the list its owner.
    auto* item = new QListWidgetItem(Q(choice.text), tree);
    item->setData(Qt::UserRole, Q(choice.value));
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    // An item shows a check box only once it has a check state, so the unchecked state is set
    // explicitly.
    item->setCheckState(Qt::Unchecked);
  }
  return tree;
}

QPushButton* TGoodsTagsTab::NewButton(const QString& text, const QString& hint, int left, int top) {
  auto* button = new QPushButton(text, this);
  button->setToolTip(hint);
  button->setGeometry(left, top, kButtonSize, kButtonSize);
  return button;
}

void TGoodsTagsTab::ShowValue(QWidget* control, const std::string& value) {
  if (auto* combo = qobject_cast<QComboBox*>(control)) {
    // A stored value that is not among the choices gives index -1, which leaves the list blank.
    combo->setCurrentIndex(combo->findData(Q(value)));
  } else if (auto* edit = qobject_cast<QLineEdit*>(control)) {
    edit->setText(Q(value));
  } else if (auto* tree = qobject_cast<QListWidget*>(control)) {
    for (int i = 0; i < tree->count(); ++i) {
      if (tree->item(i)->data(Qt::UserRole).toString() == Q(value)) {
        tree->item(i)->setCheckState(Qt::Checked);
        break;
      }
    }
  }
}

// The buttons of a row carry the same tag id as its control, so they are passed over.
QWidget* TGoodsTagsTab::TagControl(int tag_id) const {
  for (QWidget* child : findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
    if (TagOf(child) == tag_id && !qobject_cast<QPushButton*>(child)) {
      return child;
    }
  }
  return nullptr;
}

void TGoodsTagsTab::Save(const QWidget* control, const std::string& value) {
  SaveGoodsTagValue(Main().fdbMain(), tovar_id_, TagOf(control), value);
}

void TGoodsTagsTab::TagComboChange(QComboBox* combo) {
  // Index -1 means nothing is selected, so there is no value to store.
  if (combo->currentIndex() >= 0) {
    Save(combo, combo->currentData().toString().toStdString());
  }
}

// Runs when Enter is pressed or the edit loses focus, not on each key.
void TGoodsTagsTab::TagEditExit(QLineEdit* edit) {
  Save(edit, edit->text().toStdString());
}

// Only checking stores a value. The other boxes are cleared after the save, with signals blocked
// so that each clearing does not call this method again.
void TGoodsTagsTab::TagTreeClickCheck(QListWidget* tree, QListWidgetItem* item) {
  if (item->checkState() != Qt::Checked) {
    return;
  }
  Save(tree, item->data(Qt::UserRole).toString().toStdString());
  // One value per item: the clicked one alone stays checked.
  const QSignalBlocker blocker(tree);
  for (int i = 0; i < tree->count(); ++i) {
    if (tree->item(i) != item) {
      tree->item(i)->setCheckState(Qt::Unchecked);
    }
  }
}

void TGoodsTagsTab::TagValuesButtonClick(QComboBox* combo) {
  // The dialog is shared, so the tag id has to be set before each run; otherwise it would still
  // hold the previous one.
  auto& dialog = SharedDialog<TdlgTagValues>(this);
  dialog.SetTagID(TagOf(combo));
  if (RunModal(dialog)) {
    ReloadTagValues(combo);
  }
}

// Rereads the tags of the whole group and refills the one list whose id matches. If the tag is no
// longer among them, the list stays as it is.
void TGoodsTagsTab::ReloadTagValues(QComboBox* combo) {
  if (!group_id_) {
    return;
  }
  for (const TGoodsTag& tag : ReadGoodsTags(Main().ftrRead(), *group_id_)) {
    if (tag.id == TagOf(combo)) {
      FillCombo(combo, tag.choices);
      return;
    }
  }
}

void TGoodsTagsTab::DeleteTagButtonClick(QWidget* control) {
  if (!gui::CurrentPrompter().ConfirmYesNo(
          QStringLiteral("Ви справді хочете видалити параметр разом з усіма значеннями\r\n"
                         "(в тому числі всі значення параметру з вже внесених товарів)?"))) {
    return;
  }
  // A parameter the database keeps keeps its row, so the tab never shows a deletion that did not happen.
  try {
    DeleteGoodsTag(Main().fdbMain(), TagOf(control));
  } catch (const std::exception& error) {
    gui::CurrentPrompter().ShowError(QString::fromStdString(error.what()));
    return;
  }
  const QRect removed = control->geometry();
  for (QWidget* child : findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
    const int top = child->geometry().top();
    // Rows are recognised by position. With a control at 50 and a height of 22, children whose top
    // lies from 50 to 72 are hidden, which takes in the label and buttons of that row, and a child
    // at 100 moves up by 22 + 5 to 73. Hidden widgets remain children until the next Clear.
    if (top > removed.top() + removed.height()) {
      child->move(child->x(), top - removed.height() - kRemovedRowGap);
    } else if (top >= removed.top() && top <= removed.top() + removed.height()) {
      child->hide();
    }
  }
}

void TGoodsTagsTab::NewTagButtonClick() {
  if (!group_id_) {
    return;
  }
  auto& dialog = SharedDialog<TdlgAddTag>(this);
  dialog.SetGroupID(*group_id_);
  // Accepting the dialog rebuilds the whole tab, since a new tag changes the set of rows;
  // cancelling leaves it untouched.
  if (RunModal(dialog)) {
    RebuildTags(tovar_id_, group_id_);
  }
}

void TGoodsTagsTab::ImportShopCategoriesClick(int tag_id) {
  if (!shop_categories_) {
    return;
  }
  const std::optional<std::vector<TShopCategory>> categories = shop_categories_();
  // The source may return no result or an empty list, and in both cases nothing is imported.
  if (!categories || categories->empty()) {
    return;
  }
  // The import returns its errors as a list, and each is shown in a message of its own.
  for (const std::string& error : ImportShopCategories(Main().fdbMain(), tag_id, *categories)) {
    gui::CurrentPrompter().ShowError(Q(error));
  }
}

}  // namespace common
