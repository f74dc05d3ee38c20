/*
 * Keeps where a drawable object stands, which layers and areas it is on, and how it looks. areas_
 * and rects_ run in parallel: the rectangle at a position belongs to the area at that position, so
 * both must grow and shrink together. Editing setters open a ChangeScope first, so that the old
 * values reach the undo state, then write and call Changed(). The Replace and Forget methods write
 * the lists directly and record nothing.
 */
#include "dbmodel/model/graphical_object.h"

#include <algorithm>
#include <cmath>

#include "dbmodel/model/document.h"

namespace dbm {
namespace {

constexpr double kRectLimit = 1000000;

// The limit itself still passes: a coordinate of 1000000 or -1000000 is in range.
bool OutOfRange(const TModelRect& rect) {
  return std::fabs(rect.Left) > kRectLimit || std::fabs(rect.Top) > kRectLimit ||
         std::fabs(rect.Right) > kRectLimit || std::fabs(rect.Bottom) > kRectLimit;
}

}  // namespace

TGraphicalObject::TGraphicalObject(TDocument& document, TMemberListBase* list, const TModelRect& rect)
    : TDocumentMember(document, list) {
  // Without a main area both lists stay empty, and GetRect answers the zero rectangle until an
  // area is added or the placement is replaced.
  if (TArea* main = document.MainArea()) {
    areas_.push_back(main);
    rects_.push_back(rect);
  }
}

void TGraphicalObject::SetLocked(bool locked) {
  if (locked_ == locked) {
    return;
  }
  const ChangeScope scope(*this, StateCode::kChanged);
  locked_ = locked;
  Changed();
}

int TGraphicalObject::AreaIndex(const TArea* area) const {
  const auto found = std::find(areas_.begin(), areas_.end(), area);
  return found == areas_.end() ? -1 : static_cast<int>(found - areas_.begin());
}

int TGraphicalObject::CurrentAreaIndex() const {
  return AreaIndex(Document().CurrentArea());
}

TModelRect TGraphicalObject::RectAt(int position) const {
  return position >= 0 && position < static_cast<int>(rects_.size())
             ? rects_[static_cast<std::size_t>(position)]
             : TModelRect{};
}

TModelRect TGraphicalObject::GetRectOnArea(const TArea* area) const {
  return RectAt(AreaIndex(area));
}

TModelRect TGraphicalObject::GetRect() {
  const int position = CurrentAreaIndex();
  if (position < 0) {
    return {};
  }
  TModelRect& rect = rects_[static_cast<std::size_t>(position)];
  // An out-of-range rectangle is repaired in the stored list, not just in the answer, which is why
  // this getter is not const. The repair opens no undo state.
  if (OutOfRange(rect)) {
    rect = {0, 0, 100, 100};
  }
  return rect;
}

// The position must be valid and the caller must already hold a ChangeScope; neither is checked
// here.
void TGraphicalObject::StoreRect(int position, const TModelRect& rect) {
  rects_[static_cast<std::size_t>(position)] = rect;
  Changed();
  if (position == CurrentAreaIndex()) {
    Document().UpdateResizers(*this);
  }
}

void TGraphicalObject::SetRect(const TModelRect& rect) {
  const int position = CurrentAreaIndex();
  // Returning before the scope is made keeps an unchanged rectangle from opening an undo state. An
  // object that is not on the current area is left alone.
  if (position < 0 || SameModelRect(rects_[static_cast<std::size_t>(position)], rect)) {
    return;
  }
  const ChangeScope scope(*this, StateCode::kChanged);
  StoreRect(position, rect);
}

void TGraphicalObject::SetRectOnArea(int position, const TModelRect& rect) {
  if (position < 0 || position >= static_cast<int>(rects_.size()) ||
      SameModelRect(rects_[static_cast<std::size_t>(position)], rect)) {
    return;
  }
  const ChangeScope scope(*this, StateCode::kChanged);
  StoreRect(position, rect);
}

void TGraphicalObject::SetLeft(double x) {
  // Moves by the difference, so the size stays: with Left at 10, SetLeft(25) shifts both sides by
  // 15.
  MoveBy(x - GetRect().Left, 0);
}

void TGraphicalObject::SetTop(double y) {
  MoveBy(0, y - GetRect().Top);
}

void TGraphicalObject::MoveBy(double dx, double dy) {
  if (std::fabs(dx) < kModelEpsilon && std::fabs(dy) < kModelEpsilon) {
    return;
  }
  // The shift is made on a copy and stored through the virtual SetRect, so the comparison there
  // still sees the old rectangle and the undo record holds it.
  TModelRect rect = GetRect();
  OffsetModelRect(rect, dx, dy);
  SetRect(rect);
  Changed();
}

bool TGraphicalObject::ContainsPoint(const TModelPoint& point) {
  return CurrentAreaIndex() >= 0 && PointInModelRect(GetRect(), point);
}

bool TGraphicalObject::IsVisible() {
  TDocument& document = Document();
  // An object whose root is not the document, such as one taken out of its list, counts as hidden.
  if (GetRoot() != &document) {
    return false;
  }
  const TArea* current = document.CurrentArea();
  if (current == nullptr) {
    return false;
  }
  // Layers decide visibility on the main area only; elsewhere being on the area is enough. On the
  // main area an object on no layer is hidden, and one visible layer among several is enough to
  // show it.
  if (current != document.MainArea()) {
    return IsOnArea(current);
  }
  return std::any_of(layers_.begin(), layers_.end(), [](const TLayer* layer) { return layer->Visible(); });
}

void TGraphicalObject::AppendArea(TArea* area, const TModelRect& rect) {
  areas_.push_back(area);
  rects_.push_back(rect);
}

void TGraphicalObject::EraseArea(int position) {
  areas_.erase(areas_.begin() + position);
  rects_.erase(rects_.begin() + position);
}

void TGraphicalObject::AddToArea(TArea* area) {
  if (area == nullptr || IsOnArea(area)) {
    return;
  }
  const ChangeScope scope(*this, StateCode::kChanged);
  // The object starts on the new area with the rectangle of its first area, and from then on the
  // two are independent.
  AppendArea(area, FirstRect());
  Changed();
}

void TGraphicalObject::RemoveFromArea(TArea* area) {
  const int position = AreaIndex(area);
  if (area == nullptr || area == Document().MainArea() || position < 0) {
    return;
  }
  const ChangeScope scope(*this, StateCode::kChanged);
  // Visibility has to be read before the area is erased, since only an object that turns from
  // visible to hidden is deselected.
  const bool was_visible = IsVisible();
  EraseArea(position);
  if (was_visible && !IsVisible()) {
    if (DocumentHost* host = Document().Host()) {
      host->DeselectObject(*this);
    }
  }
  Changed();
}

void TGraphicalObject::AddToLayer(TLayer* layer) {
  if (layer == nullptr || IsOnLayer(layer)) {
    return;
  }
  const ChangeScope scope(*this, StateCode::kChanged);
  layers_.push_back(layer);
  Changed();
}

bool TGraphicalObject::IsOnLayer(const TLayer* layer) const {
  return std::find(layers_.begin(), layers_.end(), layer) != layers_.end();
}

TLayer* TGraphicalObject::LayerAt(int position) const {
  return position >= 0 && position < static_cast<int>(layers_.size())
             ? layers_[static_cast<std::size_t>(position)]
             : nullptr;
}

void TGraphicalObject::ReplacePlacement(std::vector<TArea*> areas, std::vector<TModelRect> rects) {
  areas_ = std::move(areas);
  rects_ = std::move(rects);
  // Restores the pairing when the lists read differ in length: three areas with two rectangles
  // give the third area a default one, and surplus rectangles are dropped.
  rects_.resize(areas_.size());
}

void TGraphicalObject::ForgetLayer(const TLayer* layer) {
  std::erase(layers_, layer);
}

void TGraphicalObject::ForgetArea(const TArea* area) {
  // Loops because ReplacePlacement does not filter duplicates, so an area may be listed more than
  // once. Unlike RemoveFromArea, this also drops the main area.
  for (int position = AreaIndex(area); position >= 0; position = AreaIndex(area)) {
    EraseArea(position);
  }
}

TTunableObject::TTunableObject(TDocument& document, TMemberListBase* list, const TModelRect& rect)
    : TGraphicalObject(document, list, rect) {}

void TTunableObject::SetBorderWidth(std::int32_t width) {
  if (border_width_ != width) {
    const ChangeScope scope(*this, StateCode::kChanged);
    border_width_ = width;
    Changed();
  }
}

void TTunableObject::SetBorderColor(TColor color) {
  if (border_color_ != color) {
    const ChangeScope scope(*this, StateCode::kChanged);
    border_color_ = color;
    Changed();
  }
}

void TTunableObject::SetFont(const TLogFont& font) {
  // Fonts are not compared first, so setting an equal font still opens or joins an undo state.
  const ChangeScope scope(*this, StateCode::kChanged);
  font_ = font;
  Changed();
}

void TTunableObject::SetFontColor(TColor color) {
  if (font_color_ != color) {
    const ChangeScope scope(*this, StateCode::kChanged);
    font_color_ = color;
    Changed();
  }
}

void TTunableObject::LoadLocked(bool locked) {
  // Readers run with undo recording off; the lock goes in directly.
  SetLocked(locked);
}

std::int32_t TTunableObject::ListPosition() const {
  return List() != nullptr ? List()->IndexOfMember(this) : -1;
}

}  // namespace dbm
