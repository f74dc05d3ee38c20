/*
 * Gives document windows their common frame: a collapsible options panel with the period, the
 * internal counterparty and the tree of goods groups, a set of hot keys, and a close that settles
 * unsaved edits. The constructor builds the controls and sets the queries; FormCreate then runs
 * the base's creation and InitChild, which opens the datasets and fills the controls. Changes to
 * the group tree go to the database first and are then repeated in the in-memory copy that the
 * tree shows. Closing passes through SettlePendingEdits, which can refuse, before the layout is
 * saved and the window's button is removed.
 */
#include "common/ui/mdi/mdi_child_base.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>
#include <algorithm>
#include <stdexcept>

#include "base/time/format_datetime.h"
#include "common/core/program/abort.h"
#include "common/core/shop/goods_groups.h"
#include "common/ui/goods/group_dialogs.h"
#include "common/ui/host/main_host.h"
#include "common/ui/online/http_get.h"
#include "common/ui/windows/login_dialog.h"
#include "fb/error.h"
#include "fb/statement.h"
#include "gui/app/mdi_area.h"
#include "gui/app/message_panel.h"
#include "gui/app/prompter.h"
#include "gui/grid/grid_view.h"
#include "gui/grid/tree_grid.h"
#include "gui/grid/tree_model.h"
#include "gui/keys/focus_chain.h"
#include "gui/keys/hot_keys.h"
#include "gui/widgets/align_container.h"
#include "gui/widgets/editors.h"

namespace common {
namespace {

constexpr int kMessageWidth = 500;
constexpr int kMessageHeight = 300;

// The case has two branches and no else, so pdv_text is null for another pdv_percent, 7 for
// example. The order by id decides which row FillIntCagents selects at first: the one with the
// lowest id.
const char* const kIntCagentSql =
    "select id, name, alias, adress, phone, phax, email, ipn, edrpou, certificate, license, ctype, "
    "pdv_percent, case when pdv_percent is null then 'Не є платником ПДВ' "
    "when pdv_percent = 20 then 'Є платником ПДВ на загальних підставах' end as pdv_text "
    "from r_contragents where ctype = 1 and deleted = 0 order by id";

QString Q(const std::string& text) {
  return QString::fromStdString(text);
}

QDate ToQDate(base::TDateTime value) {
  const base::DateParts parts = base::DecodeDate(value);
  return {parts.year, parts.month, parts.day};
}

// The child node of that name, made a mapping when it is missing or of another kind.
TSettingsNode MappingOf(const TSettingsNode& parent, const char* key) {
  const TSettingsNode node = parent.Node(key);
  return node.IsMapping() ? node : parent.AddOrSetMapping(key);
}

QPushButton* ToolButton(QWidget* parent, const char* name, const char* hint, const char* text) {
  auto* button = new QPushButton(QString::fromUtf8(text), parent);
  button->setObjectName(QString::fromLatin1(name));
  button->setToolTip(QString::fromUtf8(hint));
  return button;
}

}  // namespace

// pnl_main_ is both a member and a Qt child of the window. As a member it is destroyed before the
// QWidget base, and on its way out it leaves the parent's list of children, so it is not deleted
// twice.
TfrmParentChild::TfrmParentChild(QString class_name, const QString& form_name, QWidget* parent)
    : TfrmParentBase(std::move(class_name), form_name, parent),
      tree_model_(std::make_unique<gui::TreeModel>(mte_group_tree_)),
      pnl_main_(std::make_unique<gui::AlignContainer>(this)) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(pnl_main_.get());
  pnl_main_->setObjectName(QStringLiteral("pnlMain"));
  BuildOptionsPanel();

  fds_int_cagent_.SetSelectSql(kIntCagentSql);
  fds_group_tree_.SetSelectSql(kGroupTreeSql);
  fds_groups_.SetSelectSql(kGroupListSql);
  for (data::SqlDataSet* dataset : {&fds_int_cagent_, &fds_group_tree_, &fds_groups_}) {
    RegisterDataSet(*dataset);
  }

