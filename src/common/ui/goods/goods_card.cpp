/*
 * Edits one goods record in a tabbed dialog. SetTovarID loads the record and fills the controls,
 * and btnOKClick reads them back, saves, reloads the stored record, makes a code if asked and
 * emits TovarSaved. A picture loaded from a file or pasted waits in new_photo_ until OK, while one
 * found by the folder watch is only displayed. Group checks made by the user pass through
 * GroupClicked, which keeps a single group; checks made by code block the list's signals to get
 * round that rule.
 */
#include "common/ui/goods/goods_card.h"
#include "common/ui/windows/input_error.h"

#include <QApplication>
#include <QBuffer>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDesktopServices>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QTransform>
#include <QUrl>
#include <QUrlQuery>

#include "common/core/program/abort.h"
#include "common/ui/host/main_host.h"
#include "common/ui/windows/window_classes.h"
#include "fb/statement.h"
#include "gui/app/prompter.h"
#include "gui/widgets/editors.h"

namespace common {
namespace {

constexpr int kPhotoQuality = 80;
// Spaces put before a group's name for each level of the tree. With the cap below, a group at
// depth 2 gets 6 spaces and one at depth 7 gets 15, the same as depth 5.
constexpr int kIndentPerLevel = 3;
constexpr int kDeepestIndentLevel = 5;
constexpr int kPictureWatchMs = 1000;

// The turn an EXIF orientation asks for; mirrored orientations are left as they are.
std::optional<int> UprightTurn(QImageIOHandler::Transformations transformation) {
  switch (transformation) {
    case QImageIOHandler::TransformationRotate180:
      return 180;
    case QImageIOHandler::TransformationRotate90:
      return 90;
    case QImageIOHandler::TransformationRotate270:
      return 270;
    // An image that needs no turn ends here too, so the caller skips the rotation for it.
    default:
      return std::nullopt;
  }
}

// A quality of -1 leaves the choice to Qt's JPEG writer; PastePicture relies on that.
QByteArray EncodeJpeg(const QImage& image, int quality) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "JPEG", quality);
  return bytes;
}

QString PhotoErrorText(const QString& reason) {
  return QStringLiteral("Помилка при завантаженні картинки: \n%1\nСпробуйте задати картинку повторно.")
      .arg(reason);
}

// Each caption serves both as the form label and in the refusal text, so an error names the field
// just as the user sees it.
constexpr const char* kMinAmountCaption = "Мінімальна кількість на залишку";
constexpr const char* kOptAmountCaption = "Оптимальна кількість на залишку";
constexpr const char* kTermGoodCaption = "Типовий термін придатності, днів";
constexpr const char* kTermWarnCaption = "Нагадувати про закінчення терміну";

// A stock limit: empty, or a number not below 0. A refusal names the field.
fb::Value AmountOf(QLineEdit* edit, const char* caption) {
  // Both decimal signs are accepted: "1,5" is parsed as 1.5 and then brought to scale -3, that is,
  // to thousandths.
  QString text = edit->text().trimmed().replace(QLatin1Char(','), QLatin1Char('.'));
  if (text.isEmpty()) {
    return {};
  }
  const QString field = QString::fromUtf8(caption);
  fb::Numeric amount;
  // Whatever Parse or Rescaled throws becomes one input error tied to the edit, quoting the text
  // as it was typed.
  try {
    amount = fb::Numeric::Parse(text.toStdString()).Rescaled(-3);
  } catch (const std::exception&) {
    throw TInputError(edit, QStringLiteral("Невірне число в полі «%1»: %2").arg(field, edit->text()));
  }
  if (amount.value < 0) {
    throw TInputError(
        edit, QStringLiteral("Кількість у полі «%1» не може бути від'ємною: %2").arg(field, edit->text()));
  }
  return amount;
}

