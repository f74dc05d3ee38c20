#pragma once

#include <QLabel>
#include <QPixmap>
#include <QString>
#include <QWidget>
#include <array>

namespace gui {

// The main window's status line: five fixed panels (messages, scanner, progress percentage, the
// hardware-service status icon, a plain one). The first panel takes the width the others leave.
class StatusBar : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kPanelCount = 5;
  static constexpr int kMessagePanel = 0;
  static constexpr int kScannerPanel = 1;
  static constexpr int kPercentPanel = 2;
  static constexpr int kIconPanel = 3;

  explicit StatusBar(QWidget* parent = nullptr);

  QString PanelText(int panel) const { return texts_.at(static_cast<std::size_t>(panel)); }
  void SetPanelText(int panel, const QString& text);
  int PanelWidth(int panel) const { return widths_.at(static_cast<std::size_t>(panel)); }
  QRect PanelRect(int panel) const;

  void DrawStatusMessage(const QString& message) { SetPanelText(kMessagePanel, message); }
  void DrawStatusScaner(const QString& status) { SetPanelText(kScannerPanel, status); }
  void DrawStatusPercent(int percent) { SetPanelText(kPercentPanel, QString::number(percent)); }
  // Icon over the raised panel; clicks on it are reported.
  void SetStatusIcon(const QPixmap& icon);
  QLabel* status_icon() const { return icon_; }

  QSize sizeHint() const override;

 Q_SIGNALS:
  void StatusIconClicked();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void LayoutStatusBar();
  void PaintPercent(QPainter& painter, const QRect& rect) const;

  std::array<QString, kPanelCount> texts_;
  std::array<int, kPanelCount> widths_{360, 140, 140, 25, 25};
  QLabel* icon_;
};

}  // namespace gui
