/*
 * Shows the progress lines of a running block in a read-only page and, when an error arrives,
 * becomes a modal error dialog. Lines come in through AddLine, which also handles waiting events,
 * so a Stop click reaches its handler while the block's thread is busy. ShowError puts the message
 * and the statement on a second page and returns once the dialog is closed. The constructor
 * restores the saved geometry and the destructor stores it again.
 */
#include "scriptrunner/host/block_progress_window.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSettings>
#include <QTabWidget>
#include <QVBoxLayout>

namespace qvs {
namespace {

constexpr char kSettingsGroup[] = "BlockProgressForm";

QPlainTextEdit* ReadOnlyText(QWidget* parent) {
  auto* text = new QPlainTextEdit(parent);
  text->setReadOnly(true);
  text->setLineWrapMode(QPlainTextEdit::NoWrap);
  return text;
}

}  // namespace

BlockProgressWindow::BlockProgressWindow(QWidget* parent)
    : QDialog(parent),
      pages_(new QTabWidget(this)),
      log_(ReadOnlyText(pages_)),
      error_(ReadOnlyText(pages_)),
      stop_(new QPushButton(QStringLiteral("Stop"), this)) {
  setWindowTitle(QStringLiteral("Executing QVSBlock..."));
  setWindowFlags(Qt::Window | Qt::WindowStaysOnTopHint | Qt::WindowMinimizeButtonHint |
                 Qt::WindowMaximizeButtonHint);
  resize(417, 269);
  pages_->addTab(log_, QStringLiteral("Block progress"));
  // The widget is already a child of the tab widget but not yet one of its pages, so it could show
  // over the tabs if left visible.
  error_->hide();  // a page only once an error comes

  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(stop_);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(pages_);
  layout->addLayout(buttons);

  // Comes last so that a saved geometry replaces the 417 by 269 default, which stands when nothing
  // complete was saved.
  LoadPosition();
}

BlockProgressWindow::~BlockProgressWindow() {
  SavePosition();
}

void BlockProgressWindow::AddLine(const QString& text) {
  log_->appendPlainText(text);
  // The block runs on this thread: the window shows the line and hears the Stop button now.
  QCoreApplication::processEvents();
}

void BlockProgressWindow::ShowError(const QString& message, const QString& statement) {
  error_->setPlainText(QStringLiteral("================ ERROR ======================\n") + message +
                       QStringLiteral("\n\n============== STATEMENT ====================\n") + statement);
  // A second error finds the page already there and just replaces its text.
  if (pages_->indexOf(error_) < 0) {
    pages_->addTab(error_, QStringLiteral("Error"));
  }
  pages_->setCurrentWidget(error_);
  // The block is over: the button now only closes the window.
  stop_->disconnect();
  stop_->setText(QStringLiteral("Close"));
  // The disconnect above also drops the link made for an earlier error, so repeated errors leave
  // one link here.
  connect(stop_, &QPushButton::clicked, this, &QDialog::reject);
  // Qt applies a change of modality when a window is shown, so one already visible from progress
  // lines must be hidden before exec shows it as modal.
  hide();
  exec();
}

QString BlockProgressWindow::LogText() const {
  return log_->toPlainText();
}

QString BlockProgressWindow::ErrorText() const {
  return error_->toPlainText();
}

bool BlockProgressWindow::ErrorPageShown() const {
  return pages_->currentWidget() == error_;
}

void BlockProgressWindow::LoadPosition() {
  QSettings settings;
  settings.beginGroup(kSettingsGroup);
  // A missing value leaves the rest as they are: the window then stays where the system puts it.
  const QStringList keys{QStringLiteral("Top"), QStringLiteral("Left"), QStringLiteral("Width"),
                         QStringLiteral("Height")};
  int values[4] = {};
  for (int i = 0; i < 4; ++i) {
    bool ok = false;
    values[i] = settings.value(keys[i]).toInt(&ok);
    if (!ok) {
      return;
    }
  }
  // The keys are read as top, left, width, height, while setGeometry wants x first: Top 100, Left
  // 200 gives setGeometry(200, 100, ...).
  setGeometry(values[1], values[0], values[2], values[3]);
}

void BlockProgressWindow::SavePosition() const {
  QSettings settings;
  settings.beginGroup(kSettingsGroup);
  // geometry leaves out the window frame, as setGeometry does, so the window does not creep by the
  // frame's size from run to run.
  const QRect bounds = geometry();
  settings.setValue(QStringLiteral("Top"), bounds.top());
  settings.setValue(QStringLiteral("Left"), bounds.left());
  settings.setValue(QStringLiteral("Width"), bounds.width());
  settings.setValue(QStringLiteral("Height"), bounds.height());
}

}  // namespace qvs
