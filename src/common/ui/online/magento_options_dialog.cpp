/*
 * Reads the online shop's address, login, key and default image from the settings, and lets the
 * user edit them and pick a default category. SetConnection fills the edit fields, and from then
 * on the getters and the refresh read whatever those fields show. The refresh logs in through the
 * module given to SetExportModule, so that call has to come first. The tree it builds stores the
 * category id beside the shown name, and the default group and Categories are read back from the
 * tree.
 */
#include "common/ui/online/magento_options_dialog.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <QTreeWidget>
#include <map>

#include "common/core/ecommerce/export_ecommerce.h"
#include "common/core/settings/app_settings.h"
#include "common/ui/windows/window_classes.h"
#include "gui/app/icons.h"
#include "gui/app/prompter.h"

namespace common {
namespace {

// The id travels with the tree item under this role, so two categories may share a name and still
// be told apart.
constexpr int kCategoryIdRole = Qt::UserRole;

QString Q(const std::string& text) {
  return QString::fromStdString(text);
}

}  // namespace

// Null settings give a connection with four empty strings, so the caller needs no check of its
// own.
TShopConnection ShopConnectionOf(const TAppSettings* settings, const TShopTokenLookup& token) {
  TShopConnection connection;
  if (settings == nullptr) {
    return connection;
  }
  const TSettingsNode shop = settings->BehaviourNode().Node("magento");
  // The URL is read before the key because the token lookup is keyed by it. An empty std::function
  // would throw when called, so without a lookup the key stays empty.
  connection.url = shop.GetStr("url");
  connection.user = shop.GetStr("user");
  connection.api_key = token ? token(connection.url) : std::string();
  connection.default_image = shop.GetStr("defaultimage");
  return connection;
}

TdlgMagentoOptions::TdlgMagentoOptions(QWidget* parent)
    : TfrmParentDlg(QLatin1String(window_class::kTdlgMagentoOptions), QStringLiteral("dlgMagentoOptions"),
                    parent) {
  setWindowTitle(QStringLiteral("Параметри роботи з інтернет-магазином"));
  auto* form = new QFormLayout;
  edt_url_ = new QLineEdit(this);
  edt_url_->setObjectName(QStringLiteral("edtURL"));
  edt_soap_user_ = new QLineEdit(this);
  edt_soap_user_->setObjectName(QStringLiteral("edtSOAPuser"));
  edt_api_key_ = new QLineEdit(this);
  edt_api_key_->setObjectName(QStringLiteral("edtAPIkey"));
  // A secret: shown as asterisks like every password of the programs.
  edt_api_key_->setEchoMode(QLineEdit::Password);
  edt_default_image_ = new QLineEdit(this);
  edt_default_image_->setObjectName(QStringLiteral("edtDefaultImage"));
  btn_default_image_ = new QToolButton(this);
  btn_default_image_->setObjectName(QStringLiteral("btnDefaultImage"));
  btn_default_image_->setText(QStringLiteral("..."));
  auto* image = new QHBoxLayout;
  image->addWidget(edt_default_image_, 1);
  image->addWidget(btn_default_image_);
  form->addRow(QStringLiteral("SOAP URL"), edt_url_);
  form->addRow(QStringLiteral("Користувач SOAP"), edt_soap_user_);
  form->addRow(QStringLiteral("Ключ API"), edt_api_key_);
  form->addRow(QStringLiteral("Типовий малюнок"), image);
  ContentLayout()->addLayout(form);

  auto* groups = new QHBoxLayout;
  groups->addWidget(new QLabel(QStringLiteral("Типова група"), this));
  groups->addStretch(1);
  btn_refresh_groups_ = new QToolButton(this);
  btn_refresh_groups_->setObjectName(QStringLiteral("btnRefreshGroups"));
  btn_refresh_groups_->setIcon(gui::ThemeIcon("view-refresh"));
  btn_refresh_groups_->setToolTip(QStringLiteral("Оновити список груп"));
  groups->addWidget(btn_refresh_groups_);
  ContentLayout()->addLayout(groups);
  trv_groups_ = new QTreeWidget(this);
  trv_groups_->setObjectName(QStringLiteral("trvMagentoGroups"));
  trv_groups_->setHeaderHidden(true);
  ContentLayout()->addWidget(trv_groups_, 1);
  setMinimumSize(480, 420);

  connect(btn_refresh_groups_, &QToolButton::clicked, this, [this] { btnRefreshGroupsClick(); });
  connect(btn_default_image_, &QToolButton::clicked, this, [this] { btnDefaultImageClick(); });
  FormCreate();
}

void TdlgMagentoOptions::SetConnection(const TShopConnection& connection) {
  SetSOAPURL(Q(connection.url));
  SetSOAPUser(Q(connection.user));
  SetAPIKey(Q(connection.api_key));
  SetDefaultImage(Q(connection.default_image));
}

// Blanks around the URL are cut off here, while the user, the key and the image path are returned
// just as typed.
QString TdlgMagentoOptions::SOAPURL() const {
  return edt_url_->text().trimmed();
}

void TdlgMagentoOptions::SetSOAPURL(const QString& url) {
  edt_url_->setText(url);
}

QString TdlgMagentoOptions::SOAPUser() const {
  return edt_soap_user_->text();
}

void TdlgMagentoOptions::SetSOAPUser(const QString& user) {
  edt_soap_user_->setText(user);
}

QString TdlgMagentoOptions::APIKey() const {
  return edt_api_key_->text();
}

void TdlgMagentoOptions::SetAPIKey(const QString& key) {
  edt_api_key_->setText(key);
}

QString TdlgMagentoOptions::DefaultImage() const {
  return edt_default_image_->text();
}

void TdlgMagentoOptions::SetDefaultImage(const QString& file) {
  edt_default_image_->setText(file);
}

// 0 stands for no choice. Clearing the tree also drops the current item, so this falls back to 0
// after a refresh until the user picks again.
int TdlgMagentoOptions::DefaultGroupID() const {
  const QTreeWidgetItem* item = trv_groups_->currentItem();
  return item != nullptr ? item->data(0, kCategoryIdRole).toInt() : 0;
}

QString TdlgMagentoOptions::DefaultGroupName() const {
  const QTreeWidgetItem* item = trv_groups_->currentItem();
  return item != nullptr ? item->text(0) : QString();
}

// Walks the tree with a stack of items and their depths instead of recursion. The parent id comes
// from the parent item in the tree, so a top-level category reports 0 even when the shop's line
// named a parent that is not shown.
std::vector<TShopCategory> TdlgMagentoOptions::Categories() const {
  std::vector<TShopCategory> categories;
  std::vector<std::pair<const QTreeWidgetItem*, int>> pending;
  for (int i = trv_groups_->topLevelItemCount(); i-- > 0;) {
    pending.emplace_back(trv_groups_->topLevelItem(i), 0);
  }
  while (!pending.empty()) {
    const auto [item, level] = pending.back();
    pending.pop_back();
    const QTreeWidgetItem* parent = item->parent();
    categories.push_back({item->data(0, kCategoryIdRole).toInt(),
                          parent != nullptr ? parent->data(0, kCategoryIdRole).toInt() : 0,
                          item->text(0).toStdString(), level});
    // Children are pushed last to first because the stack hands them out in reverse. With A
    // holding B and C, followed by D, the stack starts as D, A; popping A pushes C, B, and the
    // result is A (0), B (1), C (1), D (0).
    for (int i = item->childCount(); i-- > 0;) {
      pending.emplace_back(item->child(i), level + 1);
    }
  }
  return categories;
}

// Without a module the method returns before clearing, so the tree keeps what it has.
void TdlgMagentoOptions::btnRefreshGroupsClick() {
  if (module_ == nullptr) {
    return;
  }
  // Emptied before the login, so categories of an earlier connection cannot stay on screen after a
  // failed one.
  trv_groups_->clear();
  std::vector<std::string> lines;
  try {
    // GroupList receives neither the address nor the session as arguments, so both have to be set
    // on the module before it is called.
    module_->SetShopURL(SOAPURL().toStdString());
    module_->SessionStr = module_->StartNewSession(SOAPUser().toStdString(), APIKey().toStdString());
    lines = module_->GroupList();
  } catch (const std::exception& error) {
    gui::CurrentPrompter().ShowError(QStringLiteral("Не вдається отримати список груп інтернет-магазину: ") +
                                     QString::fromUtf8(error.what()));
    return;
  }
  // Parents come before their children; a line whose parent is not shown goes to the top.
  std::map<int, QTreeWidgetItem*> by_id;
  // For the lines (2, parent 1) and (3, parent 2), category 2 finds no item for 1 and becomes
  // top-level, then 3 goes under 2. In the opposite order 3 would be put at the top and stay
  // there. A line that cannot be parsed is skipped.
  for (const std::string& line : lines) {
    const std::optional<TShopCategory> category = ParseCategoryLine(line);
    if (!category) {
      continue;
    }
    const auto parent = by_id.find(category->parent_id);
    auto* item =
        parent != by_id.end() ? new QTreeWidgetItem(parent->second) : new QTreeWidgetItem(trv_groups_);
    item->setText(0, Q(category->name));
    item->setData(0, kCategoryIdRole, category->id);
    // If an id comes twice, both items stay in the tree and later children go under the newer one.
    by_id[category->id] = item;
  }
  trv_groups_->expandAll();
}

// The current path is handed to the file prompt, and a cancelled prompt leaves the field
// unchanged.
void TdlgMagentoOptions::btnDefaultImageClick() {
  const std::optional<QString> file = gui::CurrentPrompter().OpenFile(
      {QString(), QStringLiteral("Малюнки *.jpg, *.jpeg, *.png|*.jpg;*.jpeg;*.png"), QString(),
       DefaultImage()});
  if (file) {
    SetDefaultImage(*file);
  }
}

}  // namespace common
