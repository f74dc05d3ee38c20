/*
 * Edits a report template as XML text and as a parsed model that are kept in step. Applying the
 * text parses it into the model and redraws the canvas, the property table and the component list;
 * an edit made in one of those changes the model first, and ModelChanged then writes the text anew
 * and refreshes the views. The selection is held as page, band and object indices rather than
 * pointers, so it outlives the canvas items, which each rebuild destroys. Mouse edits therefore
 * reach the designer through queued calls. Saving reparses the text and keeps it only if it loads.
 */
#include "report/ui/template_designer.h"

#include <QBrush>
#include <QDialogButtonBox>
#include <QFont>
#include <QGraphicsRectItem>
#include <QGraphicsScene>
#include <QGraphicsSceneMouseEvent>
#include <QGraphicsSimpleTextItem>
#include <QGraphicsView>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QPen>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSplitter>
#include <QTableWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "gui/app/icons.h"
#include "gui/app/prompter.h"
#include "gui/widgets/code_editor.h"
#include "report/report_value.h"
#include "report/template_xml.h"
#include "report/ui/component_editors.h"

namespace report {

namespace {

constexpr double kScale = 4.0;  // scene pixels per millimetre
constexpr double kGrip = 2.0;   // millimetres from the corner that resize instead of move
// Grid step in millimetres, also the smallest side that resizing by mouse or keys can give.
constexpr double kSnap = 0.5;

double Snap(double mm) {
  // Rounds to the nearest grid step: 12.3 / 0.5 = 24.6, which rounds to 25 and gives 12.5.
  return std::round(mm / kSnap) * kSnap;
}

// Inside its band: a top below the band would print over the next one.
void KeepInBand(Rect& bounds, const Band& band) {
  // In a band 10 high an object 4 high can go down to 6. One 12 high makes the limit -2, and the
  // outer max then puts it at the band's top.
  bounds.top = std::max(0.0, std::min(bounds.top, band.height - bounds.height));
  // Only the left edge is limited; nothing here holds the object back on the right.
  bounds.left = std::max(0.0, bounds.left);
}

// The captions are UTF-8 and must be read with fromUtf8.
const char* BandCaption(BandType type) {
  switch (type) {
    case BandType::kReportTitle:
      return "Заголовок звіту";
    case BandType::kReportSummary:
      return "Підсумок звіту";
    case BandType::kPageHeader:
      return "Заголовок сторінки";
    case BandType::kPageFooter:
      return "Підвал сторінки";
    case BandType::kMasterData:
      return "Дані";
    case BandType::kDetailData:
      return "Деталі";
    case BandType::kGroupHeader:
      return "Заголовок групи";
    case BandType::kGroupFooter:
      return "Підвал групи";
    case BandType::kChild:
      return "Дочірня смуга";
  }
  return "";
}

// Text and rich text show their own content on the canvas, while the other kinds named here show a
// fixed label. A body of a further kind gets an empty caption.
QString ObjectCaption(const ReportObject& object) {
  if (const auto* text = std::get_if<TextObject>(&object.body))
    return QString::fromStdString(text->text);
  if (std::holds_alternative<PictureObject>(object.body))
    return QStringLiteral("[малюнок]");
  if (std::holds_alternative<BarcodeObject>(object.body))
    return QStringLiteral("[штрихкод]");
  if (const auto* rich = std::get_if<RichTextObject>(&object.body))
    return QString::fromStdString(rich->markup);
  if (std::holds_alternative<CrossTabObject>(object.body))
    return QStringLiteral("[перехресна таблиця]");
  return {};
}

// The properties the list shows; the first five every object has.
enum class Property { kName, kLeft, kTop, kWidth, kHeight, kText };
// The order here is the order of the table's rows. A row can be left out, so PropertyEdited goes
// by the Property value stored in the row and not by its number.
constexpr std::pair<Property, const char*> kProperties[] = {
    {Property::kName, "Ім'я"},        {Property::kLeft, "Ліворуч, мм"},  {Property::kTop, "Зверху, мм"},
    {Property::kWidth, "Ширина, мм"}, {Property::kHeight, "Висота, мм"}, {Property::kText, "Текст"},
};

// The palette's entries: the category, then its components, with the pictures the report engine
// gave them (55, 37 and 39 of its image list) and their hints.
struct PaletteEntry {
  const char* object_name;
  const char* caption;
  const char* hint;
  const char* icon;
};
constexpr PaletteEntry kCategory{"btnQVS", "QVS", "QVSComponents", "folder"};
constexpr PaletteEntry kDatabaseEntry{"actQVSDatabase", "База даних", "QVSDatabase", "drive-harddisk"};
constexpr PaletteEntry kQueryEntry{"actQVSQuery", "Запит", "QVSQuery", "edit-find"};

// "QVSDatabase1", "QVSDatabase2" ...: the first number no component of the template has.
template <typename Components>
std::string FreeName(const Components& components, const std::string& stem) {
  // Gaps are filled: with numbers 1 and 3 taken the result is 2. The loop ends because a finite
  // list cannot hold every number.
  for (int n = 1;; ++n) {
    const std::string name = stem + std::to_string(n);
    if (std::none_of(components.begin(), components.end(), [&](const auto& c) { return c.name == name; })) {
      return name;
    }
  }
}

}  // namespace

// One object on the canvas: dragged it moves, dragged by its lower right corner it resizes; the
// designer hears of it when the mouse is let go.
class DesignerObjectItem : public QGraphicsRectItem {
 public:
  // The bounds are in millimetres from the band's corner, but band_origin is already in scene
  // pixels. The rectangle starts at the item's own (0, 0) and setPos carries the place, so moving
  // changes only pos() and resizing changes only rect().
  DesignerObjectItem(TemplateDesigner& designer, TemplateDesigner::ObjectRef ref, const Rect& bounds,
                     QPointF band_origin, const QString& caption)
      : QGraphicsRectItem(0, 0, bounds.width * kScale, bounds.height * kScale),
        designer_(designer),
        ref_(ref),
        origin_(band_origin),
        bounds_(bounds) {
    setPos(origin_ + QPointF(bounds.left * kScale, bounds.top * kScale));
    setFlags(ItemIsSelectable | ItemIsMovable);
    // A pen of width 0 is cosmetic: it stays one pixel wide at any view scale.
    setPen(QPen(QColor(0x33, 0x66, 0xcc), 0));
    setBrush(QColor(0xe8, 0xf0, 0xff, 160));
    auto* label = new QGraphicsSimpleTextItem(caption, this);
    QFont font = label->font();
    font.setPixelSize(static_cast<int>(3 * kScale));
    label->setFont(font);
    label->setPos(2, 1);
  }
  const TemplateDesigner::ObjectRef& ref() const { return ref_; }

