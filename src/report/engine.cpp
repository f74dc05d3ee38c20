/*
 * Turns a template and its datasets into pages of positioned items. Run goes through the
 * template's pages: title and header, master bands with their groups and details, then summary and
 * footer. EmitBand lays a band out relative to its own corner, breaks or splits the page where
 * needed and has Place add the items to the newest page. Expressions call back into Run for
 * fields, names and totals and see them as they stand, so the order in which rows, line numbers
 * and totals change decides what is printed. Prepare runs it all again when the page total is
 * wanted.
 */
#include "report/engine.h"

#include <utility>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <tuple>

#include "report/barcode.h"
#include "report/compiled_template.h"
#include "report/evaluator.h"
#include "report/formatting.h"
#include "report/rich_text.h"
#include "report/template_data.h"
#include "report/text_fit.h"

namespace report {
namespace {

// Inner padding of text objects.
constexpr double kTextPadding = 0.5;
// Variables may use other variables, and one that reaches itself would recurse without end. 32
// nested evaluations pass, the next one throws.
constexpr int kMaxVariableDepth = 32;

// The row a dataset stands on while the report runs.
struct CurrentRow {
  std::vector<std::string> fields;
  std::vector<Value> values;
  // False before a band's first fetch and for a dataset without rows. Field then gives null and
  // does not check whether the field exists.
  bool valid = false;
};

struct AggregateState {
  Value sum;
  std::int64_t count = 0;
  Value min;
  Value max;
};

// One pass over the template, good for a single Execute: the report is moved out at the end and
// the rows and totals are not reset. Most constructor arguments are kept by reference and must
// outlive the run. The clock is read once, so DATE and TIME are the same on all pages of the pass.
class Run : public EvalScope {
 public:
  Run(const CompiledTemplate& compiled, const FunctionRegistry& functions, const TextMeasurer& measurer,
      const std::map<std::string, DataSource*>& datasets, const std::map<std::string, Value>& parameters,
      const std::filesystem::path& picture_folder, const base::FormatSettings& settings, int total_pages)
      : compiled_(compiled),
        functions_(functions),
        measurer_(measurer),
        datasets_(datasets),
        parameters_(parameters),
        picture_folder_(picture_folder),
        settings_(settings),
        total_pages_(total_pages),
        now_(base::Now()) {}

  PreparedReport Execute() {
    for (const CompiledPage& page : compiled_.pages) {
      page_ = &page;
      StartPage(true);
      for (const CompiledBand* master : page.masters) {
        ProcessDataBand(*master);
      }
      if (page.summary != nullptr) {
        EmitBand(*page.summary);
      }
      FinishPage();
    }
    return std::move(report_);
  }

  // ---- EvalScope ----

  Value Field(const Expr& field) override {
    CurrentRow& row = RowOf(field.dataset);
    if (!row.valid) {
      return {};
    }
    const std::string upper = UpperAscii(field.name);
    for (std::size_t i = 0; i < row.fields.size(); ++i) {
      if (UpperAscii(row.fields[i]) == upper) {
        return row.values[i];
      }
    }
    throw ReportError("dataset '" + field.dataset + "' has no field '" + field.name + "'");
  }

  // Looks a name up in a fixed order: built-in names first, then parameters, then the template's
  // variables, so a parameter hides a variable of the same name. A variable is evaluated at each
  // use and so follows the current row.
  Value Name(const Expr& name) override {
    const std::string upper = UpperAscii(name.name);
    // The page is added to the report before its bands are laid out, so the count is the number of
    // the page being filled, starting at 1.
    if (upper == "PAGE") {
      return Value(static_cast<std::int64_t>(report_.pages.size()));
    }
    if (upper == "TOTALPAGES") {
      return Value(static_cast<std::int64_t>(total_pages_));
    }
    if (upper == "LINE") {
      return Value(line_);
    }
    if (upper == "DATE") {
      return Value(DateTime{base::DateOf(now_)});
    }
    if (upper == "TIME") {
      return Value(DateTime{base::TimeOf(now_)});
    }
    if (const auto parameter = parameters_.find(upper); parameter != parameters_.end()) {
      return parameter->second;
    }
    const auto it = compiled_.variables.find(upper);
    if (it == compiled_.variables.end()) {
      throw ReportError("unknown variable '" + name.name + "'");
    }
    if (++variable_depth_ > kMaxVariableDepth) {
      variable_depth_ = 0;
      throw ReportError("variable '" + name.name + "' refers to itself");
    }
    Value value = Evaluate(*it->second, *this, functions_);
    --variable_depth_;
    return value;
  }

  const base::FormatSettings& Settings() const override { return settings_; }

  // Totals are kept per call node, not per text: two nodes with the same text have two states.
  // With no values yet SUM and COUNT give 0, while AVG, MIN and MAX give null.
  Value Aggregate(const Expr& call) override {
    const AggregateState& state = aggregates_[&call];
    const std::string& function = compiled_.aggregates.at(&call).function;
    if (function == "COUNT") {
      return Value(state.count);
    }
    if (function == "SUM") {
      return state.sum.IsNull() ? Value(std::int64_t{0}) : state.sum;
    }
    if (function == "AVG") {
      return state.count == 0 ? Value() : Divide(state.sum, Value(state.count));
    }
    return function == "MIN" ? state.min : state.max;
  }

 private:
  // ---- data ----

  DataSource& SourceOf(const std::string& dataset) {
    const auto it = datasets_.find(UpperAscii(dataset));
    if (it == datasets_.end()) {
      throw ReportError("dataset '" + dataset + "' is not bound");
    }
    return *it->second;
  }

  // A template query adds its own parameters, evaluated where it opens, after the band's.
  DataParams QueryParams(const std::string& upper_dataset, DataParams params) {
    const auto it = compiled_.queries.find(upper_dataset);
    if (it != compiled_.queries.end()) {
      for (const auto& [name, expr] : it->second.params) {
        params.emplace_back(name, Evaluate(*expr, *this, functions_));
      }
    }
    return params;
  }

