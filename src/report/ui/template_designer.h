#pragma once

#include <QDialog>
#include <QPointF>
#include <optional>
#include <string>
#include <utility>

#include "report/template.h"

class QGraphicsScene;
class QGraphicsView;
class QLabel;
class QListWidget;
class QTableWidget;
class QToolBar;

namespace gui {
class CodeEditor;
}

namespace report {

class DesignerObjectItem;

// The template designer: the page with its bands drawn to scale, objects selected, moved and resized
// with the mouse, the selected object's properties in a list, and the template's XML beside it. The
// XML is the template: edits on either side show on the other, and nothing invalid is saved.
class TemplateDesigner : public QDialog {
  Q_OBJECT

 public:
  TemplateDesigner(const std::string& xml, const QString& name, QWidget* parent = nullptr);
  ~TemplateDesigner() override;

  // The template as saved; valid once Save succeeded.
  const std::string& Xml() const { return xml_; }
  const Template& Model() const { return model_; }

  // Reads the XML text into the drawing; false (and the reason in ErrorText) when it is not a template.
  bool ApplyText();
  // Checks the XML and keeps it; false with the reason shown when it is not a template.
  bool Save();
  const QString& ErrorText() const { return error_; }

  // Selection and editing by program, as the mouse does them.
  struct ObjectRef {
    std::size_t page = 0;
    std::size_t band = 0;
    std::size_t object = 0;
    friend bool operator==(const ObjectRef&, const ObjectRef&) = default;
  };
  void Select(const ObjectRef& ref);
  std::optional<ObjectRef> Selected() const { return selected_; }
  // Moves or resizes the selected object by millimetres (snapped to 0.5 mm).
  void MoveSelected(double dx, double dy);
  void ResizeSelected(double dw, double dh);

  // The template's databases and queries: added from the palette, listed (databases first) and
  // edited in their dialogs.
  void AddDatabase();
  // Reads the template's first database, as a query put into a report that has one does.
  void AddQuery();
  // Opens the editor of the listed component at `row`; true when it was changed.
  bool EditComponent(int row);
  QToolBar* Palette() const { return palette_; }
  QListWidget* Components() const { return components_; }

  QTableWidget* Properties() const { return properties_; }
  gui::CodeEditor* Editor() const { return editor_; }
  QGraphicsScene* Scene() const { return scene_; }

  // Leaving with unsaved changes (Esc, Cancel, closing the window) asks whether to save them.
  void reject() override;

 private:
  friend class DesignerObjectItem;
  void Rebuild();
  void ModelChanged();
  void FillProperties();
  void PropertyEdited(int row);
  ReportObject* SelectedObject();
  void ObjectDragged(const ObjectRef& ref, const Rect& bounds);
  // A moved object let go with the mouse at `drop_mm`, its top-left corner at `top_left_mm` (page
  // coordinates of the canvas).
  void ObjectDropped(const ObjectRef& ref, QPointF drop_mm, QPointF top_left_mm);
  struct BandPlace {
    std::size_t page = 0;
    std::size_t band = 0;
    QPointF origin;  // the band's top-left corner on the canvas, mm
  };
  std::optional<BandPlace> BandAt(QPointF point_mm) const;
  QToolBar* MakePalette();
  void FillComponents();

  Template model_;
  std::string xml_;
  QString name_;
  QString opened_text_;  // the text as opened or last saved: anything else is unsaved
  QString error_;
  std::optional<ObjectRef> selected_;
  QGraphicsScene* scene_ = nullptr;
  QGraphicsView* view_ = nullptr;
  QTableWidget* properties_ = nullptr;
  QToolBar* palette_ = nullptr;
  QListWidget* components_ = nullptr;
  gui::CodeEditor* editor_ = nullptr;
  QLabel* status_ = nullptr;
};

// Runs the designer modally on `xml`; true with the new text when the user saved.
bool DesignTemplate(std::string& xml, const QString& name, QWidget* parent);

}  // namespace report