 protected:
  void mousePressEvent(QGraphicsSceneMouseEvent* event) override {
    // The event's position is relative to the item, so it compares directly with the size: on a 40
    // x 10 mm object the grip is where x is above 38 and y above 8.
    const QPointF p = event->pos() / kScale;
    resizing_ = p.x() > bounds_.width - kGrip && p.y() > bounds_.height - kGrip;
    press_ = event->scenePos();
    // Select only refills the property table. It must not rebuild the scene, as this item is still
    // handling the press.
    designer_.Select(ref_);
    QGraphicsRectItem::mousePressEvent(event);
  }
  void mouseMoveEvent(QGraphicsSceneMouseEvent* event) override {
    // The base class does the moving; only resizing is handled here.
    if (!resizing_) {
      QGraphicsRectItem::mouseMoveEvent(event);
      return;
    }
    // Measured from the press and added to the unchanged bounds_, so rounding does not build up
    // from one move event to the next. The size follows the mouse freely and is snapped on
    // release.
    const QPointF d = (event->scenePos() - press_) / kScale;
    setRect(0, 0, std::max(kSnap, bounds_.width + d.x()) * kScale,
            std::max(kSnap, bounds_.height + d.y()) * kScale);
  }
  void mouseReleaseEvent(QGraphicsSceneMouseEvent* event) override {
    // The base class finishes its own drag handling before the final position is read.
    QGraphicsRectItem::mouseReleaseEvent(event);
    Rect moved = bounds_;
    if (resizing_) {
      moved.width = Snap(rect().width() / kScale);
      moved.height = Snap(rect().height() / kScale);
    } else {
      // Back from scene pixels to millimetres within the band: pos 120 with origin 80 gives 40 / 4
      // = 10.
      const QPointF at = (pos() - origin_) / kScale;
      moved.left = Snap(at.x());
      moved.top = Snap(at.y());
      if (!(moved == bounds_)) {
        // The band under the mouse takes the object, wherever it came from.
        const QPointF drop = event->scenePos() / kScale;
        // The mouse point chooses the band and the top-left corner gives the place in it. Both are
        // in millimetres from the scene's origin, because the new band may have another origin
        // than origin_.
        const QPointF top_left = pos() / kScale;
        // Queued because the drop clears the scene and deletes this item. The lambda holds copies
        // of the reference and points, so it needs nothing from the item when it runs, and Qt
        // drops the call if the designer is gone by then.
        QMetaObject::invokeMethod(
            &designer_,
            [designer = &designer_, ref = ref_, drop, top_left] {
              designer->ObjectDropped(ref, drop, top_left);
            },
            Qt::QueuedConnection);
      }
      resizing_ = false;
      return;
    }
    resizing_ = false;
    // Reached only after a resize, since the move branch has returned. An unchanged size sends
    // nothing and leaves the template text as it is.
    if (!(moved == bounds_)) {
      // The designer rebuilds the scene, this item included: not while the scene is still busy with it.
      QMetaObject::invokeMethod(
          &designer_, [designer = &designer_, ref = ref_, moved] { designer->ObjectDragged(ref, moved); },
          Qt::QueuedConnection);
    }
  }

