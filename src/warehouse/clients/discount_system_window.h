/*
 * Declares a tabbed window that pairs each of its four tabs with a data set, a model and a grid,
 * and adds a set of edits and combo boxes for editing one rule. Buttons ask a picker, then pass
 * its answer as plain values to a public Add or Choose method, so those steps can also run without
 * a dialog. Changes to stored rules have a common route in ChangeAndShow, which pairs a
 * transaction with a fresh read of the list. EditedRule gathers the editor's state into one value,
 * including ids held in kept_ that no edit shows.
 */
#pragma once

#include <functional>
#include <memory>

#include "common/ui/mdi/mdi_child_base.h"
#include "data/sql_dataset.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;

namespace gui {
class DataGrid;
class DataSetModel;
}  // namespace gui

namespace base {
class Currency;
}  // namespace base

namespace fb {
class Transaction;
}  // namespace fb

namespace warehouse {

// A forward declaration is enough here because the type is only named as a return type; code that
// calls EditedRule needs the full definition.
struct TDiscountRuleEdit;

// The discount rules the selling windows apply: goods rules for every card holder, personal rules,
// cumulative rules by counterparty type, and an editor of every rule.
class TfrmReduceSystem : public common::TfrmParentChild {
  Q_OBJECT
 public:
  static constexpr int kDocumentType = 38;
  // Unscoped on purpose of use: the values convert to the int that DataSetOfTab takes, from
  // kGoodsTab as 0 to kAllTab as 3.
  enum TTab { kGoodsTab, kPersonalTab, kCumulativeTab, kAllTab };

  explicit TfrmReduceSystem(QWidget* parent = nullptr);
  // Must be defined where gui::DataSetModel is a complete type, since the unique_ptr members
  // delete through it; defaulting it in this header would not compile for includers that see only
  // the forward declaration.
  ~TfrmReduceSystem() override;

  void InitChild() override;
  void ReloadForm() override;
  void LoadSettings() override;
  void AddOwnDefaults(const common::TSettingsNode& form_node) const override;

  // What the buttons do once their picker answered.
  void AddGoodsRule(int tovar_id);
  void AddGroupRule(int group_id);
  void AddPersonRule(int cagent_id);
  void AddPersonGoods(int tovar_id);
  void AddCumulativeRule(base::Currency min_summ, int percent);
  // The editor's pickers.
  void ChooseTovar(int tovar_id, const QString& name);
  void ChooseGroup(int group_id, const QString& name);
  void ChooseClient(int cagent_id, const QString& name);
  void ChooseClientGroup(int group_id, const QString& name);
  void ChooseClientType(int type_id, const QString& name);
  // "Застосувати", "Додати знижку", "Видалити знижку".
  void btnApplyClick();
  void btnAddRuleClick();
  void btnDeleteRuleClick();

  // The rule being edited on the last tab as it would be stored (kept ids included).
  TDiscountRuleEdit EditedRule() const;

  // The pointer getters return null until the controls are built. The data set getters return
  // references into the window, valid only while it lives.
  QTabWidget* pgcMain() const { return pgc_main_; }
  data::SqlDataSet& fdsGoods() { return fds_goods_; }
  data::SqlDataSet& fdsPersonal() { return fds_personal_; }
  data::SqlDataSet& fdsCumulative() { return fds_cumulative_; }
  data::SqlDataSet& fdsAll() { return fds_all_; }
  gui::DataGrid* egrGoods() const { return egr_goods_; }
  gui::DataGrid* egrPersonal() const { return egr_personal_; }
  gui::DataGrid* egrCumulative() const { return egr_cumulative_; }
  gui::DataGrid* egrAll() const { return egr_all_; }
  QLineEdit* edtPriority() const { return edt_priority_; }
  QLineEdit* edtSumm() const { return edt_summ_; }
  QLineEdit* edtPercent() const { return edt_percent_; }
  QLineEdit* edtNote() const { return edt_note_; }
  QComboBox* cmbForWhat() const { return cmb_for_what_; }
  QComboBox* cmbForWhom() const { return cmb_for_whom_; }
  QComboBox* cmbAction() const { return cmb_action_; }
  QComboBox* cmbPayForm() const { return cmb_pay_form_; }
  QLabel* lblForWhat() const { return lbl_for_what_; }
  QLabel* lblForWhom() const { return lbl_for_whom_; }
  QPushButton* btnDeleteRule() const { return btn_delete_rule_; }
  QPushButton* btnApply() const { return btn_apply_; }

 private:
  // Every id starts at -1, so an id of 0 stays distinct from one that was not set. Goods and
  // client ids have separate fields, so keeping one does not overwrite another.
  struct TKeptIds {
    int tovar = -1;
    int group = -1;
    int cagent = -1;
    int cagent_group = -1;
    int cagent_type = -1;
  };

  QWidget* BuildGoodsTab();
  QWidget* BuildPersonalTab();
  QWidget* BuildCumulativeTab();
  QWidget* BuildAllTab();
  void SetUpDataSets();
  void PostPercentAtOnce(data::SqlDataSet& dataset);
  data::SqlDataSet& DataSetOfTab(int tab);
  // Runs the change in a transaction of its own, then reads the list again at the rule it names.
  void ChangeAndShow(data::SqlDataSet& dataset, const std::function<int(fb::Transaction&)>& change);
  void EditColumn(gui::DataGrid& grid, const char* field);
  void DeleteCurrent(data::SqlDataSet& dataset, gui::DataGrid& grid);
  void ShowRule();
  void ShowAction(bool focus);
  void btnSelTovarClick();
  void btnSelCagentClick();

  // Declared before the models because members are destroyed in reverse order: a model is gone
  // before the data set it may read from.
  data::SqlDataSet fds_goods_{"fdsGoods"};
  data::SqlDataSet fds_personal_{"fdsPersonal"};
  data::SqlDataSet fds_cumulative_{"fdsCumulative"};
  data::SqlDataSet fds_all_{"fdsAll"};
  std::unique_ptr<gui::DataSetModel> goods_model_;
  std::unique_ptr<gui::DataSetModel> personal_model_;
  std::unique_ptr<gui::DataSetModel> cumulative_model_;
  std::unique_ptr<gui::DataSetModel> all_model_;
  // Owns the tab widget, while pgc_main_ is only a plain pointer. Being declared after the models,
  // it is destroyed before them, along with any grid inside it.
  std::unique_ptr<QTabWidget> pgc_main_holder_;
  QTabWidget* pgc_main_ = nullptr;
  gui::DataGrid* egr_goods_ = nullptr;
  gui::DataGrid* egr_personal_ = nullptr;
  gui::DataGrid* egr_cumulative_ = nullptr;
  gui::DataGrid* egr_all_ = nullptr;
  QLineEdit* edt_priority_ = nullptr;
  QLineEdit* edt_summ_ = nullptr;
  QLineEdit* edt_percent_ = nullptr;
  QLineEdit* edt_note_ = nullptr;
  QComboBox* cmb_for_what_ = nullptr;
  QComboBox* cmb_for_whom_ = nullptr;
  QComboBox* cmb_action_ = nullptr;
  QComboBox* cmb_pay_form_ = nullptr;
  QLabel* lbl_for_what_ = nullptr;
  QLabel* lbl_for_whom_ = nullptr;
  QPushButton* btn_delete_rule_ = nullptr;
  QPushButton* btn_apply_ = nullptr;
  TKeptIds kept_;
  bool showing_rule_ = false;
};

}  // namespace warehouse
