/*
 * Plays the back office against a database in which desks are selling: it waits for a sale, posts
 * a delivery, and enters and posts a stock count. The datasets of both documents read through one
 * long-lived transaction and write through another, both owned by the object and set up in one
 * place. Errors from the dataset work are gathered as text in the JSON report next to the timings,
 * so that one refused post does not end the run.
 */
#include "back_office.h"

#include <algorithm>
#include <chrono>

#include "common/core/sql/bound_sql.h"
#include "fb/events.h"

namespace shop_concurrency {
namespace {

using Clock = std::chrono::steady_clock;

// A steady clock is used so that a change of the system time cannot distort the figures.
double Seconds(Clock::time_point since) {
  return std::chrono::duration<double>(Clock::now() - since).count();
}

constexpr int kOwnFirm = 1;
constexpr int kWorker = 1;

}  // namespace

TBackOffice::TBackOffice(fb::Attachment& attachment, int storage, std::vector<int> goods)
    : attachment_(attachment),
      storage_(storage),
      goods_(std::move(goods)),
      read_(attachment, fb::TransactionParams::ReadCommitted()),
      write_(attachment, fb::TransactionParams::WriteReadCommitted()) {}

// With auto-commit each Post is a unit of its own, so a line that fails does not undo the lines
// posted before it. Call this before the dataset is opened.
void TBackOffice::Prepare(data::SqlDataSet& dataset) {
  dataset.set_transaction(&read_);
  dataset.set_update_transaction(&write_);
  dataset.set_auto_commit(true);
}

void TBackOffice::WaitForSales(std::chrono::seconds wait) {
  fb::EventQueue events;
  // The listener is declared after the queue, so it is destroyed first and its handler never
  // outlives the queue it fills.
  fb::EventListener listener(attachment_, {"out_check_created"}, events.BatchHandler());
  // The outcome is not looked at: the work goes on after a sale and after the time limit alike.
  events.Wait(wait);
}

void TBackOffice::PostDelivery(int delivery) {
  const auto start = Clock::now();
  data::SqlDataSet head("fdsHeaders");
  head.SetSelectSql("select ID, COMMITED from VW_INC_DELIVERY where ID = :ID");
  head.SetRefreshSql("select ID, COMMITED from VW_INC_DELIVERY where ID = :OLD_ID");
  head.SetUpdateSql("update VW_INC_DELIVERY set COMMITED = :COMMITED where ID = :OLD_ID");
  Prepare(head);
  try {
    head.SetParam("ID", delivery);
    // One row is selected by its key, and setting COMMITED to 1 through the view is what posts the
    // document.
    head.Open();
    head.Edit();
    head.FieldByName("COMMITED").SetAsInteger(1);
    head.Post();
  } catch (const std::exception& error) {
    Failed("posting the delivery", error);
  }
  // Written after a failure too, so the time may be that of a refused post; the failures list
  // tells which.
  report_["delivery_posting_s"] = Seconds(start);
}

// Enters the document in three steps, each post committed at once: the head with COMMITED 0, one
// line for each of the goods, then the head again with COMMITED 1. The lines need the head's ID,
// and the head is marked only after the lines are in.
void TBackOffice::Count() {
  const auto start = Clock::now();
  data::SqlDataSet head("fdsHeaders");
  head.SetSelectSql(
      "select ID, INT_CONTRAGENT, DOC_NUMBER, STORAGE, OPERATOR, COMMITED from INT_REVISION "
      "where ID = :ID");
  head.SetRefreshSql(
      "select ID, INT_CONTRAGENT, DOC_NUMBER, STORAGE, OPERATOR, COMMITED from INT_REVISION "
      "where ID = :OLD_ID");
  head.SetInsertSql(
      "insert into INT_REVISION (ID, INT_CONTRAGENT, DOC_NUMBER, STORAGE, OPERATOR, COMMITED) "
      "values (:ID, :INT_CONTRAGENT, :DOC_NUMBER, :STORAGE, :OPERATOR, :COMMITED)");
  head.SetUpdateSql("update INT_REVISION set COMMITED = :COMMITED where ID = :OLD_ID");
  // The head gets its ID as soon as the record is appended, the lines get theirs at Post.
  head.SetGenerator("ID", "GEN_INT_REVISION_ID", data::GeneratorApply::kOnNewRecord);
  Prepare(head);
  data::SqlDataSet body("fdsContents");
  body.SetSelectSql("select ID, REVISION_ID, TOVAR_ID, AMOUNT from INT_REVISIONBODY where REVISION_ID = :ID");
  body.SetRefreshSql("select ID, REVISION_ID, TOVAR_ID, AMOUNT from INT_REVISIONBODY where ID = :OLD_ID");
  body.SetInsertSql(
      "insert into INT_REVISIONBODY (ID, REVISION_ID, TOVAR_ID, AMOUNT) values (:ID, :REVISION_ID, "
      ":TOVAR_ID, :AMOUNT)");
  body.SetGenerator("ID", "GEN_INT_REVISIONBODY_ID", data::GeneratorApply::kOnPost);
  Prepare(body);
  body.SetMaster(&head);
  try {
    // No existing count is wanted; the dataset is opened to be appended to.
    head.SetParam("ID", 0);
    head.Open();
    head.Append();
    head.FieldByName("INT_CONTRAGENT").SetAsInteger(kOwnFirm);
    head.FieldByName("DOC_NUMBER").SetAsString("LOAD-COUNT");
    head.FieldByName("STORAGE").SetAsInteger(storage_);
    head.FieldByName("OPERATOR").SetAsInteger(kWorker);
    head.FieldByName("COMMITED").SetAsInteger(0);
    head.Post();
  } catch (const std::exception& error) {
    Failed("the count's head", error);
    // Without a head there is nothing to hang the lines on, so the report gets neither the count's
    // ID nor its time.
    return;
  }
  const int id = static_cast<int>(head.FieldByName("ID").AsInteger());
  for (const int goods : goods_) {
    // What the count window shows of the stock as the goods are counted.
    const fb::Value stock = common::QueryBound(
        read_,
        "select coalesce(sum(a.tovar_amount), 0) from m_tovar_agg a join c_aggrtovar c on c.tovar_code = "
        "a.tovar_code where c.tovar_id = :ID and a.storage_id = :S",
        {{"ID", goods}, {"S", storage_}});
    try {
      // A stock of 10 is entered as 8, a stock of 1 as 0.
      body.Append();
      body.FieldByName("REVISION_ID").SetAsInteger(id);
      body.FieldByName("TOVAR_ID").SetAsInteger(goods);
      // two short of the book, and never below nothing: the desks may have sold it below zero
      body.FieldByName("AMOUNT").SetAsFloat(std::max(stock.AsDouble() - 2, 0.0));
      body.Post();
    } catch (const std::exception& error) {
      // Drops the refused record so that the next Append does not meet it; the count goes on
      // without this line.
      body.Cancel();
      Failed("a count line", error);
    }
  }
  try {
    // The head is posted even if some lines were refused, with the lines that did get in.
    head.Edit();
    head.FieldByName("COMMITED").SetAsInteger(1);
    head.Post();
  } catch (const std::exception& error) {
    Failed("posting the count", error);
  }
  report_["count"] = id;
  report_["count_s"] = Seconds(start);
}

void TBackOffice::Failed(const std::string& what, const std::exception& error) {
  report_["failures"].push_back(what + ": " + error.what());
}

}  // namespace shop_concurrency
