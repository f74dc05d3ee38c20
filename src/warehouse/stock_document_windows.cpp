/*
 * Builds the stock document windows that need more than the common document form: outgoing
 * deliveries, sales checks, stock counts, price lists, client orders, supplier orders and
 * transfers. They derive from TfrmStockDoc and add buttons, pick lists and dataset handlers, many
 * of which wrap the handler set before so that its work still happens. The base constructor is
 * told that the descendant finishes the creation, so each constructor ends with FormCreate once
 * its own hooks are in place. A factory turns a class name into one of these windows or into the
 * common form. Queries made here use the main window's read transaction and changes go through
 * ExecuteOwn, with the affected rows or lists usually read again afterwards.
 */
#include "warehouse/stock_document_windows.h"

#include <QLabel>
#include <QPushButton>

#include "common/core/own_transaction.h"
#include "common/ui/main_window_base.h"
#include "common/ui/plural.h"
#include "data/field.h"
#include "fb/statement.h"
#include "gui/data_grid.h"
#include "gui/hot_keys.h"
#include "gui/prompter.h"
#include "kelvarn/fiscal_params.h"
#include "kelvarn/kelvarn_settings.h"

namespace warehouse {
namespace {

// The main form is dereferenced without a test, so it must exist before one of these windows is
// made and for as long as their handlers can run.
common::TfrmParentMain& Main() {
  return *common::ParentMainForm();
}

// Gives 0 for a closed or empty dataset, an unknown field and a null, so a caller cannot tell
// these from a stored 0.
int IntOf(const data::DataSet& dataset, const char* name) {
  const data::Field* field = dataset.Active() && !dataset.IsEmpty() ? dataset.FindField(name) : nullptr;
  return field == nullptr || field->Value().IsNull() ? 0 : static_cast<int>(field->AsInteger());
}

// Two decimals with a point, whatever the locale: 12.5 becomes 12.50.
QString Money(double value) {
  return QString::number(value, 'f', 2);
}

}  // namespace

// The windows with their own class are tested first. StockDocKind knows their names too, as their
// constructors look themselves up there, so a name that slipped past the tests would get the
// common form without its special behaviour. An unknown name gives null. The window is made
// without a parent, so it belongs to the caller.
QWidget* CreateStockDocWindow(std::string_view class_name) {
  if (class_name == "TfrmDODelivery") {
    return new TfrmDODelivery;
  }
  if (class_name == "TfrmDOCheck") {
    return new TfrmDOCheck;
  }
  if (class_name == "TfrmDIRevision") {
    return new TfrmDIRevision;
  }
  if (class_name == "TfrmDIPrices") {
    return new TfrmDIPrices;
  }
  if (class_name == "TfrmDIOrders") {
    return new TfrmDIOrders;
  }
  if (class_name == "TfrmDOOrders") {
    return new TfrmDOOrders;
  }
  if (class_name == "TfrmDIMove") {
    return new TfrmDIMove;
  }
  const TStockDocKind* kind = StockDocKind(class_name);
  return kind == nullptr ? nullptr : new TfrmStockDoc(*kind);
}

// --- outgoing deliveries -----------------------------------------------------------------------------

TfrmDODelivery::TfrmDODelivery(QWidget* parent)
    : TfrmStockDoc(*StockDocKind("TfrmDODelivery"), parent, Creation::kByDescendant) {
  lbl_sums_ = AddBarLabel("btnSelectTovar", "lblSums");
  fdsContents().after_post = [this](data::DataSet&) {
    // The message comes before the reading, while the line just stored is still the current one
    // that LineText reads.
    ShowLineRest();
    fdsContents().FullRefresh();
  };
  // The earlier handler is copied into the capture before the new one takes its place. It may be
  // empty, and calling an empty std::function throws, hence the test.
  fdsHeaders().after_scroll = [this, base = fdsHeaders().after_scroll](data::DataSet& dataset) {
    if (base) {
      base(dataset);
    }
    lbl_sums_->setText(SumsText());
  };
  // Stands last so that the handlers and the label are there when the form is created.
  FormCreate();
}

void TfrmDODelivery::InitChild() {
  TfrmStockDoc::InitChild();
  fb::Statement setting(Main().ftrRead(), "select first 1 key_value from s_settings where key_name = :KEY");
  setting.SetParam("KEY", std::string("REMEMBER_CLIENT_PRICE"));
  try {
    setting.Execute();
    // The setting is on for exactly 1 or true in lower case. A missing row, a null or another text
    // leaves it off.
    RememberClientPrice = setting.Fetch() && !setting.IsNull(0) &&
                          (setting.Get(0).AsString() == "1" || setting.Get(0).AsString() == "true");
  } catch (const std::exception&) {
    // An unreadable setting is a setting not given.
    RememberClientPrice = false;
  }
  // Gives the label its first text; after that the scroll handler keeps it current.
  lbl_sums_->setText(SumsText());
}

// Returns an empty text when there is no document, or when the PTYPE column is missing or hidden.
// The two sums are thus shown just to someone who has that column in view.
QString TfrmDODelivery::SumsText() {
  const int ptype = edbContents()->ColumnIndex(QStringLiteral("PTYPE"));
  const int id = DocumentID();
  if (id == 0 || ptype < 0 || !edbContents()->Column(ptype).visible) {
    return QString();
  }
  // Splits the lines by ptype: 1 counts in both totals, 2 in the first and 3 in the second. Lines
  // worth 100, 20 and 30 in that order give 120.00 and 130.00. Lines marked deleted are left out.
  fb::Statement sums(Main().ftrRead(),
                     "select coalesce(sum(iif(ptype = 1, sll_price * amount, 0)), 0), "
                     "coalesce(sum(iif(ptype = 2, sll_price * amount, 0)), 0), "
                     "coalesce(sum(iif(ptype = 3, sll_price * amount, 0)), 0) "
                     "from out_deliverybody where delivery_id = :ID and deleted = 0");
  sums.SetParam("ID", id);
  sums.Execute();
  // An aggregate without grouping returns one row even for a document with no lines, and coalesce
  // turns its nulls into 0, so neither needs a test here.
  sums.Fetch();
  const double s1 = sums.Get(0).AsDouble();
  const double s2 = sums.Get(1).AsDouble();
  const double s3 = sums.Get(2).AsDouble();
  return QStringLiteral("Офіційна сума: ") + Money(s1 + s2) + QStringLiteral("\nСправжня сума: ") +
         Money(s1 + s3);
}

// With the setting on, a sale price entered in a line is also kept as the client's own price for
// that goods item. The base check runs first, so a value it rejects with an exception is not
// remembered. A cleared price leaves the remembered one alone.
void TfrmDODelivery::CheckFieldValue(data::Field& field) {
  TfrmStockDoc::CheckFieldValue(field);
  if (!RememberClientPrice || field.name() != "SLL_PRICE" || field.Value().IsNull()) {
    return;
  }
  // The matching clause keeps one row for each pair of goods and client: a second price replaces
  // the first instead of adding a row.
  ExecuteOwn(
      "update or insert into s_reducesystem (priority, price_value, tovar_id, contragent_id) "
      "values (1, :PRICE, :TOVAR, :CAGENT) matching (tovar_id, contragent_id)",
      {{"PRICE", field.Value()},
       {"TOVAR", fdsContents().FieldByName("TOVAR_ID").Value()},
       {"CAGENT", fdsHeaders().FieldByName("EXT_CONTRAGENT").Value()}});
}

void TfrmDODelivery::ShowLineRest() {
  // The status line never stops the line from being stored.
  try {
    const std::string code = LineText("TOVAR_CODE").toStdString();
    // Stock is worked out from the movements: an amount received into a storage adds, an amount
    // sent from one subtracts, and a transfer has both sides and cancels out. Receiving 10,
    // selling 3 and moving 2 leaves 7. The price is the one with the latest change date and is
    // null when the goods has none.
    fb::Statement rest(Main().ftrRead(),
                       "select coalesce(sum(iif(snd_storage is not null, -amount, 0) + "
                       "iif(rcv_storage is not null, amount, 0)), 0), "
                       "(select first 1 sell_price from r_prices where tovar_code = :CODE "
                       "order by date_change desc) from m_tovar where tovar_code = :CODE");
    rest.SetParam("CODE", code);
    rest.Execute();
    rest.Fetch();
    const double stock = rest.Get(0).AsDouble();
    const QString name = LineText("TOVAR_NAME");
    if (!rest.IsNull(1) && stock != 0) {
      // The name and the price go into one arg call, so a percent sign with a digit in the goods
      // name is not taken for a place to fill.
      Main().DrawStatusMessage(QStringLiteral("На залишку %1 шт '%2' по ціні %3")
                                   .arg(stock)
                                   .arg(name, Money(rest.Get(1).AsDouble())));
    } else {
      Main().DrawStatusMessage(QStringLiteral("На залишку немає товару ") + name);
    }
  } catch (const std::exception& error) {
    Main().DrawStatusMessage(QString::fromStdString(error.what()));
  }
}

// --- sales checks ------------------------------------------------------------------------------------

TfrmDOCheck::TfrmDOCheck(QWidget* parent)
    : TfrmStockDoc(*StockDocKind("TfrmDOCheck"), parent, Creation::kByDescendant) {
  fdsHeaders().after_post = [this, base = fdsHeaders().after_post](data::DataSet& dataset) {
    if (base) {
      base(dataset);
    }
    fdsContents().FullRefresh();
  };
  fdsHeaders().after_scroll = [this, base = fdsHeaders().after_scroll](data::DataSet& dataset) {
    if (base) {
      base(dataset);
    }
    // The fiscal records belong to the main window, not to this one, so they have to follow the
    // cursor from check to check.
    UpdateFiscalRecords();
  };
  FormCreate();
}

// Fills the main window's receipt and shift records for the check under the cursor. Without a tax
// number the receipt is emptied and both records are marked as not available. With a number that
// has no fiscal document it throws before changing either of them.
void TfrmDOCheck::UpdateFiscalRecords() {
  kelvarn::TFiscalReceiptParams& receipt = Main().FiscalReceiptParams;
  kelvarn::TPRROStatus& status = Main().PRROStatus;
  const data::SqlDataSet& check = fdsHeaders();
  const data::Field* number = check.Active() && !check.IsEmpty() ? check.FindField("ORDERTAXNUM") : nullptr;
  if (number == nullptr || number->Value().IsNull()) {
    receipt.Available = false;
    receipt.FiscalNumber.clear();
    receipt.FiscalDate = 0;
    receipt.FiscalTime = 0;
    receipt.Summ = 0;
    receipt.CheckURL.clear();
    status.ActiveShiftID = 0;
    status.ActiveShiftStatus = 0;
    status.ActiveShiftCachier.clear();
    status.IsActiveShift = false;
    status.Available = false;
    return;
  }
  fb::Statement fiscal(Main().ftrRead(),
                       "select first 1 d.shift_id, r.cashregisternum, r.orgnm, s.cashier, s.shift_start, "
                       "s.shift_end from rro_docs d join r_rro r on r.id = d.rro_id "
                       "join rro_shifts s on s.id = d.shift_id where d.ordertaxnum = :NUMBER");
  fiscal.SetParam("NUMBER", number->Value());
  fiscal.Execute();
  if (!fiscal.Fetch()) {
    // Both records keep what they had.
    throw std::runtime_error("Фіскальний документ " + number->AsString() + " не знайдено.");
  }
  // The cash desk and shift columns may be null; such a text becomes empty.
  const auto text = [&](std::size_t column) {
    return fiscal.IsNull(column) ? std::string() : fiscal.Get(column).AsString();
  };
  status.OrgName = text(2);
  status.FiscalNum = text(1);
  status.ActiveShiftID = fiscal.IsNull(0) ? 0 : static_cast<int>(fiscal.Get(0).AsInt64());
  // A shift with no end time yet gets 2, an ended one gets 1.
  status.ActiveShiftStatus = fiscal.IsNull(5) ? 2 : 1;
  status.ActiveShiftCachier = text(3);
  status.ActiveShiftStarted = fiscal.IsNull(4) ? 0 : data::ToDateTime(fiscal.Get(4));
  status.IsActiveShift = true;
  receipt.Available = true;
  receipt.FiscalNumber = number->AsString();
  // The check's own date, time and sum: the copy shows what the cash desk printed.
  receipt.FiscalDate = data::ToDateTime(check.FieldByName("DOC_DATE").Value());
  const fb::Value& time = check.FieldByName("DOC_TIME").Value();
  // A null time or sum becomes 0, so the address below can still be formed.
  receipt.FiscalTime = time.IsNull() ? 0 : data::ToDateTime(time);
  const fb::Value& summ = check.FieldByName("SLL_SUMM").Value();
  receipt.Summ = summ.IsNull() ? 0 : summ.AsDouble();
  // An address template from the settings wins; the built-in one serves when that is empty.
  const std::string url_template =
      Main().Kelvarn().RROQRCodeURL.empty() ? kelvarn::kDefaultCheckURL : Main().Kelvarn().RROQRCodeURL;
  // Built last because it takes the receipt's number, date, time and sum and the cash desk's
  // fiscal number from the fields set above.
  receipt.CheckURL = kelvarn::FormatCheckURL(url_template, receipt.FiscalNumber, status.FiscalNum,
                                             receipt.FiscalDate, receipt.FiscalTime, receipt.Summ);
}

// The header stores ids; these lists let the grid show and offer the names instead.
void TfrmDOCheck::FillPickLists() {
  TfrmStockDoc::FillPickLists();
  FillPickList(edbHeaders(), "CACHEDESK", "select id, name from r_cachedesks");
  FillPickList(edbHeaders(), "PAY_FORM", "select id, name from r_payments");
}

// --- stock counts ------------------------------------------------------------------------------------

TfrmDIRevision::TfrmDIRevision(QWidget* parent)
    : TfrmStockDoc(*StockDocKind("TfrmDIRevision"), parent, Creation::kByDescendant) {
  AddBarButton("btnCommitDoc", "btnCheckRevision", "Перевірити інвентаризацію", "Перевірити", "view-refresh",
               [this] { CheckRevision(); });
  AddBarButton("btnCommitDoc", "btnMakeEmptyInv", "Сформувати порожній інвентаризаційний акт", "Залишки",
               "document-new", [this] { MakeEmptyInv(); });
  AddBarButton("btnSelectTovar", "btnAddPart", "Додати частину інвентаризації", "Частина", "list-add",
               [this] { AddPart(); });
  // Shows the codes gathered by ProcessUnknownCode since the window was opened, from whichever act
  // they came; a code met twice is listed twice.
  HotKeys().Bind(Qt::CTRL | Qt::Key_U, [this] {
    Main().DrawStatusMessage(QStringLiteral("Не знайдені коди: ") +
                             unknown_codes_.join(QStringLiteral(", ")));
  });
  fdsHeaders().after_scroll = [this, base = fdsHeaders().after_scroll](data::DataSet& dataset) {
    if (base) {
      base(dataset);
    }
    // Parts belong to one act, so the choice in the lines has to be rebuilt when the cursor moves
    // to another act.
    ReloadParts();
  };
  fdsContents().before_post = [this, base = fdsContents().before_post](data::DataSet& dataset) {
    // Called without a test, unlike the scroll handler, so the base form must have set a handler
    // by now; an empty one would throw and stop the line from being stored.
    base(dataset);
    data::Field& name = dataset.FieldByName("TOVAR_NAME");
    // The name is looked up just for a line that has goods but no name, so a name already there is
    // kept. If the goods item is not found the name stays null.
    if (name.Value().IsNull() && !dataset.FieldByName("TOVAR_ID").Value().IsNull()) {
      fb::Statement goods(Main().ftrRead(), "select name from r_tovar where id = :ID");
      goods.SetParam("ID", dataset.FieldByName("TOVAR_ID").Value());
      goods.Execute();
      if (goods.Fetch()) {
        name.SetValue(goods.Get(0));
      }
    }
  };
  FormCreate();
}

void TfrmDIRevision::InitChild() {
  TfrmStockDoc::InitChild();
  // A shortage in red, a surplus in blue.
  edbContents()->SetCellStyler([this](int row, int) {
    // Starts from the common row style and changes nothing but the text colour, so the other marks
    // of the row survive.
    gui::CellStyle style = RowStyle(fdsContents(), row, false);
    const data::Field* offset = fdsContents().FindField("OFFSET_AMOUNT");
    // Covers a result without the offset column and a row number outside the dataset, for which
    // ValueAt must not be asked.
    if (offset == nullptr || row < 0 || row >= fdsContents().RecordCount()) {
      return style;
    }
    const fb::Value& value = fdsContents().ValueAt(row, offset->index());
    // A null difference counts as 0 and stays uncoloured: -2 is red, 3 is blue.
    const double difference = value.IsNull() ? 0.0 : value.AsDouble();
    if (difference < 0) {
      style.foreground = QColor(255, 0, 0);
    } else if (difference > 0) {
      style.foreground = QColor(0, 0, 255);
    }
    return style;
  });
  ReloadParts();
}

void TfrmDIRevision::FillPickLists() {
  TfrmStockDoc::FillPickLists();
  FillPickList(edbHeaders(), "GROUP_ID", "select oid, oname from generate_groupstree(0)");
}

void TfrmDIRevision::ProcessUnknownCode(const QString& code) {
  TfrmStockDoc::ProcessUnknownCode(code);
  // Kept for the Ctrl+U message, after the base has dealt with the code.
  unknown_codes_ << code;
}

// Called when the window starts, when the cursor moves to another act and after a part is added.
// The act's id goes straight into the text because the pick list takes ready SQL; it is an
// integer, so it needs no quoting.
void TfrmDIRevision::ReloadParts() {
  FillPickList(edbContents(), "REVISION_PART",
               "select id, part_name from int_revisionparts where revision_id = " +
                   std::to_string(DocumentID()) + " order by id");
}

void TfrmDIRevision::AddPart() {
  if (DocumentID() == 0) {
    return;
  }
  const std::optional<QString> name = gui::CurrentPrompter().Input(
      QStringLiteral("Нова частина"), QStringLiteral("Введіть назву для нової частини"), QString());
  // Cancelling gives no value at all; a name of nothing but spaces is treated the same way. What
  // is stored has its outer spaces removed.
  if (!name || name->trimmed().isEmpty()) {
    return;
  }
  ExecuteOwn("insert into int_revisionparts (revision_id, part_name) values (:RID, :PNAME)",
             {{"RID", fb::Value(DocumentID())}, {"PNAME", fb::Value(name->trimmed().toStdString())}});
  ReloadParts();
}

// Fills an act with the goods that stock records show as present. The current act is used when it
// exists, is not posted and has no lines; in any other case a new one is started, so counted lines
// are not mixed with generated ones.
void TfrmDIRevision::MakeEmptyInv() {
  const bool posted = IntOf(fdsHeaders(), "COMMITED") == 1;
  const bool has_lines = fdsContents().Active() && !fdsContents().IsEmpty();
  if (DocumentID() == 0 || posted || has_lines) {
    fdsHeaders().Insert();
  }
  // The header has to be stored before the lines, which refer to it by its id.
  if (fdsHeaders().IsEditing()) {
    fdsHeaders().Post();
  }
  // Reads the stored header back, so that the group, storage and date passed below are those the
  // database holds.
  fdsHeaders().Refresh();
  const data::SqlDataSet& act = fdsHeaders();
  try {
    // One line is made for each goods item in stock on the act's date, within its group and
    // storage. Amounts of zero or below are left out.
    ExecuteOwn(
        "insert into int_revisionbody (revision_id, tovar_id, tovar_code, tovar_name, amount, inc_price, "
        "price) "
        "select :RID, r.tovar_id, r.tovar_code, t.name, r.tovar_amount, r.inc_price, r.out_price "
        "from select_rests_ondate(:GROUP_ID, null, :STORAGE, :DOC_DATE) r "
        "join r_tovar t on t.id = r.tovar_id where r.tovar_amount > 0",
        {{"RID", fb::Value(DocumentID())},
         {"GROUP_ID", act.FieldByName("GROUP_ID").Value()},
         {"STORAGE", act.FieldByName("STORAGE").Value()},
         {"DOC_DATE", act.FieldByName("DOC_DATE").Value()}});
  } catch (const std::exception&) {
    // A failed fill leaves the lines as they were.
    return;
  }
  fdsContents().FullRefresh();
}

// The check runs inside the database on the stored act, so header and lines are both read again to
// show its result. On failure the user sees one fixed message and the grids stay as they are.
void TfrmDIRevision::CheckRevision() {
  try {
    ExecuteOwn("execute procedure check_revision :ID", {{"ID", fb::Value(DocumentID())}});
  } catch (const std::exception&) {
    gui::CurrentPrompter().ShowError(QStringLiteral("Не вдалось провести звірку інвентаризації."));
    return;
  }
  fdsHeaders().Refresh();
  fdsContents().FullRefresh();
}

// --- price lists -------------------------------------------------------------------------------------

TfrmDIPrices::TfrmDIPrices(QWidget* parent)
    : TfrmStockDoc(*StockDocKind("TfrmDIPrices"), parent, Creation::kByDescendant) {
  AddBarButton("btnCommitDoc", "btnCleanDB", "Очистити базу від видалених прайсів", "Очистити", "edit-clear",
               [this] { CleanDB(); });
  // The operator is filled in before the wrapped handler runs, so that handler already sees it. An
  // operator set earlier is kept.
  fdsHeaders().before_post = [base = fdsHeaders().before_post](data::DataSet& dataset) {
    data::Field& user = dataset.FieldByName("OPERATOR");
    if (user.Value().IsNull()) {
      user.SetAsInteger(Main().UserID());
    }
    base(dataset);
  };
  FormCreate();
}

void TfrmDIPrices::CleanDB() {
  gui::Question question;
  question.kind = gui::MessageKind::kWarning;
  question.buttons = gui::Buttons::kYesNo;
  question.text = QStringLiteral(
      "Ви справді хочете видалити з бази даних всі незадіяні товари з видалених прайсів обраного "
      "постачальника?");
  // Anything but a clear yes, such as closing the question, leaves the database alone.
  if (gui::CurrentPrompter().Ask(question) != gui::Answer::kYes) {
    return;
  }
  try {
    // Acts on the counterparty chosen in the window, not on the price list under the cursor.
    ExecuteOwn("execute procedure clean_prices :CID", {{"CID", fb::Value(ExtCagent())}});
  } catch (const std::exception&) {
    // The clean-up is all or nothing; nothing is left half done.
  }
}

// --- client orders -----------------------------------------------------------------------------------

TfrmDIOrders::TfrmDIOrders(QWidget* parent)
    : TfrmStockDoc(*StockDocKind("TfrmDIOrders"), parent, Creation::kByDescendant) {
  fdsHeaders().before_post = [base = fdsHeaders().before_post](data::DataSet& dataset) {
    base(dataset);
    // The wrapped handler runs first and may end the editing; writing a field after that would be
    // wrong, so the defaults are skipped.
    if (!dataset.IsEditing()) {
      return;
    }
    data::Field& desk = dataset.FieldByName("CASHDESK");
    // The workplace's cash desk and storage fill the gaps only; values the user has chosen stay.
    if (desk.Value().IsNull()) {
      desk.SetAsInteger(Main().CachedeskID());
    }
    data::Field& storage = dataset.FieldByName("STORAGE");
    if (storage.Value().IsNull()) {
      storage.SetAsInteger(Main().StorageID());
    }
  };
  fdsContents().before_post = [this, base = fdsContents().before_post](data::DataSet& dataset) {
    base(dataset);
    data::Field& worker = dataset.FieldByName("WORKER_ID");
    if (worker.Value().IsNull()) {
      // A line without a worker takes the operator of its order. If the order has none either, the
      // worker stays null.
      worker.SetValue(fdsHeaders().FieldByName("OPERATOR").Value());
    }
  };
  FormCreate();
}

void TfrmDIOrders::InitChild() {
  TfrmStockDoc::InitChild();
  // Set after the base call, so the type of this document kind replaces whatever the base left
  // there.
  DocumentType = Kind().doc_type;
}

void TfrmDIOrders::FillPickLists() {
  TfrmStockDoc::FillPickLists();
  const int column = edbContents()->ColumnIndex(QStringLiteral("PROCESS"));
  // A negative index means the grid has no such column, and there is nothing to fill.
  if (column < 0) {
    return;
  }
  edbContents()->UpdateColumn(column, [](gui::GridColumn& c) {
    // Keys and texts are paired by position, so both lists need the same length and order: a
    // stored 2 shows the third text. Reordering one of them would change what existing orders
    // appear to say.
    c.pick_keys = {"0", "1", "2", "3", "4"};
    c.pick_items = {QStringLiteral("Ще ніхто не дивився"), QStringLiteral("Замовлено у постачальника"),
                    QStringLiteral("Є на складі"), QStringLiteral("Виконано"),
                    QStringLiteral("Виконано з заміною товару")};
  });
}

// --- orders to suppliers -----------------------------------------------------------------------------

TfrmDOOrders::TfrmDOOrders(QWidget* parent)
    : TfrmStockDoc(*StockDocKind("TfrmDOOrders"), parent, Creation::kByDescendant) {
  fdsContents().after_post = [this](data::DataSet&) {
    const double amount = LineNumber("CURRENT_AMOUNT");
    const QString name = QLatin1Char('\'') + LineText("TOVAR_NAME") + QLatin1Char('\'');
    // The cast drops the fraction, so an amount of 0.4 is reported as none, while 1.5 is shown as
    // it is.
    if (static_cast<long long>(amount) != 0) {
      // The three forms are those Ukrainian uses after 1, after 2 to 4 and after 5 or more.
      const QString units = common::PluralForm(amount, QStringLiteral("одиниця"), QStringLiteral("одиниці"),
                                               QStringLiteral("одиниць"));
      Main().DrawStatusMessage(
          QStringLiteral("На даний момент є %1 %2 товару %3").arg(QString::number(amount), units, name));
    } else {
      Main().DrawStatusMessage(QStringLiteral("На даний момент немає товару ") + name);
    }
  };
  FormCreate();
}

// --- transfers ---------------------------------------------------------------------------------------

TfrmDIMove::TfrmDIMove(QWidget* parent)
    : TfrmStockDoc(*StockDocKind("TfrmDIMove"), parent, Creation::kByDescendant) {
  AddBarButton("btnSelectTovar", "btnAddQueue", "Додати етикетки та цінники з накладної в чергу друку",
               "Черга друку", "document-print-preview", [this] { AddQueue(); });
  // A new act sends from the workplace's storage, within the chosen internal counterparty.
  fdsHeaders().on_new_record = [this, base = fdsHeaders().on_new_record](data::DataSet& dataset) {
    // The wrapped handler goes first, so the three values below replace anything it put into those
    // fields. The receiving storage is not set here.
    base(dataset);
    dataset.FieldByName("SND_STORAGE").SetAsInteger(Main().StorageID());
    dataset.FieldByName("SND_CAGENT").SetAsInteger(IntCagent());
    dataset.FieldByName("RCV_CAGENT").SetAsInteger(IntCagent());
  };
  FormCreate();
}

void TfrmDIMove::FillPickLists() {
  TfrmStockDoc::FillPickLists();
  // Sender and receiver choose from the same lists, so a change to a query applies to both ends.
  for (const char* storage : {"SND_STORAGE", "RCV_STORAGE"}) {
    FillPickList(edbHeaders(), storage, "select id, name from r_storages");
  }
  for (const char* cagent : {"SND_CAGENT", "RCV_CAGENT"}) {
    FillPickList(edbHeaders(), cagent, "select id, alias from r_contragents where ctype = 1");
  }
}

void TfrmDIMove::AddQueue() {
  if (DocumentID() == 0) {
    return;
  }
  // Copies the lines inside the database in one statement, leaving out those marked deleted and
  // going in the order they have on paper, with id settling equal positions.
  ExecuteOwn(
      "insert into s_printing (tovar_code, print_id, amount, price) "
      "select tovar_code, 1, amount, out_price from int_movebody "
      "where move_id = :ID and deleted = 0 order by paper_pos, id",
      {{"ID", fb::Value(DocumentID())}});
}

}  // namespace warehouse