  field_action_places_.http_get = HttpGet;
  HotKeys().Bind(Qt::CTRL | Qt::Key_G, [this] { SaveSettings(); });
  HotKeys().Bind(Qt::CTRL | Qt::Key_L, [this] { LockWorkplace(); });
  HotKeys().Bind(Qt::CTRL | Qt::Key_Q, [this] { ShowOptions(); });
  HotKeys().Bind(Qt::CTRL | Qt::Key_W, [this] { CloseWindow(); });
  HotKeys().Bind(Qt::CTRL | Qt::Key_F4, [this] { CloseWindow(); });
}

TfrmParentChild::~TfrmParentChild() = default;

// Some object names set here are used again: OptionsOpenWidth finds grbPeriod, btnCorrectPeriod
// and pnlTags by name and skips one it cannot find, so a rename on one side only would quietly
// narrow the open panel.
void TfrmParentChild::BuildOptionsPanel() {
  pnl_options_ = new QWidget;
  pnl_options_->setObjectName(QStringLiteral("pnlOptions"));
  auto* column = new QVBoxLayout(pnl_options_);

  // The dates one under the other and the filter boxes too: side by side they need twice the
  // panel's width.
  auto* period = new QGroupBox(QStringLiteral("Період"), pnl_options_);
  period->setObjectName(QStringLiteral("grbPeriod"));
  auto* period_layout = new QGridLayout(period);
  edt_start_ = new gui::DateEdit(period);
  edt_start_->setObjectName(QStringLiteral("edtStart"));
  edt_stop_ = new gui::DateEdit(period);
  edt_stop_->setObjectName(QStringLiteral("edtStop"));
  period_layout->addWidget(new QLabel(QStringLiteral("Від"), period), 0, 0);
  period_layout->addWidget(edt_start_, 0, 1);
  period_layout->addWidget(new QLabel(QStringLiteral("До"), period), 1, 0);
  period_layout->addWidget(edt_stop_, 1, 1);
  period_layout->setColumnStretch(1, 1);
  column->addWidget(period);
  auto* correct = new QPushButton(QStringLiteral("Задати робочий період"), pnl_options_);
  correct->setObjectName(QStringLiteral("btnCorrectPeriod"));
  column->addWidget(correct);

  column->addWidget(new QLabel(QStringLiteral("Внутрішній контрагент"), pnl_options_));
  elc_int_cagent_ = new gui::LookupCombo(pnl_options_);
  elc_int_cagent_->setObjectName(QStringLiteral("elcIntCagent"));
  column->addWidget(elc_int_cagent_);

  edb_group_tree_ = new gui::TreeGrid(pnl_options_);
  edb_group_tree_->setObjectName(QStringLiteral("edbGroupTree"));
  edb_group_tree_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  edb_group_tree_->SetCellStyler([this](int record, int) {
    gui::CellStyle style;
    const data::Field* parent = mte_group_tree_.FindField("OPARENT");
    // A group is a root one when its OPARENT is 0 and not null: with highlighting on, 0 is drawn
    // red, while 7 or null stays black. The record is checked against the range before its value
    // is read.
    const bool root_group = parent != nullptr && record >= 0 && record < mte_group_tree_.RecordCount() &&
                            !mte_group_tree_.ValueAt(record, parent->index()).IsNull() &&
                            mte_group_tree_.ValueAt(record, parent->index()).AsInt64() == 0;
    style.foreground = FHighlightParentGroups && root_group ? QColor(Qt::red) : QColor(Qt::black);
    return style;
  });
  column->addWidget(edb_group_tree_, 1);

  auto* buttons = new QHBoxLayout;
  const std::pair<QPushButton*, void (TfrmParentChild::*)()> actions[] = {
      {ToolButton(pnl_options_, "btnAddNode", "Додати нову підгрупу у поточну групу", "+"),
       &TfrmParentChild::AddNode},
      {ToolButton(pnl_options_, "btnDelNode", "Видалити поточну групу", "−"), &TfrmParentChild::DelNode},
      {ToolButton(pnl_options_, "btnEditNode", "Редагувати поточну групу", "✎"), &TfrmParentChild::EditNode},
      {ToolButton(pnl_options_, "btnRefreshNode", "Перенести групу", "⇄"), &TfrmParentChild::MoveNode},
      {ToolButton(pnl_options_, "btnCollapse", "Згорнути групи", "⊟"), &TfrmParentChild::CollapseNodes},
  };
  for (const auto& [button, action] : actions) {
    buttons->addWidget(button);
    // The array is local, so the lambda keeps its own copy of the method pointer for later clicks.
    connect(button, &QPushButton::clicked, this, [this, action = action] { (this->*action)(); });
  }
  column->addLayout(buttons);

  auto* tags = new QWidget(pnl_options_);
  tags->setObjectName(QStringLiteral("pnlTags"));
  auto* tags_layout = new QVBoxLayout(tags);
  tags_layout->setContentsMargins(0, 0, 0, 0);
  chb_filter_tags_ = new QCheckBox(QStringLiteral("Додатковий фільтр"), tags);
  chb_filter_tags_->setObjectName(QStringLiteral("chbFilterTags"));
  chb_invert_filter_ = new QCheckBox(QStringLiteral("Інвертувати"), tags);
  chb_invert_filter_->setObjectName(QStringLiteral("chbInvertFilter"));
  tags_layout->addWidget(chb_filter_tags_);
  tags_layout->addWidget(chb_invert_filter_);
  column->addWidget(tags);

  // Docked last, because OptionsOpenWidth measures the rows added above. At width 0 the panel
  // starts closed, and LoadSettings gives it the stored width.
  pnl_main_->AddChild(pnl_options_, gui::Align::kLeft, 0);
  pnl_main_->AddSplitter(gui::Align::kLeft)->setObjectName(QStringLiteral("splOptions"));
  pnl_main_->SetCollapsible(pnl_options_, OptionsOpenWidth());
  connect(pnl_main_.get(), &gui::AlignContainer::DockedSizeChanged, this, [this](QWidget* child, int) {
    if (child == pnl_options_) {
      KeepFocusOutOfClosedOptions();
    }
  });

  connect(edt_start_, &gui::DateEdit::CalendarClosed, this, [this] { PeriodChanged(); });
  connect(correct, &QPushButton::clicked, this, [this] { CorrectPeriod(); });
  connect(elc_int_cagent_, &gui::LookupCombo::KeyChanged, this, [this] {
    // FillIntCagents raises the flag while it refills the box, so its own key changes are not
    // taken for the user's choice.
    if (!silent_int_cagent_) {
      IntCagentChanged();
    }
  });
}

