#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <span>

#include "common/core/shop/field_labels.h"
#include "common/core/shop/shop_codes.h"
#include "common/ui/documents/document_cell_input.h"
#include "common/ui/documents/document_staff_card.h"
#include "common/ui/mdi/head_lines_window.h"
#include "data/sql_dataset.h"
#include "data/stored_proc.h"
#include "gui/grid/grid_column.h"

class QPushButton;

namespace gui {
class DataGrid;
class DataSetModel;
class NavigatorBar;
class TimerScheduler;
}  // namespace gui

namespace common {

struct TPostingView;

// Base of every stock document window: counterparties, the document headers of the chosen one and
// the lines of the chosen header, in three linked grids. A descendant sets the select (and
// modification) statements of fdsHeaders and fdsContents and its document type; the base finds the
// columns it works on by name and skips the steps for columns a descendant's data lacks.
class TfrmParentDoc : public TfrmHeadLines {
  Q_OBJECT

 public:
  // Rights of a user who may enter documents but neither post nor roll them back.
  static constexpr int kNoPostRights = 6;

  TfrmParentDoc(QString class_name, const QString& form_name, QWidget* parent = nullptr);
  ~TfrmParentDoc() override;

  // A new header is posted at once; descendants switch it off around their own inserts.
  bool PostDefaults = true;
  // While set, the cell hooks (code entry, expressions, large-number check) do nothing.
  bool IgnorePostChanges = false;
  int PosContragent = 0;
  int PosHeader = 0;
  int PosContent = 0;
  QStringList GlobalCheckList;

  int DocumentID() const;
  // Finds the document: its internal counterparty and a period of ten days around its date.
  void SetDocumentID(int id);
  int ExtCagent() const override;
  void SetStorage(int storage_id) override;

  void InitChild() override;
  void LoadSettings() override;
  void AddOwnDefaults(const TSettingsNode& form_node) const override;
  void PeriodChanged() override;
  void IntCagentChanged() override;
  void ReloadForm() override;
  void DocSavePos() override;
  void DocLoadPos() override;
  void SaveDocument(const QString& file_name) override;
  void LoadDocument(const QString& file_name) override;
  // A supplier's invoice or price list through the import service, for the selected counterparty.
  void ImportDocument() override;
  // The import configuration of this document type and the selected counterparty, edited and stored.
  void EditImportSettings();

  void OpenScannedDocument(int doc_type, int doc_id) override;
  void ScanBarcode(const QString& code) override;
  void ScanOtherCode(const QString& code) override;

  // Asks, then posts the current document.
  void CommitCurrentDocument();
  void RollbackCurrentDocument();
  // Asks before storing a number above a million, then stores the change at once.
  virtual void CheckFieldValue(data::Field& field);
  virtual void ProcessUnknownCode(const QString& code);
  virtual void FillPickLists();
  bool TovarInGroup(int group_id, int tovar_id);

  // Toolbar actions; a window picks its goods its own way by overriding SelectTovar.
  virtual void SelectTovar();
  void CopyDocument();
  void ToggleShowDeleted();
  bool ShowingDeleted() const { return showing_deleted_; }
  void ChangeHeaderContragent();
  void ShowDocHistory();
  void AddContragent();
  void ChangeContragent();
  void DelContragent();
  void EditTovar();
  void ShowTovarHistory();
  void ShowHistory();

  // The user the rights rule is applied to: the logged-in one unless a staff card stands in.
  int CurrentRights() const;

  data::SqlDataSet& fdsContragents() { return fds_contragents_; }
  gui::DataGrid* edbContragents() const { return edb_contragents_.get(); }
  QPushButton* Button(const char* name) const;

 protected:
  // Captions and default columns of the headers and lines, for a layout that has none of its own.
  void SetDefaultColumns(std::span<const TFieldLabel> headers, std::span<const TFieldLabel> lines) {
    SetFieldLabels(headers, lines);
  }
  // Focuses the field's column in the lines grid and puts the current line into edit mode.
  void EditContentsField(const char* field_name);
  // Appends a line unless one is being edited.
  void AppendLineUnlessEditing();
  // The first of the fields that the dataset has, or null.
  static data::Field* AnyField(const data::DataSet& dataset, std::initializer_list<const char*> names);
  static bool HasField(const data::DataSet& dataset, const char* name) {
    return dataset.FindField(name) != nullptr;
  }
  // The base look of a row: deleted rows on their background, headers not posted in red.
  gui::CellStyle RowStyle(const data::DataSet& dataset, int row, bool header) const;

 private:
  void BuildControls();
  // "Редагувати параметри імпорту" in the counterparties' menu.
  void AddImportSettingsItem();
  QPushButton* AddButton(QWidget* bar, const char* name, const char* hint, const char* text,
                         void (TfrmParentDoc::*action)());
  void OpenChain();
  void ReopenHeaders(const std::function<void()>& set_params);
  void HeaderNewRecord();
  void HeaderAfterInsert();
  void HeaderBeforePost();
  void HeaderBeforeDelete();
  void HeaderAfterPost();
  // A stored header dated outside the window's period widens the period to its date, so the document
  // stays in the list when the window is read again, and says so.
  void KeepInPeriod(const QDate& day);
  // A typed document date outside the window's period is stored only when the user confirms it.
  void HookDocumentDate();
  void ConfirmDateInPeriod(data::Field& field);
  void ShowPeriod();
  // The lines of a posted document are read-only.
  void FollowPosting();
  std::string DeletedDocumentText() const;
  void EnsureHeader();
  void FollowShowDeleted();
  // Reads the current header and its lines again.
  void ReadDocumentAgain();
  void SetPosted(bool posted);
  bool ShowsDeletedDocument() const;
  // The question before a post, with what the document books that the poster should know.
  bool AskToPost(const TPostingView& view, bool stock_changed);
  // Posts the document as the view showed it; false when the stock changed meanwhile (ask again).
  bool PostAsShown(const TPostingView& view);
  bool AskDuplicate(const char* code_field, const QString& code, const char* name_field);
  void LocateInPostedDocument(const QString& code);

  data::SqlDataSet fds_contragents_{"fdsContragents"};
  data::StoredProc fsp_get_info_by_ean_{"fspGetInfoByEAN"};
  data::StoredProc fsp_get_doc_info_{"fspGetDocInfo"};
  gui::TimerScheduler* scheduler_;
  // The views over the counterparties, and the navigators of all three datasets, go first.
  std::unique_ptr<gui::DataSetModel> contragents_model_;
  std::unique_ptr<gui::DataGrid> edb_contragents_;
  std::unique_ptr<gui::NavigatorBar> nav_contragents_;
  std::unique_ptr<gui::NavigatorBar> nav_headers_;
  std::unique_ptr<gui::NavigatorBar> nav_contents_;
  QPushButton* btn_period_ = nullptr;
  bool showing_deleted_ = false;
  TDocCellInput cell_input_{*this};
  TDocStaffCard staff_card_{*this};
};

}  // namespace common