 private:
  TemplateDesigner& designer_;
  TemplateDesigner::ObjectRef ref_;
  // The band's top-left corner in scene pixels.
  QPointF origin_;
  // In millimetres relative to the band, as the model had them when the item was made. A drag does
  // not update them; the rebuild makes a new item instead.
  Rect bounds_;
  // Where the mouse went down, in scene pixels; resizing measures from it.
  QPointF press_;
  bool resizing_ = false;
};

TemplateDesigner::TemplateDesigner(const std::string& xml, const QString& name, QWidget* parent)
    : QDialog(parent), xml_(xml), name_(name) {
  setObjectName(QStringLiteral("frmDesigner"));
  setWindowTitle(QStringLiteral("Дизайнер звітів") +
                 (name.isEmpty() ? QString() : QStringLiteral(": ") + name));
  setWindowFlag(Qt::WindowMaximizeButtonHint);
  scene_ = new QGraphicsScene(this);
  view_ = new QGraphicsView(scene_, this);
  view_->setObjectName(QStringLiteral("gvPage"));
  view_->setBackgroundBrush(QColor(0x90, 0x90, 0x90));
  properties_ = new QTableWidget(0, 2, this);
  properties_->setObjectName(QStringLiteral("tblProperties"));
  properties_->setHorizontalHeaderLabels({QStringLiteral("Властивість"), QStringLiteral("Значення")});
  properties_->horizontalHeader()->setStretchLastSection(true);
  properties_->verticalHeader()->hide();
  editor_ = new gui::CodeEditor(this);
  editor_->setObjectName(QStringLiteral("edtXml"));
  editor_->SetLanguage(gui::CodeEditor::Language::kXml);
  editor_->setText(QString::fromStdString(xml));
  status_ = new QLabel(this);
  status_->setObjectName(QStringLiteral("lblStatus"));
  status_->setWordWrap(true);

  auto* apply = new QPushButton(QStringLiteral("Застосувати текст"), this);
  apply->setObjectName(QStringLiteral("btnApplyXml"));
  components_ = new QListWidget(this);
  components_->setObjectName(QStringLiteral("lstComponents"));
  auto* data_panel = new QWidget(this);
  auto* data_layout = new QVBoxLayout(data_panel);
  data_layout->setContentsMargins(0, 0, 0, 0);
  palette_ = MakePalette();
  data_layout->addWidget(palette_);
  data_layout->addWidget(components_, 1);
  auto* side = new QSplitter(Qt::Vertical, this);
  side->addWidget(data_panel);
  side->addWidget(properties_);
  auto* text_panel = new QWidget(side);
  auto* text_layout = new QVBoxLayout(text_panel);
  text_layout->setContentsMargins(0, 0, 0, 0);
  text_layout->addWidget(editor_, 1);
  text_layout->addWidget(apply);
  side->addWidget(text_panel);
  auto* main_split = new QSplitter(Qt::Horizontal, this);
  main_split->addWidget(view_);
  main_split->addWidget(side);
  main_split->setStretchFactor(0, 3);
  main_split->setStretchFactor(1, 2);
  main_split->setSizes({760, 440});  // room for the palette with its captions
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Save | QDialogButtonBox::Cancel, this);
  buttons->button(QDialogButtonBox::Save)->setText(QStringLiteral("Зберегти"));
  buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Скасувати"));
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(main_split, 1);
  layout->addWidget(status_);
  layout->addWidget(buttons);