  // A dataset no band iterates shows the row its source is on.
  CurrentRow& RowOf(const std::string& dataset) {
    // Reads the row on first use and keeps it for the rest of the run. A band over the same
    // dataset puts it aside while it goes through its own rows and gives it back afterwards.
    const std::string key = UpperAscii(dataset);
    auto it = rows_.find(key);
    if (it == rows_.end()) {
      // A query parameter that reads its own query through a variable would open it forever.
      if (!opening_.insert(key).second) {
        throw ReportError("dataset '" + dataset + "' is read by the parameters that open it");
      }
      auto cursor = compiled_.queries.count(key) != 0 ? SourceOf(dataset).Open(QueryParams(key, {}))
                                                      : SourceOf(dataset).OpenCurrent();
      opening_.erase(key);
      CurrentRow row;
      row.fields = cursor->Fields();
      row.valid = cursor->Fetch(row.values);
      it = rows_.emplace(key, std::move(row)).first;
    }
    return it->second;
  }

  // Adds the current row to the totals that belong to this band. A call without argument counts
  // rows; with one, null values are skipped and not counted, so the average of 10, null and 20 is
  // 30 / 2 = 15.
  void Accumulate(const CompiledBand& band) {
    for (const auto& [call, aggregate] : compiled_.aggregates) {
      if (aggregate.target != &band) {
        continue;
      }
      AggregateState& state = aggregates_[call];
      if (!aggregate.argument) {
        ++state.count;
        continue;
      }
      const Value value = Evaluate(*aggregate.argument, *this, functions_);
      if (value.IsNull()) {
        continue;
      }
      ++state.count;
      state.sum = state.sum.IsNull() ? value : Add(state.sum, value, settings_);
      if (state.min.IsNull() || Compare(value, state.min) < 0) {
        state.min = value;
      }
      if (state.max.IsNull() || Compare(value, state.max) > 0) {
        state.max = value;
      }
    }
  }

  void ResetAggregates(const CompiledBand* reset_on, bool page) {
    for (const auto& [call, aggregate] : compiled_.aggregates) {
      // Without the null test the page reset, which passes no band, would also clear totals whose
      // own `reset_on` is null.
      if ((reset_on != nullptr && aggregate.reset_on == reset_on) || (page && aggregate.per_page)) {
        aggregates_[call] = {};
      }
    }
  }

  // Goes through a band's rows. For each row it finds the outermost group that changed, prints the
  // footers of the old groups, starts a page if asked, prints the new group headers, then the band
  // itself and its details. The order matters: footers need the old row and the old totals, so
  // they come before the reset and the page break. At the end the dataset's row and the line
  // number are put back for the band outside.
  void ProcessDataBand(const CompiledBand& band) {
    ++report_.data_bands;
    const std::string& dataset = band.source->dataset;
    DataParams params;
    for (const auto& [name, expr] : band.params) {
      params.emplace_back(name, Evaluate(*expr, *this, functions_));
    }
    const std::string key = UpperAscii(dataset);
    // The parameters are evaluated while the dataset still has its outer row, so a band nested
    // over the same dataset can be filtered by that row.
    auto cursor = SourceOf(dataset).Open(QueryParams(key, std::move(params)));
    // Nested use of the same dataset gets its row back afterwards.
    std::optional<CurrentRow> saved;
    if (const auto it = rows_.find(key); it != rows_.end()) {
      saved = it->second;
    }
    // The reference holds through nested bands: std::map does not move its entries, and a nested
    // band over the same dataset finds this one as `saved` and restores it instead of erasing it.
    CurrentRow& row = rows_[key];
    row.fields = cursor->Fields();
    row.valid = false;
    const std::int64_t saved_line = line_;
    ResetAggregates(&band, false);

    std::vector<Value> group_values(band.groups.size());
    std::vector<Value> previous;
    std::int64_t line = 0;
    std::vector<Value> values;
    while (cursor->Fetch(values)) {
      row.values = std::move(values);
      row.valid = true;
      ++line;
      ++report_.data_rows;
      // Index of the outermost group whose value changed; the number of groups means none. With
      // groups country and city, a new city gives 1 and closes the city alone, a new country gives
      // 0 and closes both. On the first row a band with groups gets 0, so all headers appear.
      std::size_t changed = band.groups.size();
      for (std::size_t i = 0; i < band.groups.size(); ++i) {
        Value v = Evaluate(*band.groups[i]->condition, *this, functions_);
        if (changed == band.groups.size() && (line == 1 || Compare(v, group_values[i]) != 0)) {
          changed = i;
        }
        group_values[i] = std::move(v);
      }
      if (line > 1 && changed < band.groups.size()) {
        // Footers close the old groups on the row that belonged to them.
        std::swap(row.values, previous);
        line_ = line - 1;
        CloseGroups(band, changed);
        std::swap(row.values, previous);
      }
      // The page breaks after the old footers and before the new headers. The first row asks for
      // no break, so the band starts on the page already begun.
      if (line > 1 && (band.source->start_new_page ||
                       (changed < band.groups.size() && band.groups[changed]->source->start_new_page))) {
        NewPage();
      }
      line_ = line;
      for (std::size_t i = changed; i < band.groups.size(); ++i) {
        // Cleared after the old footer printed the total and before the new header and row, which
        // start the next one.
        ResetAggregates(band.groups[i], false);
        EmitBand(*band.groups[i]);
      }
      EmitBand(band, true);
      for (const CompiledBand* detail : band.details) {
        ProcessDataBand(*detail);
        line_ = line;
      }
      // Kept for the footers, as the next fetch replaces the row before a change of group can be
      // noticed.
      previous = row.values;
      values.clear();
    }
    // Without rows no header was printed, so there is no group to close.
    if (line > 0) {
      line_ = line;
      CloseGroups(band, 0);
    }
    if (saved) {
      row = std::move(*saved);
    } else {
      rows_.erase(key);
    }
    line_ = saved_line;
  }

  // Inner groups close before outer ones. With three groups and `from` 1 the footers of group 2
  // and then 1 are printed, and group 0 stays open.
  void CloseGroups(const CompiledBand& band, std::size_t from) {
    for (std::size_t i = band.groups.size(); i-- > from;) {
      if (band.groups[i]->footer != nullptr) {
        EmitBand(*band.groups[i]->footer);
      }
    }
  }

