/*
 * Wires a group tree, a goods list and a price list into one chain of datasets: the goods query
 * takes the current group's key and the price query takes the current goods item's ID. The
 * constructor builds the widgets and normally loads just the groups; the goods are opened later by
 * FormShow, SetGroupID or SetTovarID. Each scroll in the open goods list runs ShowTovarCard, which
 * reads the description and photo separately. Ticking the extra filter makes BuildTagPanel create
 * one row per tag, and a change in a row ends in ApplyTagFilter, which sets two query parameters
 * and reopens the goods. The tag rows are held as raw pointers in tag_rows_, so that vector and
 * the children of pnl_tags_ have to be rebuilt together.
 */
#include "common/ui/goods/goods_selection_dialog.h"

#include <QBuffer>
#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QImage>
#include <QImageReader>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QVBoxLayout>

#include "common/core/shop/field_labels.h"
#include "common/core/shop/goods_groups.h"
#include "common/ui/goods/group_dialogs.h"
#include "common/ui/host/main_host.h"
#include "common/ui/windows/window_classes.h"
#include "fb/statement.h"
#include "gui/app/screens.h"
#include "gui/grid/data_grid.h"
#include "gui/grid/dataset_model.h"
#include "gui/grid/grid_view.h"
#include "gui/grid/tree_grid.h"
#include "gui/grid/tree_model.h"

namespace common {
namespace {

// The names must match the columns of kGoodsSql. The same table labels the open dataset in
// LoadTree and feeds the recorded defaults in AddOwnDefaults, so one edit changes both.
constexpr TFieldLabel kGoodsLabels[] = {
    {"ID", "ІД товару", false},
    {"TOVAR_NAME", "Назва товару", true, 250},
    {"SEC_NAME", "Додаткова назва", true, 150},
    {"SHORT_DESC", "Короткий опис", false},
    {"TTYPE", "Код типу", false},
    {"GROUP_ID", "ІД групи", false},
    {"GROUP_NAME", "Назва групи", false},
};

// These names follow the select list over get_pospriceinfo set in the constructor.
constexpr TFieldLabel kPriceLabels[] = {
    {"CAGENT_ID", "ІД постачальника", false}, {"CAGENT_NAME", "Постачальник", true, 150},
    {"POS_DATE", "Дата прайсу", true, 110},   {"POS_PRICE1", "Ціна з прайсу", true},
    {"POS_PRICE2", "Ціна продаж.", true},     {"POS_PRICE3", "3 колонка", false},
    {"POS_NOTE", "Примітка", false},
};

// Goods of the selling types (1, 2, 4) in the group and every group below it, each once under the
// greatest of its group ids; no group (or 0) means all groups. A tag id narrows them to the goods
// carrying that tag value.
const char* const kGoodsSql =
    "select x.id, x.tovar_name, x.sec_name, x.short_desc, x.ttype, x.group_id, "
    "(select name from r_groups where id = x.group_id) as group_name from ("
    "select g1.id, g1.name as tovar_name, g1.sec_name, g1.short_desc, g1.ttype, max(cg.group_id) as group_id "
    "from r_tovar g1 join c_grouptovar cg on cg.tovar_id = g1.id join r_groups gr on gr.id = cg.group_id "
    "where g1.ttype in (1, 2, 4) and (cast(:OID as integer) = 0 "
    "or not exists (select 1 from r_groups where id = cast(:OID as integer)) "
    "or gr.group_path containing '~' || cast(:OID as varchar(12)) || '~') and (cast(:TAG_ID as integer) is "
    "null "
    "or g1.id in (select tovar_id from cr_tovar_tags where tag_id = cast(:TAG_ID as integer) and "
    "tag_value = cast(:TAG_VALUE as varchar(256)))) "
    "group by g1.id, g1.name, g1.sec_name, g1.short_desc, g1.ttype) x";

// The tags of a group, of its ancestors and of every goods item (group 0); list tags with each value.
const char* const kTagsSql =
    "select n.id, n.name, n.ttype, v.id as value_id, v.tag_value, v.is_default "
    "from tag_names n left join tag_values v on v.tag_id = n.id and n.ttype = 1 "
    "where n.id in (select tag_id from cr_group_tags where group_id = 0 or group_id = :G or "
    "(select group_path from r_groups where id = :G) containing '~' || group_id || '~') "
    "order by n.id, v.id";

// Share of the monitor, in percent, that the constructor passes to SizeToScreen.
constexpr int kScreenPercent = 80;
// Geometry of the tag rows, in pixels.
constexpr int kFirstRowTop = 26;
constexpr int kRowHeight = 25;
constexpr int kLabelLeft = 10;
constexpr int kControlLeft = 120;
constexpr int kControlWidth = 160;
constexpr int kButtonSize = 22;

// The join in kTagsSql tests n.ttype = 1 directly, so this value and the query have to change
// together.
constexpr int kListTag = 1;
constexpr int kNumberTag = 2;

// A numeric tag's edit takes digits only; every other key, Backspace included, is dropped.
class TDigitsOnly : public QObject {
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::KeyPress) {
      const QString text = static_cast<QKeyEvent*>(event)->text();
      // Returning true swallows the key. isDigit also accepts digits of other scripts, which lie
      // above '9' in Unicode, so the last test leaves just 0 to 9. A key without text, such as an
      // arrow, has size 0 and is swallowed too.
      return text.size() != 1 || !text.at(0).isDigit() || text.at(0) > QLatin1Char('9');
    }
    return QObject::eventFilter(watched, event);
  }
};

}  // namespace

