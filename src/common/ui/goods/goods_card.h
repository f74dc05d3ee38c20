#pragma once

#include <QByteArray>
#include <QString>
#include <filesystem>
#include <optional>
#include <vector>

#include "common/core/shop/goods_store.h"
#include "common/ui/goods/goods_tags_tab.h"
#include "common/ui/windows/dialog_base.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPlainTextEdit;
class QTabWidget;
class QTimer;

namespace gui {
class ImageBox;
}  // namespace gui

namespace common {

// A picture file as the card stores it: turned upright by its EXIF orientation (only the plain
// turns 3, 6 and 8), encoded as JPEG of quality 80. Nothing, with the reason in `error`, when the
// file cannot be read as a picture.
std::optional<QByteArray> PhotoFromFile(const QString& file_name, QString& error);

// The card of one goods item: names, type, unit, stock limits, shelf life, description, photo and
// the groups it belongs to. The caller sets TovarID (0 prepares a new item; then Groups), shows the
// card and on OK reads TovarID, the id of a new item.
class TdlgAddTovar : public TfrmParentDlg {
  Q_OBJECT
 public:
  explicit TdlgAddTovar(QWidget* parent = nullptr);

  int TovarID() const { return goods_.id; }
  void SetTovarID(int id);
  QString TovarName() const;
  void SetTovarName(const QString& name);
  void SetNewName(const QString& name) { SetTovarName(name); }
  // Checks exactly these groups.
  void SetGroups(const std::vector<int>& groups);
  std::vector<int> CheckedGroups() const;

  // Stores the item and its group; a new item gets its code when asked for.
  void btnOKClick() override;

  // Shows the file's picture and keeps it for OK; false (and the error drawn) when it cannot be read.
  bool LoadPicture(const QString& file_name);
  void PastePicture();
  // The image search of the web browser for the goods name.
  void SearchPicture() const;
  bool HasPicture() const;

  QLineEdit* edtName() const { return edt_name_; }
  QComboBox* edcTType() const { return edc_ttype_; }
  QLineEdit* edtMinAmount() const { return edt_min_amount_; }
  QLineEdit* edtOptAmount() const { return edt_opt_amount_; }
  QCheckBox* chbAutoCode() const { return chb_auto_code_; }
  TGoodsTagsTab* tshTags() const { return tsh_tags_; }
  QTabWidget* pgcTovar() const { return tabs_; }

  // The folder the picture watch looks into: "Pictures" in the program folder unless set.
  void SetPicturesFolder(std::filesystem::path folder) { pictures_folder_ = std::move(folder); }
  // One tick of the picture watch: with no picture shown, shows the newest JPEG of the folder saved
  // since the picture tab was entered. The stored photo is not changed.
  void WatchPictures();
  QListWidget* clbGroup() const { return clb_group_; }
  gui::ImageBox* imgPhoto() const { return img_photo_; }

 Q_SIGNALS:
  // The item was stored: whoever lists goods shows it as stored now.
  void TovarSaved(int tovar_id);

 private:
  void BuildMainTab(QTabWidget* tabs);
  void BuildPictureTab(QTabWidget* tabs);
  void PictureTabEntered(bool entered);
  std::filesystem::path PicturesFolder() const;
  void RebuildGroups();
  void FillMeasures();
  void ShowGoods();
  void ShowPhoto(const std::string& bytes);
  void GroupClicked(QListWidgetItem* item);
  // Documents book goods by code: an item without one is given one unless the user unticks it.
  void OfferCode(bool without_code);
  TGoodsRecord GoodsFromControls() const;

  TGoodsRecord goods_;
  std::optional<QByteArray> new_photo_;  // a picture chosen since the card was shown
  QLineEdit* edt_name_;
  QLineEdit* edt_sec_name_;
  QLineEdit* edt_short_desc_;
  QComboBox* edc_ttype_;
  QComboBox* elc_measure_;
  QLineEdit* edt_min_amount_;
  QLineEdit* edt_opt_amount_;
  QLineEdit* edt_term_good_;
  QLineEdit* edt_term_warn_;
  QCheckBox* chb_divisible_;
  QCheckBox* chb_auto_code_;
  QListWidget* clb_group_;
  gui::ImageBox* img_photo_;
  QPlainTextEdit* mem_descr_;
  QTabWidget* tabs_;
  QWidget* picture_page_ = nullptr;
  TGoodsTagsTab* tsh_tags_;
  QTimer* picture_watch_;
  std::filesystem::file_time_type form_shown_;
  std::filesystem::path pictures_folder_;
  bool checking_groups_ = false;
};

}  // namespace common
