/*
 * Adds to the common stock document window what price lists need: ticked lines, a line counter and
 * commands that run database procedures. The constructor wraps dataset handlers of the base window
 * and then calls FormCreate; InitChild makes the tick column editable. GlobalCheckList is the
 * state these steps share: FollowTick keeps it in line with the ticks, a move to another header
 * empties it, and both pass the result to the CHECKED parameter of the lines. CleanDB and
 * GenerateOptimalPrice change the database and then reload the window.
 */
#include "warehouse/documents/price_list_window.h"

#include <QApplication>
#include <QLabel>

#include "common/core/sql/own_transaction.h"
#include "common/ui/goods/group_dialogs.h"
#include "common/ui/host/main_host.h"
#include "common/ui/windows/window_classes.h"
#include "data/mem_tree.h"
#include "fb/statement.h"
#include "gui/app/prompter.h"
#include "gui/grid/data_grid.h"
#include "warehouse/books/goods_info_dialogs.h"
#include "warehouse/documents/price_list_options_dialog.h"
#include "warehouse/widgets/money_grids.h"

namespace warehouse {
namespace {

common::TMainHost& Main() {
  return common::MainHost();
}

// The ticked ids as the lines' statement reads them: ",1,5,".
std::string CheckedParam(const QStringList& ids) {
  // Commas at both ends give each id the same shape, so a search for ",5," cannot hit 15. An empty
  // list gives ",,".
  return "," + ids.join(QLatin1Char(',')).toStdString() + ",";
}

}  // namespace

TfrmDIPrices::TfrmDIPrices(QWidget* parent)
    : common::TfrmStockDoc(*common::StockDocKind(common::window_class::kTfrmDIPrices), parent,
                           Creation::kByDescendant) {
  AddBarButton("btnCommitDoc", "btnCleanDB", "Очистити базу від видалених прайсів", "Очистити", "edit-clear",
               [this] { CleanDB(); });
  AddBarButton("btnCommitDoc", "btnGenPrice", "Сформувати оптимальний прайс-лист", "Оптимальний прайс",
               "view-sort-ascending", [this] { GenerateOptimalPrice(); });
  lbl_pos_count_ = AddBarLabel("btnCommitDoc", "lblPosCount");
  AddBarButton("btnSelectTovar", "btnExtInfo", "Показати додаткову інформацію", "Рух позиції",
               "dialog-information", [this] { ShowExtInfo(); });
  AddBarButton("btnSelectTovar", "btnShowConnections", "Показати артикули і назви товару у постачальників",
               "Артикули", "view-list-details", [this] { ShowConnections(); });

  fdsHeaders().before_post = [base = fdsHeaders().before_post](data::DataSet& dataset) {
    data::Field& user = dataset.FieldByName("OPERATOR");
    // The operator is filled in before the earlier handler runs, so that handler already sees it.
    // A value that is already there is kept.
    if (user.Value().IsNull()) {
      user.SetAsInteger(Main().UserID());
    }
    base(dataset);
  };
  // Another price list starts with nothing ticked.
  fdsHeaders().after_scroll = [this, base = fdsHeaders().after_scroll](data::DataSet& dataset) {
    // The list and the parameter are emptied before the earlier handler runs, so if that handler
    // reads the lines again, it does so without the ticks of the previous price list.
    GlobalCheckList.clear();
    fdsContents().SetParam("CHECKED", CheckedParam(GlobalCheckList));
    if (base) {
      base(dataset);
    }
    ShowPositionCount();
  };
  // Gives the parameter a value even before the first move between headers.
  fdsContents().SetParam("CHECKED", CheckedParam(GlobalCheckList));
  fdsContents().after_post = [this](data::DataSet&) { ShowPositionCount(); };
  tree_listener_ = mteGroupTree().AddListener([this](const data::DataEvent& event) {
    if (event.kind == data::DataEvent::Kind::kCurrentChanged) {
      ShowPositionCount();
    }
  });
  // Called last, when the buttons, the label and the handlers are in place. It is called here
  // because a virtual call made while the base was still under construction could not reach the
  // overrides of this class.
  FormCreate();
}

// The group tree belongs to the base window and outlives this one.
TfrmDIPrices::~TfrmDIPrices() {
  // The listener captures this window, so if it stayed registered, the next change of the current
  // group would call into a destroyed object.
  mteGroupTree().RemoveListener(tree_listener_);
}

// The base goes first, and the tick is looked up afterwards. The field and the grid column are
// checked separately, so a missing MULTICHECK in either one just leaves that part out.
void TfrmDIPrices::InitChild() {
  common::TfrmStockDoc::InitChild();
  // The tick is the window's own: edited in the grid, kept in GlobalCheckList, never stored.
  if (data::Field* tick = fdsContents().FindField("MULTICHECK")) {
    tick->set_read_only(false);
    tick->on_change = [this](data::Field& field) { FollowTick(field); };
  }
  const int column = edbContents()->ColumnIndex(QStringLiteral("MULTICHECK"));
  if (column >= 0) {
    edbContents()->UpdateColumn(column, [](gui::GridColumn& c) {
      c.check_box = true;
      c.read_only = false;
    });
  }
  ShowPositionCount();
}

// Removing the id before adding it serves both directions and prevents duplicates. From 1 and 5,
// ticking 5 again leaves 1 and 5, and unticking 1 leaves 5, so CHECKED becomes ",5,". A null tick
// counts as unticked, and a line without an id is ignored.
void TfrmDIPrices::FollowTick(const data::Field& tick) {
  const data::Field* id = fdsContents().FindField("ID");
  if (id == nullptr || id->Value().IsNull()) {
    return;
  }
  const QString line = QString::number(id->AsInteger());
  GlobalCheckList.removeAll(line);
  if (!tick.Value().IsNull() && tick.AsInteger() != 0) {
    GlobalCheckList << line;
  }
  fdsContents().SetParam("CHECKED", CheckedParam(GlobalCheckList));
}

// The group name stays blank when the tree has no ONAME field, no rows or no current row, and
// closed lines count as 0. With group "Фарби" and 12 lines the text is "Група Фарби. 12 позицій."
QString TfrmDIPrices::PositionCountText() {
  const data::MemTree& tree = mteGroupTree();
  const data::Field* name = tree.FindField("ONAME");
  const QString group = name == nullptr || tree.IsEmpty() || tree.RecNo() < 0
                            ? QString()
                            : QString::fromStdString(name->AsString());
  const int lines = fdsContents().Active() ? fdsContents().RecordCount() : 0;
  return QStringLiteral("Група ") + group + QStringLiteral(". ") + QString::number(lines) +
         QStringLiteral(" позицій.");
}

void TfrmDIPrices::ShowPositionCount() {
  if (lbl_pos_count_ != nullptr) {
    lbl_pos_count_->setText(PositionCountText());
  }
}

// Without a current line there is no TOVAR_ID to hand over, so the dialog does not open.
void TfrmDIPrices::ShowExtInfo() {
  if (!fdsContents().Active() || fdsContents().IsEmpty()) {
    return;
  }
  auto& info = common::SharedDialog<TdlgPosPriceInfo>(this);
  info.SetTovarName(LineText("TOVAR_NAME"));
  info.SetTovarID(static_cast<int>(LineNumber("TOVAR_ID")));
  info.exec();
}

void TfrmDIPrices::ShowConnections() {
  if (!fdsContents().Active() || fdsContents().IsEmpty()) {
    return;
  }
  auto& articles = common::SharedDialog<TdlgTovarArticles>(this);
  articles.SetTovarID(static_cast<int>(LineNumber("TOVAR_ID")));
  articles.SetTovarName(LineText("TOVAR_NAME"));
  articles.exec();
}

void TfrmDIPrices::CleanDB() {
  gui::Question question;
  question.kind = gui::MessageKind::kWarning;
  question.buttons = gui::Buttons::kYesNo;
  question.text = QStringLiteral(
      "Ви справді хочете видалити з бази даних всі незадіяні товари з видалених прайсів обраного "
      "постачальника?");
  // Any answer other than Yes, including closing the question, leaves the database untouched.
  if (gui::CurrentPrompter().Ask(question) != gui::Answer::kYes) {
    return;
  }
  try {
    ExecuteOwn("execute procedure clean_prices :CID", {{"CID", fb::Value(ExtCagent())}});
  } catch (const std::exception&) {
    // The clean-up is all or nothing: nothing is left half done.
    return;
  }
  ReloadForm();
}

// Only the method number and the user go to generate_price as parameters. The mark-ups or
// suppliers are already in s_settings by then, written by btnOKClick of the dialog.
void TfrmDIPrices::GenerateOptimalPrice() {
  auto& options = common::SharedDialog<TdlgGenPrice>(this);
  if (options.exec() != QDialog::Accepted) {
    return;
  }
  Main().DrawStatusMessage(QStringLiteral("Формується оптимальний прайс-лист."));
  // The lambda limits the life of the wait cursor to the database work. A result without a row, or
  // with a null id, becomes 0, which means there is no list to go to.
  const int price_id = [&] {
    const TSqlWaitCursor wait;
    return common::InOwnTransaction(Main().fdbMain(), [&](fb::Transaction& transaction) {
      fb::Statement generate(transaction, "select price_id from generate_price(:METHOD, :USER_ID)");
      generate.SetParam("METHOD", options.PriceMethod());
      generate.SetParam("USER_ID", Main().UserID());
      generate.Execute();
      return generate.Fetch() && !generate.IsNull(0) ? static_cast<int>(generate.Get(0).AsInt64()) : 0;
    });
  }();
  Main().DrawStatusMessage(QStringLiteral("Формування оптимального прайс-листа завершено."));
  // The reload comes before the move, because headers read before the generation could not contain
  // the new list.
  ReloadForm();
  // The new list is the firm's: the window goes there.
  if (price_id > 0) {
    SetDocumentID(price_id);
  }
}

}  // namespace warehouse