// --- creation -------------------------------------------------------------------------------------

void TfrmParentChild::FormCreate() {
  SetFullyLoaded(false);
  // Zeroed so that a missing type is noticed: InitChild throws unless a value above 0 was set in
  // between, which a descendant's own InitChild can do before calling this class's.
  DocumentType = 0;
  TfrmParentBase::FormCreate();
  InitChild();
  if (TMainHost* main = Host()) {
    main->AddFormButton(this);
    // The area reports other forms too, so each window reacts only to itself. With this as the
    // context, Qt ends the connection when the window is destroyed. A work period problem is shown
    // again on each activation.
    connect(main->MdiArea(), &gui::MdiArea::FormActivated, this, [this, main](QWidget* form) {
      if (form == this) {
        main->SetConvertList(convert_docs_);
        main->ActFormButton(this);
        if (!WorkPeriodProblem.isEmpty()) {
          main->DrawStatusMessage(WorkPeriodProblem);
        }
      }
    });
  }
  SetFullyLoaded(true);
}

void TfrmParentChild::InitChild() {
  if (DocumentType <= 0) {
    // Quotes in the title are doubled so that its end stays clear in the message: A'B is shown as
    // 'A''B'.
    QString caption = windowTitle();
    caption.replace(QLatin1Char('\''), QStringLiteral("''"));
    throw std::logic_error("Не задано тип документу у формі '" + caption.toStdString() + "'");
  }
  FirstRun = true;
  ChangeIntCAgent = false;
  TMainHost* main = Host();
  if (main == nullptr) {
    throw std::logic_error("an MDI child window needs the program's main window");
  }
  if (fds_int_cagent_.Active()) {
    fds_int_cagent_.Close();
  }
  fds_int_cagent_.Open();
  FillIntCagents();

  const TWorkPeriod period = ReadWorkPeriod(main->ftrRead());
  SetStartDate(ToQDate(period.start));
  SetStopDate(ToQDate(period.stop));
  if (!period.problem.empty()) {
    // A mistyped setting must not lock every window, Налаштування included: today stands in.
    WorkPeriodProblem = Q(period.problem) + QStringLiteral(" Вікно відкрито з сьогоднішньою датою.");
    main->WriteToLog(period.problem, LogLevel::kError);
    main->DrawStatusMessage(WorkPeriodProblem);
  }

  LoadGroupTree();
  if (fds_groups_.Active()) {
    fds_groups_.Close();
  }
  fds_groups_.Open();

  fb::Statement name(main->ftrRead(), "select name from r_doctypes where id = :id");
  name.SetParam("id", DocumentType);
  name.Execute();
  DocumentName = name.Fetch() && !name.IsNull(0) ? name.Get(0).AsString() : std::string();
}

