/*
 * Finds the main window through a property of the application object.
 */
#include "common/ui/host/main_host.h"

#include <QCoreApplication>
#include <QVariant>
#include <stdexcept>

namespace common {

TMainHost* CurrentMainHost() {
  const QCoreApplication* app = QCoreApplication::instance();
  QObject* form = app != nullptr ? app->property(kMainFormProperty).value<QObject*>() : nullptr;
  // A missing application, an unset property and a form of another type all give null here, which
  // MainHost turns into an exception.
  return dynamic_cast<TMainHost*>(form);
}

TMainHost& MainHost() {
  TMainHost* host = CurrentMainHost();
  if (host == nullptr) {
    throw std::logic_error("the application's main form is not a TfrmParentMain");
  }
  return *host;
}

}  // namespace common