  connect(apply, &QPushButton::clicked, this, [this] { ApplyText(); });
  // The list row is the index EditComponent expects, so the list must keep the order
  // FillComponents gives it.
  connect(components_, &QListWidget::itemActivated, this,
          [this](QListWidgetItem* item) { EditComponent(components_->row(item)); });
  // The dialog closes only after a successful save; text that does not load keeps it open.
  connect(buttons, &QDialogButtonBox::accepted, this, [this] {
    if (Save())
      accept();
  });
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  // Queued: the edit rebuilds the list whose signal this is.
  connect(
      properties_, &QTableWidget::cellChanged, this, [this](int row, int) { PropertyEdited(row); },
      Qt::QueuedConnection);
  resize(1200, 800);
  // Comes after the widgets are built because it writes to the status line, scene, table and list.
  // A template that does not load still opens, with its text there to correct and the error in the
  // status line.
  ApplyText();
  // Taken back from the editor rather than from xml, so that a difference the editor itself makes
  // in the text does not count as a change in reject().
  opened_text_ = editor_->text();
}

TemplateDesigner::~TemplateDesigner() = default;

bool TemplateDesigner::ApplyText() {
  try {
    // If loading throws, the assignment never happens: the model, canvas and selection stay as
    // they were, and only the error is recorded.
    model_ = LoadTemplate(editor_->text().toStdString());
  } catch (const std::exception& e) {
    error_ = QString::fromStdString(e.what());
    status_->setText(QStringLiteral("Помилка в тексті шаблону: ") + error_);
    return false;
  }
  error_.clear();
  status_->clear();
  // The indices refer to the old model and could point at a different object in the new one.
  selected_.reset();
  Rebuild();
  FillProperties();
  FillComponents();
  return true;
}

QToolBar* TemplateDesigner::MakePalette() {
  auto* bar = new QToolBar(this);
  bar->setObjectName(QStringLiteral("tbComponents"));
  bar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  // The category opens and closes its entries, as a palette's categories do.
  auto* category = new QToolButton(bar);
  category->setObjectName(QString::fromLatin1(kCategory.object_name));
  category->setText(QString::fromUtf8(kCategory.caption));
  category->setToolTip(QString::fromLatin1(kCategory.hint));
  category->setIcon(gui::ThemeIcon(kCategory.icon));
  category->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  category->setCheckable(true);
  category->setChecked(true);
  bar->addWidget(category);
  // Each entry is paired with the method that adds its component. Its visibility follows the
  // category's checked state, which starts out true like the entries themselves.
  for (const auto& [entry, add] : {std::pair{&kDatabaseEntry, &TemplateDesigner::AddDatabase},
                                   std::pair{&kQueryEntry, &TemplateDesigner::AddQuery}}) {
    QAction* action = bar->addAction(gui::ThemeIcon(entry->icon), QString::fromUtf8(entry->caption));
    action->setObjectName(QString::fromLatin1(entry->object_name));
    action->setToolTip(QString::fromLatin1(entry->hint));
    connect(action, &QAction::triggered, this, add);
    connect(category, &QToolButton::toggled, action, &QAction::setVisible);
  }
  return bar;
}