void TfrmParentChild::FillIntCagents() {
  std::vector<std::pair<QVariant, QString>> items;
  // The loop reads by moving the dataset's cursor, so the position is kept and put back; a
  // negative one, as with no current record, becomes 0.
  const int keep = fds_int_cagent_.RecNo();
  for (int row = 0; row < fds_int_cagent_.RecordCount(); ++row) {
    fds_int_cagent_.SetRecNo(row);
    items.emplace_back(QVariant::fromValue(static_cast<int>(fds_int_cagent_.FieldByName("ID").AsInteger())),
                       Q(fds_int_cagent_.FieldByName("ALIAS").AsString()));
  }
  fds_int_cagent_.SetRecNo(std::max(keep, 0));
  silent_int_cagent_ = true;
  elc_int_cagent_->SetItems(items);
  if (!items.empty()) {
    elc_int_cagent_->SetKey(items.front().first);
  }
  silent_int_cagent_ = false;
}

void TfrmParentChild::LoadGroupTree() {
  // The qualified name picks the free function, since the plain one would find this method. The
  // grid gets the model once; later calls refill the table under it.
  common::LoadGroupTree(fds_group_tree_, mte_group_tree_);
  if (edb_group_tree_->tree_model() == nullptr) {
    edb_group_tree_->SetTreeModel(tree_model_.get());
  }
  edb_group_tree_->ShowOnlyFields({QStringLiteral("ONAME")});
}

// --- layout ---------------------------------------------------------------------------------------

TSettingsNode TfrmParentChild::GroupsTreeNode(bool create) const {
  const TMainHost* main = Host();
  const TAppSettings* settings = main != nullptr ? main->CurrentSettings() : nullptr;
  // A nil node stands for nothing to read or keep: no settings, a root that is not a mapping, or a
  // default configuration being generated. Without a host settings is null as well, so the first
  // test already returns and main is not dereferenced.
  if (settings == nullptr || !settings->Root().IsMapping() || main->GenDefaultConfig()) {
    return {};
  }
  if (!create) {
    return settings->FormNode(ClassName().toStdString()).Node("OptionsPanel").Node("GroupsTree");
  }
  // A layout without these nodes gets them, so the state can be kept.
  return MappingOf(MappingOf(MappingOf(settings->Root(), ClassName().toStdString().c_str()), "OptionsPanel"),
                   "GroupsTree");
}

