/*
 * Edits one counterparty's card and stores it together with an optional opening debt. FormShow
 * clears what the last showing left and, by NewID, prepares a blank card or loads the row from
 * r_contragents. On OK, the card and the debt are written in one transaction, and NewID takes the
 * stored id. A picture comes from a double click on the image box or from a timer that looks for
 * fresh files in a folder; both ways go through LoadPicture, which keeps the bytes in photo_ for
 * saving. Barcode scans fill the card code.
 */
#include "common/ui/counterparties/counterparty_card.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFormLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "common/core/program/abort.h"
#include "common/core/shop/counterparty_types.h"
#include "common/core/shop/shop_codes.h"
#include "common/core/sql/own_transaction.h"
#include "common/ui/host/main_host.h"
#include "common/ui/windows/window_classes.h"
#include "fb/statement.h"
#include "gui/app/prompter.h"
#include "gui/widgets/editors.h"

namespace common {
namespace {

constexpr const char* kDebtDestination = "Початкова заборгованість";

// The text columns of the card, in the order of the edits.
constexpr const char* kTextColumns[] = {"NAME",        "ALIAS",   "ADRESS",      "PHONE",
                                        "PHAX",        "EMAIL",   "IPN",         "EDRPOU",
                                        "CERTIFICATE", "LICENSE", "PDV_PERCENT", "CODE_EAN8"};

// Text that IsNullCardText recognises is stored as SQL null; other text goes in exactly as typed,
// without trimming.
fb::Value CardText(const QLineEdit* edit) {
  const std::string text = edit->text().toStdString();
  return IsNullCardText(text) ? fb::Value() : fb::Value(text);
}

void ShowError(const std::string& message) {
  gui::CurrentPrompter().ShowError(QString::fromStdString(message));
}

// An amount typed with a decimal comma or point; nothing for any other text.
std::optional<fb::Numeric> ParseAmount(QString text) {
  // "1 250,5" becomes "1250.5" here, as ordinary blanks serve only as group separators.
  text = text.trimmed().replace(QLatin1Char(','), QLatin1Char('.')).remove(QLatin1Char(' '));
  if (text.isEmpty()) {
    return std::nullopt;
  }
  try {
    // Rescaling stands inside the try as well, so a failure there also counts as no amount.
    return fb::Numeric::Parse(text.toStdString()).Rescaled(-4);
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

}  // namespace

TdlgAddCAgent::TdlgAddCAgent(QWidget* parent)
    : TfrmParentDlg(QLatin1String(window_class::kTdlgAddCAgent), QStringLiteral("dlgAddCAgent"), parent) {
  setWindowTitle(QStringLiteral("Новий контрагент"));
  auto* form = new QFormLayout;
  ContentLayout()->addLayout(form);
  // Each edit gets an object name and the dialog as parent, so Qt deletes it with the dialog.
  const auto add = [this, form](const char* name, const char* label) {
    auto* edit = new QLineEdit(this);
    edit->setObjectName(QString::fromLatin1(name));
    form->addRow(QString::fromUtf8(label), edit);
    return edit;
  };
  edt_name_ = add("edtName", "Офіційна назва");
  edt_alias_ = add("edtAlias", "Робоча назва");
  edt_address_ = add("edtAddress", "Адреса");
  edt_phone_ = add("edtPhone", "Телефон");
  edt_phax_ = add("edtPhax", "Факс");
  edt_email_ = add("edtEmail", "Електронна пошта");
  edt_ipn_ = add("edtIPN", "ІПН");
  edt_edrpou_ = add("edtEDRPOU", "ЄДРПОУ");
  edt_certificate_ = add("edtCertificate", "Свідоцтво №");
  edt_license_ = add("edtLicense", "Ліцензія №");
  edt_pdv_percent_ = add("edtPDVPercent", "ПДВ, %");
  cmb_type_ = new QComboBox(this);
  cmb_type_->setObjectName(QStringLiteral("cmbType"));
  for (const char* caption : CounterpartyTypeCaptions()) {
    cmb_type_->addItem(QString::fromUtf8(caption));
  }
  cmb_type_->setCurrentIndex(9);
  form->addRow(QStringLiteral("Тип"), cmb_type_);
  edt_debt_ = add("edtDebt", "Початковий борг, грн");
  edt_code_ean8_ = add("edtCodeEAN8", "Код карточки");
  chb_enable_date_ = new QCheckBox(QStringLiteral("Пам’ятна дата"), this);
  chb_enable_date_->setObjectName(QStringLiteral("chbEnableDate"));
  dtp_mem_date_ = new QDateEdit(this);
  dtp_mem_date_->setObjectName(QStringLiteral("dtpMemDate"));
  dtp_mem_date_->setCalendarPopup(true);
  form->addRow(chb_enable_date_, dtp_mem_date_);
  img_cagent_ = new gui::ImageBox(this);
  img_cagent_->setObjectName(QStringLiteral("imgCagent"));
  img_cagent_->setMinimumSize(160, 120);
  // Sends the image box's events through eventFilter, where a double click opens the file choice.
  img_cagent_->installEventFilter(this);
  ContentLayout()->addWidget(img_cagent_);
  lbl_info_ = new QLabel(this);
  lbl_info_->setObjectName(QStringLiteral("lblInfo"));
  ContentLayout()->addWidget(lbl_info_);
  FormCreate();

  // textEdited fires for typing only, so filling the card from code does not start the copying.
  // The setText below likewise does not raise the alias's own textEdited, which would switch the
  // copying off.
  connect(edt_name_, &QLineEdit::textEdited, this, [this](const QString& text) {
    // The alias follows the name until the alias itself is typed into.
    if (duplicate_alias_) {
      edt_alias_->setText(text);
    }
    UpdateOk();
  });
  connect(edt_alias_, &QLineEdit::textEdited, this, [this] {
    duplicate_alias_ = false;
    UpdateOk();
  });
  // textChanged also covers text set by code, such as the clearing in ShowNew, so the OK button
  // follows those changes too.
  connect(edt_name_, &QLineEdit::textChanged, this, [this] { UpdateOk(); });
  connect(edt_alias_, &QLineEdit::textChanged, this, [this] { UpdateOk(); });
  connect(chb_enable_date_, &QCheckBox::toggled, dtp_mem_date_, &QWidget::setEnabled);
  // One search a second, but only while the card is on screen: FormShow starts the timer and
  // hideEvent stops it.
  tmr_search_pic_.setInterval(1000);
  connect(&tmr_search_pic_, &QTimer::timeout, this, [this] { SearchPicture(); });
  btnOK()->setEnabled(false);
}

// The order must match both kTextColumns and the first twelve columns selected in ShowExisting,
// because loading and saving pair them by index. Moving one edit alone would put its text in
// another column.
std::array<QLineEdit*, 12> TdlgAddCAgent::TextEdits() const {
  return {edt_name_, edt_alias_,  edt_address_,     edt_phone_,   edt_phax_,        edt_email_,
          edt_ipn_,  edt_edrpou_, edt_certificate_, edt_license_, edt_pdv_percent_, edt_code_ean8_};
}

// The list position itself is stored in CTYPE, so the order of CounterpartyTypeCaptions()
// determines the stored codes.
int TdlgAddCAgent::CType() const {
  return cmb_type_->currentIndex();
}

void TdlgAddCAgent::SetCType(int type) {
  cmb_type_->setCurrentIndex(type);
}

void TdlgAddCAgent::UpdateOk() {
  btnOK()->setEnabled(!edt_name_->text().isEmpty() && !edt_alias_->text().isEmpty());
}

void TdlgAddCAgent::FormShow() {
  TfrmParentDlg::FormShow();
  // The moment of showing is the lower limit for SearchPicture: pictures already in the folder by
  // then are not taken.
  form_shown_ = QDateTime::currentDateTime();
  tmr_search_pic_.start();
  edt_name_->setFocus();
  img_cagent_->Clear();
  // Dropping the bytes keeps a picture of the previous counterparty from being saved with this
  // one.
  photo_.clear();
  edt_debt_->clear();
  // -1 stands for a counterparty not stored yet; other values are taken as an existing id.
  if (NewID == -1) {
    ShowNew();
  } else {
    ShowExisting();
  }
  UpdateOk();
}

void TdlgAddCAgent::hideEvent(QHideEvent* event) {
  tmr_search_pic_.stop();
  TfrmParentDlg::hideEvent(event);
}

void TdlgAddCAgent::ShowNew() {
  new_cagent_ = true;
  // Starts the copying of the name into the alias, which lasts until the user types an alias.
  duplicate_alias_ = true;
  lbl_info_->clear();
  for (QLineEdit* edit : TextEdits()) {
    edit->clear();
  }
  chb_enable_date_->setChecked(false);
  // Set directly because toggled is not emitted when the box was already unchecked, and the date
  // edit would then keep its earlier state.
  dtp_mem_date_->setEnabled(false);
  dtp_mem_date_->setDate(QDate::currentDate());
}

void TdlgAddCAgent::ShowExisting() {
  new_cagent_ = false;
  lbl_info_->setText(QStringLiteral("Редагуються дані про існуючого покупця"));
  fb::Statement row(Host()->ftrRead(),
                    "select name, alias, adress, phone, phax, email, ipn, edrpou, certificate, license, "
                    "pdv_percent, code_ean8, mem_date from r_contragents where id = :ID");
  row.SetParam("ID", NewID);
  row.Execute();
  // An id without a row is no error here: the edits are left empty and the date is switched off.
  const bool found = row.Fetch();
  const auto edits = TextEdits();
  // Index i is at once the edit and the result column, 0 to 11; mem_date follows as column 12.
  // Null columns show as empty text.
  for (std::size_t i = 0; i < edits.size(); ++i) {
    edits[i]->setText(found && !row.IsNull(i) ? QString::fromStdString(row.Get(i).AsString()) : QString());
  }
  if (found && !row.IsNull(12)) {
    const fb::Date date = row.Get(12).Get<fb::Date>();
    chb_enable_date_->setChecked(true);
    dtp_mem_date_->setEnabled(true);
    dtp_mem_date_->setDate(QDate(date.year, date.month, date.day));
  } else {
    chb_enable_date_->setChecked(false);
    dtp_mem_date_->setEnabled(false);
    dtp_mem_date_->setDate(QDate::currentDate());
  }
  // Typing in the name goes on changing the alias only if the two were equal when loaded, so a
  // separate alias is not overwritten. Two empty texts count as equal.
  duplicate_alias_ = edt_name_->text() == edt_alias_->text();
}

void TdlgAddCAgent::btnOKClick() {
  TfrmParentDlg::btnOKClick();
  // Repeats the condition of UpdateOk at the moment of saving, so the check does not rest on the
  // button state alone.
  if (edt_name_->text().isEmpty() || edt_alias_->text().isEmpty()) {
    ShowErrorAndAbort(ShowError, "Необхідно задати як мінімум офіційну та робочу назву контрагента.");
  }
  // The counterparty and its opening debt are stored together or not at all.
  NewID = InOwnTransaction(Host()->fdbMain(), [this](fb::Transaction& transaction) {
    const int id = SaveCounterparty(transaction);
    BookOpeningDebt(transaction, id);
    return id;
  });
}

// Builds an insert or an update by new_cagent_, then binds the parameters both share in one pass.
// Both statements end in "returning id", so the caller gets the id the same way in either case.
// The transaction belongs to the caller and is not committed here.
int TdlgAddCAgent::SaveCounterparty(fb::Transaction& transaction) {
  const bool with_photo = !photo_.isEmpty();
  std::string sql;
  if (new_cagent_) {
    sql =
        "insert into r_contragents (id, name, alias, adress, phone, phax, email, ipn, edrpou, certificate, "
        "certif_passed, license, license_passed, pdv_percent, ctype, mem_date, code_ean8, doc_prefix, "
        "doc_suffix, statereg, statereg_passed, photo) values (:ID, :NAME, :ALIAS, :ADRESS, :PHONE, :PHAX, "
        ":EMAIL, :IPN, :EDRPOU, :CERTIFICATE, null, :LICENSE, null, :PDV_PERCENT, :CTYPE, :MEM_DATE, "
        ":CODE_EAN8, '', '', null, null, :PHOTO) returning id";
  } else {
    sql =
        "update r_contragents set name = :NAME, alias = :ALIAS, adress = :ADRESS, phone = :PHONE, "
        "phax = :PHAX, email = :EMAIL, ipn = :IPN, edrpou = :EDRPOU, certificate = :CERTIFICATE, "
        "license = :LICENSE, pdv_percent = :PDV_PERCENT, ctype = :CTYPE, mem_date = :MEM_DATE, "
        "code_ean8 = :CODE_EAN8";
    // A stored photo stays unless a new picture is shown.
    sql += with_photo ? ", photo = :PHOTO" : "";
    sql += " where id = :ID returning id";
  }
  fb::Statement save(transaction, sql);
  // A new counterparty has no id to send, so null is bound and the id is read back from the
  // result.
  save.SetParam("ID", NewID == -1 ? fb::Value() : fb::Value(NewID));
  const auto edits = TextEdits();
  // kTextColumns[i] is both the column and the parameter name, so :NAME takes the first edit and
  // :CODE_EAN8 the twelfth.
  for (std::size_t i = 0; i < edits.size(); ++i) {
    save.SetParam(kTextColumns[i], CardText(edits[i]));
  }
  save.SetParam("CTYPE", CType());
  save.SetParam("MEM_DATE",
                chb_enable_date_->isChecked()
                    ? fb::Value(dtp_mem_date_->date().toString(QStringLiteral("yyyy-MM-dd")).toStdString())
                    : fb::Value());
  // Must follow the SQL built above: the insert always names :PHOTO, the update only when there is
  // a new picture. A new counterparty without a picture gets null.
  if (new_cagent_ || with_photo) {
    save.SetParam("PHOTO", with_photo ? fb::Value(fb::Bytes{photo_.toStdString()}) : fb::Value());
  }
  save.Execute();
  return static_cast<int>(save.Get(0).AsInt64());
}

// Adds an m_money row for the opening debt and then marks it commited with a separate update, both
// in the caller's transaction. It does not look at new_cagent_, so an amount typed while editing
// an existing counterparty is booked too. FormShow empties the field, so an amount from an earlier
// showing is not booked again.
void TdlgAddCAgent::BookOpeningDebt(fb::Transaction& transaction, int counterparty_id) {
  const std::optional<fb::Numeric> amount = ParseAmount(edt_debt_->text());
  // Empty text and text that is no number both end here, and the card is then saved without a
  // debt.
  if (!amount) {
    return;
  }
  const TMainHost* main = Host();
  fb::Statement insert(transaction,
                       "insert into m_money (pay_summ, pay_form, ext_contragent, destination, incoming, "
                       "operator, pay_type, storage) values (:SUMM, 2, :CAGENT, :DEST, 0, :OPERATOR, 4, "
                       ":STORAGE) returning id");
  insert.SetParam("SUMM", *amount);
  insert.SetParam("CAGENT", counterparty_id);
  insert.SetParam("DEST", kDebtDestination);
  insert.SetParam("OPERATOR", main->UserID());
  // A storage id of zero or below means no storage and is written as null.
  insert.SetParam("STORAGE", main->StorageID() > 0 ? fb::Value(main->StorageID()) : fb::Value());
  insert.Execute();
  fb::Statement post(transaction, "update m_money set commited = 1 where id = :ID");
  // The id returned by the insert ties the update to exactly the row just added.
  post.SetParam("ID", insert.Get(0));
  post.Execute();
}

void TdlgAddCAgent::ScanBarcode(const QString& code) {
  // A refused code leaves the card field and the info text as they were.
  if (!IsLoyaltyCardCode(code.toStdString())) {
    gui::CurrentPrompter().ShowError(QStringLiteral("Коди карток постійних клієнтів мусять починатись з 99"));
    return;
  }
  edt_code_ean8_->setText(code);
  lbl_info_->setText(QStringLiteral("Реєструється картка постійного клієнта №") + code);
}

void TdlgAddCAgent::OpenScannedDocument(int doc_type, int doc_id) {
  TfrmParentDlg::OpenScannedDocument(doc_type, doc_id);
  // For a scanned counterparty its id becomes the card code; other document types get only the
  // base class's handling.
  if (doc_type == CodeOf(DocType::kCounterparty)) {
    edt_code_ean8_->setText(QString::number(doc_id));
    lbl_info_->setText(QStringLiteral("Реєструється картка постійного клієнта №") + QString::number(doc_id));
  }
}

bool TdlgAddCAgent::eventFilter(QObject* watched, QEvent* event) {
  if (watched == img_cagent_ && event->type() == QEvent::MouseButtonDblClick) {
    const std::optional<QString> file = gui::CurrentPrompter().OpenFile(
        {QStringLiteral("Фото контрагента"),
         QStringLiteral("Зображення (*.jpg *.jpeg *.png *.bmp)|*.jpg;*.jpeg;*.png;*.bmp"), QString(),
         QString()});
    if (file) {
      LoadPicture(*file);
    }
    // The double click is consumed even when the file choice is cancelled, so it goes no further
    // to the image box.
    return true;
  }
  return TfrmParentDlg::eventFilter(watched, event);
}

// Shows the file in the image box and keeps its bytes for saving. A file that cannot be opened
// leaves the array empty and so ends in the same error branch as an empty or undecodable one.
bool TdlgAddCAgent::LoadPicture(const QString& file_name) {
  QFile file(file_name);
  QByteArray picture;
  if (file.open(QIODevice::ReadOnly)) {
    picture = file.readAll();
  }
  const QString error = QStringLiteral("Помилка при завантаженні картинки: \n") + file_name +
                        QStringLiteral("\nСпробуйте задати картинку повторно.");
  if (picture.isEmpty() || !img_cagent_->LoadFromData(picture, error)) {
    img_cagent_->SetErrorText(error);
    // Without bytes an update leaves the stored photo alone, and an insert writes null.
    photo_.clear();
    return false;
  }
  // Kept only once the image box has accepted the data, so SaveCounterparty writes just what could
  // be displayed.
  photo_ = picture;
  return true;
}

// Runs on each timer tick and takes the newest JPEG that appeared in the folder since the card was
// shown, so a photo saved there by another program is picked up without a file choice.
void TdlgAddCAgent::SearchPicture() {
  if (HasPicture()) {
    return;
  }
  // A folder set in pictures_folder_ wins; otherwise it is "Pictures" in the program directory,
  // which needs a host.
  std::filesystem::path folder = pictures_folder_;
  if (folder.empty()) {
    const TMainHost* main = Host();
    if (main == nullptr) {
      return;
    }
    folder = main->ProgramDir() / "Pictures";
  }
  // A default QFileInfo names no file, so exists() is false until the first match has been taken.
  QFileInfo newest;
  const QDir dir(QString::fromStdString(folder.string()));
  for (const QFileInfo& info : dir.entryInfoList(QDir::Files)) {
    const QString suffix = info.suffix().toLower();
    // With the card shown at 10:00, files changed at 9:59, 10:01 and 10:02 give the last one: the
    // first is too old, and 10:02 replaces 10:01. Of two files with equal times the one listed
    // first stays.
    if ((suffix == QLatin1String("jpg") || suffix == QLatin1String("jpeg")) &&
        info.lastModified() > form_shown_ &&
        (!newest.exists() || info.lastModified() > newest.lastModified())) {
      newest = info;
    }
  }
  if (newest.exists()) {
    LoadPicture(newest.absoluteFilePath());
  }
}

}  // namespace common