// A number of days: empty gives a null value, and anything toInt cannot read as a whole int, such
// as "1.5" or a number too large, is refused with the field's name.
fb::Value DaysOf(QLineEdit* edit, const char* caption) {
  const QString text = edit->text().trimmed();
  if (text.isEmpty()) {
    return {};
  }
  bool ok = false;
  const int days = text.toInt(&ok);
  if (!ok) {
    throw TInputError(
        edit, QStringLiteral("Невірна кількість днів у полі «%1»: %2").arg(QString::fromUtf8(caption), text));
  }
  return days;
}

// Null is shown as an empty edit, which AmountOf and DaysOf turn back into null, so an unset limit
// survives loading and saving.
QString TextOf(const fb::Value& value) {
  return value.IsNull() ? QString() : QString::fromStdString(value.AsString());
}

}  // namespace

std::optional<QByteArray> PhotoFromFile(const QString& file_name, QString& error) {
  QImageReader reader(file_name);
  // Qt's own turning is switched off because the turn is made by hand below; with both, a photo
  // would be rotated twice.
  reader.setAutoTransform(false);
  const QImageIOHandler::Transformations transformation = reader.transformation();
  QImage image = reader.read();
  if (image.isNull()) {
    error = reader.errorString();
    return std::nullopt;
  }
  if (const std::optional<int> turn = UprightTurn(transformation)) {
    image = image.transformed(QTransform().rotate(*turn));
  }
  // The picture is encoded again even when it was an upright JPEG already, so every result of this
  // function is a JPEG.
  return EncodeJpeg(image, kPhotoQuality);
}

TdlgAddTovar::TdlgAddTovar(QWidget* parent)
    : TfrmParentDlg(QLatin1String(window_class::kTdlgAddTovar), QStringLiteral("dlgAddTovar"), parent) {
  setWindowTitle(QStringLiteral("Редагування інформації про товар"));
  auto* names = new QFormLayout;
  const auto add_name = [this, names](const char* name, const char* label) {
    auto* edit = new QLineEdit(this);
    edit->setObjectName(QString::fromLatin1(name));
    names->addRow(QString::fromUtf8(label), edit);
    return edit;
  };
  edt_name_ = add_name("edtName", "Назва товару");
  edt_sec_name_ = add_name("edtSecName", "Додаткова назва");
  edt_short_desc_ = add_name("edtShortDesc", "Короткий опис");
  ContentLayout()->addLayout(names);

  auto* tabs = new QTabWidget(this);
  tabs_ = tabs;
  tabs->setObjectName(QStringLiteral("pgcTovar"));
  BuildMainTab(tabs);
  BuildPictureTab(tabs);
  mem_descr_ = new QPlainTextEdit(tabs);
  mem_descr_->setObjectName(QStringLiteral("memDescr"));
  tabs->addTab(mem_descr_, QStringLiteral("Детальний опис"));
  tsh_tags_ = new TGoodsTagsTab(tabs);
  tabs->addTab(tsh_tags_, QStringLiteral("Користувацькі параметри"));
  ContentLayout()->addWidget(tabs, 1);
  picture_watch_ = new QTimer(this);
  picture_watch_->setInterval(kPictureWatchMs);
  connect(picture_watch_, &QTimer::timeout, this, [this] { WatchPictures(); });
  // The page is compared, not the index, so the order of the tabs can change without breaking the
  // picture watch.
  connect(tabs, &QTabWidget::currentChanged, this,
          [this, tabs](int index) { PictureTabEntered(tabs->widget(index) == picture_page_); });
  // Runs after all controls exist and carry their object names.
  FormCreate();
  tabs->setCurrentIndex(0);
}