  // ---- pages ----

  double BodyBottom() const {
    const Page& page = *page_->source;
    // The footer's designed height is reserved, not the one it is laid out with. A page 297 high
    // with a margin of 10 and a footer of 15 has its body end at 272.
    const double footer = page_->page_footer != nullptr ? page_->page_footer->source->height : 0;
    return page.PaperHeight() - page.margin_bottom - footer;
  }

  void StartPage(bool first) {
    const Page& page = *page_->source;
    // The new page comes first, because PAGE and Place go by the newest page. Page totals are
    // cleared before the header, which may show them.
    report_.pages.push_back({page.PaperWidth(), page.PaperHeight(), {}});
    ResetAggregates(nullptr, true);
    y_ = page.margin_top;
    if (first && page_->title != nullptr) {
      EmitBand(*page_->title);
    }
    if (page_->page_header != nullptr) {
      EmitBand(*page_->page_header);
    }
    // The body begins under title and header. While `y_` still equals this, the page holds no body
    // band yet, and EmitBand does not break it.
    body_top_ = y_;
  }

  // Lays the footer out when the page ends, so that page totals hold the rows shown on it. It goes
  // to its fixed place and not through EmitBand, so `y_` stays and no break can follow.
  void FinishPage() {
    if (page_->page_footer != nullptr) {
      const CompiledBand& footer = *page_->page_footer;
      in_footer_ = true;
      Place(footer, Layout(footer), BodyBottom());
      in_footer_ = false;
    }
  }

  void NewPage() {
    FinishPage();
    StartPage(false);
  }

  // ---- bands and objects ----

  struct LaidOut {
    double height = 0;
    std::vector<PageItem> items;  // relative to the band's top-left corner
  };

  // A data band's row is added to the totals once its page is known, so that page totals include it
  // on the page where it shows.
  void EmitBand(const CompiledBand& band, bool accumulate = false) {
    if (EmitInNextColumn(band, accumulate)) {
      return;
    }
    // Another band ends the row of columns, so the next row of the columned band starts on the
    // left again.
    columned_ = nullptr;
    LaidOut laid = Layout(band);
    // A band that does not fit goes to the next page, unless the page holds nothing else yet.
    // One taller than a whole page is split where it starts instead.
    const bool breaks = !in_footer_ && y_ + laid.height > BodyBottom() + 1e-9 && y_ > body_top_ + 1e-9 &&
                        laid.height <= BodyBottom() - body_top_ + 1e-9 &&
                        band.source->type != BandType::kPageHeader &&
                        band.source->type != BandType::kReportTitle;
    // With a body from 30 to 272, a band 50 high at 240 would end at 290 and moves on; one 300
    // high exceeds the body's 242 and is split instead. Header and title bands are left out, since
    // StartPage emits them and a break there would enter it again.
    if (breaks) {
      NewPage();
    }
    if (accumulate) {
      Accumulate(band);
    }
    if (breaks || accumulate) {
      // The page number and the totals may have changed.
      laid = Layout(band);
    }
    // Reached by a band taller than the body, and also by one that grew past the bottom in the
    // second layout, after the page had been chosen.
    if (!in_footer_ && y_ + laid.height > BodyBottom() + 1e-9 && laid.height > 1e-9) {
      PlaceSplit(band, laid);
    } else {
      if (band.source->columns > 1) {
        // The first column is filled now, so 1 is the next free one. `y_` goes below this row at
        // once; EmitInNextColumn works with `row_top_`.
        columned_ = &band;
        column_ = 1;
        row_top_ = y_;
        row_height_ = laid.height;
      }
      Place(band, laid, y_);
      y_ += laid.height;
    }
    if (band.child != nullptr) {
      EmitBand(*band.child);
    }
  }

  // A data band of several columns fills a row of them left to right before it goes down: its row
  // goes beside the last one while that row has a free column. The row is as tall as its tallest.
  bool EmitInNextColumn(const CompiledBand& band, bool accumulate) {
    if (columned_ != &band || column_ >= band.source->columns) {
      return false;
    }
    if (accumulate) {
      Accumulate(band);
    }
    const LaidOut laid = Layout(band);
    Place(band, laid, row_top_, column_ * ColumnWidth(band));
    if (laid.height > row_height_) {
      // `y_` stands below the row already, so it moves by the difference alone: a row of 10 that
      // gets a neighbour of 14 moves it by 4.
      y_ += laid.height - row_height_;
      row_height_ = laid.height;
    }
    ++column_;
    return true;
  }

  double ColumnWidth(const CompiledBand& band) const {
    if (band.source->column_width > 0) {
      return band.source->column_width;
    }
    const Page& page = *page_->source;
    return (page.PaperWidth() - page.margin_left - page.margin_right) / band.source->columns;
  }

  // A band taller than the page body is cut at the bottom of each page: what starts above the cut
  // stays, the rest goes on, the cut moved up to the top of a text line it would cross. Lines and
  // filled rectangles crossing it are cut into their parts on either page.
  void PlaceSplit(const CompiledBand& band, const LaidOut& laid) {
    // `offset` is how much of the band has been placed; a slice goes to `y_ - offset`, so its
    // first height lands on `y_`. With a body from 30 to 272 and no text in the way, a band 300
    // high starting at 240 shows 32 there, 242 on the next page (cut at 274) and the last 26 on a
    // third.
    double offset = 0;
    for (;;) {
      const double room = BodyBottom() - y_;
      if (laid.height - offset <= room + 1e-9) {
        // One more than the height, so that a frame line lying exactly on the bottom edge is still
        // inside the slice.
        Place(band, Slice(laid, offset, laid.height + 1), y_ - offset);
        y_ += laid.height - offset;
        return;
      }
      double cut = offset + room;
      for (const PageItem& item : laid.items) {
        // A text from 30 to 35 under a cut at 32 moves the cut to 30. A text that starts at
        // `offset` does not move it, or the cut would fall back to `offset` and the loop would get
        // no further.
        if (const auto* text = std::get_if<TextItem>(&item);
            text && text->top < cut && text->top + text->height > cut + 1e-9 && text->top > offset + 1e-9) {
          cut = std::min(cut, text->top);
        }
      }
      Place(band, Slice(laid, offset, cut), y_ - offset);
      NewPage();
      offset = cut;
    }
  }