void TfrmParentChild::LoadSettings() {
  const TMainHost* main = Host();
  if (main != nullptr && main->GenDefaultConfig()) {
    return;
  }
  TfrmParentBase::LoadSettings();
  const TSettingsNode options = FormSettings().Node("OptionsPanel");
  int width = options.IsNil() ? 0 : options.GetInt("Width", 0);
  // An open panel stored narrower than its controls (a layout kept before they were whole) opens at
  // their width; a closed one stays closed.
  const int open_width = OptionsOpenWidth();
  pnl_main_->SetCollapsible(pnl_options_, open_width);
  // With an open width of 260, a stored 300 stays, and a stored 200 that counts as open is raised
  // to 260. A missing Width was read as 0 and leaves the panel closed.
  if (width >= kClosedOptionsWidth && width < open_width) {
    width = open_width;
  }
  pnl_main_->SetDockedSize(pnl_options_, width);
  // InitChild sets FirstRun, so the rest runs once after it; loading a layout again does not fold
  // or unfold the tree the user has arranged.
  if (!FirstRun) {
    return;
  }
  FirstRun = false;
  const TAppSettings* settings = main != nullptr ? main->CurrentSettings() : nullptr;
  FHighlightParentGroups =
      settings == nullptr || settings->BehaviourNode().IsNil()
          ? true
          : settings->BehaviourNode().GetBoolByPath("screen.highlightparentgroups", true);
  const TSettingsNode tree = GroupsTreeNode(false);
  if (!tree.IsNil() && tree.GetBool("Expanded", false)) {
    edb_group_tree_->FullExpand();
  } else {
    edb_group_tree_->FullCollapse();
    // Everything is folded, then the node with key 0 is opened, so that the groups right under it
    // show.
    if (edb_group_tree_->LocateKey(0)) {
      tree_model_->setExpanded(tree_model_->currentIndex(), true);
    }
  }
}

void TfrmParentChild::AddOwnDefaults(const TSettingsNode& form_node) const {
  // A closed options panel keeps its one-pixel grip; the tree starts fully expanded.
  const TSettingsNode options = form_node.AddOrSetMapping("OptionsPanel");
  options.SetValue("Width", 1);
  options.AddOrSetMapping("GroupsTree").SetValue("Expanded", true);
}

void TfrmParentChild::ShowOptions() {
  // Toggles the panel: below kClosedOptionsWidth it counts as closed and opens, else it shrinks to
  // 1. The tree is read again either way.
  pnl_main_->SetDockedSize(
      pnl_options_, pnl_main_->DockedSize(pnl_options_) < kClosedOptionsWidth ? OptionsOpenWidth() : 1);
  LoadGroupTree();
}

void TfrmParentChild::showEvent(QShowEvent* event) {
  TfrmParentBase::showEvent(event);
  // Later shows keep the user's focus.
  if (!shown_once_) {
    shown_once_ = true;
    KeepFocusOutOfClosedOptions();
  }
}

void TfrmParentChild::KeepFocusOutOfClosedOptions() {
  if (pnl_main_->DockedSize(pnl_options_) >= kClosedOptionsWidth) {
    return;
  }
  // With no focus yet the window's activation gives it to the first control of the chain: the
  // panel's date box.
  QWidget* focus = focusWidget();
  // Focus that sits outside the panel is left alone. Only a missing focus, or one inside the
  // closed panel, is moved to the first control outside; when there is no such control, nothing
  // changes.
  if (focus != nullptr && !pnl_options_->isAncestorOf(focus)) {
    return;
  }
  QWidget* first = gui::FirstInTabOrder(
      *this, [this](const QWidget& control) { return !pnl_options_->isAncestorOf(&control); });
  if (first != nullptr) {
    first->setFocus(Qt::OtherFocusReason);
  }
}

int TfrmParentChild::OptionsOpenWidth() const {
  // Wide enough for the period, its button and the filter boxes at the window's font; the tree and
  // the one-sign buttons under it take what is left.
  int widest = 0;
  for (const char* name : {"grbPeriod", "btnCorrectPeriod", "pnlTags"}) {
    if (const auto* row = pnl_options_->findChild<QWidget*>(QString::fromLatin1(name))) {
      widest = std::max(widest, row->sizeHint().width());
    }
  }
  const QMargins margins = pnl_options_->layout()->contentsMargins();
  // A widest row of 240 with margins of 9 and 9 gives 258, which is used when it exceeds
  // kOptionsOpenWidth. The rows are measured at each call, so a changed font is taken into
  // account.
  return std::max(kOptionsOpenWidth, widest + margins.left() + margins.right());
}

// --- period and internal counterparty -------------------------------------------------------------

QDate TfrmParentChild::StartDate() const {
  return edt_start_->date();
}

void TfrmParentChild::SetStartDate(const QDate& date) {
  edt_start_->setDate(date);
}

QDate TfrmParentChild::StopDate() const {
  return edt_stop_->date();
}

