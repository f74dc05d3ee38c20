#pragma once

#include <cstdint>
#include <vector>

#include "dbmodel/core/geometry.h"
#include "dbmodel/core/log_font.h"
#include "dbmodel/model/document_member.h"

namespace dbm {

class TArea;
class TLayer;

// A Windows colour value 0x00BBGGRR.
using TColor = std::int32_t;
inline constexpr TColor kBlack = 0x000000;
inline constexpr TColor kWhite = 0xFFFFFF;
constexpr TColor RgbColor(int red, int green, int blue) {
  return red | (green << 8) | (blue << 16);
}

// A drawable member: the layers it is on, the subject areas it exists on with one rectangle per
// area (the first area is the one it was made on), and a lock against editing.
class TGraphicalObject : public TDocumentMember {
 public:
  // Puts the object on the document's main subject area with the rectangle, and on no layer.
  TGraphicalObject(TDocument& document, TMemberListBase* list, const TModelRect& rect);

  const std::vector<TLayer*>& Layers() const { return layers_; }
  const std::vector<TArea*>& Areas() const { return areas_; }
  const std::vector<TModelRect>& Rects() const { return rects_; }
  bool Locked() const { return locked_; }
  bool IsLocked() const { return locked_; }
  void SetLocked(bool locked);

  // The rectangle on the document's current subject area; the zero rectangle when not on it.
  virtual TModelRect GetRect();
  virtual void SetRect(const TModelRect& rect);
  virtual void SetLeft(double x);
  virtual void SetTop(double y);
  virtual bool IsVisible();
  virtual void MoveBy(double dx, double dy);
  virtual bool ContainsPoint(const TModelPoint& point);
  virtual void AddToArea(TArea* area);
  virtual void RemoveFromArea(TArea* area);

  void AddToLayer(TLayer* layer);
  bool IsOnLayer(const TLayer* layer) const;
  TLayer* LayerAt(int position) const;
  bool IsOnArea(const TArea* area) const { return AreaIndex(area) >= 0; }
  int AreaIndex(const TArea* area) const;
  // Position of the document's current subject area in Areas(); -1 when absent.
  int CurrentAreaIndex() const;
  TModelRect GetRectOnArea(const TArea* area) const;
  TModelRect RectAt(int position) const;
  TModelRect FirstRect() const { return RectAt(0); }
  void SetRectOnArea(int position, const TModelRect& rect);

  // Loaders: the placement read from a record or an XML element replaces the object's own.
  void ReplacePlacement(std::vector<TArea*> areas, std::vector<TModelRect> rects);
  void ReplaceLayers(std::vector<TLayer*> layers) { layers_ = std::move(layers); }
  // A layer or area that leaves the document leaves every object's lists.
  void ForgetLayer(const TLayer* layer);
  virtual void ForgetArea(const TArea* area);

 protected:
  // Stores the rectangle at the position; the selection handles follow when it is the current one.
  void StoreRect(int position, const TModelRect& rect);
  void AppendArea(TArea* area, const TModelRect& rect);
  void EraseArea(int position);

 private:
  std::vector<TLayer*> layers_;
  std::vector<TArea*> areas_;
  std::vector<TModelRect> rects_;
  bool locked_ = false;
};

// A drawable member with a look: border, font and font colour, and its saved drawing position.
class TTunableObject : public TGraphicalObject {
 public:
  TTunableObject(TDocument& document, TMemberListBase* list, const TModelRect& rect);

  std::int32_t BorderWidth() const { return border_width_; }
  void SetBorderWidth(std::int32_t width);
  TColor BorderColor() const { return border_color_; }
  void SetBorderColor(TColor color);
  const TLogFont& Font() const { return font_; }
  void SetFont(const TLogFont& font);
  TColor FontColor() const { return font_color_; }
  void SetFontColor(TColor color);
  std::int32_t OrderIndex() const { return order_index_; }
  void SetOrderIndex(std::int32_t index) { order_index_ = index; }

 protected:
  // Readers set the look without recording undo states.
  void LoadBorderWidth(std::int32_t width) { border_width_ = width; }
  void LoadBorderColor(TColor color) { border_color_ = color; }
  void LoadFont(const TLogFont& font) { font_ = font; }
  void LoadFontColor(TColor color) { font_color_ = color; }
  void LoadLocked(bool locked);
  // The position in its list, written as the order index; -1 when in none.
  std::int32_t ListPosition() const;

 private:
  std::int32_t border_width_ = 1;
  TColor border_color_ = kBlack;
  TLogFont font_;
  TColor font_color_ = kBlack;
  std::int32_t order_index_ = 0;
};

}  // namespace dbm
