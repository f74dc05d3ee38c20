/*
 * Connects the sale window to the hardware service. Create builds the client and the fiscal
 * register once and gives them callbacks that carry work back to the window's thread, because the
 * calls themselves run on a worker thread started by calls_. Print and ReadScales call Create
 * first, pass the request to Run and show a service failure after the progress window has closed.
 * RunFiscal puts a login in front of Run when nobody is logged in, and the register's login
 * callback picks it up from call_login_.
 */
#include "cashdesk/sale/devices/sale_devices.h"

#include "cashdesk/sale/lines/sale_codes.h"
#include "common/ui/host/main_hardware.h"
#include "common/ui/host/main_host.h"
#include "gui/app/prompter.h"
#include "kelvarn/kelvarn_settings.h"

namespace cashdesk {
namespace {

QString Q(const std::string& text) {
  return QString::fromStdString(text);
}

}  // namespace

TSaleDevices::TSaleDevices(QWidget& window, common::TMainHardware& hardware,
                           std::function<std::optional<TLogin>()> login, std::function<bool()> cash_passed)
    : hardware_(hardware), login_(std::move(login)), cash_passed_(std::move(cash_passed)), calls_(&window) {}

// Members are destroyed in reverse order of declaration: fiscal_ goes before the attachment and
// the client it was built on, and calls_, whose address the client's callbacks hold, goes after
// them. Reordering the fields would break this.
TSaleDevices::~TSaleDevices() = default;

void TSaleDevices::Create() {
  common::TMainHost* main = &common::MainHost();
  const kelvarn::TKelvarnSettings& settings = hardware_.Kelvarn();
  if (!settings.Enabled || client_) {
    return;
  }
  // The service is called from a worker thread; whatever it asks of the program (tokens from the
  // database, the log, a login, a message) is done on the window's thread.
  TServiceCalls* calls = &calls_;
  // Posted without waiting, so the text is captured by value: the worker's string may be gone when
  // the window gets to it.
  const auto log = [main, calls](const std::string& text, int level) {
    calls->PostToWindowThread([main, text, level] { main->WriteToLog(text, level); });
  };
  const auto token = [main, calls](int user, const std::string& url) {
    std::string result;
    calls->OnWindowThread([&] { result = main->GetUserToken(user, "kelvarn", url); });
    return result;
  };
  client_ = std::make_unique<kelvarn::TKelvarnClient>(settings);
  client_->SetLogger(log);
  client_->SetStatus(&hardware_.KelvarnStatus());
  client_->SetTokenResolver([token](const std::string& url) { return token(-1, url); });
  // UserID is read when a token is wanted, not when the client is made, so a cashier who logs in
  // during the call is the one used.
  client_->SetRROTokenResolver([token, main](const std::string& url) { return token(main->UserID(), url); });
  // This is a local copy, so the cancel flag reaches the client only through SetTransport.
  kelvarn::TKelvarnTransport transport = client_->Transport();
  transport.cancelled = calls->Cancelled();
  client_->SetTransport(transport);
  client_->InitializeEndpoints();
  TFiscalServices services;
  services.log = log;
  services.show_message = [calls](const std::string& text) {
    calls->OnWindowThread([&] { gui::CurrentPrompter().ShowError(Q(text)); });
  };
  services.login_cashier = [this, main, calls](const std::string&) -> std::optional<int> {
    std::optional<TLogin> login;
    calls->OnWindowThread([&] {
      // A login that RunFiscal made for this call is reused, so the cashier is not asked twice.
      if (call_login_) {
        login = call_login_;
        return;
      }
      login = login_ ? login_() : std::nullopt;
      // The shift's documents go with the token of the cashier who opens it.
      if (login && login->rights > 0) {
        main->SetUser(login->user_id, login->rights);
      }
    });
    if (!login || login->rights <= 0) {
      return std::nullopt;
    }
    return login->user_id;
  };
  services.cash_passed = cash_passed_;
  // An attachment of its own: the worker never shares one with the window's datasets.
  fiscal_db_ = std::make_unique<fb::Attachment>(main->fdbMain().Clone());
  fiscal_ = std::make_unique<TRROFiscal>(*fiscal_db_, *client_, hardware_.MutablePRROStatus(), main->RROID(),
                                         std::move(services));
}

bool TSaleDevices::NoShiftAfterHandover() const {
  const kelvarn::TKelvarnSettings& settings = hardware_.Kelvarn();
  return settings.Enabled && settings.RROEnabled && !hardware_.PRROStatus().IsActiveShift && cash_passed_ &&
         cash_passed_();
}

void TSaleDevices::RunFiscal(const QString& text, const std::function<void()>& call) {
  common::TMainHost* main = &common::MainHost();
  // Tokens are kept per worker: nobody logged in (after a cancelled check) has none.
  if (main->UserID() <= 0) {
    const std::optional<TLogin> login = login_ ? login_() : std::nullopt;
    if (!login || login->rights <= 0) {
      throw EFiscalRefusal("Фіскальну операцію не виконано: не вказано касира.");
    }
    main->SetUser(login->user_id, login->rights);
    call_login_ = login;
  }
  // Clears call_login_ when the scope ends, also when Run throws; otherwise a later call could
  // take this login without asking. The user set in main stays.
  const struct Forget {
    std::optional<TLogin>& login;
    ~Forget() { login.reset(); }
  } forget{call_login_};
  Run(text, call);
}

void TSaleDevices::ShowError(const std::exception& error) const {
  QString text = Q(error.what());
  // The flag keeps its value until the next Run clears it, so an error has to be shown before
  // another call starts.
  if (calls_.Cancelled()->load()) {
    text += QStringLiteral(
        "\n\nОперацію скасовано. Якщо документ уже дійшов до сервісу, його буде звірено перед наступною "
        "фіскальною операцією.");
  }
  gui::CurrentPrompter().ShowError(text);
}

TKelvarnPrintJobs TSaleDevices::PrintJobs() const {
  common::TMainHost* main = &common::MainHost();
  TPrintContext context;
  context.database_uuid8 = main->DatabaseUUID8();
  context.rro_status = &hardware_.PRROStatus();
  context.storage_id = main->StorageID();
  context.cashdesk_id = main->CachedeskID();
  context.rro_id = main->RROID();
  context.check_url_template = hardware_.Kelvarn().RROQRCodeURL;
  return TKelvarnPrintJobs(main->fdbMain(), context);
}

void TSaleDevices::Print(const TPrintDocument& document) {
  Create();
  if (!client_) {
    return;
  }
  common::TMainHost* main = &common::MainHost();
  // Written on the worker and read after Run, which returns once the worker has ended, so the
  // string needs no lock and the message does not open over the progress window.
  std::string failure;
  const std::string printer = hardware_.Kelvarn().PrinterName;
  TServiceCalls* calls = &calls_;
  Run(QStringLiteral("Друк через сервіс…"), [&] {
    PrintToKelvarn(
        *client_, document, printer,
        [main, calls](const std::string& text, int level) {
          calls->PostToWindowThread([main, text, level] { main->WriteToLog(text, level); });
        },
        [&failure](const std::string& text) { failure = text; });
  });
  if (!failure.empty()) {
    gui::CurrentPrompter().ShowError(Q(failure));
  }
}

std::optional<int> TSaleDevices::ReadScales() {
  Create();
  if (!client_) {
    return std::nullopt;
  }
  common::TMainHost* main = &common::MainHost();
  const std::string scales = hardware_.Kelvarn().ScalesName;
  nlohmann::json reply;
  try {
    // The reply is written on the worker and read after Run has returned. A failure, including the
    // refusal of a second call while one is running, ends as a message and no weight.
    Run(QStringLiteral("Зважування…"), [&] { reply = client_->GetScalesWeight(scales); });
  } catch (const std::exception& error) {
    gui::CurrentPrompter().ShowError(QStringLiteral("Не вдалося отримати дані з ваги: ") +
                                     QString::fromStdString(error.what()));
    return std::nullopt;
  }
  main->WriteToLog("Processing scales response: " + reply.dump(), common::LogLevel::kNormal);
  return ScalesGrams(reply);
}

}  // namespace cashdesk