void TfrmParentChild::SetStopDate(const QDate& date) {
  edt_stop_->setDate(date);
  // SetStartDate does not call PeriodChanged, so one call covers a change of both dates when the
  // start is set first, as InitChild and CorrectPeriod do. It comes even when the stop date is the
  // same as before.
  PeriodChanged();
}

QString TfrmParentChild::PeriodStr() const {
  // The program's own date format, whatever locale the process runs under.
  const auto date_text = [](const QDate& date) {
    return Q(base::DateToStr(base::EncodeDate(date.year(), date.month(), date.day())));
  };
  return QStringLiteral("від ") + date_text(StartDate()) + QStringLiteral(" до ") + date_text(StopDate());
}

void TfrmParentChild::CorrectPeriod() {
  auto& dialog = SharedDialog<TdlgCorPeriod>(this);
  dialog.SetStartPeriod(StartDate());
  dialog.SetStopPeriod(StopDate());
  if (dialog.exec() == QDialog::Accepted) {
    SetStartDate(dialog.StartPeriod());
    SetStopDate(dialog.StopPeriod());
  }
}

int TfrmParentChild::IntCagent() const {
  const QVariant key = elc_int_cagent_->Key();
  return key.isNull() ? 0 : key.toInt();
}

void TfrmParentChild::SetIntCagent(int id) {
  f_int_cagent_ = id;
  if (!fds_int_cagent_.Active()) {
    fds_int_cagent_.Open();
    FillIntCagents();
  }
  // An id missing from the list leaves the box at its present key. The silent flag is not raised
  // here, so a KeyChanged from SetKey reaches IntCagentChanged.
  if (fds_int_cagent_.Locate("ID", id)) {
    elc_int_cagent_->SetKey(id);
  }
}

// --- group tree -----------------------------------------------------------------------------------

fb::Value TfrmParentChild::TreeValue(const char* field) const {
  // An empty tree and one without a current record both give null, so the callers' single test of
  // OID covers them.
  if (mte_group_tree_.IsEmpty() || mte_group_tree_.RecNo() < 0) {
    return {};
  }
  return mte_group_tree_.FieldByName(field).Value();
}

void TfrmParentChild::AddNode() {
  if (TreeValue("OID").IsNull()) {
    return;
  }
  auto& dialog = SharedDialog<TdlgAddGroup>(this);
  // The dialog comes from SharedDialog and is not built here, so the blank fields are set too, or
  // values of an earlier use could show. The id -1 marks a group that has none yet.
  dialog.SetParentID(static_cast<int>(TreeValue("OID").AsInt64()));
  dialog.SetParentName(Q(TreeValue("ONAME").AsString()));
  dialog.SetGroupName(QString());
  dialog.SetGroupNote(QString());
  dialog.SetGroupID(-1);
  if (dialog.exec() != QDialog::Accepted) {
    return;
  }
  const TGroupData group{dialog.GroupName().toStdString(), dialog.ParentID(),
                         dialog.GroupNote().toStdString()};
  // The database comes first: it gives the new id, and if it refuses by an exception the tree
  // stays unchanged. AppendChild then starts a record that Post completes.
  const int id = InsertGroup(Host()->fdbMain(), group);
  mte_group_tree_.AppendChild(group.parent);
  mte_group_tree_.FieldByName("OID").SetAsInteger(id);
  mte_group_tree_.FieldByName("OPARENT").SetAsInteger(group.parent);
  mte_group_tree_.FieldByName("ONAME").SetAsString(group.name);
  if (data::Field* note = mte_group_tree_.FindField("NOTE")) {
    note->SetAsString(group.note);
  }
  mte_group_tree_.Post();
}

void TfrmParentChild::DelNode() {
  if (TreeValue("OID").IsNull()) {
    return;
  }
  const QString name = Q(TreeValue("ONAME").AsString());
  if (!gui::CurrentPrompter().ConfirmOkCancel(QStringLiteral("Ви справді хочете видалити категорію ") + name +
                                              QLatin1Char('?'))) {
    return;
  }
  DeleteGroup(Host()->fdbMain(), static_cast<int>(TreeValue("OID").AsInt64()));
  mte_group_tree_.DeleteNode();
}

