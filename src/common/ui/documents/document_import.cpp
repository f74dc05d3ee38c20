// The import of a supplier's invoice or price list into a document window through the import
// service, and the editing of the import configuration of the window's counterparty.
#include <QAction>
#include <QApplication>

#include "common/core/shop/strovan_import.h"
#include "common/ui/documents/document_window.h"
#include "common/ui/documents/import_settings_dialog.h"
#include "common/ui/goods/group_dialogs.h"
#include "common/ui/host/main_host.h"
#include "gui/app/prompter.h"
#include "gui/grid/data_grid.h"

namespace common {
namespace {

QString Q(const std::string& text) {
  return QString::fromStdString(text);
}

// The window as the import sees it: messages, the status bar, the file dialog, the settings editor.
class TDocumentImportWindow : public TImportWindow {
 public:
  // Both references are borrowed. The adapter lives on the stack of ImportDocument, and the import
  // that uses it is destroyed before it.
  TDocumentImportWindow(TfrmParentDoc& window, TdlgImportSettings& editor)
      : window_(window), editor_(editor) {}

  void ShowMessage(const std::string& text) override { gui::CurrentPrompter().Inform(Q(text)); }
  void DrawStatusMessage(const std::string& text) override { MainHost().DrawStatusMessage(Q(text)); }
  void DrawStatusPercent(int percent) override { MainHost().DrawStatusPercent(percent); }
  std::optional<std::filesystem::path> ChooseImportFile(const std::string& title,
                                                        const std::string& filter) override {
    gui::FileQuestion question;
    question.caption = Q(title);
    question.filter = Q(filter);
    const std::optional<QString> file = gui::CurrentPrompter().OpenFile(question);
    // An empty result means the user cancelled, which the import can tell apart from a chosen
    // path.
    if (!file) {
      return std::nullopt;
    }
    return std::filesystem::path(file->toStdString());
  }
  std::optional<std::string> EditImportSettings(const std::string& config) override {
    // The shared dialog is loaded with the given configuration before each showing, so nothing of
    // its last use remains. Cancelling returns no value, which differs from accepting an empty
    // configuration.
    editor_.SetConfigString(Q(config));
    if (editor_.exec() != QDialog::Accepted) {
      return std::nullopt;
    }
    return editor_.ConfigString().toStdString();
  }
  // Lets the window repaint and show progress while the import holds this thread. User input is
  // delivered here too, so handlers of the window can run in the middle of an import.
  void ProcessMessages() override { QApplication::processEvents(); }
  void RefreshHeaders() override { window_.fdsHeaders().FullRefresh(); }
  void RefreshData() override { window_.RefreshData(); }

 private:
  TfrmParentDoc& window_;
  TdlgImportSettings& editor_;
};

}  // namespace

void TfrmParentDoc::AddImportSettingsItem() {
  auto* edit = new QAction(QStringLiteral("Редагувати параметри імпорту"), edb_contragents_.get());
  edit->setObjectName(QStringLiteral("mniEditImportSettings"));
  connect(edit, &QAction::triggered, this, [this] { EditImportSettings(); });
  // The grid shows its own actions as a context menu only under the ActionsContextMenu policy set
  // below; the action alone would stay invisible. The grid is also the action's parent and deletes
  // it.
  edb_contragents_->addAction(edit);
  edb_contragents_->setContextMenuPolicy(Qt::ActionsContextMenu);
}

void TfrmParentDoc::ImportDocument() {
  TMainHost* main = Host();
  const TAppSettings* host = main->HostSettings();
  // Without host settings there is no configuration root to hand to the import, so the command
  // ends silently.
  if (host == nullptr) {
    return;
  }
  auto& editor = SharedDialog<TdlgImportSettings>(this);
  TDocumentImportWindow window(*this, editor);
  // The token is requested through a callback for the address the import asks about, not fetched
  // in advance. The import and the adapter exist only for this call.
  TStrovanImport import(
      host->Root(), main->fdbMain(),
      [main](const std::string& url) { return main->GetUserToken(-1, "strovan", url); }, window);
  // The target is a snapshot of the selected counterparty, the user and the storage, taken before
  // the import starts; events processed during the import do not alter it.
  TImportTarget target;
  target.doc_type = DocumentType;
  target.document_name = DocumentName;
  target.counterparty_id = ExtCagent();
  target.operator_id = main->UserID();
  target.int_counterparty_id = IntCagent();
  target.storage_id = main->StorageID();
  import.ImportDocument(target);
}

void TfrmParentDoc::EditImportSettings() {
  // The query of the counterparty list lets a row with id -1 through whatever the type filter, and
  // that row is refused here.
  if (ExtCagent() < 0) {
    gui::CurrentPrompter().Inform(QStringLiteral("Потрібно вибрати контрагента для роботи з документом."));
    return;
  }
  fb::Attachment& attachment = Host()->fdbMain();
  // A configuration is stored per pair of document type and counterparty, so the same supplier can
  // have different ones for invoices and price lists. Cancelling the editor leaves the stored one
  // untouched.
  const TImportSettings settings = LoadImportSettings(attachment, DocumentType, ExtCagent());
  auto& editor = SharedDialog<TdlgImportSettings>(this);
  editor.SetConfigString(Q(settings.raw));
  if (editor.exec() != QDialog::Accepted) {
    return;
  }
  StoreImportSettings(attachment, DocumentType, ExtCagent(), editor.ConfigString().toStdString());
}

}  // namespace common