void TdlgAddTovar::BuildMainTab(QTabWidget* tabs) {
  auto* page = new QWidget(tabs);
  auto* row = new QHBoxLayout(page);
  auto* form = new QFormLayout;
  const auto add_edit = [page, form](const char* name, const char* label) {
    auto* edit = new QLineEdit(page);
    edit->setObjectName(QString::fromLatin1(name));
    form->addRow(QString::fromUtf8(label), edit);
    return edit;
  };
  edc_ttype_ = new QComboBox(page);
  edc_ttype_->setObjectName(QStringLiteral("edcTType"));
  for (const std::string& caption : GoodsTypeCaptions()) {
    edc_ttype_->addItem(QString::fromStdString(caption));
  }
  form->addRow(QStringLiteral("Тип товару"), edc_ttype_);
  elc_measure_ = new QComboBox(page);
  elc_measure_->setObjectName(QStringLiteral("elcMeasure"));
  form->addRow(QStringLiteral("Одиниця вимірювання"), elc_measure_);
  edt_min_amount_ = add_edit("edtMinAmount", kMinAmountCaption);
  edt_opt_amount_ = add_edit("edtOptAmount", kOptAmountCaption);
  edt_term_good_ = add_edit("edtTermGood", kTermGoodCaption);
  edt_term_warn_ = add_edit("edtTermWarn", kTermWarnCaption);
  edt_term_warn_->setToolTip(QStringLiteral("Кількість днів до закінчення терміну придатності"));
  chb_divisible_ = new QCheckBox(QStringLiteral("Подільний товар (можна продавати дробову кількість)"), page);
  chb_divisible_->setObjectName(QStringLiteral("chbDivisible"));
  form->addRow(chb_divisible_);
  chb_auto_code_ = new QCheckBox(QStringLiteral("Автоматично згенерувати штрих-код для товару"), page);
  chb_auto_code_->setObjectName(QStringLiteral("chbAutoCode"));
  form->addRow(chb_auto_code_);
  row->addLayout(form, 1);

  auto* groups = new QVBoxLayout;
  groups->addWidget(new QLabel(QStringLiteral("Групи, в котрі входить товар"), page));
  clb_group_ = new QListWidget(page);
  clb_group_->setObjectName(QStringLiteral("clbGroup"));
  groups->addWidget(clb_group_, 1);
  row->addLayout(groups, 1);
  tabs->addTab(page, QStringLiteral("Основні властивості"));

  // Goods types count from 1 and combo entries from 0, so index 0 is type 1. ShowGoods and
  // GoodsFromControls make the same shift; all three must change together.
  connect(edc_ttype_, &QComboBox::currentIndexChanged, this,
          [this](int index) { edt_min_amount_->setReadOnly(!GoodsTypeHasMinimum(index + 1)); });
  // Qt emits itemChanged for changes made by code as well as by the user, which is why the methods
  // that fill or check the list block its signals.
  connect(clb_group_, &QListWidget::itemChanged, this, [this](QListWidgetItem* item) { GroupClicked(item); });
}

void TdlgAddTovar::BuildPictureTab(QTabWidget* tabs) {
  auto* page = new QWidget(tabs);
  picture_page_ = page;
  auto* column = new QVBoxLayout(page);
  img_photo_ = new gui::ImageBox(page);
  img_photo_->setObjectName(QStringLiteral("imgPhoto"));
  img_photo_->setMinimumSize(240, 180);
  column->addWidget(img_photo_, 1);
  auto* buttons = new QHBoxLayout;
  const auto add_button = [page, buttons](const char* name, const char* text) {
    auto* button = new QPushButton(QString::fromUtf8(text), page);
    button->setObjectName(QString::fromLatin1(name));
    buttons->addWidget(button);
    return button;
  };
  QPushButton* load = add_button("btnLoadPict", "Завантажити малюнок з файлу");
  QPushButton* paste = add_button("btnPaste", "Вставити малюнок з буферу обміну");
  QPushButton* search = add_button("btnSearchGoogle", "Шукати малюнок в Google");
  column->addLayout(buttons);
  tabs->addTab(page, QStringLiteral("Малюнок"));

  connect(load, &QPushButton::clicked, this, [this] {
    const std::optional<QString> file = gui::CurrentPrompter().OpenFile(
        {QStringLiteral("Малюнок товару"),
         QStringLiteral("Зображення (*.jpg *.jpeg *.png *.bmp *.gif)|*.jpg;*.jpeg;*.png;*.bmp;*.gif"),
         QString(), QString()});
    // A cancelled file dialog returns no name and leaves the picture as it is.
    if (file) {
      LoadPicture(*file);
    }
  });
  connect(paste, &QPushButton::clicked, this, [this] { PastePicture(); });
  connect(search, &QPushButton::clicked, this, [this] { SearchPicture(); });
}

