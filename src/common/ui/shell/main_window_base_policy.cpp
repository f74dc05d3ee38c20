// What happens to an exception that reaches the event loop, and to a lost database connection.
#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <typeinfo>

#include "common/ui/shell/main_window_base.h"
#include "data/data_error.h"
#include "fb/error.h"
#include "gui/app/mdi_area.h"
#include "gui/app/prompter.h"

namespace common {
namespace {

std::string TypeName(const std::type_info& type) {
  int status = 0;
  const std::unique_ptr<char, void (*)(void*)> name(
      abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), std::free);
  return status == 0 && name ? name.get() : type.name();
}

// A database error: logged, and the edit of the dataset its raiser names cancelled.
void LogDatabaseError(TfrmParentMain& main, const fb::Error& error) {
  // The client reports no raiser (form.component.method), so no dataset is named by it.
  const std::string raiser;
  main.WriteToLog(std::string(main.metaObject()->className()) +
                      " raised error; IBCode = " + std::to_string(error.GdsCode()) +
                      "; IBMessage = " + error.what() + "; RaiserName = " + raiser,
                  LogLevel::kError);
  const std::string component = RaiserComponentName(raiser);
  if (!component.empty()) {
    if (auto* target = dynamic_cast<TRaiserTarget*>(main.MdiArea()->ActiveForm())) {
      target->CancelDatasetEdits(component);
    }
  }
}

}  // namespace

void TfrmParentMain::HandleException(std::exception_ptr error) {
  try {
    std::rethrow_exception(error);
  } catch (const fb::Error& db_error) {
    if (fb::IsConnectionLost(db_error)) {
      HandleLostConnection();
      return;
    }
    LogDatabaseError(*this, db_error);
    if (DatabaseOpen() && ftrWrite().IsActive()) {
      try {
        ftrWrite().Rollback();
      } catch (const fb::Error& rollback_error) {
        WriteToLog(std::string("Rollback failed: ") + rollback_error.what(), LogLevel::kError);
      }
    }
    gui::CurrentPrompter().ShowError(QString::fromStdString(DatabaseErrorText(db_error.what())));
  } catch (const data::StaleRecordError& stale) {
    // The row is shown as it is now; the user decides whether the change is still wanted.
    gui::CurrentPrompter().Warn(QString::fromStdString(stale.what()));
  } catch (const std::logic_error& assertion) {
    // A broken assumption of the program itself.
    WriteToLog(std::string("Assert error. ") + assertion.what(), LogLevel::kNormal);
  } catch (const AbortError&) {
  } catch (const std::exception& other) {
    WriteToLog(TypeName(typeid(other)) + " ### " + other.what(), LogLevel::kNormal);
  } catch (...) {
    WriteToLog("unknown exception ### ", LogLevel::kNormal);
  }
}

void TfrmParentMain::HandleLostConnection() {
  CloseDatabase();
  gui::CurrentPrompter().ShowError(
      QStringLiteral("Втрачено зв'язок з базою даних. Програму буде завершено.\r\n"
                     "Перевірте роботу сервера та мережі і запусть програму знову."));
  Terminate(1);
}

}  // namespace common