// Members are initialised in the order of their declaration: the datasets come before the models
// that refer to them, and pnl_tags_ comes before the check box that takes it as parent.
TdlgTovarSelection::TdlgTovarSelection(QWidget* parent)
    : TfrmParentDlg(QLatin1String(window_class::kTdlgTovarSelection), QStringLiteral("dlgTovarSelection"),
                    parent),
      tree_model_(std::make_unique<gui::TreeModel>(mte_group_tree_)),
      edb_group_tree_(std::make_unique<gui::TreeGrid>(this)),
      goods_model_(std::make_unique<gui::DataSetModel>(fds_select_tovar_)),
      edb_select_tovar_(std::make_unique<gui::DataGrid>(this)),
      prices_model_(std::make_unique<gui::DataSetModel>(fds_prices_)),
      edb_prices_(std::make_unique<gui::DataGrid>(this)),
      pnl_tags_(new QWidget(this)),
      chb_filter_tags_(new QCheckBox(QStringLiteral("Додатковий фільтр"), pnl_tags_)),
      img_tovar_pict_(new QLabel(this)),
      mem_description_(new QPlainTextEdit(this)) {
  setWindowTitle(QStringLiteral("Підбір товару"));
  edb_group_tree_->setObjectName(QStringLiteral("edbGroupTree"));
  edb_group_tree_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  edb_select_tovar_->setObjectName(QStringLiteral("edbSelectTovar"));
  edb_prices_->setObjectName(QStringLiteral("edbPrices"));
  pnl_tags_->setObjectName(QStringLiteral("pnlTags"));
  // Room for the check box line and one row: 26 + 25 = 51 pixels. AddTagRow raises this as rows
  // are added.
  pnl_tags_->setMinimumHeight(kFirstRowTop + kRowHeight);
  chb_filter_tags_->setObjectName(QStringLiteral("chbFilterTags"));
  chb_filter_tags_->move(kLabelLeft, 4);
  img_tovar_pict_->setObjectName(QStringLiteral("imgTovarPict"));
  img_tovar_pict_->setAlignment(Qt::AlignCenter);
  img_tovar_pict_->setMinimumSize(200, 200);
  mem_description_->setObjectName(QStringLiteral("memDescription"));
  mem_description_->setReadOnly(true);
  mem_description_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);

  auto* left = new QSplitter(Qt::Vertical, this);
  left->addWidget(edb_group_tree_.get());
  left->addWidget(pnl_tags_);
  auto* right = new QWidget(this);
  right->setObjectName(QStringLiteral("pnlAddInfo"));
  auto* right_rows = new QVBoxLayout(right);
  right_rows->setContentsMargins(0, 0, 0, 0);
  right_rows->addWidget(new QLabel(QStringLiteral("Фото/малюнок"), right));
  right_rows->addWidget(img_tovar_pict_, 2);
  right_rows->addWidget(new QLabel(QStringLiteral("Детальний опис"), right));
  right_rows->addWidget(mem_description_, 1);
  right_rows->addWidget(edb_prices_.get(), 1);
  auto* split = new QSplitter(Qt::Horizontal, this);
  split->addWidget(left);
  split->addWidget(edb_select_tovar_.get());
  split->addWidget(right);
  split->setStretchFactor(1, 1);
  ContentLayout()->addWidget(split, 1);
  split_ = split;

  fds_group_tree_.SetSelectSql(kGroupTreeSql);
  // The query's :OID carries the same name as the tree's key field, the one GroupID reads. The
  // group test puts '~' on both sides of the id, so group 1 looks for ~1~ and does not match a
  // path that merely holds ~12~.
  fds_select_tovar_.SetSelectSql(kGoodsSql);
  fds_select_tovar_.set_key_fields({"ID"});
  // The goods follow the tree once they are open; they open when the dialog is first used, so that
  // creating it at a program's start reads no goods.
  fds_select_tovar_.SetMaster(&mte_group_tree_, {.open_with_master = false});
  // Set before the goods are first opened, so the card is filled from the first row shown.
  fds_select_tovar_.after_scroll = [this](data::DataSet&) { ShowTovarCard(); };
  fds_prices_.SetSelectSql(
      "select cagent_id, cagent_name, pos_date, pos_price1, pos_price2, pos_price3, pos_note "
      "from get_pospriceinfo(:ID)");
  fds_prices_.SetMaster(&fds_select_tovar_);
  RegisterDataSet(fds_group_tree_);
  RegisterDataSet(fds_select_tovar_);
  RegisterDataSet(fds_prices_);
  // clicked fires for the user's clicks and not for setChecked, so code that ticks the box has to
  // call BuildTagPanel itself.
  connect(chb_filter_tags_, &QCheckBox::clicked, this, [this] { BuildTagPanel(); });
  FormCreate();
  edb_select_tovar_->SetReadOnly(true);
  edb_prices_->SetReadOnly(true);
  connect(edb_select_tovar_.get(), &gui::DataGrid::DoubleClicked, this, [this] { AcceptWithOk(); });
  // Without a host the dialog is neither sized to the screen nor filled here.
  if (const TMainHost* main = Host()) {
    gui::SizeToScreen(this, main->MonitorNumber(), kScreenPercent);
    // The default configuration records the goods grid with its rows shown.
    if (main->GenDefaultConfig()) {
      LoadTree();
    } else {
      LoadGroups();
    }
  }
  // The goods list takes the middle and most of the width.
  const int width = std::max(this->width(), 600);
  // The widths are shares of 25, 45 and 30 percent. At the minimum of 600 pixels they are 150, 270
  // and 180.
  split_->setSizes({width / 4, width * 9 / 20, width * 3 / 10});
}