void TdlgAddTovar::RebuildGroups() {
  // Setting flags, data and check states would otherwise call GroupClicked for every row being
  // built.
  const QSignalBlocker blocker(clb_group_);
  clb_group_->clear();
  const TMainHost* main = Host();
  if (main == nullptr) {
    return;
  }
  fb::Statement tree(const_cast<TMainHost*>(main)->ftrRead(),
                     "select oid, depth, oname from generate_groupstree(0)");
  tree.Execute();
  while (tree.Fetch()) {
    const int depth = static_cast<int>(std::min<std::int64_t>(tree.Get(1).AsInt64(), kDeepestIndentLevel));
    auto* item = new QListWidgetItem(
        QString(depth * kIndentPerLevel, QLatin1Char(' ')) + QString::fromStdString(tree.Get(2).AsString()),
        clb_group_);
    // The group's id travels with the row; SetGroups and CheckedGroups find groups by it, never by
    // the indented caption.
    item->setData(Qt::UserRole, static_cast<int>(tree.Get(0).AsInt64()));
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(Qt::Unchecked);
  }
}

void TdlgAddTovar::FillMeasures() {
  elc_measure_->clear();
  // The first entry stands for "no unit". Its invalid QVariant is what GoodsFromControls turns
  // into a null measure_id, and ShowGoods falls back to index 0, so this entry has to stay first.
  elc_measure_->addItem(QString(), QVariant());
  TMainHost* main = Host();
  if (main == nullptr) {
    return;
  }
  fb::Statement units(main->ftrRead(), "select id, name from r_measures order by name");
  units.Execute();
  while (units.Fetch()) {
    elc_measure_->addItem(QString::fromStdString(units.Get(1).AsString()),
                          static_cast<int>(units.Get(0).AsInt64()));
  }
}

// Prepares the card for an item, or for a new one when the id is 0. The group and unit lists are
// rebuilt first because ShowGoods looks up the unit and SetGroups the rows in them. An id other
// than 0 needs a host, since the record is read through its transaction.
void TdlgAddTovar::SetTovarID(int id) {
  img_photo_->Clear();
  // A picture chosen for the item shown before must not be saved with this one.
  new_photo_.reset();
  RebuildGroups();
  FillMeasures();
  if (id == 0) {
    goods_ = TGoodsRecord{};
    OfferCode(true);
    ShowGoods();
    // The parameters of the item shown before must not be written to the new one.
    tsh_tags_->Clear();
    return;
  }
  fb::Transaction& read = Host()->ftrRead();
  // An item made elsewhere (the picker makes its row first) may have no code yet.
  OfferCode(!GoodsHasCode(read, id));
  goods_ = LoadGoods(read, id);
  ShowGoods();
  // Cleared before the reads below, so if one of them throws, the parameters of the previous item
  // are not left on the tab.
  tsh_tags_->Clear();
  // By now the plain fields are filled. A failure in reading groups, parameters or photo is drawn
  // in the picture box instead of closing the card, and the steps after the failing one are
  // skipped.
  try {
    const std::vector<int> groups = GoodsGroups(read, id);
    SetGroups(groups);
    // The parameters are built for the first group of the item, or for no group when it belongs to
    // none.
    tsh_tags_->RebuildTags(id, groups.empty() ? std::nullopt : std::optional<int>(groups.front()));
    ShowPhoto(LoadGoodsPhoto(read, id));
  } catch (const std::exception& error) {
    img_photo_->SetErrorText(QStringLiteral("Error loading image:\n%1\nPlease try setting the image again.")
                                 .arg(QString::fromStdString(error.what())));
  }
}

