#pragma once

#include <QDate>
#include <QPointer>
#include <QString>
#include <memory>
#include <vector>

#include "common/core/shop/json_import.h"
#include "common/ui/host/database_messages.h"
#include "common/ui/windows/window_base.h"
#include "data/mem_tree.h"
#include "data/sql_dataset.h"

class QCheckBox;
class QPushButton;

namespace gui {
class AlignContainer;
class DateEdit;
class LookupCombo;
class MessagePanel;
class TreeGrid;
class TreeModel;
}  // namespace gui

namespace common {

// Base of the MDI child windows (documents, books, reports): the working period, the internal
// counterparty and the goods-group tree in a left options panel, the document type each window
// declares, the printing data sources, the workplace lock and the panel for database messages.
//
// A descendant builds its controls (its client widget into MainPanel()), registers its datasets and
// calls FormCreate; its InitChild sets DocumentType, calls the base InitChild, opens its data and
// loads its layout.
class TfrmParentChild : public TfrmParentBase, public TDBMessageTarget {
  Q_OBJECT

 public:
  // The options panel's least open width; its controls may need more (OptionsOpenWidth).
  static constexpr int kOptionsOpenWidth = 172;
  // Narrower than this the panel counts as closed (its grip alone).
  static constexpr int kClosedOptionsWidth = 16;

  TfrmParentChild(QString class_name, const QString& form_name, QWidget* parent = nullptr);
  ~TfrmParentChild() override;

  int DocumentType = 0;
  std::string DocumentName;
  bool FirstRun = true;
  // What was wrong with the stored working period when the window was created; empty when nothing.
  QString WorkPeriodProblem;
  bool ChangeIntCAgent = false;
  bool FHighlightParentGroups = true;
  // Printing data of the report templates of the document type; set by descendants.
  data::DataSet* PrintingDS = nullptr;
  data::DataSet* FilteredDS = nullptr;
  data::DataSet* HeaderDS = nullptr;
  data::DataSet* HeadersDS = nullptr;
  data::DataSet* IntCAgentDS = nullptr;
  data::DataSet* ExtCAgentDS = nullptr;

  const std::vector<int>& ConvertDocs() const { return convert_docs_; }
  void SetConvertDocs(std::vector<int> docs) { convert_docs_ = std::move(docs); }

  QDate StartDate() const;
  // Does not reload the window: set the start first and the stop last.
  void SetStartDate(const QDate& date);
  QDate StopDate() const;
  // Calls PeriodChanged.
  void SetStopDate(const QDate& date);
  virtual QString PeriodStr() const;

  int IntCagent() const;
  void SetIntCagent(int id);
  virtual int ExtCagent() const { return -1; }
  virtual int Storage() const { return -1; }
  virtual void SetStorage(int) {}

  virtual void InitChild();
  virtual void RefreshData() {}
  virtual void PeriodChanged() {}
  virtual void IntCagentChanged() {}
  virtual void DocSavePos() {}
  virtual void DocLoadPos() {}
  virtual void SaveDocument(const QString&) {}
  virtual void LoadDocument(const QString&) {}
  virtual void ImportDocument() {}
  // Why a template printed from this window may get no rows, said when it does; empty: nothing to add.
  virtual QString NoPrintDataReason() const { return {}; }

  void LoadSettings() override;
  void AddOwnDefaults(const TSettingsNode& form_node) const override;
  // Opens or closes the options panel and reads the group tree again.
  void ShowOptions();
  // The width the options panel opens at: its controls whole, at least kOptionsOpenWidth.
  int OptionsOpenWidth() const;
  void ShowDBMessage(const QString& text) override;
  // Asks for a login; rights 3 or 4 lock the workplace.
  void LockWorkplace();

  // Group tree actions of the options panel.
  void AddNode();
  void DelNode();
  void EditNode();
  void MoveNode();
  void CollapseNodes();
  void CorrectPeriod();
  void LoadGroupTree();

  // Appends the records of the file's sections to the dataset through the window's field actions
  // ("fetchlocal" reads the folder "images" beside the program).
  void ImportJsonToDataSet(const QString& file_name, data::DataSet& dataset);
  TFieldActionPlaces& FieldActionPlaces() { return field_action_places_; }

  gui::AlignContainer* MainPanel() const { return pnl_main_.get(); }
  QWidget* pnlOptions() const { return pnl_options_; }
  gui::TreeGrid* edbGroupTree() const { return edb_group_tree_; }
  gui::LookupCombo* elcIntCagent() const { return elc_int_cagent_; }
  gui::DateEdit* edtStart() const { return edt_start_; }
  gui::DateEdit* edtStop() const { return edt_stop_; }
  data::MemTree& mteGroupTree() { return mte_group_tree_; }
  data::SqlDataSet& fdsIntCagent() { return fds_int_cagent_; }
  data::SqlDataSet& fdsGroups() { return fds_groups_; }
  gui::MessagePanel* MessagePanel() const { return message_panel_; }

 protected:
  // The base creation, InitChild, and the window's button on the main window's bar.
  void FormCreate() override;
  // A window with changes not stored yet asks first: store them, drop them, or stay open.
  void closeEvent(QCloseEvent* event) override;
  void showEvent(QShowEvent* event) override;
  // Closes the window with its MDI frame.
  void CloseWindow();
  // The datasets being edited whose changes are not stored yet.
  std::vector<data::SqlDataSet*> PendingEdits() const;
  // Stores the pending edits, as the window's own "store" does; false keeps the window open (a refusal
  // or an error has been shown). The base posts each dataset.
  virtual bool PostPendingEdits();

 private:
  void BuildOptionsPanel();
  // A closed options panel shows none of its controls: the focus goes to the window's first own one.
  void KeepFocusOutOfClosedOptions();
  void FillIntCagents();
  // The current node's value of a tree field.
  fb::Value TreeValue(const char* field) const;
  TSettingsNode GroupsTreeNode(bool create) const;
  // True when the window may close: nothing pending, or the user stored or dropped it.
  bool SettlePendingEdits();

  data::SqlDataSet fds_int_cagent_{"fdsIntCagent"};
  data::SqlDataSet fds_group_tree_{"fdsGroupTree"};
  data::MemTree mte_group_tree_{"mteGroupTree"};
  data::SqlDataSet fds_groups_{"fdsGroups"};
  std::vector<int> convert_docs_;
  TFieldActionPlaces field_action_places_;
  int f_int_cagent_ = 0;
  bool silent_int_cagent_ = false;
  bool shown_once_ = false;

  // The views go before the tree they show: owned after it.
  std::unique_ptr<gui::TreeModel> tree_model_;
  std::unique_ptr<gui::AlignContainer> pnl_main_;
  QWidget* pnl_options_;
  gui::DateEdit* edt_start_;
  gui::DateEdit* edt_stop_;
  gui::LookupCombo* elc_int_cagent_;
  gui::TreeGrid* edb_group_tree_;
  QCheckBox* chb_filter_tags_;
  QCheckBox* chb_invert_filter_;
  gui::MessagePanel* message_panel_ = nullptr;
};

}  // namespace common