// Defined here because the header just forward-declares the gui types, and unique_ptr needs them
// complete to delete them. The members go before the QWidget base, so the grids have left their
// parents by the time the base deletes its remaining children.
TdlgTovarSelection::~TdlgTovarSelection() = default;

// Reloads the tree and puts the cursor back on the group it was on. The key is read before the
// reload, because afterwards the old position is gone; 0 stands in when the tree was closed or
// empty.
void TdlgTovarSelection::LoadGroups() {
  const int group = mte_group_tree_.Active() && !mte_group_tree_.IsEmpty() ? GroupID() : 0;
  LoadGroupTree(fds_group_tree_, mte_group_tree_);
  // The model is attached on the first load alone, which lets LoadGroups run again on each
  // showing.
  if (edb_group_tree_->tree_model() == nullptr) {
    edb_group_tree_->SetTreeModel(tree_model_.get());
    edb_group_tree_->ShowOnlyFields({QStringLiteral("ONAME")});
  }
  edb_group_tree_->FullExpand();
  edb_group_tree_->LocateKey(group);
}

// Does nothing while the tree is closed, since the goods query needs a group, or when the goods
// are already open.
void TdlgTovarSelection::OpenGoods() {
  if (!fds_select_tovar_.Active() && mte_group_tree_.Active()) {
    fds_select_tovar_.Open();
  }
}

