/*
 * Lets the user pick the document that a counterparty's goods credit goes into, then has the
 * database procedure convert_tovcredyt do the work. SetExtContragent and a change of the document
 * kind both refill the document list through FillDocs. OK sends the choice, with the user, storage
 * and cash desk of the main host, in a transaction of its own.
 */
#include "warehouse/books/credit_payment_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QVBoxLayout>
#include <algorithm>

#include "common/core/sql/own_transaction.h"
#include "common/ui/host/main_host.h"
#include "fb/statement.h"
#include "fb/transaction.h"
#include "warehouse/widgets/window_classes.h"

namespace warehouse {
namespace {

struct TCreditDocKind {
  const char* text;
  int doc_type;
  const char* open_docs;
};
// A row's position is also its index in the kind list, by which FillDocs finds the query. The
// results are read by position, so a query has to give the id first and the number second,
// whatever the number column is called, and to take :CAGENT.
constexpr TCreditDocKind kDocKinds[] = {
    {"Розхідна накладна", 2,
     "select id, doc_number from out_delivery where ext_contragent = :CAGENT and commited = 0 and deleted = "
     "0 "
     "order by id"},
    {"Товарний чек", 3,
     "select id, number from out_check where ext_contragent = :CAGENT and commited = 0 and deleted = 0 order "
     "by id"},
    {"Рахунок", 9,
     "select id, doc_number from out_bill where ext_contragent = :CAGENT and commited = 0 and deleted = 0 "
     "order by id"},
};

}  // namespace

TdlgPayCredyt::TdlgPayCredyt(QWidget* parent)
    : common::TfrmParentDlg(QLatin1String(window_class::kTdlgPayCredyt), QStringLiteral("dlgPayCredyt"),
                            parent),
      cmb_doc_type_(new QComboBox(this)),
      cmb_docs_(new QComboBox(this)),
      chb_auto_close_(new QCheckBox(QStringLiteral("Автоматично закрити документ"), this)) {
  setWindowTitle(QStringLiteral("Погашення товарного кредиту"));
  cmb_doc_type_->setObjectName(QStringLiteral("cmbDocType"));
  cmb_docs_->setObjectName(QStringLiteral("cmbDocs"));
  chb_auto_close_->setObjectName(QStringLiteral("chbAutoClose"));
  chb_auto_close_->setChecked(true);
  for (const TCreditDocKind& kind : kDocKinds) {
    cmb_doc_type_->addItem(QString::fromUtf8(kind.text), kind.doc_type);
  }
  auto* form = new QFormLayout;
  form->addRow(QStringLiteral("Тип документу"), cmb_doc_type_);
  form->addRow(QStringLiteral("Документ"), cmb_docs_);
  ContentLayout()->addLayout(form);
  ContentLayout()->addWidget(chb_auto_close_);
  // Connected after the kinds are added, because the first added item moves the index from -1 to 0
  // and would already run FillDocs. Until a counterparty or another kind is set the document list
  // is empty and DocID gives 0.
  connect(cmb_doc_type_, &QComboBox::currentIndexChanged, this, [this] { FillDocs(); });
  FormCreate();
}

void TdlgPayCredyt::SetExtContragent(int id) {
  ext_contragent_ = id;
  FillDocs();
}

int TdlgPayCredyt::DocType() const {
  return cmb_doc_type_->currentIndex() < 0 ? kDocKinds[0].doc_type : cmb_doc_type_->currentData().toInt();
}

int TdlgPayCredyt::DocID() const {
  return cmb_docs_->currentIndex() < 0 ? 0 : cmb_docs_->currentData().toInt();
}

bool TdlgPayCredyt::AutoClose() const {
  return chb_auto_close_->isChecked();
}

void TdlgPayCredyt::FillDocs() {
  cmb_docs_->clear();
  cmb_docs_->addItem(QStringLiteral("Новий документ"), 0);
  // With no kind selected the index is -1 and becomes 0, matching the fallback in DocType.
  const int index = std::max(0, cmb_doc_type_->currentIndex());
  // Without a counterparty (the id starts at -1) or a host, the list offers just the new document.
  if (ext_contragent_ > 0 && Host() != nullptr) {
    fb::Transaction read(Host()->fdbMain(), fb::TransactionParams::ReadCommitted());
    fb::Statement docs(read, kDocKinds[index].open_docs);
    docs.SetParam("CAGENT", ext_contragent_);
    docs.Execute();
    while (docs.Fetch()) {
      const int id = static_cast<int>(docs.Get(0).AsInt64());
      const QString number =
          docs.Get(1).IsNull() ? QString() : QString::fromStdString(docs.Get(1).AsString());
      // Number A-7 with id 15 shows as 'A-7 (15)'; a null number leaves ' (15)'.
      cmb_docs_->addItem(QStringLiteral("%1 (%2)").arg(number).arg(id), id);
    }
  }
  cmb_docs_->setCurrentIndex(0);
}

void TdlgPayCredyt::btnOKClick() {
  TfrmParentDlg::btnOKClick();
  const common::TMainHost& main = *Host();
  common::InOwnTransaction(Host()->fdbMain(), [&](fb::Transaction& transaction) {
    fb::Statement convert(
        transaction,
        "select doc_newid from convert_tovcredyt(:CAGENT, :USER_ID, :DOC_TYPE, :DOC_ID, :STORAGE, "
        ":CACHEDESK, :AUTOCLOSE)");
    convert.SetParam("CAGENT", ext_contragent_);
    convert.SetParam("USER_ID", main.UserID());
    convert.SetParam("DOC_TYPE", DocType());
    convert.SetParam("DOC_ID", DocID());
    // An id of 0 or less isn't sent as a number; the procedure gets an empty value instead.
    convert.SetParam("STORAGE", main.StorageID() > 0 ? fb::Value(main.StorageID()) : fb::Value());
    convert.SetParam("CACHEDESK", main.CachedeskID() > 0 ? fb::Value(main.CachedeskID()) : fb::Value());
    convert.SetParam("AUTOCLOSE", AutoClose() ? 1 : 0);
    convert.Execute();
    // A selectable Firebird procedure runs on as its rows are fetched, so the loop drains it to
    // the end; the returned ids aren't used.
    while (convert.Fetch()) {
    }
  });
}

}  // namespace warehouse