void TdlgAddTovar::ShowGoods() {
  edt_name_->setText(QString::fromStdString(goods_.name));
  edt_sec_name_->setText(QString::fromStdString(goods_.sec_name));
  edt_short_desc_->setText(QString::fromStdString(goods_.short_desc));
  edc_ttype_->setCurrentIndex(goods_.type - 1);
  // Set here as well, because currentIndexChanged stays silent when the new item has the same type
  // as the one before.
  edt_min_amount_->setReadOnly(!GoodsTypeHasMinimum(goods_.type));
  const int unit = elc_measure_->findData(
      goods_.measure_id.IsNull() ? QVariant() : QVariant(static_cast<int>(goods_.measure_id.AsInt64())));
  // findData gives -1 for a unit that is not in the list; max turns that into 0, the empty entry.
  elc_measure_->setCurrentIndex(std::max(unit, 0));
  edt_min_amount_->setText(TextOf(goods_.min_amount));
  edt_opt_amount_->setText(TextOf(goods_.opt_amount));
  edt_term_good_->setText(TextOf(goods_.term_good));
  edt_term_warn_->setText(TextOf(goods_.term_warn));
  chb_divisible_->setChecked(goods_.divisible);
  mem_descr_->setPlainText(QString::fromStdString(goods_.description));
}

void TdlgAddTovar::ShowPhoto(const std::string& bytes) {
  // A stub of fewer than two bytes is no picture and no error either.
  if (bytes.size() < 2) {
    return;
  }
  img_photo_->LoadFromData(QByteArray::fromStdString(bytes),
                           QStringLiteral("Error loading image:\nPlease try setting the image again."));
}

QString TdlgAddTovar::TovarName() const {
  return QString::fromStdString(goods_.name);
}

// Changes only the edit. TovarName keeps returning the name of the loaded record until OK has
// saved and reloaded it.
void TdlgAddTovar::SetTovarName(const QString& name) {
  edt_name_->setText(name);
}

void TdlgAddTovar::SetGroups(const std::vector<int>& groups) {
  // An item may already belong to several groups. With signals on, checking group 7 after group 4
  // would run GroupClicked and clear 4 again.
  const QSignalBlocker blocker(clb_group_);
  for (int i = 0; i < clb_group_->count(); ++i) {
    QListWidgetItem* item = clb_group_->item(i);
    const bool member =
        std::find(groups.begin(), groups.end(), item->data(Qt::UserRole).toInt()) != groups.end();
    item->setCheckState(member ? Qt::Checked : Qt::Unchecked);
  }
}

std::vector<int> TdlgAddTovar::CheckedGroups() const {
  std::vector<int> groups;
  for (int i = 0; i < clb_group_->count(); ++i) {
    if (clb_group_->item(i)->checkState() == Qt::Checked) {
      groups.push_back(clb_group_->item(i)->data(Qt::UserRole).toInt());
    }
  }
  return groups;
}

void TdlgAddTovar::GroupClicked(QListWidgetItem* item) {
  // From the card an item belongs to one group: a new check clears the others.
  if (checking_groups_ || item->checkState() != Qt::Checked) {
    return;
  }
  checking_groups_ = true;
  for (int i = 0; i < clb_group_->count(); ++i) {
    if (clb_group_->item(i) != item) {
      clb_group_->item(i)->setCheckState(Qt::Unchecked);
    }
  }
  checking_groups_ = false;
}

