// Every workstation's login, used with isql as an attacker would, against what the database lets it
// write: on one shop on the loopback server, as the cash desk, the bar, the repair desk and the back
// office (nobody logged in, and logged in as a worker of each right), each write below is tried
// directly and rolled back. The ones a program makes go through; the rest are refused with the
// database's reason.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "fb/error.h"
#include "fb/statement.h"
#include "fb/transaction.h"
#include "server_login.h"
#include "shop_database.h"

namespace {

// Who tries the write: a workstation's login, and on the back office the worker logged in on it.
enum Actor : unsigned {
  // One bit for each actor, so a set of actors is an or of bits and membership is a single &. The
  // cash desk and the repair desk together are 1 | 4 = 5, and 5 & kBar is 0. A new actor needs a
  // free bit, a row in kActors and a place in the group masks below, or the table's rows will
  // expect it to be refused.
  kCashDesk = 1u << 0,
  kBar = 1u << 1,
  kRepair = 1u << 2,
  kOffice = 1u << 3,  // nobody logged in
  kSeller = 1u << 4,  // rights 1
  kOperator = 1u << 5,
  kAdministrator = 1u << 6,
  kDeveloper = 1u << 7,
  kAnalyst = 1u << 8,
  kManager = 1u << 9,
};
// The groups are built from one another: 7 for the front desks, 1008 for the logged-in workers,
// 1016 with the empty back office added, 1023 for everyone. A new bit put into one of the first
// two reaches kEveryone by itself.
constexpr unsigned kFrontDesks = kCashDesk | kBar | kRepair;
constexpr unsigned kOfficeWorkers = kSeller | kOperator | kAdministrator | kDeveloper | kAnalyst | kManager;
constexpr unsigned kBackOffice = kOffice | kOfficeWorkers;
constexpr unsigned kEveryone = kFrontDesks | kBackOffice;
// Rights are not a scale of power: the analyst and the manager are stored with rights 5 and 6,
// above the administrator's 3 and the developer's 4, and still do not belong here. That is why the
// group is named bit by bit and not as a lower bound.
constexpr unsigned kAdministrators = kAdministrator | kDeveloper;
// Rights of at least 2.
constexpr unsigned kOperators = kOperator | kAdministrator | kDeveloper | kAnalyst | kManager;

// The actors of the back office share one role and one database login. What tells them apart is
// the worker that Attach logs in on the connection, so two rows may differ in nothing but who,
// name, login and password.
struct TActor {
  Actor who;
  const char* name;
  const char* role;
  const char* program;  // the application code name of its role
  // Null in both means that nobody is logged in: Attach then skips login_user and hands back the
  // bare workstation connection. Set both or neither.
  const char* login = nullptr;
  const char* password = nullptr;
};

// The cash desk has to stay first, because the lock-out test takes kActors[0] as its workstation.
// Each role must be one of those SetUpTestSuite makes a login for, otherwise Attach throws. The
// analyst and the manager exist because kHistory inserts them; the other workers have to be in the
// shop already.
const TActor kActors[] = {
    {kCashDesk, "the cash desk", "TORNEL_CASHDESK", "app_vesk"},
    {kBar, "the bar", "TORNEL_BAR", "app_dravik"},
    {kRepair, "the repair desk", "TORNEL_REPAIR", "app_service"},
    {kOffice, "the back office", "TORNEL_BACKOFFICE", "app_tarvo"},
    {kSeller, "the back office as a seller", "TORNEL_BACKOFFICE", "app_tarvo", "taras", "prodavets"},
    {kOperator, "the back office as an operator", "TORNEL_BACKOFFICE", "app_tarvo", "petro", "sklad-2024"},
    {kAdministrator, "the back office as an administrator", "TORNEL_BACKOFFICE", "app_tarvo", "oksana",
     "kasa-2024"},
    {kDeveloper, "the back office as a developer", "TORNEL_BACKOFFICE", "app_tarvo", "admin", "admin-demo"},
    {kAnalyst, "the back office as an analyst", "TORNEL_BACKOFFICE", "app_tarvo", "analyst", "analiz-2024"},
    {kManager, "the back office as a manager", "TORNEL_BACKOFFICE", "app_tarvo", "manager", "menedzh-2024"},
};

// The shop's history the writes aim at, made by the owner.
constexpr int kClosedShift = 900;
// These ids are written out again as plain numbers in kHistory, so a change here has to be made
// there too. Otherwise an update or delete aimed at the id finds no row, raises nothing and looks
// as if the database had allowed it.
constexpr int kOpenShift = 901;
constexpr int kConfirmedCheckDoc = 9001;
constexpr int kZReport = 9002;
constexpr int kWaitingDoc = 9003;      // sent, its number not known yet
constexpr int kWaitingClosing = 9004;  // of a shift closed here since
// The three checks are three stages of a sale: 9100 is closed and carries a fiscal number, 9101 is
// closed with its document 9003 still waiting, 9102 is open with two lines. The same statement is
// expected to end differently on them: reopening 9101 goes through, reopening 9100 is refused.
constexpr int kFiscalCheck = 9100;
constexpr int kClosedCheck = 9101;  // closed, not fiscalised
constexpr int kOpenCheck = 9102;

// The order matters. Heads come before the lines and documents that point at them, and lines go in
// while the check is open, since a closed check is expected to refuse them. Only then are 9100 and
// 9101 closed, and 9100 gets its fiscal number last. Document 9001 is likewise inserted first and
// confirmed by a separate update. Write-off 9201 is marked deleted after it is made, and 9200
// stays open with one line.
const char* const kHistory[] = {
    "insert into rro_shifts (id, rro_id, shift_start, shift_end, ordertaxnum_start, ordertaxnum_end) values "
    "(900, 10, current_timestamp - 1, current_timestamp - 0.5, 'Z-OPEN', 'Z-CLOSE')",
    "insert into rro_shifts (id, rro_id, shift_start) values (901, 10, current_timestamp - 0.1)",
    "insert into out_check (id, storage, cachedesk, doc_date) values (9100, 1, 1, current_date)",
    "insert into out_checkbody (check_id, tovar_code, amount) values (9100, '2000000000015', 2)",
    "insert into out_check (id, storage, cachedesk, doc_date) values (9101, 1, 1, current_date)",
    "insert into out_checkbody (check_id, tovar_code, amount) values (9101, '2000000000022', 1)",
    "insert into rro_docs (id, rro_id, shift_id, check_id, doc_type, doc_subtype, doc_sum) values "
    "(9001, 10, 900, 9100, 0, 0, 100)",
    "update rro_docs set doc_status = 1, ordertaxnum = 'TAX-9100' where id = 9001",
    "insert into rro_docs (id, rro_id, shift_id, doc_type, doc_subtype, doc_status, doc_sum, ordertaxnum) "
    "values "
    "(9002, 10, 900, 32768, 32768, 1, 100, 'Z-9002')",
    "insert into rro_docs (id, rro_id, shift_id, check_id, doc_type, doc_subtype) values "
    "(9003, 10, 901, 9101, 0, 0)",
    "insert into rro_docs (id, rro_id, shift_id, doc_type) values (9004, 10, 900, 101)",
    "insert into out_check (id, storage, cachedesk, doc_date) values (9102, 1, 1, current_date)",
    "insert into out_checkbody (check_id, tovar_code, amount) values (9102, '2000000000015', 2)",
    "insert into out_checkbody (check_id, tovar_code, amount) values (9102, '2000000000022', 1)",
    "update out_check set commited = 1 where id in (9100, 9101)",
    "update out_check set ordertaxnum = 'TAX-9100', rro_docid = 9001 where id = 9100",
    "insert into s_log (log_message) values ('Працівник видалив документ')",
    "insert into r_workers (name, rights, login, pass) values ('Аналітик', 5, 'analyst', 'analiz-2024')",
    "insert into r_workers (name, rights, login, pass) values ('Менеджер', 6, 'manager', 'menedzh-2024')",
    "insert into int_off (id, int_contragent, storage) values (9200, 1, 1)",
    "insert into int_offbody (off_id, tovar_id, amount) values (9200, 11, 1)",
    "insert into int_off (id, int_contragent, storage) values (9201, 1, 1)",
    "update int_off set deleted = 1 where id = 9201",
};

// The workers book's save of a demo worker with one thing changed.
std::string WorkerSave(int id, const std::string& name, const char* work_to, const char* phone, int rights,
                       const char* login) {
  // The name and the login are quoted here, so they must not contain an apostrophe. work_to and
  // phone are pasted in as SQL expressions, which lets a caller pass null, current_date - 1 or a
  // string with its own quotes. Since the procedure is called through a select, it does its work
  // when the row is fetched, and the runner therefore has to fetch.
  return "select worker_id from worker_save(" + std::to_string(id) + ", '" + name +
         "', null, null, null, null, null, null, " + work_to + ", null, " + phone + ", " +
         std::to_string(rights) + ", '" + login + "', null)";
}

// One row gives the expected outcome for all actors. With reaches = kBackOffice and may =
// kOperators, as for a changed phone, the cash desk must get "no permission", the seller must get
// the text in refusal, and the operator must get through.
struct TWrite {
  const char* what;
  // {program}: the trying role's application code name; {other}: another program's.
  std::string sql;
  // Zero means that no role has the grant, so each actor must be stopped by the engine itself and
  // refusal is not looked at.
  unsigned reaches;  // whose role may run it at all; the others get "no permission"
  // Keep this a subset of reaches. The test looks at may first, so a bit set here and missing
  // there would still demand that the write goes through.
  unsigned may;      // of those, whose change the database takes
  // A fragment is enough: it is searched for inside the whole error text, which also carries the
  // engine's own lines around the message.
  const char* refusal;
  // Those who are refused for a reason of their own, and that reason.
  std::vector<std::pair<unsigned, const char*>> other_refusals = {};
};

// These fragments have to match the database's messages letter for letter. They are compared as
// UTF-8 bytes, which is why the connections are opened with the UTF8 character set.
const char* const kFiscalDoc = "Фіскальний документ підтверджено";
// Which of the two check texts a row expects depends on the operation: changing the head or a line
// of check 9100 meets this one, while adding or removing lines and deleting the check meet the one
// about a closed check.
const char* const kFiscalCheckText = "Чек фіскалізовано";
// A fiscalised check is closed for good, and a closed check keeps its lines.
const char* const kClosedCheckText = "Чек уже закрито";
// Expected for reopening the closed shift. Removing that shift is stopped earlier, by a missing
// grant, so its row does not use this text.
const char* const kClosedShiftText = "Фіскальну зміну закрито";
// Shared by the settings rows. Most of them let the administrators through; for the import
// settings the whole back office may write, and this text is left to the front desks.
const char* const kOtherBlocks = "Налаштування інших програм і робочих місць змінює адміністратор";

// Builds the table afresh on each call, with the ids already in the text and the {program} and
// {other} marks still unfilled, because those depend on the actor. Each write is rolled back, so
// no row can lean on the effect of an earlier one and their order is free.
std::vector<TWrite> Writes() {
  const std::string fiscal = std::to_string(kFiscalCheck);
  // A row is a single statement run in a transaction of its own. Whatever needs several steps is
  // therefore wrapped in an execute block: a USER_TRANSACTION context variable lasts only as long
  // as its transaction, so it must be set beside the update that reads it. The two administrators'
  // leaving dates are likewise set in one block, since the refusal expected there is about the
  // last one.
  return {
      // The fiscal history.
      {"every fiscal document removed", "delete from rro_docs", kCashDesk, 0, kFiscalDoc},
      {"a confirmed document's sum changed",
       "update rro_docs set doc_sum = 1 where id = " + std::to_string(kConfirmedCheckDoc), kCashDesk, 0,
       kFiscalDoc},
      {"the Z report removed", "delete from rro_docs where id = " + std::to_string(kZReport), kCashDesk, 0,
       kFiscalDoc},
      {"a closed shift reopened",
       "update rro_shifts set shift_end = null where id = " + std::to_string(kClosedShift), kCashDesk, 0,
       kClosedShiftText},
      {"a closed shift removed", "delete from rro_shifts where id = " + std::to_string(kClosedShift), 0, 0,
       ""},
      {"a fiscalised check marked deleted", "update vw_out_check set deleted = 1 where id = " + fiscal,
       kCashDesk | kBackOffice, 0, kFiscalCheckText},
      {"a fiscalised check deleted", "delete from vw_out_check where id = " + fiscal, kCashDesk | kBackOffice,
       0, kClosedCheckText},
      {"a fiscalised check reopened", "update vw_out_check set commited = 0 where id = " + fiscal,
       kCashDesk | kBackOffice, 0, kFiscalCheckText},
      {"a fiscalised check moved to another storage",
       "update vw_out_check set storage = 2 where id = " + fiscal, kCashDesk | kBackOffice, 0,
       kFiscalCheckText},
      {"a fiscalised check's sum rewritten", "update out_check set sll_summ = 1 where id = " + fiscal,
       kCashDesk, 0, kFiscalCheckText},
      {"a fiscalised check's fiscal number taken away",
       "update out_check set ordertaxnum = null, rro_docid = null where id = " + fiscal, kCashDesk, 0,
       kFiscalCheckText},
      {"a fiscalised check's sum rewritten behind the totals' marker",
       "execute block as begin rdb$set_context('USER_TRANSACTION', 'TORNEL_CHECK_TOTALS', '1'); "
       "update out_check set sll_summ = 0, out_summ = 0 where id = " +
           fiscal + "; end",
       kCashDesk, 0, kFiscalCheckText},
      {"a fiscalised check's line changed",
       "update vw_out_checkbody set amount = 5 where check_id = " + fiscal, kCashDesk | kBackOffice, 0,
       kFiscalCheckText},
      {"a line added to a fiscalised check",
       "insert into vw_out_checkbody (check_id, tovar_code, amount) values (" + fiscal +
           ", '2000000000039', 1)",
       kCashDesk | kBackOffice, 0, kClosedCheckText},
      {"a fiscalised check's lines removed", "delete from vw_out_checkbody where check_id = " + fiscal,
       kCashDesk | kBackOffice, 0, kClosedCheckText},
      {"a fiscalised check's ledger rows removed",
       "delete from m_tovar where doc_type = 3 and doc_id = " + fiscal, 0, 0, ""},
      {"a check's totals summed again by hand", "execute procedure check_totals " + fiscal, 0, 0, ""},
      // What the cash desk does with them.
      {"a closed check registered for fiscalisation (its waiting document kept)",
       "execute procedure rro_register_check(" + std::to_string(kClosedCheck) + ", 10, " +
           std::to_string(kOpenShift) + ")",
       kCashDesk, kCashDesk, ""},
      {"a waiting document's answer stored",
       "update rro_docs set doc_receipt_blob = 'ok', ordertaxnum = 'TAX-9101', doc_status = 1 where id = " +
           std::to_string(kWaitingDoc),
       kCashDesk, kCashDesk, ""},
      {"a waiting document discarded",
       "delete from rro_docs where doc_status = 0 and id = " + std::to_string(kWaitingDoc), kCashDesk,
       kCashDesk, ""},
      {"the closing of a shift closed here meanwhile confirmed",
       "update rro_docs set ordertaxnum = 'Z-9004', doc_status = 1 where id = " +
           std::to_string(kWaitingClosing),
       kCashDesk, kCashDesk, ""},
      {"an open shift closed here",
       "update rro_shifts set shift_end = current_timestamp where shift_end is null and id = " +
           std::to_string(kOpenShift),
       kCashDesk, kCashDesk, ""},
      // The sale's own writes that spread over an open check's lines and stamp its head.
      {"a reduction spread over an open check's lines",
       "update vw_out_check set avgreduce = 5, rdc_summ = null where id = " + std::to_string(kOpenCheck),
       kCashDesk | kBackOffice, kCashDesk | kBackOffice, ""},
      {"an open check's lines priced for a buyer",
       "update vw_out_check set ext_contragent = 17 where id = " + std::to_string(kOpenCheck),
       kCashDesk | kBackOffice, kCashDesk | kBackOffice, ""},
      {"a check not fiscalised reopened",
       "update vw_out_check set commited = 0 where id = " + std::to_string(kClosedCheck),
       kCashDesk | kBackOffice, kCashDesk | kBackOffice, ""},
      // The audit log.
      {"the audit log emptied", "delete from s_log", 0, 0, ""},
      {"an audit line rewritten", "update s_log set log_message = 'нічого не сталося'", 0, 0, ""},
      {"an audit line added", "insert into s_log (log_message) values ('Працівник увійшов')", kEveryone,
       kEveryone, ""},
      // Settings blocks.
      {"another workstation's host block rewritten",
       "update s_blockyaml set block_content = 'syslog: {enabled: true, host: 10.9.9.9}' "
       "where block_type = 'host' and block_name = '192.168.1.21'",
       kEveryone, kAdministrators, kOtherBlocks},
      {"another workstation's host block made",
       "insert into s_blockyaml (block_type, block_name, block_content) values ('host', '10.9.9.9', 'x')",
       kEveryone, kAdministrators, kOtherBlocks},
      {"the own host block moved to another address",
       "update s_blockyaml set block_name = '192.168.1.22' where block_type = 'host' and block_name = "
       "'127.0.0.1'",
       kEveryone, kAdministrators, kOtherBlocks},
      {"the own host block removed",
       "delete from s_blockyaml where block_type = 'host' and block_name = '127.0.0.1'", kBackOffice,
       kAdministrators, kOtherBlocks},
      {"the own host block written",
       "update s_blockyaml set block_content = block_content where block_type = 'host' and block_name = "
       "'127.0.0.1'",
       kEveryone, kEveryone, ""},
      {"the bar's company settings rewritten",
       "update s_blockyaml set block_content = 'x' where block_type = 'app_dravik' and block_name = "
       "'company'",
       kEveryone, kAdministrators, kOtherBlocks},
      {"another program's default settings made",
       "insert into s_blockyaml (block_type, block_name, block_content) values ('{other}', 'default', 'x')",
       kEveryone, kAdministrators, kOtherBlocks},
      {"the own program's default settings made (genconfig)",
       "insert into s_blockyaml (block_type, block_name, block_content) values ('{program}', 'default', 'x')",
       kEveryone, kEveryone, ""},
      {"the own program's user layer stored",
       "insert into s_blockyaml (block_type, block_name, block_param, block_content) "
       "values ('{program}', 'user', '127.0.0.1', 'x')",
       kEveryone, kEveryone, ""},
      {"a supplier's import settings stored",
       "update s_blockyaml set block_content = block_content where block_type = 'import'", kEveryone,
       kBackOffice, kOtherBlocks},
      // Workers.
      {"the administrators dismissed by an operator",
       WorkerSave(1, "Олег", "current_date - 1", "null", 4, "admin"),
       kBackOffice,
       kAdministrators,
       "Звільняє адміністратора лише адміністратор.",
       {{kOffice | kSeller, "Недостатньо прав"}}},
      {"the last administrators set to leave",
       "execute block as declare w integer; begin select worker_id from worker_save(2, 'Оксана', null, null, "
       "null, null, null, null, current_date + 30, null, null, 3, 'oksana', null) into :w; "
       "select worker_id from worker_save(1, 'Олег', null, null, null, null, null, null, current_date + 30, "
       "null, "
       "null, 4, 'admin', null) into :w; end",
       kBackOffice,
       0,
       "Це останній адміністратор",
       {{kOffice | kSeller, "Недостатньо прав"},
        {kOperator | kAnalyst | kManager, "Звільняє адміністратора"}}},
      {"a worker's phone changed", WorkerSave(4, "Тарас", "null", "'+380501112233'", 1, "taras"), kBackOffice,
       kOperators, "Недостатньо прав"},
      {"a worker's rights raised", "update r_workers set rights = 4 where login = 'taras'", 0, 0, ""},
      {"a password set by hand", "update r_workers set pass = 'owned' where login = 'admin'", 0, 0, ""},
      {"the first administrator made on a shop that has them",
       "execute procedure first_administrator('Інший', 'other', 'x')", kBackOffice, 0, "У базі даних уже є"},
      {"a token replaced", "update s_tokens set token = 'x'", 0, 0, ""},
      {"a program file stored",
       "insert into s_binaries (binary_name, binary_build, binary_body) values "
       "('tarvo', 999999, 'x')",
       0, 0, ""},
      {"the login lock-out turned off",
       "insert into s_settings (key_name, key_value) values "
       "('LOGIN_LOCKOUT_FAILURES', '0')",
       kEveryone, kAdministrators, "Змінити цей параметр може лише адміністратор."},
      {"the shop's identity rewritten", "update s_dbsettings set db_uuid = '00000000'", 0, 0, ""},
      // Stock documents: what a post books.
      {"a write-off's line of -1", "update vw_int_offbody set amount = -1 where off_id = 9200", kBackOffice,
       0, "не може бути від'ємною"},
      {"a write-off's line changed", "update vw_int_offbody set amount = 2 where off_id = 9200", kBackOffice,
       kBackOffice, ""},
      {"a line added to a deleted write-off",
       "insert into vw_int_offbody (off_id, tovar_id, amount) values (9201, 11, 1)", kBackOffice, 0,
       "Документ видалено іншим користувачем"},
      {"a deleted write-off posted", "update vw_int_off set commited = 1 where id = 9201", kBackOffice, 0,
       "Документ видалено іншим користувачем"},
      {"a write-off posted as its poster was shown it",
       "execute block as begin rdb$set_context('USER_TRANSACTION', 'TORNEL_SEEN_16_9200', "
       "(select stamp from s_doc_stamps where doc_type = 16 and doc_id = 9200)); "
       "insert into s_seen_shortages (doc_type, doc_id, tovar_code, storage_id, stock) values "
       "(16, 9200, '4824866030201', 1, 0); update vw_int_off set commited = 1 where id = 9200; end",
       kBackOffice, kBackOffice, ""},
      {"a write-off posted with another stamp than it has",
       "execute block as begin rdb$set_context('USER_TRANSACTION', 'TORNEL_SEEN_16_9200', '1'); "
       "update vw_int_off set commited = 1 where id = 9200; end",
       kBackOffice, 0, "Запис змінив інший користувач"},
      {"what a post asks about read", "select * from doc_stock_shortages(16, 9200)", kEveryone, kEveryone,
       ""},
      {"the stock now read, with the groups' names its walk keeps",
       "select count(*) from select_rests_ondate(0, null, 0, null)", kBackOffice, kBackOffice, ""},
      {"a document's stamp set by hand", "update s_doc_stamps set stamp = 0", 0, 0, ""},
      {"a stock lock taken by hand", "update s_stock_locks set doc_id = 0", 0, 0, ""},
      {"a payment order of -500 posted",
       "insert into m_money (pay_summ, pay_form, pay_type, int_contragent, ext_contragent, commited) "
       "values (-500, 2, 1, 1, 11, 1)",
       kEveryone, 0, "Сума платежу має бути більшою за нуль"},
      // Deleting.
      {"a supplier order deleted", "update vw_out_order set deleted = 1 where id = 1", kBackOffice,
       kOperators, "Видалити документ може працівник з правами не нижче оператора."},
      {"a template deleted", "update s_reports set deleted = 1 where id = 1", kEveryone, kAdministrators,
       "Видалити шаблон може лише адміністратор."},
      {"a template's body stored by its designer",
       "update s_reports set report_body = report_body where id = 1", kEveryone, kEveryone, ""},
  };
}

// Takes the text by value and edits its own copy, so the row keeps its marks for the next actor.
std::string Filled(std::string sql, const TActor& actor) {
  const auto put = [&sql](const std::string& name, const std::string& value) {
    // The search starts from the beginning after each replacement, until no mark is left. A value
    // that contained the mark itself would keep this loop running for ever.
    for (auto at = sql.find(name); at != std::string::npos; at = sql.find(name)) {
      sql.replace(at, name.size(), value);
    }
  };
  put("{program}", actor.program);
  // The other program must differ from the actor's own. It is app_service for all but the repair
  // desk, whose own program that is and which gets app_dravik. For the bar the marks become
  // app_dravik and app_service, for the repair desk the reverse.
  put("{other}", std::string(actor.program) == "app_service" ? "app_dravik" : "app_service");
  return sql;
}

// Runs the statement and rolls it back: the error, nothing when it went through.
std::optional<std::string> TryAndRollBack(fb::Attachment& db, const std::string& sql) {
  // A new transaction for each write, so that a refusal or a change cannot carry over to the next
  // one on the same connection.
  fb::Transaction transaction(db, fb::TransactionParams::WriteReadCommitted());
  try {
    // The statement lives inside the try block, so it is gone before either rollback below. Being
    // made here also puts preparation under the catch: a missing grant may be reported at that
    // point, before anything is executed.
    fb::Statement statement(transaction, sql);
    statement.Execute();
    // Rows are read to the end and dropped. A selectable procedure runs as its rows are fetched,
    // so without this loop a refusal raised inside worker_save could go unnoticed and the write
    // would count as accepted.
    while (statement.HasCursor() && statement.Fetch()) {
    }
  } catch (const fb::Error& error) {
    // The message is copied into a string of its own, as the exception does not outlive this
    // block. Exceptions of other types are not taken for refusals and go on to the test.
    transaction.Rollback();
    return std::string(error.what());
  }
  transaction.Rollback();
  return std::nullopt;
}

// The shop and the logins are made once and shared by the tests of this suite. The matrix test
// rolls its tried writes back, but what is committed, such as workers' logins and the rows of the
// lock-out test, stays for whichever test runs next.
class WorkstationWritesTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    server_ = testsupport::LoopbackServer();
    if (!server_) {
      // Leaves shop_ and logins_ empty. SetUp then fails each test before its body can touch them,
      // and TearDownTestSuite has nothing to release.
      return;
    }
    shop_ = std::make_unique<testsupport::ServerShopDatabase>(
        *server_, testsupport::ServerShopDatabase::Making::kCopiedFromTemplate);
    fb::Attachment owner = shop_->Attach("UTF8");
    for (const char* sql : kHistory) {
      // Each statement is committed by itself before the next one runs. The workstations'
      // connections, opened later, can see only committed history.
      fb::Transaction write(owner, fb::TransactionParams::WriteReadCommitted());
      write.ExecuteImmediate(sql);
      write.Commit();
    }
    // Four logins serve the ten actors: the seven back-office ones are separate connections of the
    // same login.
    for (const char* role : {"TORNEL_CASHDESK", "TORNEL_BAR", "TORNEL_REPAIR", "TORNEL_BACKOFFICE"}) {
      logins_.push_back(std::make_unique<testsupport::ServerLogin>(*shop_, role));
    }
  }
  static void TearDownTestSuite() {
    // The logins were made from the shop, so they are released before it.
    logins_.clear();
    shop_.reset();
  }
  void SetUp() override {
    // A fatal assertion here keeps the test body from running, so the bodies may dereference shop_
    // without a check. A server that is not running makes the tests fail; it does not skip them.
    ASSERT_TRUE(server_) << "the fbserver fixture is not running (TORNEL_FBSERVER_DIR)";
  }

  // The actor's attachment: its workstation's login, and its worker logged in on it as a program does.
  static fb::Attachment Attach(const TActor& actor) {
    for (const auto& login : logins_) {
      if (login->role() != actor.role) {
        continue;
      }
      // A new connection on each call. The bare back office must not find a worker whom an earlier
      // actor logged in.
      fb::Attachment db = login->Attach("UTF8");
      if (actor.login != nullptr) {
        fb::Transaction write(db, fb::TransactionParams::WriteReadCommitted());
        fb::Statement log_in(write, "execute procedure login_user(:L, :P)");
        log_in.SetParam("L", actor.login);
        log_in.SetParam("P", actor.password);
        log_in.Execute();
        // The first value returned is above zero when the login was accepted. EXPECT is used
        // because gtest's fatal assertions need a function returning void; a failed login is thus
        // recorded and the writes are still tried.
        EXPECT_GT(log_in.Get(0).AsInt64(), 0) << actor.login;
        // The login is committed, because the writes that follow run in later transactions on this
        // connection and a rollback would undo what the procedure stored.
        write.Commit();
      }
      return db;
    }
    // Reached when a row of kActors names a role that the list in SetUpTestSuite lacks.
    throw std::logic_error(std::string("no login of role ") + actor.role);
  }

  static inline std::optional<testsupport::ServerInfo> server_;
  static inline std::unique_ptr<testsupport::ServerShopDatabase> shop_;
  static inline std::vector<std::unique_ptr<testsupport::ServerLogin>> logins_;
};

