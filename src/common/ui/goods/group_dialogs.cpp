/*
 * Windows for goods groups, their parameters and parameter values, and a two-calendar period
 * picker. The constructors build the controls, register the dataset where there is one and then
 * call FormCreate. The group windows chain: adding a parameter to a group opens the parameter
 * picker, which in turn can open the window that creates one. Each nested window comes from
 * SharedDialog, so it may be an instance used before, and its result is read through its getters
 * once exec returns Accepted. A group's name, parent and note are only held here for the caller.
 */
#include "common/ui/goods/group_dialogs.h"

#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <span>
#include <stdexcept>

#include "common/core/shop/goods_groups.h"
#include "common/core/shop/period_presets.h"
#include "common/ui/host/main_host.h"
#include "common/ui/windows/window_classes.h"
#include "fb/statement.h"
#include "gui/grid/data_grid.h"
#include "gui/grid/dataset_model.h"
#include "gui/grid/tree_grid.h"
#include "gui/grid/tree_model.h"

namespace common {
namespace {

QString Q(const std::string& text) {
  return QString::fromStdString(text);
}

TMainHost& Main() {
  return MainHost();
}

// One value of a one-row query on the read transaction; empty when there is no row.
std::string QueryText(const char* sql, int id) {
  fb::Statement statement(Main().ftrRead(), sql);
  statement.SetParam("id", id);
  statement.Execute();
  // A missing row and a NULL column both give an empty string; the fetch is tested first, so the
  // column is looked at only when there is a row.
  if (!statement.Fetch() || statement.IsNull(0)) {
    return {};
  }
  return statement.Get(0).AsString();
}

// Accepts a dataset in either state: an open one is closed first so that Open reads the rows anew.
void Reopen(data::SqlDataSet& dataset) {
  if (dataset.Active()) {
    dataset.Close();
  }
  dataset.Open();
}

// Parameter types shown by their captions.
void ShowTagTypes(gui::DataGrid& grid) {
  const int column = grid.ColumnIndex(QStringLiteral("TTYPE"));
  if (column < 0) {
    return;
  }
  grid.UpdateColumn(column, [](gui::GridColumn& c) {
    // Runs again at each SetGroupID and FormShow, so the old pairs are dropped first; otherwise
    // they would pile up.
    c.pick_keys.clear();
    c.pick_items.clear();
    for (std::size_t i = 0; i < TagTypeCaptions().size(); ++i) {
      // TTYPE counts from 1 while the captions count from 0: the caption at index 0 gets the key
      // "1". TdlgAddTag::btnOKClick stores types by the same shift.
      c.pick_keys << QString::number(i + 1);
      c.pick_items << Q(TagTypeCaptions()[i]);
    }
  });
}

// Caption of a grid column, and whether it is among the columns shown by default.
struct TColumnCaption {
  const char* field;
  const char* caption;
  bool shown;
};

// Serves both the grid of a group's parameters and the parameter picker.
const TColumnCaption kTagColumns[] = {{"ID", "Ідентифікатор", false},
                                      {"NAME", "Назва параметра", true},
                                      {"PREDEFINED", "Визначений", false},
                                      {"REQUIRED", "Обов'язковий", true},
                                      {"TTYPE", "Тип параметра", true}};
const TColumnCaption kTagValueColumns[] = {
    {"ID", "Ідентифікатор", false},      {"TAG_ID", "ІД тега", false},
    {"TAG_VALUE", "Значення", true},     {"IS_DEFAULT", "Типово", true},
    {"TAG_PARAM1", "TAG_PARAM1", false}, {"TAG_PARAM2", "TAG_PARAM2", false},
    {"TAG_PARAM3", "TAG_PARAM3", false}};

// Opens the list once at creation so that its fields carry their captions and default columns from
// then on (fields keep their settings across reopening): the generated default layout and the column
// chooser read them.
void OpenWithCaptions(data::SqlDataSet& dataset, std::span<const TColumnCaption> columns) {
  if (!dataset.Active()) {
    dataset.Open();
  }
  for (const TColumnCaption& column : columns) {
    // A column that the query does not deliver is skipped, so one caption table can serve several
    // queries.
    if (data::Field* field = dataset.FindField(column.field)) {
      field->set_display_label(column.caption);
      // The field's tag carries the default visibility: NAME gets 1, ID gets 0.
      field->set_tag(column.shown ? 1 : 0);
    }
  }
}

base::DateParts Parts(const QDate& date) {
  return {date.year(), date.month(), date.day()};
}

QDate ToQDate(const base::DateParts& parts) {
  return {parts.year, parts.month, parts.day};
}

}  // namespace

QWidget* RegisteredFormOfClass(const QMetaObject& meta) {
  // A logic_error ends in the same null as a search without a match, so SharedDialog then falls
  // back to a dialog of the owner's own.
  try {
    for (QWidget* form : MainHost().RegisteredForms()) {
      // Comparing meta-object addresses matches the exact class only; a derived form with its own
      // Q_OBJECT has another meta-object and is passed over.
      if (form->metaObject() == &meta) {
        return form;
      }
    }
  } catch (const std::logic_error&) {
    // No program around the window.
  }
  return nullptr;
}

void LoadGroupTree(data::SqlDataSet& source, data::MemTree& tree) {
  Reopen(source);
  const std::pair<const char*, const char*> labels[] = {
      {"OID", "ІД групи"}, {"OPARENT", "ІД предка"}, {"DEPTH", "Глибина"}, {"ONAME", "Назва групи"}};
  for (const auto& [name, label] : labels) {
    if (data::Field* field = source.FindField(name)) {
      field->set_display_label(label);
    }
  }
  // Marks the name as the column shown by default, the same use of the tag as in OpenWithCaptions.
  source.FieldByName("ONAME").set_tag(1);
  // The key and parent fields are named before the rows are copied in; OPARENT holds the OID of
  // the row above.
  tree.SetTreeFields("OID", "OPARENT");
  tree.CopyFrom(source);
}

// --- TdlgSelOneGroup ------------------------------------------------------------------------------

TdlgSelOneGroup::TdlgSelOneGroup(QWidget* parent)
    : TfrmParentDlg(QLatin1String(window_class::kTdlgSelOneGroup), QStringLiteral("dlgSelOneGroup"), parent),
      tree_model_(std::make_unique<gui::TreeModel>(mte_group_tree_)),
      tree_grid_(std::make_unique<gui::TreeGrid>(this)) {
  setWindowTitle(QStringLiteral("Виберіть групу"));
  tree_grid_->setObjectName(QStringLiteral("edbGroupTree"));
  tree_grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  ContentLayout()->addWidget(tree_grid_.get());
  fds_group_tree_.SetSelectSql(kGroupTreeSql);
  RegisterDataSet(fds_group_tree_);
  FormCreate();
  connect(tree_grid_.get(), &QAbstractItemView::doubleClicked, this, [this] { AcceptWithOk(); });
  LoadGroupTree(fds_group_tree_, mte_group_tree_);
  tree_grid_->SetTreeModel(tree_model_.get());
  tree_grid_->ShowOnlyFields({QStringLiteral("ONAME")});
  tree_grid_->FullCollapse();
  // With everything collapsed, only the row with key 0 is opened, which brings its direct children
  // into view. LocateKey must come first because the expansion acts on the current index; without
  // such a row the tree stays collapsed.
  if (tree_grid_->LocateKey(0)) {
    tree_model_->setExpanded(tree_model_->currentIndex(), true);
  }
}

// Reads the current row of the tree data; -1 means that the tree is empty or has no current row.
int TdlgSelOneGroup::GroupID() const {
  return mte_group_tree_.IsEmpty() || mte_group_tree_.RecNo() < 0
             ? -1
             : static_cast<int>(mte_group_tree_.FieldByName("OID").AsInteger());
}

void TdlgSelOneGroup::SetGroupID(int id) {
  tree_grid_->LocateKey(id);
  LoadSettings();
}

QString TdlgSelOneGroup::GroupName() const {
  return mte_group_tree_.IsEmpty() ? QString() : Q(mte_group_tree_.FieldByName("ONAME").AsString());
}

// Defaulted here because the header only forward-declares the grid and model types that the
// unique_ptr members delete. Members go in reverse order: the grid first, then its model, then the
// data below. The grid is also a Qt child of this window, but it is gone before the QWidget base
// deletes its children, so it is not deleted twice. The other windows with unique_ptr members
// follow the same pattern.
TdlgSelOneGroup::~TdlgSelOneGroup() = default;

// --- TdlgAddGroup ---------------------------------------------------------------------------------

TdlgAddGroup::TdlgAddGroup(QWidget* parent)
    : TfrmParentDlg(QLatin1String(window_class::kTdlgAddGroup), QStringLiteral("dlgAddGroup"), parent),
      tags_model_(std::make_unique<gui::DataSetModel>(fds_group_tags_)),
      edb_group_tags_(std::make_unique<gui::DataGrid>(this)),
      edt_name_(new QLineEdit(this)),
      edt_note_(new QLineEdit(this)),
      btn_parent_group_(new QPushButton(this)),
      btn_add_tag_(new QPushButton(QStringLiteral("Додати тег"), this)) {
  setWindowTitle(QStringLiteral("Інформація про групу"));
  edt_name_->setObjectName(QStringLiteral("edtName"));
  edt_note_->setObjectName(QStringLiteral("edtNote"));
  btn_parent_group_->setObjectName(QStringLiteral("btnParentGroup"));
  btn_add_tag_->setObjectName(QStringLiteral("btnAddTag"));
  edb_group_tags_->setObjectName(QStringLiteral("edbGroupTags"));
  auto* form = new QFormLayout;
  form->addRow(QStringLiteral("Назва"), edt_name_);
  form->addRow(QStringLiteral("Батьківська група"), btn_parent_group_);
  form->addRow(QStringLiteral("Примітка"), edt_note_);
  ContentLayout()->addLayout(form);
  ContentLayout()->addWidget(new QLabel(QStringLiteral("Додаткові теги групи"), this));
  ContentLayout()->addWidget(edb_group_tags_.get(), 1);
  ContentLayout()->addWidget(btn_add_tag_);
  fds_group_tags_.SetSelectSql(kGroupTagsSql);
  // The list is opened below, before a caller has set a group, so the parameter needs a value; -1
  // is also the initial group_id_.
  fds_group_tags_.SetParam("GROUP_ID", -1);
  RegisterDataSet(fds_group_tags_);
  FormCreate();
  OpenWithCaptions(fds_group_tags_, kTagColumns);
  edb_group_tags_->SetModel(tags_model_.get());
  edb_group_tags_->SetReadOnly(true);
  connect(btn_parent_group_, &QPushButton::clicked, this, [this] { PickParent(); });
  connect(btn_add_tag_, &QPushButton::clicked, this, [this] { AddTagToGroup(); });
}

// The dataset is closed before the parameter changes, so that Open reads the rows of the new
// group. The type captions are set after the open, when the grid's columns can be looked up.
void TdlgAddGroup::SetGroupID(int id) {
  group_id_ = id;
  if (fds_group_tags_.Active()) {
    fds_group_tags_.Close();
  }
  fds_group_tags_.SetParam("GROUP_ID", id);
  fds_group_tags_.Open();
  ShowTagTypes(*edb_group_tags_);
  // A link needs the id of a stored group: with -1 or 0 the list still opens, but nothing can be
  // added. AddTagToGroup checks the same condition for callers that bypass the button.
  btn_add_tag_->setEnabled(id > 0);
  LoadSettings();
}

QString TdlgAddGroup::ParentName() const {
  return btn_parent_group_->text();
}

// The button's caption is the only place where the parent's name is kept. It is independent of
// parent_id_, so a caller has to set both; PickParent changes them together.
void TdlgAddGroup::SetParentName(const QString& name) {
  btn_parent_group_->setText(name);
}

QString TdlgAddGroup::GroupName() const {
  return edt_name_->text();
}

void TdlgAddGroup::SetGroupName(const QString& name) {
  edt_name_->setText(name);
}

QString TdlgAddGroup::GroupNote() const {
  return edt_note_->text();
}

void TdlgAddGroup::SetGroupNote(const QString& note) {
  edt_note_->setText(note);
}

// Opens the tree at the present parent; on Cancel both the id and the shown name stay as they
// were.
void TdlgAddGroup::PickParent() {
  auto& picker = SharedDialog<TdlgSelOneGroup>(this);
  picker.SetGroupID(parent_id_);
  if (picker.exec() == QDialog::Accepted) {
    parent_id_ = picker.GroupID();
    SetParentName(picker.GroupName());
  }
}

void TdlgAddGroup::AddTagToGroup() {
  if (group_id_ <= 0) {
    return;
  }
  auto& picker = SharedDialog<TdlgSelTag>(this);
  // TagID is -1 when the picker's list is empty, so OK alone does not prove that a parameter was
  // chosen.
  if (picker.exec() == QDialog::Accepted && picker.TagID() > 0) {
    // The link is made right here and not held back for this window's OK; reopening then brings
    // the new row into the grid.
    AttachTag(Main().fdbMain(), group_id_, picker.TagID());
    Reopen(fds_group_tags_);
  }
}

TdlgAddGroup::~TdlgAddGroup() = default;

// --- TdlgAddTag -----------------------------------------------------------------------------------

TdlgAddTag::TdlgAddTag(QWidget* parent)
    : TfrmParentDlg(QLatin1String(window_class::kTdlgAddTag), QStringLiteral("dlgAddTag"), parent),
      edt_tag_name_(new QLineEdit(this)),
      edt_default_value_(new QLineEdit(this)),
      cmb_tag_type_(new QComboBox(this)),
      chb_required_(new QCheckBox(QStringLiteral("Обов'язковий параметр"), this)),
      lbl_tovar_group_(new QLabel(this)) {
  setWindowTitle(QStringLiteral("Новий параметр"));
  edt_tag_name_->setObjectName(QStringLiteral("edtTagName"));
  edt_default_value_->setObjectName(QStringLiteral("edtDefaultValue"));
  cmb_tag_type_->setObjectName(QStringLiteral("cmbTagType"));
  chb_required_->setObjectName(QStringLiteral("chbRequired"));
  lbl_tovar_group_->setObjectName(QStringLiteral("lblTovarGroup"));
  // The order of the captions matters: the position in the combo box plus 1 becomes the stored
  // type.
  for (const std::string& caption : TagTypeCaptions()) {
    cmb_tag_type_->addItem(Q(caption));
  }
  ContentLayout()->addWidget(lbl_tovar_group_);
  auto* form = new QFormLayout;
  form->addRow(QStringLiteral("Назва параметра"), edt_tag_name_);
  form->addRow(QStringLiteral("Тип параметра"), cmb_tag_type_);
  form->addRow(QStringLiteral("Типове значення"), edt_default_value_);
  ContentLayout()->addLayout(form);
  ContentLayout()->addWidget(chb_required_);
  // A default value can be typed only for the first type. The signal is connected after the combo
  // box is filled; its first item is current by then and the edit starts enabled, so the two
  // already agree.
  connect(cmb_tag_type_, &QComboBox::currentIndexChanged, this,
          [this](int index) { edt_default_value_->setEnabled(index == 0); });
  FormCreate();
}

void TdlgAddTag::SetGroupID(int id) {
  group_id_ = id;
  lbl_tovar_group_->setText(QStringLiteral("Група товарів: ") +
                            Q(QueryText("select name from r_groups where id = :id", id)));
}

void TdlgAddTag::btnOKClick() {
  TNewTag tag;
  tag.group_id = group_id_;
  tag.name = edt_tag_name_->text().toStdString();
  tag.type = cmb_tag_type_->currentIndex() + 1;
  tag.required = chb_required_->isChecked();
  tag.default_value = edt_default_value_->text().toStdString();
  // The parameter is created before the base handler closes the window, so a caller that sees
  // Accepted can read the new id from TagID.
  tag_id_ = AddTag(Main().fdbMain(), tag);
  TfrmParentDlg::btnOKClick();
}

// --- TdlgSelTag -----------------------------------------------------------------------------------

TdlgSelTag::TdlgSelTag(QWidget* parent)
    : TfrmParentDlg(QLatin1String(window_class::kTdlgSelTag), QStringLiteral("dlgSelTag"), parent),
      model_(std::make_unique<gui::DataSetModel>(fds_tags_)),
      edb_tags_(std::make_unique<gui::DataGrid>(this)) {
  setWindowTitle(QStringLiteral("Виберіть тег"));
  edb_tags_->setObjectName(QStringLiteral("edbTags"));
  auto* btn_new_tag = new QPushButton(QStringLiteral("Новий параметр"), this);
  btn_new_tag->setObjectName(QStringLiteral("btnNewTag"));
  ContentLayout()->addWidget(edb_tags_.get(), 1);
  ContentLayout()->addWidget(btn_new_tag);
  fds_tags_.SetSelectSql("select id, name, predefined, required, ttype from tag_names order by name");
  RegisterDataSet(fds_tags_);
  FormCreate();
  OpenWithCaptions(fds_tags_, kTagColumns);
  edb_tags_->SetModel(model_.get());
  edb_tags_->SetReadOnly(true);
  connect(btn_new_tag, &QPushButton::clicked, this, [this] { NewTag(); });
}

// A shared instance lives on between uses, so the list is read again at each showing and picks up
// parameters added meanwhile.
void TdlgSelTag::FormShow() {
  Reopen(fds_tags_);
  ShowTagTypes(*edb_tags_);
  TfrmParentDlg::FormShow();
}

int TdlgSelTag::TagID() const {
  return fds_tags_.Active() && !fds_tags_.IsEmpty()
             ? static_cast<int>(fds_tags_.FieldByName("ID").AsInteger())
             : -1;
}

void TdlgSelTag::NewTag() {
  auto& dialog = SharedDialog<TdlgAddTag>(this);
  if (dialog.exec() == QDialog::Accepted) {
    // The refresh has to come before Locate, since the new parameter is not yet among the loaded
    // rows. Locate then makes it current, so TagID returns it and a plain OK picks it.
    fds_tags_.FullRefresh();
    fds_tags_.Locate("ID", dialog.TagID());
  }
}

TdlgSelTag::~TdlgSelTag() = default;

// --- TdlgTagValues --------------------------------------------------------------------------------

TdlgTagValues::TdlgTagValues(QWidget* parent)
    : TfrmParentDlg(QLatin1String(window_class::kTdlgTagValues), QStringLiteral("dlgTagValues"), parent),
      model_(std::make_unique<gui::DataSetModel>(fds_tag_values_)),
      edb_tag_values_(std::make_unique<gui::DataGrid>(this)),
      lbl_tag_name_(new QLabel(this)) {
  setWindowTitle(QStringLiteral("Можливі значення тега"));
  lbl_tag_name_->setObjectName(QStringLiteral("lblTagName"));
  edb_tag_values_->setObjectName(QStringLiteral("edbTagValues"));
  ContentLayout()->addWidget(lbl_tag_name_);
  ContentLayout()->addWidget(edb_tag_values_.get(), 1);
  fds_tag_values_.SetSelectSql(
      "select id, tag_id, tag_value, is_default, tag_param1, tag_param2, tag_param3 from tag_values "
      "where tag_id = :tag_id order by tag_value");
  fds_tag_values_.SetUpdateTable("TAG_VALUES", {"ID"});
  // The id is drawn when the row is posted, not when it is inserted, so a new value has none while
  // it is being typed.
  fds_tag_values_.SetGenerator("ID", "GEN_TAG_VALUES_ID", data::GeneratorApply::kOnPost);
  // Each posted value is committed on its own, so Cancel does not take back rows that were already
  // posted.
  fds_tag_values_.set_auto_commit(true);
  // TAG_ID is hidden by default, so a new row arrives without it and gets the parameter being
  // edited. The id is read at posting time, and rows that already have one keep it.
  fds_tag_values_.before_post = [this](data::DataSet& dataset) {
    data::Field& tag = dataset.FieldByName("TAG_ID");
    if (tag.IsNull()) {
      tag.SetAsInteger(tag_id_);
    }
  };
  // The rows are ordered by TAG_VALUE, so a new or changed value finds its place only when they
  // are read again. The cast holds because this handler is set on a SqlDataSet only.
  fds_tag_values_.after_post = [](data::DataSet& dataset) {
    static_cast<data::SqlDataSet&>(dataset).FullRefresh();
  };
  RegisterDataSet(fds_tag_values_);
  FormCreate();
  OpenWithCaptions(fds_tag_values_, kTagValueColumns);
  edb_tag_values_->SetModel(model_.get());
}

void TdlgTagValues::SetTagID(int id) {
  if (fds_tag_values_.Active()) {
    // Settings are saved while the dataset is still open, and loaded again below once the new rows
    // are there. The constructor leaves the dataset open, so the first call takes this path too.
    SaveSettings();
    fds_tag_values_.Close();
  }
  tag_id_ = id;
  fds_tag_values_.SetParam("TAG_ID", id);
  fds_tag_values_.Open();
  LoadSettings();
  lbl_tag_name_->setText(Q(QueryText("select name from tag_names where id = :id", id)));
}

int TdlgTagValues::ValueID() const {
  return fds_tag_values_.Active() && !fds_tag_values_.IsEmpty()
             ? static_cast<int>(fds_tag_values_.FieldByName("ID").AsInteger())
             : -1;
}

QString TdlgTagValues::ValueStr() const {
  return fds_tag_values_.Active() && !fds_tag_values_.IsEmpty()
             ? Q(fds_tag_values_.FieldByName("TAG_VALUE").AsString())
             : QString();
}

void TdlgTagValues::btnOKClick() {
  // A row still being typed is posted first; otherwise a new value would have no id for ValueID to
  // return.
  if (fds_tag_values_.IsEditing()) {
    fds_tag_values_.Post();
  }
  TfrmParentDlg::btnOKClick();
}

TdlgTagValues::~TdlgTagValues() = default;

// --- TdlgCorPeriod --------------------------------------------------------------------------------

TdlgCorPeriod::TdlgCorPeriod(QWidget* parent)
    : TfrmParentDlg(QLatin1String(window_class::kTdlgCorPeriod), QStringLiteral("dlgCorPeriod"), parent),
      cln_start_(new QCalendarWidget(this)),
      cln_stop_(new QCalendarWidget(this)) {
  setWindowTitle(QStringLiteral("Задайте період"));
  cln_start_->setObjectName(QStringLiteral("clnStart"));
  cln_stop_->setObjectName(QStringLiteral("clnStop"));
  cln_start_->setFirstDayOfWeek(Qt::Monday);
  cln_stop_->setFirstDayOfWeek(Qt::Monday);
  auto* calendars = new QGridLayout;
  calendars->addWidget(new QLabel(QStringLiteral("Початок періоду"), this), 0, 0);
  calendars->addWidget(new QLabel(QStringLiteral("Кінець періоду"), this), 0, 1);
  calendars->addWidget(cln_start_, 1, 0);
  calendars->addWidget(cln_stop_, 1, 1);
  ContentLayout()->addLayout(calendars);
  auto* presets = new QGridLayout;
  int index = 0;
  for (const TPeriodPresetInfo& info : PeriodPresets()) {
    // Two-line captions keep the buttons narrow.
    auto* button = new QPushButton(Q(info.caption).replace(QLatin1Char(' '), QLatin1Char('\n')), this);
    button->setObjectName(QStringLiteral("btnPeriod%1").arg(index));
    // Copied out of the loop variable because the click handler captures it by value and runs long
    // after the loop has ended.
    const TPeriodPreset preset = info.preset;
    connect(button, &QPushButton::clicked, this, [this, preset] {
      // The date is taken at the click, not at construction, so a window kept open past midnight
      // still counts from the right day. A valid date from SetToday takes precedence.
      const TPeriod period = PresetPeriod(preset, Parts(today_.isValid() ? today_ : QDate::currentDate()));
      // A preset only moves the two calendars; the window stays open, and the dates can still be
      // adjusted before OK.
      SetStartPeriod(ToQDate(period.start));
      SetStopPeriod(ToQDate(period.stop));
    });
    // Fills the grid column by column in two rows: index 0 goes to row 0, column 0, index 1 to row
    // 1, column 0, and index 5 to row 1, column 2.
    presets->addWidget(button, index % 2, index / 2);
    ++index;
  }
  ContentLayout()->addLayout(presets);
  FormCreate();
}

QDate TdlgCorPeriod::StartPeriod() const {
  return cln_start_->selectedDate();
}

void TdlgCorPeriod::SetStartPeriod(const QDate& date) {
  cln_start_->setSelectedDate(date);
}

QDate TdlgCorPeriod::StopPeriod() const {
  return cln_stop_->selectedDate();
}

void TdlgCorPeriod::SetStopPeriod(const QDate& date) {
  cln_stop_->setSelectedDate(date);
}

}  // namespace common