  // The items of a laid-out band that show between two heights (band coordinates).
  static LaidOut Slice(const LaidOut& laid, double from, double to) {
    LaidOut part;
    part.height = to - from;
    // Half open, with the same tolerance at both ends: an item that starts right on the cut falls
    // into the later slice and not into both. Texts and images go whole with the slice their top
    // is in.
    const auto starts_inside = [&](double top) { return top >= from - 1e-9 && top < to - 1e-9; };
    for (const PageItem& item : laid.items) {
      if (const auto* text = std::get_if<TextItem>(&item)) {
        if (starts_inside(text->top))
          part.items.push_back(item);
      } else if (const auto* image = std::get_if<ImageItem>(&item)) {
        if (starts_inside(image->bounds.top))
          part.items.push_back(item);
      } else if (const auto* line = std::get_if<LineItem>(&item)) {
        const double top = std::min(line->y1, line->y2);
        const double bottom = std::max(line->y1, line->y2);
        if (bottom < from - 1e-9 || top >= to - 1e-9 || (bottom == top && !starts_inside(top)))
          continue;
        LineItem clipped = *line;
        if (line->x1 == line->x2) {  // vertical frame lines continue on the next page
          clipped.y1 = std::max(top, from);
          clipped.y2 = std::min(bottom, to);
        }
        part.items.push_back(clipped);
      } else if (const auto* rect = std::get_if<RectItem>(&item)) {
        const double top = rect->bounds.top;
        const double bottom = top + rect->bounds.height;
        if (bottom <= from + 1e-9 || top >= to - 1e-9)
          continue;
        RectItem clipped = *rect;
        clipped.bounds.top = std::max(top, from);
        clipped.bounds.height = std::min(bottom, to) - clipped.bounds.top;
        part.items.push_back(clipped);
      }
    }
    return part;
  }

  // Adds copies of the items to the newest page, moved from band to page coordinates: right by the
  // margin and the column's offset, down by `top`. NewPage must come before this call when the
  // band belongs on the next page.
  void Place(const CompiledBand& band, const LaidOut& laid, double top, double column_left = 0) {
    const double left = page_->source->margin_left + column_left;
    const BandRole role = band.source->type == BandType::kPageHeader   ? BandRole::kPageHeader
                          : band.source->type == BandType::kPageFooter ? BandRole::kPageFooter
                                                                       : BandRole::kBody;
    auto& items = report_.pages.back().items;
    for (PageItem item : laid.items) {
      std::visit(
          [&](auto& i) {
            using T = std::decay_t<decltype(i)>;
            if constexpr (std::is_same_v<T, TextItem>) {
              i.role = role;
              i.left += left;
              i.top += top;
            } else if constexpr (std::is_same_v<T, LineItem>) {
              i.x1 += left;
              i.x2 += left;
              i.y1 += top;
              i.y2 += top;
            } else {
              i.bounds.left += left;
              i.bounds.top += top;
            }
          },
          item);
      items.push_back(std::move(item));
    }
  }

  // Objects are laid out from the top down; a text that stretches pushes every object that starts
  // below its designed bottom and overlaps it sideways down by as much as it grew.
  struct Growth {
    double left, right, bottom, by;
  };

  // Takes the largest push, not the sum, because `by` already holds the push its own object
  // received. If A grows by 4 and B under it by 3, B is noted with 7, and C below both moves by 7,
  // not 11.
  static double ShiftFor(const Rect& r, const std::vector<Growth>& growths) {
    double shift = 0;
    for (const Growth& g : growths) {
      if (r.top >= g.bottom - 1e-6 && r.left < g.right - 1e-6 && r.left + r.width > g.left + 1e-6) {
        shift = std::max(shift, g.by);
      }
    }
    return shift;
  }

  // Where one object of a band was placed: its designed and laid rectangles.
  struct Placed {
    const CompiledObject* object;
    Rect designed;
    double top;
    double height;
  };

  // EmitBand may lay a band out twice and each layout may take two passes, so the expressions of
  // an object can run several times. Layout must therefore leave the totals alone; Accumulate is a
  // separate step.
  LaidOut Layout(const CompiledBand& band) {
    std::vector<Placed> placed;
    LaidOut out = LayoutPass(band, {}, placed);
    if (!band.source->stretch_row) {
      return out;
    }
    // The texts beside a grown one take its bottom; a second pass lays the band out with them.
    std::map<const CompiledObject*, double> heights;
    for (const Placed& grown : placed) {
      if (grown.height <= grown.designed.height + 1e-6) {
        continue;
      }
      for (const Placed& other : placed) {
        const bool text = std::holds_alternative<TextObject>(other.object->source->body) ||
                          std::holds_alternative<RichTextObject>(other.object->source->body);
        const bool beside = other.designed.top < grown.designed.top + grown.designed.height - 1e-6 &&
                            grown.designed.top < other.designed.top + other.designed.height - 1e-6;
        // Texts pushed down by a different amount no longer stand in the same row and keep their
        // height.
        if (text && beside &&
            std::abs(other.top - other.designed.top - (grown.top - grown.designed.top)) < 1e-6) {
          double& height = heights[other.object];
          // The height that ends level with the grown text. If that one runs from 0 to 12 and this
          // one starts at 1, it becomes 11; among several grown ones the largest wins.
          height = std::max({height, other.height, grown.top + grown.height - other.top});
        }
      }
    }
    if (heights.empty()) {
      return out;
    }
    placed.clear();
    return LayoutPass(band, heights, placed);
  }

