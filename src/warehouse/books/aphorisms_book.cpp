/*
 * A form that shows the rows of S_WISDOMS in an editable grid with a count below it, and adds rows
 * in bulk from a text file. The constructor sets up the data set and the controls; InitChild opens
 * the data and connects the navigator. Edits in the grid go through fds_wisdoms_, whereas LoadFile
 * inserts through a transaction of its own and then has the data set read again.
 */
#include "warehouse/books/aphorisms_book.h"

#include <QLabel>
#include <QVBoxLayout>
#include <fstream>
#include <iterator>

#include "common/core/sql/own_transaction.h"
#include "common/ui/host/main_host.h"
#include "fb/error.h"
#include "fb/statement.h"
#include "gui/app/prompter.h"
#include "gui/grid/data_grid.h"
#include "gui/widgets/align_container.h"
#include "gui/widgets/navigator_bar.h"
#include "warehouse/books/aphorisms_file.h"
#include "warehouse/widgets/window_classes.h"

namespace warehouse {
namespace {

// LoadSettings applies this table to the grid and AddOwnDefaults writes it into the default
// settings, so a change here reaches both.
constexpr common::TFieldLabel kWisdomLabels[] = {
    {"ID", "ІД", false, 50},
    {"WISDOM_TEXT", "Афоризм", true, 700},
};

}  // namespace

TfrmExtWisdoms::TfrmExtWisdoms(QWidget* parent)
    : common::TfrmParentChild(QLatin1String(window_class::kTfrmExtWisdoms), QStringLiteral("frmExtWisdoms"),
                              parent) {
  setWindowTitle(QStringLiteral("Афоризми"));
  fds_wisdoms_.SetSelectSql("select id, wisdom_text from s_wisdoms order by id");
  fds_wisdoms_.SetRefreshSql("select id, wisdom_text from s_wisdoms where id = :ID");
  fds_wisdoms_.SetUpdateTable("S_WISDOMS", {"ID"});
  fds_wisdoms_.SetGenerator("ID", "GEN_S_WISDOMS_ID", data::GeneratorApply::kOnPost);
  fds_wisdoms_.set_auto_commit(true);
  // The label is plain text that does not follow the data set, so it is rewritten after a post.
  fds_wisdoms_.after_post = [this](data::DataSet&) { ShowCount(); };
  RegisterDataSet(fds_wisdoms_);

  wisdoms_.grid->SetReadOnly(false);
  nav_wisdoms_ = new gui::NavigatorBar;
  nav_wisdoms_->setObjectName(QStringLiteral("navWisdoms"));
  using Button = gui::NavigatorBar::Button;
  nav_wisdoms_->SetVisibleButtons(
      {Button::kFirst, Button::kLast, Button::kInsert, Button::kDelete, Button::kPost, Button::kCancel});
  lbl_count_ = new QLabel;
  lbl_count_->setObjectName(QStringLiteral("lblCount"));
  auto* panel = new QWidget;
  auto* layout = new QVBoxLayout(panel);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(NewButtonRow(
      {{"btnLoadFromFile", QStringLiteral("Завантажити афоризми з файлу"), [this] { LoadFromFile(); }}},
      panel));
  layout->addWidget(nav_wisdoms_);
  layout->addWidget(wisdoms_.grid.get(), 1);
  layout->addWidget(lbl_count_);
  MainPanel()->AddChild(panel, gui::Align::kClient);
  FormCreate();
}

TfrmExtWisdoms::~TfrmExtWisdoms() = default;

void TfrmExtWisdoms::InitChild() {
  DocumentType = kDocumentType;
  TfrmParentChild::InitChild();
  // The data set is opened before ShowCount, which would otherwise report 0.
  fds_wisdoms_.Open();
  nav_wisdoms_->SetDataSet(&fds_wisdoms_, [this] { fds_wisdoms_.FullRefresh(); });
  nav_wisdoms_->SetGrid(wisdoms_.grid.get());
  PrintingDS = &fds_wisdoms_;
  LoadSettings();
  ShowCount();
}

void TfrmExtWisdoms::LoadSettings() {
  TfrmParentChild::LoadSettings();
  ApplyMoneyColumns(wisdoms_, fds_wisdoms_, kWisdomLabels, FormSettings());
}

void TfrmExtWisdoms::AddOwnDefaults(const common::TSettingsNode& form_node) const {
  TfrmParentChild::AddOwnDefaults(form_node);
  // The name must equal the one given to wisdoms_ in the class, or the defaults would be filed
  // under another grid.
  common::AddFieldLabelDefaults(form_node, "egrWisdoms", kWisdomLabels);
}

void TfrmExtWisdoms::ShowCount() {
  lbl_count_->setText(
      QStringLiteral("У базі %1 афоризмів").arg(fds_wisdoms_.Active() ? fds_wisdoms_.RecordCount() : 0));
}

void TfrmExtWisdoms::LoadFromFile() {
  gui::FileQuestion question;
  question.filter = QStringLiteral("Текстові файли (*.txt)|*.txt|Усі файли (*.*)|*.*");
  const std::optional<QString> path = gui::CurrentPrompter().OpenFile(question);
  // A cancelled dialog gives no path, and nothing is loaded.
  if (path) {
    LoadFile(*path);
  }
}

void TfrmExtWisdoms::LoadFile(const QString& path) {
  // Binary mode hands over the bytes unchanged; AphorismsFromText deals with the byte order mark,
  // the encoding and both line-break characters.
  std::ifstream in(path.toStdString(), std::ios::binary);
  if (!in) {
    gui::CurrentPrompter().ShowError(QStringLiteral("Не вдалося прочитати файл ") + path);
    ShowCount();
    return;
  }
  const std::string bytes((std::istreambuf_iterator<char>(in)), {});
  const std::vector<std::string> aphorisms = AphorismsFromText(bytes);
  fds_wisdoms_.DisableControls();
  QString failure;
  {
    fb::Transaction transaction(Host()->fdbMain(), fb::TransactionParams::WriteReadCommitted());
    transaction.Start();
    // One try surrounds the whole loop, so the first refused row ends the load: if the fourth of
    // ten fails, three are committed and the last six are not attempted. The insert sets no id,
    // unlike rows added in the grid, which name a generator for it.
    try {
      fb::Statement insert(transaction, "insert into s_wisdoms (wisdom_text) values (:TEXT)");
      for (const std::string& aphorism : aphorisms) {
        insert.SetParam("TEXT", aphorism);
        insert.Execute();
      }
    } catch (const fb::Error& error) {
      // The message is kept until the grid and the count are up to date, and shown last.
      failure = QString::fromStdString(error.what());
    }
    // What was inserted stays, also when a line was refused.
    transaction.Commit();
  }
  fds_wisdoms_.EnableControls();
  // The inserts went past the data set, which learns of them by reading again.
  fds_wisdoms_.FullRefresh();
  ShowCount();
  if (!failure.isEmpty()) {
    gui::CurrentPrompter().ShowError(failure);
  }
}

}  // namespace warehouse