// Databases come first, then queries, each in model order. EditComponent turns a row back into a
// component by this order, so the two must change together.
void TemplateDesigner::FillComponents() {
  components_->clear();
  for (const DatabaseComponent& database : model_.databases) {
    components_->addItem(
        new QListWidgetItem(gui::ThemeIcon(kDatabaseEntry.icon),
                            QStringLiteral("QVSDatabase: ") + QString::fromStdString(database.name)));
  }
  for (const QueryComponent& query : model_.queries) {
    // A query without a database says so in its caption instead of showing empty brackets.
    const QString database =
        query.database.empty() ? QStringLiteral("Не призначено") : QString::fromStdString(query.database);
    components_->addItem(new QListWidgetItem(
        gui::ThemeIcon(kQueryEntry.icon), QStringLiteral("QVSQuery: ") + QString::fromStdString(query.name) +
                                              QStringLiteral(" (") + database + QStringLiteral(")")));
  }
}

void TemplateDesigner::AddDatabase() {
  DatabaseComponent database;
  database.name = FreeName(model_.databases, "QVSDatabase");
  model_.databases.push_back(std::move(database));
  // The component joins the model, text and list before its editor opens, so cancelling the editor
  // leaves it there with its default values.
  ModelChanged();
  EditComponent(static_cast<int>(model_.databases.size()) - 1);
}

void TemplateDesigner::AddQuery() {
  QueryComponent query;
  query.name = FreeName(model_.queries, "QVSQuery");
  // A new query starts on the template's first database; with none it stays unassigned.
  if (!model_.databases.empty()) {
    query.database = model_.databases.front().name;
  }
  model_.queries.push_back(std::move(query));
  ModelChanged();
  // Queries follow the databases in the list: with 2 databases and 3 queries the new one is row 4.
  EditComponent(static_cast<int>(model_.databases.size() + model_.queries.size()) - 1);
}

// Maps a list row to a database or, past the last database, to a query: with 2 databases, row 3 is
// the query at index 1. A row outside both lists or a cancelled editor returns false and changes
// nothing.
bool TemplateDesigner::EditComponent(int row) {
  if (row < 0) {
    return false;
  }
  const auto index = static_cast<std::size_t>(row);
  if (index < model_.databases.size()) {
    DatabaseEditor editor(model_.databases[index], this);
    if (editor.exec() != QDialog::Accepted) {
      return false;
    }
    // Copied before the result overwrites it, as the loop below needs it to find the queries that
    // use this database.
    const std::string old_name = model_.databases[index].name;
    model_.databases[index] = editor.Result();
    // Queries keep reading the database they read before it was renamed.
    for (QueryComponent& query : model_.queries) {
      if (query.database == old_name) {
        query.database = model_.databases[index].name;
      }
    }
  } else if (index - model_.databases.size() < model_.queries.size()) {
    QueryComponent& query = model_.queries[index - model_.databases.size()];
    QueryEditor editor(query, model_.databases, this);
    if (editor.exec() != QDialog::Accepted) {
      return false;
    }
    // The result is stored only on acceptance; the reference stays valid because nothing here
    // resizes the query list.
    query = editor.Result();
  } else {
    return false;
  }
  ModelChanged();
  return true;
}