  LaidOut LayoutPass(const CompiledBand& band, const std::map<const CompiledObject*, double>& heights,
                     std::vector<Placed>& placed) {
    LaidOut out;
    out.height = band.source->height;
    std::vector<const CompiledObject*> order;
    for (const CompiledObject& object : band.objects) {
      order.push_back(&object);
    }
    // From the top down, so that the growth of what lies above is known when an object is placed.
    // Objects of equal top keep the template's order.
    std::stable_sort(order.begin(), order.end(), [](const CompiledObject* a, const CompiledObject* b) {
      return a->source->bounds.top < b->source->bounds.top;
    });
    std::vector<Growth> growths;
    // The space under the lowest object stays when the objects above it grow.
    double designed_bottom = 0;
    double laid_bottom = 0;
    for (const CompiledObject* object : order) {
      Rect b = object->source->bounds;
      designed_bottom = std::max(designed_bottom, b.top + b.height);
      const double shift = ShiftFor(b, growths);
      b.top += shift;
      if (const auto height = heights.find(object); height != heights.end()) {
        b.height = std::max(b.height, height->second);
      }
      // A height taken from the row counts as growth for what lies below.
      const double taken = b.height - object->source->bounds.height;
      double grown = 0;
      std::visit(
          [&](const auto& body) {
            using T = std::decay_t<decltype(body)>;
            if constexpr (std::is_same_v<T, TextObject>) {
              grown = LayoutText(*object, body, b, out);
              // The full displacement is noted: the push received, the height taken from the row
              // and the text's own growth. The bottom stays the designed one, because ShiftFor
              // compares it with designed tops.
              if (shift + taken + grown > 1e-6) {
                growths.push_back({b.left, b.left + b.width,
                                   object->source->bounds.top + object->source->bounds.height,
                                   shift + taken + grown});
              }
            } else if constexpr (std::is_same_v<T, LineObject>) {
              out.items.emplace_back(
                  LineItem{b.left, b.top, b.left + b.width, b.top + b.height, body.thickness, body.color});
            } else if constexpr (std::is_same_v<T, RectObject>) {
              out.items.emplace_back(RectItem{b, body.thickness, body.color, body.fill});
            } else if constexpr (std::is_same_v<T, PictureObject>) {
              LayoutPicture(*object, body, b, out);
            } else if constexpr (std::is_same_v<T, RichTextObject>) {
              grown = LayoutRichText(*object, body, b, out);
              if (shift + taken + grown > 1e-6) {
                growths.push_back({b.left, b.left + b.width,
                                   object->source->bounds.top + object->source->bounds.height,
                                   shift + taken + grown});
              }
            } else if constexpr (std::is_same_v<T, CrossTabObject>) {
              grown = LayoutCrossTab(body, b, out);
              if (shift + taken + grown > 1e-6) {
                growths.push_back({b.left, b.left + b.width,
                                   object->source->bounds.top + object->source->bounds.height,
                                   shift + taken + grown});
              }
            } else {
              const std::string data = Evaluate(*object->expression, *this, functions_).AsString();
              for (PageItem& item : DrawBarcode(body.type, data, b, body.show_text)) {
                out.items.push_back(std::move(item));
              }
            }
          },
          object->source->body);
      laid_bottom = std::max(laid_bottom, b.top + b.height + grown);
      placed.push_back({object, object->source->bounds, b.top, b.height + grown});
    }
    // A band 20 high whose lowest object ends at 15 keeps its 5 of space below: if that object now
    // ends at 22, the band becomes 20 + 22 - 15 = 27.
    out.height = std::max(out.height, band.source->height + laid_bottom - designed_bottom);
    return out;
  }

  // The text of the object; `typed` gets the value when the text is one number or date alone.
  std::string ObjectText(const CompiledObject& object, const TextObject& text,
                         std::optional<TypedValue>& typed) {
    std::string out;
    std::size_t expressions = 0;
    bool literal_text = false;
    for (const TextSegment& segment : object.segments) {
      if (segment.expression) {
        const Value value = Evaluate(*segment.expression, *this, functions_);
        out += DisplayText(value, text.format, settings_);
        if (++expressions == 1) {
          typed = TypedOf(value, text.format);
        }
      } else {
        out += segment.literal;
        literal_text = literal_text || segment.literal.find_first_not_of(" \t\r\n") != std::string::npos;
      }
    }
    // The value goes along only if the text is that value alone: one expression with at most
    // blanks around it. 'Total: 12.50' has a literal and loses it, and so do two expressions in a
    // row.
    if (expressions != 1 || literal_text) {
      typed.reset();
    }
    return out;
  }

  // Null and text give no value. The pattern is passed on if the format is of the value's own
  // kind, otherwise it stays empty.
  static std::optional<TypedValue> TypedOf(const Value& value, const DisplayFormat& format) {
    if (value.kind() == Value::Kind::kDateTime) {
      return TypedValue{TypedValue::Kind::kDate, value.AsFloat(),
                        format.kind == DisplayFormat::Kind::kDate ? format.pattern : std::string()};
    }
    if (value.IsNumber() && !value.IsNull()) {
      return TypedValue{TypedValue::Kind::kNumber, value.AsFloat(),
                        format.kind == DisplayFormat::Kind::kNumber ? format.pattern : std::string()};
    }
    return std::nullopt;
  }