void TfrmParentChild::EditNode() {
  if (TreeValue("OID").IsNull()) {
    return;
  }
  const int id = static_cast<int>(TreeValue("OID").AsInt64());
  const int parent = TreeValue("OPARENT").IsNull() ? 0 : static_cast<int>(TreeValue("OPARENT").AsInt64());
  QString parent_name;
  const int here = mte_group_tree_.RecNo();
  // ParentOf gives a row, negative for a group with no parent, whose parent name is then left
  // empty.
  if (mte_group_tree_.ParentOf(here) >= 0) {
    parent_name = Q(
        mte_group_tree_.ValueAt(mte_group_tree_.ParentOf(here), mte_group_tree_.FieldByName("ONAME").index())
            .AsString());
  }
  auto& dialog = SharedDialog<TdlgAddGroup>(this);
  dialog.SetParentID(parent);
  dialog.SetParentName(parent_name);
  dialog.SetGroupName(Q(TreeValue("ONAME").AsString()));
  // The note is shown and kept: saving writes back what the dialog holds.
  const fb::Value note = mte_group_tree_.FindField("NOTE") != nullptr ? TreeValue("NOTE") : fb::Value();
  dialog.SetGroupNote(note.IsNull() ? QString() : Q(note.AsString()));
  dialog.SetGroupID(id);
  if (dialog.exec() != QDialog::Accepted) {
    return;
  }
  const TGroupData group{dialog.GroupName().toStdString(), dialog.ParentID(),
                         dialog.GroupNote().toStdString()};
  UpdateGroup(Host()->fdbMain(), id, group);
  mte_group_tree_.Edit();
  mte_group_tree_.FieldByName("ONAME").SetAsString(group.name);
  if (data::Field* note_field = mte_group_tree_.FindField("NOTE")) {
    note_field->SetAsString(group.note);
  }
  mte_group_tree_.Post();
  if (group.parent != parent) {
    // Under another parent now: the tree is read again.
    LoadGroupTree();
    edb_group_tree_->LocateKey(id);
  }
}

void TfrmParentChild::MoveNode() {
  if (TreeValue("OID").IsNull()) {
    return;
  }
  const int id = static_cast<int>(TreeValue("OID").AsInt64());
  auto& picker = SharedDialog<TdlgSelOneGroup>(this);
  if (picker.exec() != QDialog::Accepted || picker.GroupID() < 0) {
    return;
  }
  MoveGroup(Host()->fdbMain(), id, picker.GroupID());
  // DeleteNode removes the current record, so the cursor is put on the group by its id first; if
  // it is not found, nothing is removed.
  if (edb_group_tree_->LocateKey(id)) {
    mte_group_tree_.DeleteNode();
  }
}

void TfrmParentChild::CollapseNodes() {
  const TSettingsNode node = GroupsTreeNode(true);
  // The direction comes from the stored flag and not from how the tree looks: true folds the tree
  // and stores false, while false or a missing flag unfolds it and stores true.
  const bool expanded = !node.IsNil() && node.GetBool("Expanded", false);
  if (expanded) {
    edb_group_tree_->FullCollapse();
    if (edb_group_tree_->LocateKey(0)) {
      tree_model_->setExpanded(tree_model_->currentIndex(), true);
    }
  } else {
    edb_group_tree_->FullExpand();
  }
  if (!node.IsNil()) {
    node.SetValue("Expanded", !expanded);
  }
}

void TfrmParentChild::ImportJsonToDataSet(const QString& file_name, data::DataSet& dataset) {
  // A copy is changed, so the member keeps its relative path. A relative images_dir such as
  // images, with the program in /opt/shop, becomes /opt/shop/images; an absolute one is used as it
  // is.
  TFieldActionPlaces places = field_action_places_;
  if (const TMainHost* main = Host(); main != nullptr && places.images_dir.is_relative()) {
    places.images_dir = main->ProgramDir() / places.images_dir;
  }
  common::ImportJsonToDataSet(file_name.toStdString(), dataset, FillFieldActionMap(),
                              ConfigureFieldActions(places), FillSectionFieldMap());
}