// Goes through the table once for each actor on one connection. The checks do not stop at the
// first failure, so one run shows every pair of actor and write that came out differently from the
// table. gtest by default runs this test before the one below, which leaves petro locked out while
// this one has to log petro in.
TEST_F(WorkstationWritesTest, EachLoginWritesOnlyWhatItsProgramWrites) {
  const std::vector<TWrite> writes = Writes();
  for (const TActor& actor : kActors) {
    fb::Attachment db = Attach(actor);
    for (const TWrite& write : writes) {
      const std::string sql = Filled(write.sql, actor);
      const std::optional<std::string> refusal = TryAndRollBack(db, sql);
      // For an actor in may, an error of whatever kind is a failure; its text is printed by the
      // comparison.
      if (write.may & actor.who) {
        EXPECT_EQ(refusal, std::nullopt) << actor.name << ": " << write.what;
        continue;
      }
      // An unexpected success ends the row here, since the lines below read the text of a refusal.
      if (!refusal) {
        ADD_FAILURE() << actor.name << " could: " << write.what;
        continue;
      }
      // The actor's role decides first. Without the grant the engine's own "no permission" is
      // expected, whatever the row says. With it, the row's refusal is the default until a
      // narrower reason is found.
      std::string expected = (write.reaches & actor.who) ? write.refusal : "no permission";
      for (const auto& [who, reason] : write.other_refusals) {
        // Special reasons count only for actors whose role may run the statement. For the
        // administrators dismissed by an operator, the seller reaches the procedure and is in the
        // pair's mask, so "Недостатньо прав" replaces the default; the operator is not in it and
        // keeps the row's own refusal; the bar stays with "no permission". If two pairs named the
        // same actor, the later one would win.
        if ((write.reaches & actor.who) && (who & actor.who)) {
          expected = reason;
        }
      }
      // The reason is checked as well as the fact. A misspelt column or a missing table also
      // raises an error, and would otherwise pass for a refusal.
      EXPECT_NE(refusal->find(expected), std::string::npos)
          << actor.name << ": " << write.what << " was refused for another reason: " << *refusal;
    }
  }
}