bool TemplateDesigner::Save() {
  // Text typed but not yet applied is parsed here, so what gets saved is known to load.
  if (!ApplyText()) {
    gui::CurrentPrompter().ShowError(QStringLiteral("Шаблон не збережено: ") + error_);
    return false;
  }
  // The editor's text is kept as it stands, not written anew from the model, so hand-made
  // formatting survives a save without further model edits.
  xml_ = editor_->text().toStdString();
  opened_text_ = editor_->text();
  return true;
}

// Comparing the text is enough to notice canvas, property and component edits too, because they go
// through ModelChanged, which rewrites it. Unchanged text closes without a question.
void TemplateDesigner::reject() {
  if (editor_->text() != opened_text_) {
    gui::Question question;
    question.kind = gui::MessageKind::kConfirmation;
    question.buttons = gui::Buttons::kYesNoCancel;
    question.text = name_.isEmpty()
                        ? QStringLiteral("Зберегти зміни у шаблоні?")
                        : QStringLiteral("Зберегти зміни у шаблоні «") + name_ + QStringLiteral("»?");
    switch (gui::CurrentPrompter().Ask(question)) {
      case gui::Answer::kYes:
        // If the save fails, the designer stays open with the error shown.
        if (Save()) {
          accept();
        }
        return;
      case gui::Answer::kNo:
        break;
      default:
        return;  // stays in the designer
    }
  }
  QDialog::reject();
}

// Draws the whole model anew, pages one under the other with a 10 mm gap: after a 297 mm page the
// next starts at 307. BandAt walks the same layout to find a drop's band, so a change to the
// stacking here must be made there as well.
void TemplateDesigner::Rebuild() {
  // Deletes the items, so no pointer to one may be kept across a rebuild.
  scene_->clear();
  double page_top = 0;
  for (std::size_t p = 0; p < model_.pages.size(); ++p) {
    const Page& page = model_.pages[p];
    scene_->addRect(0, page_top * kScale, page.PaperWidth() * kScale, page.PaperHeight() * kScale,
                    QPen(Qt::black, 0), QBrush(Qt::white));
    double band_top = page_top + page.margin_top;
    const double band_width = page.PaperWidth() - page.margin_left - page.margin_right;
    for (std::size_t b = 0; b < page.bands.size(); ++b) {
      const Band& band = page.bands[b];
      auto* strip = scene_->addRect(page.margin_left * kScale, band_top * kScale, band_width * kScale,
                                    band.height * kScale, QPen(QColor(0x99, 0xbb, 0xdd), 0, Qt::DashLine));
      strip->setZValue(-1);
      auto* caption = scene_->addSimpleText(
          QString::fromUtf8(BandCaption(band.type)) +
          (band.dataset.empty() ? QString() : QStringLiteral(": ") + QString::fromStdString(band.dataset)));
      // Beside the paper, where it hides nothing of the page.
      caption->setBrush(Qt::white);
      caption->setPos((page.PaperWidth() + 2) * kScale, band_top * kScale);
      const QPointF origin(page.margin_left * kScale, band_top * kScale);
      for (std::size_t o = 0; o < band.objects.size(); ++o) {
        const ReportObject& object = band.objects[o];
        // The item carries its indices, which stay right only until objects are added, removed or
        // reordered; each such change must end in a rebuild.
        auto* item = new DesignerObjectItem(*this, {p, b, o}, object.bounds, origin, ObjectCaption(object));
        scene_->addItem(item);
        // The items are new, so the highlight is restored by comparing indices.
        if (selected_ && *selected_ == ObjectRef{p, b, o}) {
          item->setSelected(true);
        }
      }
      band_top += band.height;
    }
    page_top += page.PaperHeight() + 10;
  }
}

// Checks each index in turn and gives null when there is no selection or it no longer fits the
// model. The pointer leads into model_, so it must not be used after the vectors holding the
// object change.
ReportObject* TemplateDesigner::SelectedObject() {
  if (!selected_ || selected_->page >= model_.pages.size())
    return nullptr;
  Page& page = model_.pages[selected_->page];
  if (selected_->band >= page.bands.size())
    return nullptr;
  Band& band = page.bands[selected_->band];
  return selected_->object < band.objects.size() ? &band.objects[selected_->object] : nullptr;
}