// Can be called repeatedly: open goods stay open and each grid takes its model once. The goods are
// opened before their labels are applied, and the prices, which follow the goods, are labelled
// only if they are open by then.
void TdlgTovarSelection::LoadTree() {
  LoadGroups();
  OpenGoods();
  ApplyFieldLabels(fds_select_tovar_, kGoodsLabels);
  if (edb_select_tovar_->source_model() == nullptr) {
    edb_select_tovar_->SetModel(goods_model_.get());
  }
  if (fds_prices_.Active()) {
    ApplyFieldLabels(fds_prices_, kPriceLabels);
  }
  if (edb_prices_->source_model() == nullptr) {
    edb_prices_->SetModel(prices_model_.get());
  }
}

void TdlgTovarSelection::FormShow() {
  LoadTree();
  edb_select_tovar_->setFocus();
  const int name = edb_select_tovar_->ColumnIndex(QStringLiteral("TOVAR_NAME"));
  if (name >= 0) {
    auto* view = edb_select_tovar_->view();
    // CurrentShownRow can be negative when no row is current, so it is raised to 0. With an empty
    // list the index is invalid, and the view then has no current cell.
    view->setCurrentIndex(view->model()->index(std::max(edb_select_tovar_->CurrentShownRow(), 0), name));
  }
  TfrmParentDlg::FormShow();
}

int TdlgTovarSelection::TovarID() const {
  if (!fds_select_tovar_.Active() || fds_select_tovar_.IsEmpty()) {
    return -1;
  }
  return static_cast<int>(fds_select_tovar_.FieldByName("ID").AsInteger());
}

// Opens the goods first, because Locate needs rows to search. Those rows belong to the current
// group and tag filter, so select the group with SetGroupID before looking for goods elsewhere.
void TdlgTovarSelection::SetTovarID(int id) {
  OpenGoods();
  if (fds_select_tovar_.Active()) {
    fds_select_tovar_.Locate("ID", fb::Value(id));
  }
}

// Gives -1 when the tree is empty or its cursor stands on no record.
int TdlgTovarSelection::GroupID() const {
  return mte_group_tree_.IsEmpty() || mte_group_tree_.RecNo() < 0
             ? -1
             : static_cast<int>(mte_group_tree_.FieldByName("OID").AsInteger());
}

// The cursor moves before the goods open, so a first opening reads the requested group straight
// away instead of the previous one.
void TdlgTovarSelection::SetGroupID(int id) {
  edb_group_tree_->LocateKey(id);
  OpenGoods();
}

// The old picture and text are cleared before any early return, so goods without a record, or an
// empty list, never show the card of the row before.
void TdlgTovarSelection::ShowTovarCard() {
  img_tovar_pict_->clear();
  mem_description_->clear();
  const int id = TovarID();
  if (id < 0 || Host() == nullptr) {
    return;
  }
  fb::Statement card(Host()->ftrRead(), "select descr, photo from r_tovar where id = :TID");
  card.SetParam("TID", id);
  card.Execute();
  if (!card.Fetch()) {
    return;
  }
  mem_description_->setPlainText(QString::fromStdString(card.Get(0).AsString()));
  ShowPicture(card.Get(1));
}