  // Lays the text out in `b` (its place after shifting); returns how much it grew by stretching.
  double LayoutText(const CompiledObject& object, const TextObject& text, Rect b, LaidOut& out) {
    // The height at entry, which already includes what the row gave. The result is thus the text's
    // own growth, and LayoutPass adds the rest itself.
    const double designed_height = b.height;
    std::optional<TypedValue> typed;
    const std::string content = ObjectText(object, text, typed);
    const double inner_width = std::max(0.0, b.width - 2 * kTextPadding);
    const FittedText fitted =
        FitText(measurer_, text.font, content, inner_width, b.height, text.word_wrap, text.stretch);
    const std::vector<std::string>& lines = fitted.lines;
    const double line_height = measurer_.LineHeight(fitted.font);
    const double needed = line_height * static_cast<double>(lines.size());
    // What did not fit even in a smaller font grows the box, stretching or not: nothing is cut.
    if (needed > b.height + 1e-6) {
      b.height = needed;
      out.height = std::max(out.height, b.top + b.height);
    }
    const std::size_t shown = lines.size();
    double top = b.top;
    const double used = line_height * static_cast<double>(shown);
    if (text.valign == VAlign::kCenter) {
      top += (b.height - used) / 2;
    } else if (text.valign == VAlign::kBottom) {
      top += b.height - used;
    }
    if (text.fill) {
      out.items.emplace_back(RectItem{b, 0, 0, text.fill});
    }
    bool began = false;
    for (std::size_t i = 0; i < shown && i < lines.size(); ++i) {
      if (lines[i].empty()) {
        continue;
      }
      TextItem item;
      item.continued = std::exchange(began, true);
      item.left = b.left + kTextPadding;
      item.top = top + line_height * static_cast<double>(i);
      item.width = inner_width;
      item.height = line_height;
      item.text = lines[i];
      item.font = fitted.font;
      item.align = text.halign;
      item.color = text.color;
      if (lines.size() == 1) {
        item.typed = typed;
      }
      out.items.emplace_back(std::move(item));
    }
    const Frame& f = text.frame;
    const double right = b.left + b.width;
    const double bottom = b.top + b.height;
    const auto add_line = [&](bool on, double x1, double y1, double x2, double y2) {
      if (on) {
        out.items.emplace_back(LineItem{x1, y1, x2, y2, f.width, 0});
      }
    };
    add_line(f.top, b.left, b.top, right, b.top);
    add_line(f.bottom, b.left, bottom, right, bottom);
    add_line(f.left, b.left, b.top, b.left, bottom);
    add_line(f.right, right, b.top, right, bottom);
    return b.height - designed_height;
  }

  // A word, a blank or a line break of a rich text, in its run's style.
  struct RichPiece {
    std::string text;
    const RichRun* run;
    double width = 0;
  };

  // Lays the rich text out in `b` line by line, each line as tall as its largest font; pieces of one
  // style next to each other become one text item. Returns how much it grew by stretching.
  double LayoutRichText(const CompiledObject& object, const RichTextObject& rich, Rect b, LaidOut& out) {
    std::string markup;
    for (const TextSegment& segment : object.segments) {
      // Values are escaped, so a character in the data that means something in the markup is shown
      // as it is. Literals are the template's and are parsed.
      markup +=
          segment.expression
              ? EscapeRichText(DisplayText(Evaluate(*segment.expression, *this, functions_), {}, settings_))
              : segment.literal;
    }
    // `runs` must stay in place to the end: each piece points to its run.
    const std::vector<RichRun> runs = ParseRichText(markup);
    const double inner_width = std::max(0.0, b.width - 2 * kTextPadding);
    // Lines of pieces; a word wider than a whole line stands on a line of its own.
    std::vector<std::vector<RichPiece>> lines(1);
    double x = 0;
    for (const RichRun& run : runs) {
      if (run.text == "\n") {
        lines.emplace_back();
        x = 0;
        continue;
      }
      const Font font = RunFont(rich.font, run);
      std::size_t start = 0;
      while (start < run.text.size()) {
        // Splits a run into stretches of blanks and of other characters: 'ab  cd' gives 'ab', two
        // blanks and 'cd'. Lines break between them.
        const bool blank = run.text[start] == ' ';
        std::size_t end = start;
        while (end < run.text.size() && (run.text[end] == ' ') == blank) {
          ++end;
        }
        RichPiece piece{run.text.substr(start, end - start), &run, 0};
        piece.width = measurer_.TextWidth(font, piece.text);
        start = end;
        // With 50 of width and 40 used, a word of 15 would reach 55 and starts a new line. At the
        // start of a line `x` is 0 and the word stays, however wide, as a new line would not help.
        if (!blank && x > 0 && x + piece.width > inner_width + 1e-6) {
          // Blanks at the end of a line are dropped.
          while (!lines.back().empty() && lines.back().back().text.front() == ' ') {
            lines.back().pop_back();
          }
          lines.emplace_back();
          x = 0;
        }
        if (blank && x == 0 && lines.size() > 1) {
          continue;  // nor do they start the next one
        }
        x += piece.width;
        lines.back().push_back(std::move(piece));
      }
    }
    std::vector<double> heights;
    double needed = 0;
    for (const auto& line : lines) {
      // The object's own font sets the least height, so a line without pieces still takes up room.
      double height = measurer_.LineHeight(rich.font);
      for (const RichPiece& piece : line) {
        height = std::max(height, measurer_.LineHeight(RunFont(rich.font, *piece.run)));
      }
      heights.push_back(height);
      needed += height;
    }
    const double designed_height = b.height;
    if (rich.stretch && needed > b.height) {
      b.height = needed;
      out.height = std::max(out.height, b.top + b.height);
    }
    if (rich.fill) {
      out.items.emplace_back(RectItem{b, 0, 0, rich.fill});
    }
    double top = b.top;
    for (std::size_t i = 0; i < lines.size(); ++i) {
      // Without stretching, lines that do not fit are cut off (the first one always shows).
      if (i > 0 && top + heights[i] > b.top + b.height + 1e-6) {
        break;
      }
      double left = b.left + kTextPadding;
      for (std::size_t p = 0; p < lines[i].size();) {
        const RichRun* run = lines[i][p].run;
        TextItem item;
        item.font = RunFont(rich.font, *run);
        // Smaller type on a line with larger type sits on the same bottom.
        item.height = measurer_.LineHeight(item.font);
        item.left = left;
        item.top = top + heights[i] - item.height;
        item.color = run->color.value_or(rich.color);
        for (; p < lines[i].size() && lines[i][p].run == run; ++p) {
          item.text += lines[i][p].text;
          item.width += lines[i][p].width;
        }
        left += item.width;
        if (item.text.find_first_not_of(' ') != std::string::npos) {
          out.items.emplace_back(std::move(item));
        }
      }
      top += heights[i];
    }
    const Frame& f = rich.frame;
    const double right = b.left + b.width;
    const double bottom = b.top + b.height;
    const auto add_line = [&](bool on, double x1, double y1, double x2, double y2) {
      if (on) {
        out.items.emplace_back(LineItem{x1, y1, x2, y2, f.width, 0});
      }
    };
    add_line(f.top, b.left, b.top, right, b.top);
    add_line(f.bottom, b.left, bottom, right, bottom);
    add_line(f.left, b.left, b.top, b.left, bottom);
    add_line(f.right, right, b.top, right, bottom);
    return b.height - designed_height;
  }