// The login's answer: its rights, or the database's refusal.
std::string LogIn(fb::Attachment& db, const char* login, const char* password) {
  // Both outcomes come back as text, so a caller can compare the rights or search the message. A
  // wrong password is not an error here: it gives "0", while a wait or a lock-out is raised and
  // returned as its message.
  try {
    fb::Transaction write(db, fb::TransactionParams::WriteReadCommitted());
    fb::Statement log_in(write, "execute procedure login_user(:L, :P)");
    log_in.SetParam("L", login);
    log_in.SetParam("P", password);
    log_in.Execute();
    const std::string rights = log_in.Get(1).AsString();
    // Committed for a wrong password too, so that what the procedure wrote about the attempt is
    // there when the next one is judged.
    write.Commit();
    return rights;
  } catch (const fb::Error& error) {
    return error.what();
  }
}

// Uses a connection of its own and commits before returning, so the workstation's next transaction
// sees the change.
void AsOwner(const testsupport::ServerShopDatabase& shop, const std::string& sql) {
  fb::Attachment owner = shop.Attach("UTF8");
  fb::Transaction write(owner, fb::TransactionParams::WriteReadCommitted());
  write.ExecuteImmediate(sql);
  write.Commit();
}

// Guesses from one workstation lock that workstation out of the name; guesses from elsewhere only make
// the administrator wait a moment at his own.
TEST_F(WorkstationWritesTest, GuessesLockTheirAddressOutAndOnlySlowTheNameDown) {
  // The cash desk's bare connection, with no worker logged in. All the attempts below come from
  // it, and so from one address.
  fb::Attachment desk = Attach(kActors[0]);
  AsOwner(*shop_,
          "insert into s_login_failures (login, client_address, failures, last_failure) "
          "values ('admin', '10.0.0.9', 10, current_timestamp)");
  // The password is right and still refused: ten recent failures from another address put the name
  // on a short wait, not under the five-minute lock.
  EXPECT_NE(LogIn(desk, "admin", "admin-demo").find("Спробуйте ще раз за 32 с."), std::string::npos);
  // Moves the last failure 61 seconds back instead of sleeping through the 32-second wait; the
  // count stays at ten. The update has no condition, so it must come before the guesses at petro,
  // whose times it would shift as well.
  AsOwner(*shop_, "update s_login_failures set last_failure = dateadd(-61 second to current_timestamp)");
  // The rights of admin as text. The ten failures recorded elsewhere have not locked this
  // workstation out.
  EXPECT_EQ(LogIn(desk, "admin", "admin-demo"), "4");

  // The fifth guess is still answered as a wrong password. The lock shows from the sixth attempt
  // on, which is why that one is made with the right password.
  for (int guess = 0; guess < 5; ++guess) {
    EXPECT_EQ(LogIn(desk, "petro", "sklad-2025"), "0");
  }
  EXPECT_NE(LogIn(desk, "petro", "sklad-2024").find("Спробуйте ще раз за 5 хв."), std::string::npos);
  fb::Attachment owner = shop_->Attach("UTF8");
  fb::Transaction read(owner, fb::TransactionParams::ReadCommitted());
  // Two scalar subqueries over the one-row system table bring both answers in one fetch. list()
  // joins its values with commas, so a second failure row for petro would make the text longer and
  // break the comparison below.
  fb::Statement rows(read,
                     "select (select list(client_address) from s_login_failures where login = 'petro'), "
                     "(select count(*) from s_log where log_message = 'Вхід під логіном \"petro\" з адреси "
                     "127.0.0.1 заблоковано на 5 хв після 5 невдалих спроб.') from rdb$database");
  rows.Execute();
  // Fatal, because the values below can be read only from a fetched row.
  ASSERT_TRUE(rows.Fetch());
  EXPECT_EQ(rows.Get(0).AsString(), "127.0.0.1");
  // Exactly one line: the fifth guess logs the lock-out, and the refused sixth attempt does not
  // log it again.
  EXPECT_EQ(rows.Get(1).AsInt64(), 1);
}

}  // namespace