// Builds the record to save from a copy of the loaded one, so the id and whatever has no control
// here are carried over unchanged. Throws TInputError when a limit or a number of days cannot be
// read.
TGoodsRecord TdlgAddTovar::GoodsFromControls() const {
  TGoodsRecord goods = goods_;
  goods.name = edt_name_->text().toStdString();
  goods.sec_name = edt_sec_name_->text().toStdString();
  goods.short_desc = edt_short_desc_->text().toStdString();
  goods.type = edc_ttype_->currentIndex() + 1;
  const QVariant unit = elc_measure_->currentData();
  goods.measure_id = unit.isValid() ? fb::Value(unit.toInt()) : fb::Value();
  goods.min_amount = AmountOf(edt_min_amount_, kMinAmountCaption);
  goods.opt_amount = AmountOf(edt_opt_amount_, kOptAmountCaption);
  goods.term_good = DaysOf(edt_term_good_, kTermGoodCaption);
  goods.term_warn = DaysOf(edt_term_warn_, kTermWarnCaption);
  goods.divisible = chb_divisible_->isChecked();
  goods.description = mem_descr_->toPlainText().toStdString();
  // Filled only when a picture was loaded or pasted since SetTovarID; otherwise the record goes to
  // SaveGoods without a photo.
  goods.photo = new_photo_ ? std::optional<std::string>(new_photo_->toStdString()) : std::nullopt;
  return goods;
}

// An enabled box means that the item has no code yet; btnOKClick reads the state that way. An item
// with a code gets the box disabled and unticked.
void TdlgAddTovar::OfferCode(bool without_code) {
  chb_auto_code_->setEnabled(without_code);
  chb_auto_code_->setChecked(without_code);
}

void TdlgAddTovar::btnOKClick() {
  // Refuses an item that would stay without a code. The enabled state is tested first, since an
  // item that has a code shows the box unticked as well.
  if (chb_auto_code_->isEnabled() && !chb_auto_code_->isChecked()) {
    ShowErrorAndAbort(
        [](const std::string& text) { gui::CurrentPrompter().ShowError(QString::fromStdString(text)); },
        "Товар без коду не можна провести в документах: залиште позначку «Автоматично згенерувати штрих-код "
        "для товару».");
  }
  TfrmParentDlg::btnOKClick();
  // With no group checked, the item goes to the first one in the list. This must happen before
  // CheckedGroups is read for saving; with an empty list the item is saved without groups.
  if (CheckedGroups().empty() && clb_group_->count() > 0) {
    const QSignalBlocker blocker(clb_group_);
    clb_group_->item(0)->setCheckState(Qt::Checked);
  }
  TMainHost* main = Host();
  // Unreadable input throws here, before SaveGoods is called.
  const TGoodsRecord goods = GoodsFromControls();
  // For a new item this is where the id first becomes known; the reload, the code and the signal
  // below all use it.
  goods_.id = SaveGoods(main->fdbMain(), goods, CheckedGroups());
  // Reads the record back so that goods_ holds what was stored, not what was typed.
  goods_ = LoadGoods(main->ftrRead(), goods_.id);
  if (chb_auto_code_->isEnabled() && chb_auto_code_->isChecked()) {
    // The item stays saved when its code cannot be made.
    try {
      GenerateGoodsCode(main->fdbMain(), goods_.id);
    } catch (const std::exception&) {
      gui::CurrentPrompter().ShowError(QStringLiteral("Не вдалося згенерувати новий код."));
    }
  }
  // Reached even when making the code failed, because the item itself was saved and the lists have
  // to show it.
  Q_EMIT TovarSaved(goods_.id);
}

bool TdlgAddTovar::LoadPicture(const QString& file_name) {
  QString error;
  const std::optional<QByteArray> photo = PhotoFromFile(file_name, error);
  // Leaves before new_photo_ is touched, so a picture chosen earlier remains the one OK will
  // store.
  if (!photo) {
    img_photo_->SetErrorText(PhotoErrorText(error));
    return false;
  }
  new_photo_ = *photo;
  img_photo_->LoadFromData(*photo, PhotoErrorText(file_name));
  return true;
}