  // One cell of a cross table: the function's running result over the values that met there.
  struct CrossCell {
    Value result;
    std::int64_t count = 0;
  };

  // Counting takes null values too, so it also works without a cell field, when each value is
  // null. The other functions skip null, and a cell that met no value stays null.
  void AddToCell(CrossCell& cell, CrossTabFunction function, const Value& value) const {
    if (function == CrossTabFunction::kCount) {
      ++cell.count;
      cell.result = Value(cell.count);
      return;
    }
    if (value.IsNull()) {
      return;
    }
    if (cell.result.IsNull()) {
      cell.result = value;
    } else if (function == CrossTabFunction::kSum) {
      cell.result = Add(cell.result, value, settings_);
    } else if ((function == CrossTabFunction::kMin) == (Compare(value, cell.result) < 0)) {
      // Reached for a minimum when the value is less and for a maximum when it is not. For the
      // maximum, 8 after 5 replaces it; for the minimum it does not.
      cell.result = value;
    }
  }

  static std::size_t FieldIndex(const std::vector<std::string>& fields, const std::string& dataset,
                                const std::string& name) {
    const std::string upper = UpperAscii(name);
    for (std::size_t i = 0; i < fields.size(); ++i) {
      if (UpperAscii(fields[i]) == upper) {
        return i;
      }
    }
    throw ReportError("dataset '" + dataset + "' has no field '" + name + "'");
  }

  // Reads the whole dataset into the table and lays it out as framed cells at `b`; returns how much
  // it grew beyond its designed height.
  double LayoutCrossTab(const CrossTabObject& table, const Rect& b, LaidOut& out) {
    const auto less = [](const Value& x, const Value& y) { return Compare(x, y) < 0; };
    std::map<Value, std::size_t, decltype(less)> row_index(less);
    std::map<Value, std::size_t, decltype(less)> column_index(less);
    // The rows are held back until all headers are known, because the size of the table and the
    // place of each value depend on them.
    std::vector<std::tuple<Value, Value, Value>> facts;
    {
      // The cursor lives in this block and is gone before the layout starts, which matters for a
      // source whose cursor puts the report's row back when it goes.
      auto cursor = SourceOf(table.dataset).Open(QueryParams(UpperAscii(table.dataset), {}));
      const std::vector<std::string>& fields = cursor->Fields();
      const std::size_t row_field = FieldIndex(fields, table.dataset, table.row_field);
      const std::size_t column_field = FieldIndex(fields, table.dataset, table.column_field);
      const bool counts_rows = table.cell_field.empty();
      const std::size_t cell_field = counts_rows ? 0 : FieldIndex(fields, table.dataset, table.cell_field);
      std::vector<Value> values;
      while (cursor->Fetch(values)) {
        row_index.emplace(values[row_field], 0);
        column_index.emplace(values[column_field], 0);
        facts.emplace_back(values[row_field], values[column_field],
                           counts_rows ? Value() : values[cell_field]);
        values.clear();
      }
    }
    std::size_t n = 0;
    for (auto& [value, index] : row_index) {
      // Places are given in sorted order: values read as 30, 10, 20 get 2, 0, 1.
      index = n++;
    }
    n = 0;
    for (auto& [value, index] : column_index) {
      index = n++;
    }
    const std::size_t rows = row_index.size();
    const std::size_t columns = column_index.size();
    // Cells with the totals as an extra last row and column.
    std::vector<std::vector<CrossCell>> cells(rows + 1, std::vector<CrossCell>(columns + 1));
    for (const auto& [row_value, column_value, cell_value] : facts) {
      const std::size_t r = row_index.at(row_value);
      const std::size_t c = column_index.at(column_value);
      // Each row counts in four cells: its own, its row total, its column total and the grand
      // total. Totals thus come from the values and not from other cells.
      for (const auto& [rr, cc] : {std::pair{r, c}, {r, columns}, {rows, c}, {rows, columns}}) {
        AddToCell(cells[rr][cc], table.function, cell_value);
      }
    }

    const std::size_t shown_rows = 1 + rows + (table.totals ? 1 : 0);
    const std::size_t shown_columns = 1 + columns + (table.totals ? 1 : 0);
    const double height = table.row_height * static_cast<double>(shown_rows);
    const double width = table.row_header_width + table.cell_width * static_cast<double>(shown_columns - 1);
    const double line_height = measurer_.LineHeight(table.font);
    const auto column_left = [&](std::size_t column) {
      return b.left +
             (column == 0 ? 0 : table.row_header_width + table.cell_width * static_cast<double>(column - 1));
    };
    const auto add_text = [&](std::size_t row, std::size_t column, std::string text, HAlign align,
                              bool bold) {
      if (text.empty()) {
        return;
      }
      TextItem item;
      item.left = column_left(column) + kTextPadding;
      item.top = b.top + table.row_height * static_cast<double>(row) +
                 std::max(0.0, (table.row_height - line_height) / 2);
      item.width = (column == 0 ? table.row_header_width : table.cell_width) - 2 * kTextPadding;
      item.height = line_height;
      item.text = std::move(text);
      item.font = table.font;
      item.font.bold = item.font.bold || bold;
      item.align = align;
      out.items.emplace_back(std::move(item));
    };
    const auto plain = [this](const Value& value) { return DisplayText(value, DisplayFormat{}, settings_); };

    add_text(0, 0, table.corner, HAlign::kLeft, true);
    for (const auto& [value, index] : column_index) {
      add_text(0, index + 1, plain(value), HAlign::kCenter, true);
    }
    if (table.totals) {
      add_text(0, columns + 1, table.total_caption, HAlign::kCenter, true);
      add_text(rows + 1, 0, table.total_caption, HAlign::kLeft, true);
    }
    for (const auto& [value, index] : row_index) {
      add_text(index + 1, 0, plain(value), HAlign::kLeft, false);
    }
    // The last row and column of `cells` hold the totals.
    const std::size_t last_row = table.totals ? rows : rows - 1;
    const std::size_t last_column = table.totals ? columns : columns - 1;
    // Without rows and totals `rows - 1` wraps round to the largest number; the second test in
    // each loop keeps the index inside `cells`.
    for (std::size_t r = 0; r <= last_row && r <= rows; ++r) {
      for (std::size_t c = 0; c <= last_column && c <= columns; ++c) {
        const bool total = r == rows || c == columns;
        add_text(r + 1, c + 1, DisplayText(cells[r][c].result, table.format, settings_), HAlign::kRight,
                 total);
      }
    }
    // The grid: a line under every row and after every column.
    for (std::size_t r = 0; r <= shown_rows; ++r) {
      const double y = b.top + table.row_height * static_cast<double>(r);
      out.items.emplace_back(LineItem{b.left, y, b.left + width, y, Frame{}.width, 0});
    }
    for (std::size_t c = 0; c <= shown_columns; ++c) {
      const double x = c == shown_columns ? b.left + width : column_left(c);
      out.items.emplace_back(LineItem{x, b.top, x, b.top + height, Frame{}.width, 0});
    }
    if (height > b.height) {
      out.height = std::max(out.height, b.top + height);
      return height - b.height;
    }
    return 0;
  }