void TdlgTovarSelection::ShowPicture(const fb::Value& photo) {
  // A null photo becomes an empty string and ends in the size check below, leaving the picture
  // blank.
  const std::string bytes = photo.IsNull() ? std::string() : photo.AsString();
  // One byte or less is no picture.
  if (bytes.size() <= 1) {
    return;
  }
  QByteArray picture(bytes.data(), static_cast<qsizetype>(bytes.size()));
  // The buffer reads from the byte array in place, so the array has to outlive the reader.
  // QImageReader opens the buffer itself.
  QBuffer buffer(&picture);
  QImageReader reader(&buffer, "JPEG");
  QImage image;
  if (reader.read(&image)) {
    // The proportions are kept: a 400 by 200 photo in a 200 by 200 label is drawn at 200 by 100.
    // The size is taken now, so a later resize does not rescale it.
    img_tovar_pict_->setPixmap(QPixmap::fromImage(image).scaled(img_tovar_pict_->size(), Qt::KeepAspectRatio,
                                                                Qt::SmoothTransformation));
    return;
  }
  // The reason is written on the picture so that browsing goes on.
  QPixmap canvas(std::max(img_tovar_pict_->width(), 320), std::max(img_tovar_pict_->height(), 90));
  // A new QPixmap holds undefined pixels until it is filled. Its minimum of 320 by 90 leaves
  // height for the four text lines, the last of which has its baseline at 65.
  canvas.fill(Qt::white);
  QPainter painter(&canvas);
  painter.drawText(20, 20, QStringLiteral("Помилка при завантаженні картинки: "));
  painter.drawText(20, 35, QStringLiteral("QImageReader"));
  painter.drawText(20, 50, reader.errorString());
  painter.drawText(20, 65, QStringLiteral("Спробуйте задати картинку повторно."));
  // Painting has to finish before the pixmap is handed to the label, which shares its data.
  painter.end();
  img_tovar_pict_->setPixmap(canvas);
  // Keeps the reason as text on the label, where code can read it; on the canvas it is just
  // pixels.
  img_tovar_pict_->setProperty("pictureError", reader.errorString());
}

// --- tag filter -----------------------------------------------------------------------------------

void TdlgTovarSelection::AddTagRow(int tag_id, const QString& name, bool list) {
  // The row number is the count of rows so far, so the third row starts at 26 + 25 * 2 = 76.
  const int top = kFirstRowTop + kRowHeight * static_cast<int>(tag_rows_.size());
  QWidget* control = nullptr;
  if (list) {
    auto* values = new QComboBox(pnl_tags_);
    values->setProperty("tagId", tag_id);
    // Connected while the list is still empty, so whoever fills it must block its signals, as
    // BuildTagPanel does.
    connect(values, &QComboBox::currentIndexChanged, this, [this] { ApplyTagFilter(); });
    control = values;
  } else {
    auto* edit = new QLineEdit(pnl_tags_);
    edit->setProperty("tagId", tag_id);
    // The edit is the filter's parent and deletes it.
    edit->installEventFilter(new TDigitsOnly(edit));
    connect(edit, &QLineEdit::editingFinished, this, [this] { ApplyTagFilter(); });
    control = edit;
  }
  control->setGeometry(kControlLeft, top, kControlWidth, kButtonSize);
  auto* button = new QPushButton(QStringLiteral("-"), pnl_tags_);
  button->setToolTip(QStringLiteral("Виключити тег з фільтру"));
  // Beside a list the button starts at 120 + 160 = 280. Beside an edit it stands one button width
  // further right, at 302.
  button->setGeometry(kControlLeft + kControlWidth + (list ? 0 : kButtonSize), top, kButtonSize, kButtonSize);
  button->setEnabled(list || tag_id > 0);
  // The button remembers its row by index. This stays valid because rows are only appended, and
  // clearing the vector goes together with deleting the buttons.
  const int row = static_cast<int>(tag_rows_.size());
  connect(button, &QPushButton::clicked, this, [this, row] { ToggleTagRow(row); });
  auto* label = new QLabel(name, pnl_tags_);
  // Sizes the label to its text first, so that width() below is the natural width; the cut comes
  // at 120 - 10 - 4 = 106 pixels.
  label->adjustSize();
  // A long name is cut rather than drawn under the control.
  label->setFixedWidth(std::min(label->width(), kControlLeft - kLabelLeft - 4));
  label->move(kLabelLeft, top + (kRowHeight - label->height()) / 2);
  tag_rows_.push_back({tag_id, control, button});
  // Children added to a panel that is already visible stay hidden until they are shown explicitly.
  for (QWidget* widget : {control, static_cast<QWidget*>(button), static_cast<QWidget*>(label)}) {
    widget->show();
  }
  pnl_tags_->setMinimumHeight(top + kRowHeight + 4);
}

