#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace report {

// Lengths are millimetres; font sizes points; colours 0xRRGGBB.
inline constexpr int kTemplateVersion = 1;

struct Font {
  std::string family = "DejaVu Sans";
  double size = 10;
  bool bold = false;
  bool italic = false;
  bool underline = false;
  friend bool operator==(const Font&, const Font&) = default;
};

struct Rect {
  double left = 0;
  double top = 0;
  double width = 0;
  double height = 0;
  friend bool operator==(const Rect&, const Rect&) = default;
};

enum class HAlign { kLeft, kCenter, kRight };
enum class VAlign { kTop, kCenter, kBottom };

// Which sides of an object get a frame line.
struct Frame {
  bool left = false;
  bool top = false;
  bool right = false;
  bool bottom = false;
  double width = 0.2;
  friend bool operator==(const Frame&, const Frame&) = default;
};

// How the values of embedded expressions are shown.
struct DisplayFormat {
  enum class Kind { kNone, kNumber, kDate };
  Kind kind = Kind::kNone;
  std::string pattern;
  friend bool operator==(const DisplayFormat&, const DisplayFormat&) = default;
};

// Text with embedded expressions in square brackets: "Total: [SUM(frdDetail.SUMM)]".
struct TextObject {
  std::string text;
  Font font;
  HAlign halign = HAlign::kLeft;
  VAlign valign = VAlign::kTop;
  bool word_wrap = true;
  bool stretch = false;  // grows downwards to fit the text; the band grows with it
  DisplayFormat format;
  Frame frame;
  std::uint32_t color = 0x000000;
  std::optional<std::uint32_t> fill;
  friend bool operator==(const TextObject&, const TextObject&) = default;
};

// A line from the top-left to the bottom-right corner of its rectangle (zero width or height: straight).
struct LineObject {
  double thickness = 0.2;
  std::uint32_t color = 0x000000;
  friend bool operator==(const LineObject&, const LineObject&) = default;
};

struct RectObject {
  double thickness = 0.2;
  std::uint32_t color = 0x000000;
  std::optional<std::uint32_t> fill;
  friend bool operator==(const RectObject&, const RectObject&) = default;
};

// A picture from an expression giving binary data (a blob field) or from a file.
struct PictureObject {
  std::string expression;
  std::string file;
  bool keep_aspect = true;
  friend bool operator==(const PictureObject&, const PictureObject&) = default;
};

enum class BarcodeType { kEan13, kCode128, kQr };

struct BarcodeObject {
  BarcodeType type = BarcodeType::kCode128;
  std::string expression;
  bool show_text = true;
  friend bool operator==(const BarcodeObject&, const BarcodeObject&) = default;
};

// Text in several styles: the markup of <b>, <i>, <u>, <font color="#RRGGBB" size="N"> and <br/>
// over the object's font, with expressions in square brackets whose values stay plain text.
struct RichTextObject {
  std::string markup;
  Font font;
  bool stretch = false;
  Frame frame;
  std::uint32_t color = 0x000000;
  std::optional<std::uint32_t> fill;
  friend bool operator==(const RichTextObject&, const RichTextObject&) = default;
};

enum class CrossTabFunction { kSum, kCount, kMin, kMax };

// A cross table over a whole dataset: one row per value of `row_field`, one column per value of
// `column_field` (both in ascending order), each cell the function of `cell_field` over the rows that
// meet there; optionally a total column and a total row. It grows downwards like a stretched text;
// its columns are `cell_width` wide after a header column of `row_header_width`.
struct CrossTabObject {
  std::string dataset;
  std::string row_field;
  std::string column_field;
  std::string cell_field;  // COUNT may leave it empty: rows are counted
  CrossTabFunction function = CrossTabFunction::kSum;
  std::string corner;  // the text of the top-left cell
  bool totals = true;
  std::string total_caption = "Разом";
  double row_header_width = 40;
  double cell_width = 20;
  double row_height = 5;
  Font font;
  DisplayFormat format;  // of the cells
  friend bool operator==(const CrossTabObject&, const CrossTabObject&) = default;
};