  // Templates come from the database and from imported files: a picture file must stay inside the
  // picture folder, whatever "..", absolute paths or links in the name say.
  std::filesystem::path PictureFile(const std::string& name) const {
    namespace fs = std::filesystem;
    if (picture_folder_.empty()) {
      throw ReportError("picture file '" + name + "': no picture folder is set");
    }
    std::error_code error;
    const fs::path root = fs::weakly_canonical(picture_folder_, error);
    const fs::path path = fs::weakly_canonical(picture_folder_ / fs::path(name).relative_path(), error);
    // Compares whole path components, not characters: a folder named pics2 beside pics is not
    // taken for a part of it, as a plain text prefix would have it.
    const auto [root_end, unused] = std::mismatch(root.begin(), root.end(), path.begin(), path.end());
    if (error || fs::path(name).is_absolute() || root_end != root.end()) {
      throw ReportError("picture file '" + name + "' is outside the picture folder");
    }
    return path;
  }

  // The picture comes from the expression if the object has one, otherwise from the file. A null
  // value or empty data adds no item, while a file that cannot be opened stops the report.
  void LayoutPicture(const CompiledObject& object, const PictureObject& picture, const Rect& bounds,
                     LaidOut& out) {
    std::string data;
    if (object.expression) {
      const Value value = Evaluate(*object.expression, *this, functions_);
      if (value.IsNull()) {
        return;
      }
      data = value.AsBytes();
    } else {
      const std::filesystem::path path = PictureFile(picture.file);
      std::ifstream file(path, std::ios::binary);
      if (!file) {
        throw ReportError("cannot read picture file '" + path.string() + "'");
      }
      std::ostringstream bytes;
      bytes << file.rdbuf();
      data = bytes.str();
    }
    if (!data.empty()) {
      out.items.emplace_back(ImageItem{bounds, std::move(data), picture.keep_aspect});
    }
  }

  const CompiledTemplate& compiled_;
  const FunctionRegistry& functions_;
  const TextMeasurer& measurer_;
  const std::map<std::string, DataSource*>& datasets_;
  const std::map<std::string, Value>& parameters_;
  const std::filesystem::path& picture_folder_;
  const base::FormatSettings& settings_;
  const int total_pages_;
  const base::TDateTime now_;

  PreparedReport report_;
  const CompiledPage* page_ = nullptr;
  double y_ = 0;
  double body_top_ = 0;
  // The columned data band whose row is being filled, the next free column and the row's place.
  const CompiledBand* columned_ = nullptr;
  int column_ = 0;
  double row_top_ = 0;
  double row_height_ = 0;
  bool in_footer_ = false;
  std::int64_t line_ = 0;
  int variable_depth_ = 0;
  std::map<std::string, CurrentRow> rows_;
  std::set<std::string> opening_;
  std::map<const Expr*, AggregateState> aggregates_;
};

}  // namespace

ReportEngine::ReportEngine(const FunctionRegistry& functions, const TextMeasurer& measurer)
    : functions_(functions), measurer_(measurer) {}

void ReportEngine::Bind(const std::string& name, DataSource& source) {
  // Holds a plain pointer: the caller keeps the source alive while it is bound. Names are stored
  // in upper case, and binding a name again replaces its source.
  datasets_[UpperAscii(name)] = &source;
}

void ReportEngine::Unbind(const std::string& name) {
  datasets_.erase(UpperAscii(name));
}

void ReportEngine::SetParameters(std::vector<std::pair<std::string, Value>> parameters) {
  parameters_.clear();
  for (auto& [name, value] : parameters) {
    parameters_[UpperAscii(name)] = std::move(value);
  }
}

// Compiles the template, then runs it. Each Run starts from nothing, so a second pass does not add
// to the totals of the first, but it does open the datasets again.
PreparedReport ReportEngine::Prepare(const Template& report_template) const {
  std::set<std::string> parameter_names;
  for (const auto& [name, value] : parameters_) {
    parameter_names.insert(name);
  }
  const CompiledTemplate compiled = CompileTemplate(report_template, functions_, parameter_names);
  TemplateData data(report_template, compiled, login_);
  const std::map<std::string, DataSource*> datasets = data.Over(datasets_);
  PreparedReport report =
      Run(compiled, functions_, measurer_, datasets, parameters_, picture_folder_, settings_, 0).Execute();
  // The number of pages is known only after a whole run. The first one sees 0 as the total; if it
  // yields 12 pages, a second run gets 12 and its report replaces the first.
  if (compiled.uses_total_pages) {
    const int total = static_cast<int>(report.pages.size());
    report = Run(compiled, functions_, measurer_, datasets, parameters_, picture_folder_, settings_, total)
                 .Execute();
  }
  report.name = report_template.name;
  return report;
}

}  // namespace report