void TdlgAddTovar::PastePicture() {
  const QImage image = QApplication::clipboard()->image();
  if (image.isNull()) {
    img_photo_->SetErrorText(PhotoErrorText(QStringLiteral("У буфері обміну немає малюнка")));
    return;
  }
  // The encoded copy is what gets stored, at Qt's default quality and not kPhotoQuality; the box
  // shows the clipboard image itself.
  new_photo_ = EncodeJpeg(image, -1);
  img_photo_->SetImage(image);
}

void TdlgAddTovar::SearchPicture() const {
  QUrl url(QStringLiteral("https://www.google.com/search"));
  QUrlQuery query;
  // Takes the name from the edit, so a name that is not yet saved can be searched for.
  query.addQueryItem(QStringLiteral("q"), edt_name_->text());
  query.addQueryItem(QStringLiteral("tbm"), QStringLiteral("isch"));
  url.setQuery(query);
  QDesktopServices::openUrl(url);
}

void TdlgAddTovar::PictureTabEntered(bool entered) {
  if (!entered) {
    picture_watch_->stop();
    return;
  }
  // Each entry to the tab moves this mark, and the watch ignores files written before it, so old
  // pictures in the folder are not offered for the item.
  form_shown_ = std::filesystem::file_time_type::clock::now();
  picture_watch_->start();
}

// Picks the folder in order: the one set by SetPicturesFolder, then "Pictures" under the current
// directory when there is no host, then beside the program, then in the data folder.
std::filesystem::path TdlgAddTovar::PicturesFolder() const {
  if (!pictures_folder_.empty()) {
    return pictures_folder_;
  }
  const TMainHost* main = Host();
  if (main == nullptr) {
    return std::filesystem::current_path() / "Pictures";
  }
  // Beside the program when it has that folder; a program folder the user cannot write to has its
  // pictures in the data folder.
  std::error_code error;
  const std::filesystem::path beside = main->ProgramDir() / "Pictures";
  // With the error code passed in, a folder that cannot be examined counts as absent instead of
  // throwing.
  return std::filesystem::is_directory(beside, error) ? beside : main->DataDir() / "Pictures";
}

void TdlgAddTovar::WatchPictures() {
  // The watch only fills an empty box: a stored, loaded or pasted picture is not replaced, and
  // after one find the later ticks end here.
  if (HasPicture()) {
    return;
  }
  std::error_code error;
  std::optional<std::filesystem::path> newest;
  // Starts at the moment the tab was entered, so one comparison both drops older files and finds
  // the newest. Entered at 10:00:00, with files of 09:59:00, 10:00:05 and 10:00:09, the last one
  // wins.
  std::filesystem::file_time_type newest_time = form_shown_;
  // A folder that cannot be opened yields an empty range, so the tick ends without a picture and
  // the next one tries again.
  for (const auto& entry : std::filesystem::directory_iterator(PicturesFolder(), error)) {
    const QString extension = QString::fromStdString(entry.path().extension().string()).toLower();
    if (extension != QLatin1String(".jpg") && extension != QLatin1String(".jpeg")) {
      continue;
    }
    const std::filesystem::file_time_type written = entry.last_write_time(error);
    // A file whose time cannot be read, for instance because it has just been removed, is passed
    // over.
    if (!error && written > newest_time) {
      newest = entry.path();
      newest_time = written;
    }
  }
  if (!newest) {
    return;
  }
  // Shown only: the photo is stored when the user loads it.
  QString reason;
  const std::optional<QByteArray> photo = PhotoFromFile(QString::fromStdString(newest->string()), reason);
  if (!photo) {
    img_photo_->SetErrorText(PhotoErrorText(reason));
    return;
  }
  img_photo_->LoadFromData(*photo, PhotoErrorText(QString::fromStdString(newest->string())));
}

// Asks the box and not new_photo_, so a picture that is merely displayed counts too.
bool TdlgAddTovar::HasPicture() const {
  return !img_photo_->image().isNull();
}

}  // namespace common