struct ReportObject {
  std::string name;
  Rect bounds;
  std::variant<TextObject, LineObject, RectObject, PictureObject, BarcodeObject, CrossTabObject,
               RichTextObject>
      body;
  friend bool operator==(const ReportObject&, const ReportObject&) = default;
};

enum class BandType {
  kReportTitle,
  kReportSummary,
  kPageHeader,
  kPageFooter,
  kMasterData,
  kDetailData,
  kGroupHeader,
  kGroupFooter,
  kChild,
};

// A detail band's dataset is opened with these parameters, evaluated on the master's current row.
struct BandParam {
  std::string name;
  std::string expression;
  friend bool operator==(const BandParam&, const BandParam&) = default;
};

struct Band {
  BandType type = BandType::kMasterData;
  std::string name;
  double height = 0;
  bool start_new_page = false;
  // The texts side by side in a row grow together: when one stretches, those beside it take its
  // bottom, so that the row's frames stay one grid. Off for templates written before it.
  bool stretch_row = false;
  // Data bands: rows side by side in that many columns (labels on a sheet); a column's width, 0 for
  // the page body's width shared evenly.
  int columns = 1;
  double column_width = 0;
  std::string dataset;    // data bands
  std::string master;     // detail bands: the data band whose rows drive it
  std::string data_band;  // group header: the data band it groups; group footer: its group header
  std::string condition;  // group header: a new group starts when this value changes
  std::string parent;     // child bands: printed right after this band
  std::vector<BandParam> params;
  std::vector<ReportObject> objects;
  friend bool operator==(const Band&, const Band&) = default;
};

struct Page {
  double width = 210;
  double height = 297;
  bool landscape = false;  // swaps width and height
  double margin_left = 10;
  double margin_top = 10;
  double margin_right = 10;
  double margin_bottom = 10;
  std::vector<Band> bands;
  friend bool operator==(const Page&, const Page&) = default;

  double PaperWidth() const { return landscape ? height : width; }
  double PaperHeight() const { return landscape ? width : height; }
};

// A report variable: an expression evaluated where it is used.
struct Variable {
  std::string name;
  std::string expression;
  friend bool operator==(const Variable&, const Variable&) = default;
};

// A Firebird database the template reaches by itself, with a connection of its own.
struct DatabaseComponent {
  std::string name;
  std::string database_name;
  std::string client_library;  // empty: the system client
  int sql_dialect = 3;
  bool login_prompt = false;  // the user name and password are asked for when it connects
  bool connected = false;     // connects as the report starts; its settings are then never filled
  // The caller fills in its own connection's settings (database, client, dialect, parameters).
  bool auto_fill_params = false;
  std::vector<std::string> params;  // name=value lines: user_name, password, lc_ctype, sql_role_name ...
  friend bool operator==(const DatabaseComponent&, const DatabaseComponent&) = default;
};

enum class QueryParamType { kText, kDate };

// A parameter of a query, from an expression evaluated when the query opens. Dates reach the server
// as timestamps; every other value as its text, which the server converts.
struct QueryParam {
  std::string name;
  QueryParamType type = QueryParamType::kText;
  std::string expression;
  friend bool operator==(const QueryParam&, const QueryParam&) = default;
};

// A dataset the template reads with its own SELECT on one of its databases; bands and expressions
// name it like a bound dataset.
struct QueryComponent {
  std::string name;
  std::string database;  // empty: the template's first database
  std::string sql;
  std::vector<QueryParam> params;
  friend bool operator==(const QueryComponent&, const QueryComponent&) = default;
};

struct Template {
  int version = kTemplateVersion;
  std::string name;
  std::vector<DatabaseComponent> databases;
  std::vector<QueryComponent> queries;
  std::vector<Variable> variables;
  std::vector<Page> pages;
  friend bool operator==(const Template&, const Template&) = default;
};

}  // namespace report
