// What happens to an exception that reaches the event loop, and to a lost database connection.
#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <typeinfo>

#include "common/ui/shell/main_window_base.h"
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

}  // namespace

void TfrmParentMain::LogDatabaseError(const fb::Error& error) {
  // The client reports no raiser (form.component.method), so no dataset is named by it.
  const std::string raiser;
  WriteToLog(std::string(metaObject()->className()) +
                 " raised error; IBCode = " + std::to_string(error.GdsCode()) +
                 "; IBMessage = " + error.what() + "; RaiserName = " + raiser,
             0);
  const std::string component = RaiserComponentName(raiser);
  if (!component.empty()) {
    if (auto* target = dynamic_cast<TRaiserTarget*>(mdi_area_->ActiveForm())) {
      target->CancelDatasetEdits(component);
    }
  }
}

void TfrmParentMain::HandleException(std::exception_ptr error) {
  try {
    std::rethrow_exception(error);
  } catch (const fb::Error& db_error) {
    if (fb::IsConnectionLost(db_error)) {
      HandleLostConnection();
      return;
    }
    LogDatabaseError(db_error);
    if (ftr_write_ && ftr_write_->IsActive()) {
      try {
        ftr_write_->Rollback();
      } catch (const fb::Error& rollback_error) {
        WriteToLog(std::string("Rollback failed: ") + rollback_error.what(), 0);
      }
    }
    gui::CurrentPrompter().ShowError(QString::fromStdString(DatabaseErrorText(db_error.what())));
  } catch (const std::logic_error& assertion) {
    // A broken assumption of the program itself.
    WriteToLog(std::string("Assert error. ") + assertion.what(), 1);
  } catch (const AbortError&) {
  } catch (const std::exception& other) {
    WriteToLog(TypeName(typeid(other)) + " ### " + other.what(), 1);
  } catch (...) {
    WriteToLog("unknown exception ### ", 1);
  }
}

void TfrmParentMain::HandleLostConnection() {
  CloseDatabase();
  gui::CurrentPrompter().ShowError(
      QStringLiteral("Втрачено зв'язок з базою даних. Програму буде завершено.\r\n"
                     "Перевірте роботу сервера та мережі і запусть програму знову."));
  Terminate(1);
}

void TfrmParentMain::CloseDatabase() noexcept {
  // Work of other threads on the attachment ends first; what starts afterwards finds it closed.
  const std::unique_lock closing(database_sharers_);
  // The listener goes before the attachment it listens on.
  fea_main_.reset();
  for (fb::Transaction* transaction : {ftr_read_.get(), ftr_write_.get()}) {
    if (transaction != nullptr && transaction->IsActive()) {
      try {
        transaction->Rollback();
      } catch (const fb::Error&) {
        // A lost connection takes its handles with it.
      }
    }
  }
  if (fdb_main_) {
    fdb_main_->Close();
  }
}

}  // namespace common
