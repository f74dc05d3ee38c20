/*
 * Turns a source document into one of another type, either as a new document or into an open one
 * of the same counterparty. The source id and type have to be set before the dialog is shown,
 * because they decide whose open documents are offered. Selecting a target type refills the list
 * of numbers, and OK then branches: a payment is prepared in the payment dialog, while other types
 * go to a stored procedure. The user id given for the conversion is cleared after each OK, so the
 * caller sets it again for the next one.
 */
#include "common/ui/documents/conversion_choice_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "common/core/shop/shop_codes.h"
#include "common/core/sql/own_transaction.h"
#include "common/ui/goods/group_dialogs.h"
#include "common/ui/money/payment_dialog.h"
#include "common/ui/shell/main_window_base.h"
#include "common/ui/windows/window_classes.h"
#include "fb/statement.h"
#include "gui/app/prompter.h"

namespace common {
namespace {

// Where each document type keeps its open documents and its counterparty.
struct TDocTable {
  int type;
  const char* open_documents;  // (id, number) of the unposted documents of :CA
  const char* counterparty;    // the counterparty of document :ID
};

// Each query lists the id first and the number second, the order in which lstDoctypesClick reads
// them. The parameter names :CA and :ID must stay the same in all rows, since the code binds them
// without knowing the table.
constexpr TDocTable kDocTables[] = {
    {1, "select id, doc_number from inc_delivery where commited = 0 and deleted = 0 and ext_cagent = :CA",
     "select ext_cagent from inc_delivery where id = :ID"},
    {2, "select id, doc_number from out_delivery where commited = 0 and deleted = 0 and ext_contragent = :CA",
     "select ext_contragent from out_delivery where id = :ID"},
    {3, "select id, number from out_check where commited = 0 and ext_contragent = :CA",
     "select ext_contragent from out_check where id = :ID"},
};

// Returns null for a type without a row here; callers then offer no open documents and look up no
// counterparty.
const TDocTable* FindDocTable(int type) {
  const auto* found = std::find_if(std::begin(kDocTables), std::end(kDocTables),
                                   [type](const TDocTable& table) { return table.type == type; });
  return found == std::end(kDocTables) ? nullptr : found;
}

// Executes the statement itself, so parameters have to be set before the call. No row and a null
// both give 0, which callers treat as no id.
int ReadInt(fb::Statement& statement) {
  statement.Execute();
  return statement.Fetch() && !statement.IsNull(0) ? static_cast<int>(statement.Get(0).AsInt64()) : 0;
}

}  // namespace

TdlgSelConvert::TdlgSelConvert(QWidget* parent)
    : TfrmParentDlg(QLatin1String(window_class::kTdlgSelConvert), QStringLiteral("dlgSelConvert"), parent),
      lst_doctypes_(new QListWidget(this)),
      cmb_doc_number_(new QComboBox(this)),
      edt_note_(new QLineEdit(this)),
      chb_print_new_doc_(new QCheckBox(QStringLiteral("Надрукувати новостворений документ"), this)),
      chb_goto_doc_(new QCheckBox(QStringLiteral("Перейти до новоствореного документу"), this)) {
  setWindowTitle(QStringLiteral("Вибір типу документу"));
  lst_doctypes_->setObjectName(QStringLiteral("lstDoctypes"));
  cmb_doc_number_->setObjectName(QStringLiteral("cmbDocNumber"));
  edt_note_->setObjectName(QStringLiteral("edtNote"));
  edt_note_->setPlaceholderText(QStringLiteral("Примітка"));
  chb_print_new_doc_->setObjectName(QStringLiteral("chbPrintNewDoc"));
  chb_goto_doc_->setObjectName(QStringLiteral("chbGotoDoc"));
  chb_goto_doc_->setEnabled(false);
  ContentLayout()->addWidget(lst_doctypes_, 1);
  ContentLayout()->addWidget(cmb_doc_number_);
  ContentLayout()->addWidget(edt_note_);
  ContentLayout()->addWidget(chb_print_new_doc_);
  ContentLayout()->addWidget(chb_goto_doc_);
  connect(lst_doctypes_, &QListWidget::itemClicked, this, [this] { lstDoctypesClick(); });
  // Listens to the row change as well as the click, so moving with the arrow keys also refreshes
  // the numbers. A click that changes the row runs the refill twice, which does no harm because it
  // starts from an empty list.
  connect(lst_doctypes_, &QListWidget::currentRowChanged, this, [this] { lstDoctypesClick(); });
  FormCreate();
  if (TfrmParentMain* main = MainForm()) {
    chb_print_new_doc_->setEnabled(main->AppCodeName() == "app_vesk");
    fb::Statement types(main->ftrRead(), "select id, name from r_doctypes order by id");
    types.Execute();
    while (types.Fetch()) {
      doc_types_.emplace_back(static_cast<int>(types.Get(0).AsInt64()),
                              QString::fromStdString(types.Get(1).AsString()));
    }
    fb::Statement first(main->ftrRead(), "select first 1 id from r_contragents where ctype = 0 order by id");
    // A starting value, the first counterparty of type 0, which holds until SetDocType finds the
    // one of the source document.
    ext_contragent_ = ReadInt(first);
  }
  resize(420, 360);
}

// Keeps the order of the given types and silently drops those that r_doctypes does not know. The
// type code is stored with the item, since the visible text alone would not identify it.
void TdlgSelConvert::SetVisibled(const std::vector<int>& types) {
  lst_doctypes_->clear();
  for (const int type : types) {
    const auto found = std::find_if(doc_types_.begin(), doc_types_.end(),
                                    [type](const auto& known) { return known.first == type; });
    if (found != doc_types_.end()) {
      auto* item = new QListWidgetItem(found->second, lst_doctypes_);
      item->setData(Qt::UserRole, type);
    }
  }
}

// The source id must already be set, because the counterparty is looked up by it here. Without an
// id, or for a type that has no table, the previous counterparty stays.
void TdlgSelConvert::SetDocType(int type) {
  doc_type_ = type;
  const TDocTable* table = FindDocTable(type);
  if (type <= 0 || doc_id_ <= 0 || table == nullptr) {
    return;
  }
  fb::Statement source(MainForm()->ftrRead(), table->counterparty);
  source.SetParam("ID", doc_id_);
  ext_contragent_ = ReadInt(source);
}

// Returns 0 while nothing is selected, and 0 matches no row of the table.
int TdlgSelConvert::NewDocType() const {
  const QListWidgetItem* item = lst_doctypes_->currentItem();
  return item == nullptr ? 0 : item->data(Qt::UserRole).toInt();
}

bool TdlgSelConvert::PrintNewDoc() const {
  return chb_print_new_doc_->isChecked();
}

void TdlgSelConvert::FormShow() {
  TfrmParentDlg::FormShow();
  lst_doctypes_->setFocus();
  if (lst_doctypes_->count() > 0) {
    lst_doctypes_->setCurrentRow(0);
  }
  // Called explicitly because setCurrentRow is silent when row 0 is already current, as on a
  // second showing, and the numbers would then stay those of the earlier document.
  lstDoctypesClick();
}

void TdlgSelConvert::lstDoctypesClick() {
  cmb_doc_number_->clear();
  // The entry for a new document carries the id 0 and always comes first, so it is also the choice
  // preset below.
  cmb_doc_number_->addItem(QStringLiteral("Новий документ"), 0);
  const TDocTable* table = FindDocTable(NewDocType());
  if (table != nullptr && MainForm() != nullptr) {
    fb::Statement open(MainForm()->ftrRead(), table->open_documents);
    open.SetParam("CA", ext_contragent_);
    open.Execute();
    while (open.Fetch()) {
      // A document without a number appears as an empty line but can still be chosen, since the id
      // travels as item data.
      cmb_doc_number_->addItem(
          QString::fromStdString(open.IsNull(1) ? std::string() : open.Get(1).AsString()),
          static_cast<int>(open.Get(0).AsInt64()));
    }
  }
  cmb_doc_number_->setCurrentIndex(0);
}

void TdlgSelConvert::btnOKClick() {
  TfrmParentDlg::btnOKClick();
  if (NewDocType() == kPaymentType) {
    ConvertToPayment();
  } else {
    ConvertInDatabase();
  }
  // Cleared only after the conversion, because both branches still use the id: as the fallback
  // operator of the payment and as USER_ID of the procedure.
  user_id_ = 0;
}

// The cash desk takes the user logged in. Elsewhere the operator of the check with the highest id
// is taken, among the committed ones of this storage and desk; a check dated exactly ten days ago
// is already too old.
int TdlgSelConvert::PaymentOperator() const {
  TfrmParentMain* main = MainForm();
  if (main->AppCodeName() == "app_vesk") {
    return main->UserID();
  }
  fb::Statement check(main->ftrRead(),
                      "select first 1 operator from out_check where doc_date > current_date - 10 and "
                      "storage = :STORAGE and cachedesk = :DESK and commited = 1 order by id desc");
  check.SetParam("STORAGE", main->StorageID());
  check.SetParam("DESK", main->CachedeskID());
  const int check_operator = ReadInt(check);
  // Without a recent check the user who converts enters the payment.
  return check_operator > 0 ? check_operator : user_id_;
}

void TdlgSelConvert::ConvertToPayment() {
  // Stays null for other source types, a sales check among them; the payment dialog then opens
  // without parties, reason and sum taken from the document.
  const char* sql = nullptr;
  if (doc_type_ == CodeOf(DocType::kIncomingDelivery)) {
    sql =
        "select int_cagent, ext_cagent, doc_number, "
        "(select sum(amount * price) from inc_deliverybody where doc_id = d.id and deleted = 0) "
        "from inc_delivery d where id = :ID";
  } else if (doc_type_ == CodeOf(DocType::kOutgoingDelivery)) {
    sql = "select int_contragent, ext_contragent, doc_number, sll_summ from out_delivery where id = :ID";
  }
  auto& payment = SharedDialog<TdlgPayment>(this);
  // The payment dialog is shared, so its id is reset before the fields are filled, and an earlier
  // payment is not picked up.
  payment.SetPaymentID(-1);
  if (sql != nullptr) {
    fb::Statement source(MainForm()->ftrRead(), sql);
    source.SetParam("ID", doc_id_);
    source.Execute();
    if (source.Fetch()) {
      // A missing party becomes 0 instead of failing on the null.
      const auto id = [&](std::size_t column) {
        return source.IsNull(column) ? 0 : static_cast<int>(source.Get(column).AsInt64());
      };
      payment.SetSenderID(id(0));
      payment.SetReceiverID(id(1));
      payment.SetReason(QStringLiteral("Оплата за товар згідно накладної №") +
                        QString::fromStdString(source.IsNull(2) ? std::string() : source.Get(2).AsString()));
      // Incoming deliveries have their sum computed from the lines that are not deleted, and a sum
      // over no lines is null; it is entered as zero with four decimals.
      payment.SetSumm(source.IsNull(3) ? fb::Numeric{0, -4} : source.Get(3).AsNumeric());
    }
  }
  // The money flows against the goods: an outgoing delivery or a sales check brings money in, an
  // incoming delivery makes us pay.
  payment.SetIncoming(doc_type_ == CodeOf(DocType::kOutgoingDelivery) ||
                      doc_type_ == CodeOf(DocType::kSalesCheck));
  payment.SetPayForm(2);
  payment.SetPayType(1);
  // With the scale of -4 the value 10000 means 1.0000.
  payment.SetCource(fb::Numeric{10000, -4});
  payment.SetCurrency(1);
  payment.SetUserID(PaymentOperator());
  payment.exec();
}

void TdlgSelConvert::ConvertInDatabase() {
  // Fewer than two entries means that at most the new-document entry is there, so the id is 0.
  // Choosing an open document with id 15 passes 15 as OUT_ID.
  const int chosen = cmb_doc_number_->count() < 2 ? 0 : cmb_doc_number_->currentData().toInt();
  const QString note = edt_note_->text();
  new_doc_id_ = InOwnTransaction(MainForm()->fdbMain(), [&](fb::Transaction& transaction) {
    fb::Statement convert(transaction,
                          "select doc_newid from convert_document(:DOC_ID, :INC_TYPE, :OUT_TYPE, :USER_ID, "
                          ":OUT_ID, :OUT_NOTE)");
    convert.SetParam("DOC_ID", doc_id_);
    convert.SetParam("INC_TYPE", doc_type_);
    convert.SetParam("OUT_TYPE", NewDocType());
    convert.SetParam("USER_ID", user_id_);
    convert.SetParam("OUT_ID", chosen);
    // An empty note goes to the procedure as null, not as an empty text.
    convert.SetParam("OUT_NOTE", note.isEmpty() ? fb::Value() : fb::Value(note.toStdString()));
    return ReadInt(convert);
  });
  // Reached only if the transaction raised no exception, so a failed conversion is never reported
  // as finished.
  const QString done = QStringLiteral("Перетворення документу завершено.");
  MainForm()->DrawStatusMessage(done);
  gui::CurrentPrompter().Inform(done);
}

}  // namespace common