void TemplateDesigner::Select(const ObjectRef& ref) {
  selected_ = ref;
  FillProperties();
}

// To be called after each change made directly to the model. The text is replaced as a whole and
// the selection is kept, so a caller that shifts objects must set selected_ first.
void TemplateDesigner::ModelChanged() {
  editor_->setText(QString::fromStdString(SaveTemplate(model_)));
  Rebuild();
  FillProperties();
  FillComponents();
}

// Takes a point in millimetres from the scene's origin and returns the band's indices with its
// corner in the same units. Points in the margins, between pages or below the last band give
// nullopt.
std::optional<TemplateDesigner::BandPlace> TemplateDesigner::BandAt(QPointF point_mm) const {
  double page_top = 0;
  for (std::size_t p = 0; p < model_.pages.size(); ++p) {
    const Page& page = model_.pages[p];
    double band_top = page_top + page.margin_top;
    const double right = page.PaperWidth() - page.margin_right;
    for (std::size_t b = 0; b < page.bands.size(); ++b) {
      const double bottom = band_top + page.bands[b].height;
      // The lower edge is excluded, so a shared edge belongs to the next band: with a top margin
      // of 10 and bands 20 and 30 high, y = 30 falls in the second.
      if (point_mm.y() >= band_top && point_mm.y() < bottom && point_mm.x() >= page.margin_left &&
          point_mm.x() <= right) {
        return BandPlace{p, b, QPointF(page.margin_left, band_top)};
      }
      band_top = bottom;
    }
    page_top += page.PaperHeight() + 10;
  }
  return std::nullopt;
}

void TemplateDesigner::ObjectDropped(const ObjectRef& ref, QPointF drop_mm, QPointF top_left_mm) {
  const std::optional<BandPlace> place = BandAt(drop_mm);
  if (!place || place->page != ref.page) {
    Rebuild();  // beside every band, or on another page: the object goes back where it was
    return;
  }
  Page& page = model_.pages[ref.page];
  Band& from = page.bands[ref.band];
  Band& to = page.bands[place->band];
  // A copy, because the original may be erased from its band below.
  ReportObject object = from.objects[ref.object];
  // Relative to the receiving band: a corner at 32.3 with the band starting at 20 gives 12.3,
  // snapped to 12.5.
  object.bounds.left = Snap(top_left_mm.x() - place->origin.x());
  object.bounds.top = Snap(top_left_mm.y() - place->origin.y());
  KeepInBand(object.bounds, to);
  if (place->band == ref.band) {
    from.objects[ref.object] = std::move(object);
    selected_ = ref;
  } else {
    // Erasing shifts the later objects of the old band down by one index. The moved object goes to
    // the end of its new band, and the selection follows it there.
    from.objects.erase(from.objects.begin() + static_cast<std::ptrdiff_t>(ref.object));
    to.objects.push_back(std::move(object));
    selected_ = ObjectRef{ref.page, place->band, to.objects.size() - 1};
  }
  ModelChanged();
}

// Stores the bounds as given, so callers snap and limit them beforehand. Going through
// SelectedObject makes a reference that no longer fits the model do nothing.
void TemplateDesigner::ObjectDragged(const ObjectRef& ref, const Rect& bounds) {
  selected_ = ref;
  if (ReportObject* object = SelectedObject()) {
    object->bounds = bounds;
    ModelChanged();
  }
}

// The step is in millimetres, and the result is snapped: from 10 a step of 0.2 rounds back to 10,
// so a smaller step than half the grid moves nothing.
void TemplateDesigner::MoveSelected(double dx, double dy) {
  if (ReportObject* object = SelectedObject()) {
    Rect moved = object->bounds;
    moved.left = Snap(moved.left + dx);
    moved.top = Snap(moved.top + dy);
    // Keys move an object within its band, as a drop does.
    KeepInBand(moved, model_.pages[selected_->page].bands[selected_->band]);
    ObjectDragged(*selected_, moved);
  }
}