// --- lock, messages, closing ----------------------------------------------------------------------

void TfrmParentChild::LockWorkplace() {
  auto& login = SharedDialog<TdlgLogin>(this);
  if (!login.Login(QString()).has_value()) {
    return;
  }
  if (login.UserRights() == 3 || login.UserRights() == 4) {
    TMainHost* main = Host();
    // The lock runs in a write transaction of its own; the commit is explicit, and an exception in
    // Execute skips it.
    fb::Transaction transaction(main->fdbMain(), fb::TransactionParams::WriteReadCommitted());
    fb::Statement lock(transaction, "execute procedure smarthost_lock");
    lock.Execute();
    transaction.Commit();
  }
}

void TfrmParentChild::ShowDBMessage(const QString& text) {
  // Made at the first message and reused, so the starting size is set only once. The panel is put
  // in no layout, hence raise() to bring it above the window's other widgets.
  if (message_panel_ == nullptr) {
    message_panel_ = new gui::MessagePanel(this);
    message_panel_->setObjectName(QStringLiteral("MessagePanel"));
    message_panel_->resize(kMessageWidth, kMessageHeight);
  }
  message_panel_->SetTextMessage(text);
  message_panel_->show();
  message_panel_->raise();
}

void TfrmParentChild::CloseWindow() {
  // Inside the MDI area the frame is closed; Qt passes that on to this widget, so closeEvent can
  // still refuse.
  if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget())) {
    sub->close();
  } else {
    close();
  }
}

std::vector<data::SqlDataSet*> TfrmParentChild::PendingEdits() const {
  std::vector<data::SqlDataSet*> pending;
  for (data::SqlDataSet* dataset : DataSets()) {
    // A record opened for editing but left unchanged is not pending, so it raises no question.
    if (dataset->Active() && dataset->IsEditing() && dataset->Modified()) {
      pending.push_back(dataset);
    }
  }
  return pending;
}

bool TfrmParentChild::PostPendingEdits() {
  // PendingEdits returns a new list, so posting does not disturb the loop. A failed Post leaves by
  // exception, with the datasets before it already posted and those after it not yet tried.
  for (data::SqlDataSet* dataset : PendingEdits()) {
    dataset->Post();
  }
  return true;
}

bool TfrmParentChild::SettlePendingEdits() {
  // What a cell editor still holds counts as typed.
  for (gui::GridView* view : findChildren<gui::GridView*>()) {
    view->CommitEditor();
  }
  if (PendingEdits().empty()) {
    return true;
  }
  gui::Question question;
  question.kind = gui::MessageKind::kConfirmation;
  question.buttons = gui::Buttons::kYesNoCancel;
  question.text =
      QStringLiteral("У вікні «%1» є незбережені зміни. Зберегти їх перед закриттям?").arg(windowTitle());
  switch (gui::CurrentPrompter().Ask(question)) {
    case gui::Answer::kYes:
      // A refusal is shown and the window stays with what was typed.
      try {
        // The list is built again after posting: an edit that is still open keeps the window open
        // too.
        return PostPendingEdits() && PendingEdits().empty();
      } catch (const fb::Error&) {
        TMainHost* main = Host();
        if (main == nullptr) {
          throw;
        }
        main->HandleException(std::current_exception());
      } catch (const AbortError&) {
        // Said already by whoever refused.
      } catch (const std::exception& refusal) {
        gui::CurrentPrompter().ShowError(QString::fromUtf8(refusal.what()));
      }
      return false;
    case gui::Answer::kNo:
      for (data::SqlDataSet* dataset : PendingEdits()) {
        dataset->Cancel();
      }
      return true;
    default:
      // Cancel, or another answer, keeps the window and leaves the edits as they were typed.
      return false;
  }
}

void TfrmParentChild::closeEvent(QCloseEvent* event) {
  // This comes first because a refused close must leave everything in place: the layout is not
  // saved and the window's button stays.
  if (!SettlePendingEdits()) {
    event->ignore();
    return;
  }
  SaveSettings();
  if (TMainHost* main = Host()) {
    main->DelFormButton(this);
  }
  TfrmParentBase::closeEvent(event);
}

}  // namespace common