// Starts from nothing each time. The vector is emptied first, so it holds no pointers to deleted
// controls. Only direct children are collected, because the inner widgets of a list die with it
// and would be deleted twice; the check box is a direct child as well and is kept.
void TdlgTovarSelection::BuildTagPanel() {
  tag_rows_.clear();
  const QList<QWidget*> owned = pnl_tags_->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
  for (auto it = owned.rbegin(); it != owned.rend(); ++it) {
    if (*it != chb_filter_tags_) {
      delete *it;
    }
  }
  if (!chb_filter_tags_->isChecked()) {
    return;
  }
  fb::Statement tags(Host()->ftrRead(), kTagsSql);
  tags.SetParam("G", GroupID());
  tags.Execute();
  // The query is ordered by tag id, so the values of one tag arrive together. A list tag with
  // three values gives three records but one row, added when the id differs from the previous one.
  int previous = -1;
  while (tags.Fetch()) {
    const int id = static_cast<int>(tags.Get(0).AsInt64());
    const int type = static_cast<int>(tags.Get(2).AsInt64());
    const QString name = QString::fromStdString(tags.Get(1).AsString());
    if (type == kListTag) {
      if (id != previous) {
        AddTagRow(id, name, true);
      }
      // The last row is the list of this tag: it was either added just above or by the preceding
      // record.
      auto* values = static_cast<QComboBox*>(tag_rows_.back().control);
      // The left join gives a list tag without values one record with a null value id; its list
      // stays empty.
      if (!tags.IsNull(3)) {
        // The first item added to an empty list becomes current and would signal a change,
        // reloading the goods while the panel is still being built.
        const QSignalBlocker quiet(values);
        values->addItem(QString::fromStdString(tags.Get(4).AsString()),
                        static_cast<int>(tags.Get(3).AsInt64()));
        values->model()->sort(0);
        if (!tags.IsNull(5) && tags.Get(5).AsInt64() != 0) {
          // Looked up by value id after the sort, since sorting may have moved the new item from
          // the end.
          values->setCurrentIndex(values->findData(static_cast<int>(tags.Get(3).AsInt64())));
        } else if (values->count() == 1) {
          values->setCurrentIndex(-1);  // only a default value is chosen up front
        }
      }
    } else if (type == kNumberTag) {
      AddTagRow(id, name, false);
    }
    previous = id;
  }
}

// The button's text is the state: "+" means the row is out of the filter and this click takes it
// back in. Disabling the control is what makes ApplyTagFilter pass over the row.
void TdlgTovarSelection::ToggleTagRow(int row) {
  TTagRow& tag = tag_rows_.at(row);
  const bool include = tag.button->text() == QStringLiteral("+");
  tag.button->setText(include ? QStringLiteral("-") : QStringLiteral("+"));
  tag.button->setToolTip(include ? QStringLiteral("Виключити тег з фільтру")
                                 : QStringLiteral("Включити тег до фільтру"));
  tag.control->setEnabled(include);
  ApplyTagFilter();
}

// Both values start as null, and a null TAG_ID switches the tag condition in kGoodsSql off. With
// lists for tags 5 and 7 enabled and value ids 11 and 20 chosen, the loop ends with tag 7 and
// "20". The value id goes in as text because the query compares it as varchar.
void TdlgTovarSelection::ApplyTagFilter() {
  fb::Value tag_id;
  fb::Value tag_value;
  // Each enabled list replaces the condition of the one before it.
  for (const TTagRow& tag : tag_rows_) {
    const auto* values = qobject_cast<const QComboBox*>(tag.control);
    if (values == nullptr || !values->isEnabled()) {
      continue;
    }
    tag_id = fb::Value(tag.tag_id);
    // A list with nothing chosen matches no value rather than every goods item.
    tag_value =
        values->currentIndex() < 0 ? fb::Value() : fb::Value(std::to_string(values->currentData().toInt()));
  }
  fds_select_tovar_.SetParam("TAG_ID", tag_id);
  fds_select_tovar_.SetParam("TAG_VALUE", tag_value);
  // Open goods are reread with the new parameters; closed ones pick them up when they are opened.
  if (fds_select_tovar_.Active()) {
    fds_select_tovar_.Close();
    fds_select_tovar_.Open();
  }
}

void TdlgTovarSelection::AddOwnDefaults(const TSettingsNode& form_node) const {
  // The names must equal the object names given to the grids in the constructor.
  AddFieldLabelDefaults(form_node, "edbSelectTovar", kGoodsLabels);
  AddFieldLabelDefaults(form_node, "edbPrices", kPriceLabels);
}

}  // namespace common