void TemplateDesigner::ResizeSelected(double dw, double dh) {
  if (ReportObject* object = SelectedObject()) {
    Rect resized = object->bounds;
    // The minimum is applied after snapping, so shrinking a 1 mm side by 3 stops at 0.5.
    resized.width = std::max(kSnap, Snap(resized.width + dw));
    resized.height = std::max(kSnap, Snap(resized.height + dh));
    ObjectDragged(*selected_, resized);
  }
}

void TemplateDesigner::FillProperties() {
  // Without this, filling the cells would send cellChanged and be taken for the user's edits.
  const QSignalBlocker quiet(properties_);
  properties_->setRowCount(0);
  if (const ReportObject* object = SelectedObject()) {
    const auto* text = std::get_if<TextObject>(&object->body);
    // One decimal is enough to show the half-millimetre grid exactly.
    const auto number = [](double v) { return QString::number(v, 'f', 1); };
    for (const auto& [property, caption] : kProperties) {
      QString value;
      switch (property) {
        case Property::kName:
          value = QString::fromStdString(object->name);
          break;
        case Property::kLeft:
          value = number(object->bounds.left);
          break;
        case Property::kTop:
          value = number(object->bounds.top);
          break;
        case Property::kWidth:
          value = number(object->bounds.width);
          break;
        case Property::kHeight:
          value = number(object->bounds.height);
          break;
        case Property::kText:
          if (text == nullptr)
            continue;
          value = QString::fromStdString(text->text);
          break;
      }
      const int row = properties_->rowCount();
      properties_->insertRow(row);
      auto* key = new QTableWidgetItem(QString::fromUtf8(caption));
      // Enabled but not editable, so only the value column can be changed.
      key->setFlags(Qt::ItemIsEnabled);
      key->setData(Qt::UserRole, static_cast<int>(property));
      properties_->setItem(row, 0, key);
      properties_->setItem(row, 1, new QTableWidgetItem(value));
    }
  }
}

void TemplateDesigner::PropertyEdited(int row) {
  ReportObject* object = SelectedObject();
  // The call is queued, so the table may have been refilled or emptied since the edit.
  if (object == nullptr || properties_->item(row, 0) == nullptr || properties_->item(row, 1) == nullptr) {
    return;
  }
  const auto property = static_cast<Property>(properties_->item(row, 0)->data(Qt::UserRole).toInt());
  const QString value = properties_->item(row, 1)->text();
  bool ok = true;
  // Accepts a decimal comma as well as a point: "12,5" reads as 12.5. For text that is no number,
  // ok turns false and the cases below keep the old value.
  const double number = QString(value).replace(',', '.').toDouble(&ok);
  switch (property) {
    case Property::kName:
      object->name = value.toStdString();
      break;
    case Property::kLeft:
      if (ok)
        object->bounds.left = Snap(number);
      break;
    case Property::kTop:
      if (ok)
        object->bounds.top = Snap(number);
      break;
    case Property::kWidth:
      // Zero and negative sizes are ignored like text that is no number.
      if (ok && number > 0)
        object->bounds.width = Snap(number);
      break;
    case Property::kHeight:
      if (ok && number > 0)
        object->bounds.height = Snap(number);
      break;
    case Property::kText:
      if (auto* text = std::get_if<TextObject>(&object->body))
        text->text = value.toStdString();
      break;
  }
  // A typed place keeps the object in its band, as a drop and the keys do.
  KeepInBand(object->bounds, model_.pages[selected_->page].bands[selected_->band]);
  // Runs even when the value was refused, so the table is filled again and shows what the model
  // really holds.
  ModelChanged();
}

// Runs the designer modally. The caller's xml is replaced only when the dialog is accepted, which
// happens after a successful save; on cancel it is left untouched.
bool DesignTemplate(std::string& xml, const QString& name, QWidget* parent) {
  TemplateDesigner designer(xml, name, parent);
  if (designer.exec() != QDialog::Accepted) {
    return false;
  }
  xml = designer.Xml();
  return true;
}

}  // namespace report
