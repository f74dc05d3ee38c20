#pragma once

#include <memory>

#include <QDate>
#include <QPointer>
#include <QString>

#include "common/ui/windows/dialog_base.h"
#include "common/ui/windows/window_base.h"
#include "data/mem_tree.h"
#include "data/sql_dataset.h"

class QCalendarWidget;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace gui {
class DataGrid;
class DataSetModel;
class TreeGrid;
class TreeModel;
}  // namespace gui

namespace common {

// The form of exactly that class the program registered; null when there is none, or no program.
QWidget* RegisteredFormOfClass(const QMetaObject& meta);

// The program's dialog of that very class (each is created once at start-up), else one of the owner's
// own. Never a descendant: the correction dialog of a login brings fields the caller does not fill.
template <typename Dialog>
Dialog& SharedDialog(QWidget* owner) {
  if (QWidget* form = RegisteredFormOfClass(Dialog::staticMetaObject)) {
    return *static_cast<Dialog*>(form);
  }
  for (auto* own : owner->findChildren<Dialog*>(QString(), Qt::FindDirectChildrenOnly)) {
    if (own->metaObject() == &Dialog::staticMetaObject) {
      return *own;
    }
  }
  return *new Dialog(owner);
}

// The group tree of the windows: reads the groups again and fills the tree keyed by OID.
void LoadGroupTree(data::SqlDataSet& source, data::MemTree& tree);

// Picks one goods group from the tree.
class TdlgSelOneGroup : public TfrmParentDlg {
  Q_OBJECT
 public:
  explicit TdlgSelOneGroup(QWidget* parent = nullptr);
  ~TdlgSelOneGroup() override;

  int GroupID() const;
  void SetGroupID(int id);
  QString GroupName() const;
  gui::TreeGrid* edbGroupTree() const { return tree_grid_.get(); }

 private:
  data::SqlDataSet fds_group_tree_{"fdsGroupTree"};
  data::MemTree mte_group_tree_{"mteGroupTree"};
  std::unique_ptr<gui::TreeModel> tree_model_;
  std::unique_ptr<gui::TreeGrid> tree_grid_;
};

// Name, parent and note of a group and the parameters attached to it. Saving the group is the
// caller's work.
class TdlgAddGroup : public TfrmParentDlg {
  Q_OBJECT
 public:
  explicit TdlgAddGroup(QWidget* parent = nullptr);
  ~TdlgAddGroup() override;

  int GroupID() const { return group_id_; }
  void SetGroupID(int id);
  int ParentID() const { return parent_id_; }
  void SetParentID(int id) { parent_id_ = id; }
  QString ParentName() const;
  void SetParentName(const QString& name);
  QString GroupName() const;
  void SetGroupName(const QString& name);
  QString GroupNote() const;
  void SetGroupNote(const QString& note);

  data::SqlDataSet& fdsGroupTags() { return fds_group_tags_; }
  QPushButton* btnAddTag() const { return btn_add_tag_; }
  QPushButton* btnParentGroup() const { return btn_parent_group_; }
  QLineEdit* edtName() const { return edt_name_; }

  void PickParent();
  void AddTagToGroup();

 private:
  data::SqlDataSet fds_group_tags_{"fdsGroupTags"};
  std::unique_ptr<gui::DataSetModel> tags_model_;
  std::unique_ptr<gui::DataGrid> edb_group_tags_;
  QLineEdit* edt_name_;
  QLineEdit* edt_note_;
  QPushButton* btn_parent_group_;
  QPushButton* btn_add_tag_;
  int group_id_ = -1;
  int parent_id_ = 0;
};

// Creates a goods parameter for a group: the parameter, its link to the group and its default
// value are written together.
class TdlgAddTag : public TfrmParentDlg {
  Q_OBJECT
 public:
  explicit TdlgAddTag(QWidget* parent = nullptr);

  int GroupID() const { return group_id_; }
  void SetGroupID(int id);
  // The id of the parameter the last OK created.
  int TagID() const { return tag_id_; }
  void btnOKClick() override;

  QLineEdit* edtTagName() const { return edt_tag_name_; }
  QLineEdit* edtDefaultValue() const { return edt_default_value_; }
  QComboBox* cmbTagType() const { return cmb_tag_type_; }
  QCheckBox* chbRequired() const { return chb_required_; }
  QLabel* lblTovarGroup() const { return lbl_tovar_group_; }

 private:
  QLineEdit* edt_tag_name_;
  QLineEdit* edt_default_value_;
  QComboBox* cmb_tag_type_;
  QCheckBox* chb_required_;
  QLabel* lbl_tovar_group_;
  int group_id_ = 0;
  int tag_id_ = -1;
};

// Picks a goods parameter.
class TdlgSelTag : public TfrmParentDlg {
  Q_OBJECT
 public:
  explicit TdlgSelTag(QWidget* parent = nullptr);
  ~TdlgSelTag() override;

  int TagID() const;
  data::SqlDataSet& fdsTags() { return fds_tags_; }
  void NewTag();

 protected:
  void FormShow() override;

 private:
  data::SqlDataSet fds_tags_{"fdsTags"};
  std::unique_ptr<gui::DataSetModel> model_;
  std::unique_ptr<gui::DataGrid> edb_tags_;
};

// The possible values of one parameter, edited in place; picks one.
class TdlgTagValues : public TfrmParentDlg {
  Q_OBJECT
 public:
  explicit TdlgTagValues(QWidget* parent = nullptr);
  ~TdlgTagValues() override;

  int TagID() const { return tag_id_; }
  void SetTagID(int id);
  int ValueID() const;
  QString ValueStr() const;
  void btnOKClick() override;

  data::SqlDataSet& fdsTagValues() { return fds_tag_values_; }
  QLabel* lblTagName() const { return lbl_tag_name_; }

 private:
  data::SqlDataSet fds_tag_values_{"fdsTagValues"};
  std::unique_ptr<gui::DataSetModel> model_;
  std::unique_ptr<gui::DataGrid> edb_tag_values_;
  QLabel* lbl_tag_name_;
  int tag_id_ = -1;
};

// A period from two calendars or one of the preset buttons.
class TdlgCorPeriod : public TfrmParentDlg {
  Q_OBJECT
 public:
  explicit TdlgCorPeriod(QWidget* parent = nullptr);

  QDate StartPeriod() const;
  void SetStartPeriod(const QDate& date);
  QDate StopPeriod() const;
  void SetStopPeriod(const QDate& date);
  // Today's date as the presets see it; tests fix it.
  void SetToday(const QDate& today) { today_ = today; }

 private:
  QCalendarWidget* cln_start_;
  QCalendarWidget* cln_stop_;
  QDate today_;
};

}  // namespace common
