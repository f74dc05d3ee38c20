// qvsc_CompareTables: the table data comparer on two connections of the block, its settings given
// as option words, with a callback block that sees the running counters.
#include <chrono>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/numbers/string_convert.h"
#include "base/text/ascii_case.h"
#include "scriptrunner/block/run/block_connection.h"
#include "scriptrunner/block/run/builtin_registry.h"
#include "scriptrunner/block/run/callback_block.h"
#include "scriptrunner/block/run/qvs_block.h"
#include "scriptrunner/builtins/builtin_args.h"
#include "scriptrunner/datacompare/data_comparer.h"
#include "scriptrunner/toolbox/option_lists.h"
#include "scriptrunner/toolbox/reserved_word_list.h"

namespace qvs {
namespace {

// What one call keeps between the steps of its comparison.
struct TCompareTablesHelper {
  // Least milliseconds between two runs of the callback block; 0 runs it on every step.
  std::int64_t MinInterval = 0;
  // Time of the last run on the NowMs clock. It is read only once MinInterval is above 0, which
  // takes a finished run, so the first step runs the block whatever stands here.
  std::int64_t LastRunTime = 0;
  bool ReturnDiffCount = false;
};

// Reads the steady clock, so a change of the system time can neither hold back nor hurry the
// callback block. The number has no meaning as a date; only the difference of two readings counts.
std::int64_t NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// A handle that is unknown and one whose connection is closed fail with the same text. The
// reference returned belongs to the block's connection list, not to the caller.
TQVSBlockConnection& ConnectionOf(TQVSBlock& block, const Variant& handle) {
  TQVSBlockConnection* connection = block.Connections().FindByHandle(handle);
  if (connection == nullptr || !connection->Connected()) {
    throw std::runtime_error("Invalid master or target database");
  }
  return *connection;
}

// Names may be parted by commas or semicolons, since each comma is turned into a semicolon before
// the split. Blank entries are dropped and the order is kept, because CompareTables pairs the two
// lists by position: "A, ,B" gives A and B, and so fits "X;Y".
std::vector<std::string> TableNames(const std::string& text) {
  std::string separated = text;
  for (char& c : separated) {
    if (c == ',') {
      c = ';';
    }
  }
  TMyStringList list;
  list.SetOptionsText(separated);
  std::vector<std::string> names;
  for (int i = 0; i < list.Count(); ++i) {
    if (std::string name = base::Trim(list[i]); !name.empty()) {
      names.push_back(std::move(name));
    }
  }
  return names;
}

// "10M" (any case) means megabytes and comes back negative.
int QueueLimitOf(std::string value) {
  // The unit is looked for before the letters are erased, as the number would not parse with them.
  // "10M" becomes "10" and returns -10, while "10" returns 10. Text that is no number gives 0.
  const bool megabytes = value.find_first_of("mM") != std::string::npos;
  std::erase_if(value, [](char c) { return c == 'm' || c == 'M'; });
  const int number = base::StrToIntDef(base::Trim(value), 0);
  // The absolute value is taken first so that "-10M" also ends as -10 and not as a positive count.
  return megabytes ? -std::abs(number) : number;
}

// Runs only for option text that is not blank. A single word in that text is then enough to assign
// nearly every option here, since an absent switch is set to false; only UseHashFunc and
// HashFunction keep the comparer's own values when their words are missing.
void ApplyOptionWords(TxQVSDataComparer& comparer, TCompareTablesHelper& helper, const std::string& text) {
  TMyStringList words;
  words.SetOptionsText(text);
  TxQVSDataComparerOptions& options = comparer.Options;
  const auto on = [&words](std::string_view name) { return words.GetBoolValue(name, false); };
  // Either way of saying no is enough: "OmitDeletes" or "ProcessDELETEs=0" switches deletes off.
  // With neither word the default of 1 leaves them on. Updates and inserts follow the same rule.
  options.ProcessDELETEs = !on("OmitDeletes") && words.GetIntValue("ProcessDELETEs", 1) != 0;
  options.ProcessUPDATEs = !on("OmitUpdates") && words.GetIntValue("ProcessUPDATEs", 1) != 0;
  options.ProcessINSERTs = !on("OmitInserts") && words.GetIntValue("ProcessINSERTs", 1) != 0;
  options.UpdateAllColumns = on("UpdateAllColumns");
  options.AppendMode = on("AppendMode");
  options.UseUpdateOrInsert = on("UseUpdateOrInsert") || on("UpdateOrInsert");
  std::string where = words.GetStrValue("WHERE", "");
  // WHERE takes precedence, and WhereClause is read only when WHERE is absent or blank. The clause
  // is stored in the comparer, from where CompareTables hands it to each job.
  if (base::Trim(where).empty()) {
    where = words.GetStrValue("WhereClause", "");
  }
  comparer.SetWhereClause(where);
  options.QueueLimit = QueueLimitOf(words.GetStrValue("QueueLimit", "0"));
  // Being present is what turns hashing on, and the value is the function's name. When both
  // spellings are given, UseHashFunction is read last and its name stays.
  for (const std::string_view name : {"UseHashFunc", "UseHashFunction"}) {
    if (FindOption(words, name) >= 0) {
      options.UseHashFunc = true;
      options.HashFunction = base::Trim(words.GetStrValue(name, ""));
    }
  }
  options.UseBlocks = on("UseBlocks");
  options.SyncOnline = on("SyncOnline");
  // Has to follow the line that assigns SyncOnline: without online synchronisation the word
  // IgnoreSyncErrors has no effect.
  options.IgnoreSyncErrors = options.SyncOnline && on("IgnoreSyncErrors");
  options.NoConnect = on("NoConnect") || on("OmitConnect");
  options.IncludePassword = on("IncludePassword");
  options.CommitBlocks = on("CommitBlock") || on("CommitBlocks");
  options.BlobsAsHex = on("BlobsAsHex");
  options.IncludeOldValues = on("IncludeOldValues") || on("OldValues");
  options.IncludeMilliseconds = on("IncludeMilliseconds") || on("IncludeMsecs");
  options.UniqueKeyMode = on("UseUniques") ? 2 : 1;
  std::string value;
  // Called for the text it puts into value; whether the word counts as true does not matter here.
  GetBooleanOption(words, "CommitAfter", value);
  const int commit_after = base::StrToIntDef(base::Trim(value), 0);
  // Zero, a negative number and text that is no number fall back to 2000: "CommitAfter=500" gives
  // 500, "CommitAfter=-5" gives 2000.
  options.CommitAfter = commit_after > 0 ? commit_after : 2000;
  GetBooleanOption(words, "Return", value);
  // Only "Return=DiffCount", in any case, makes the call return a number. Otherwise it returns
  // NULL.
  helper.ReturnDiffCount = base::AsciiSameText(base::Trim(value), "DiffCount");
}

// Gives the callback block the counters and runs it; its first output sets the least interval
// before the next run.
void RunCallbackBlock(TxQVSDataComparer& comparer, TCompareTablesHelper& helper, TCallbackBlock& callback) {
  // With an interval of 500 and a last run at 10000, a step at 10300 returns at once and a step at
  // 10500 runs the block.
  const std::int64_t now = NowMs();
  if (helper.MinInterval != 0 && now - helper.LastRunTime < helper.MinInterval) {
    return;
  }
  // Taken before the block executes, so the block's own running time counts towards the interval.
  // A block slower than its interval runs again on the next step.
  helper.LastRunTime = now;
  TQVSBlock& block = callback.Block();
  block.Reset();
  // A block that is not prepared is passed over, and the comparison goes on without progress
  // calls.
  if (!block.GetPrepared()) {
    return;
  }
  const TxQVSDataComparerStatistics& totals = comparer.Statistics();
  const std::vector<TVar*> inputs = block.GetInputVars();
  // Inputs are optional. A block without any still runs, the first input describes the current
  // pair of tables, and a second one receives the totals of the whole run. Without a current job
  // the first input is not filled.
  if (const TxQVSDataComparerJob* job = comparer.CurrentJob(); job != nullptr && !inputs.empty()) {
    TVar& pair = *inputs[0];
    pair.ClearItems(false);
    // The unnamed item 0 is the total over all pairs so far; the figures of this pair alone are in
    // the named items.
    pair.SetItemLargeInt(0, totals.TotalRecordsProcessed());
    pair.AddNamedItem("MasterTable", Variant(job->MasterTable));
    pair.AddNamedItem("TargetTable", Variant(job->TargetTable));
    pair.AddNamedLargeInt("Inserts", job->Inserts);
    pair.AddNamedLargeInt("Updates", job->Updates);
    pair.AddNamedLargeInt("Deletes", job->Deletes);
    pair.AddNamedLargeInt("MasterRecordsProcessed", job->MasterRecordsProcessed);
    pair.AddNamedLargeInt("TargetRecordsProcessed", job->TargetRecordsProcessed);
  }
  if (inputs.size() > 1) {
    TVar& run = *inputs[1];
    run.ClearItems(false);
    run.SetItem(0, IntOrLargeInt(comparer.GetQueueCount()));
    run.AddNamedLargeInt("QueueDataSize", comparer.GetQueueDataSize());
    run.AddNamedLargeInt("QueueExecuted", totals.QueueExecuted);
    run.AddNamedLargeInt("TotalMasterRecordsProcessed", totals.TotalMasterRecordsProcessed);
    run.AddNamedLargeInt("TotalTargetRecordsProcessed", totals.TotalTargetRecordsProcessed);
    run.AddNamedLargeInt("TotalRecordsProcessed", totals.TotalRecordsProcessed());
    run.AddNamedLargeInt("TotalInserts", totals.TotalInserts);
    run.AddNamedLargeInt("TotalUpdates", totals.TotalUpdates);
    run.AddNamedLargeInt("TotalDeletes", totals.TotalDeletes);
    run.AddNamedLargeInt("TotalDifferences", totals.TotalDifferences());
    run.AddNamedLargeInt("ScriptFileSize", totals.ScriptFileSize);
    run.AddNamedLargeInt("BlobFileSize", totals.BlobFileSize);
  }
  block.Execute();
  // The error is thrown out of the progress handler, so a failing callback block is not taken for
  // a finished one.
  if (block.EndedWithError()) {
    const TQVSBlockError* error = block.LastError();
    throw std::runtime_error(error != nullptr ? error->message : "The callback block failed");
  }
  if (const std::vector<TVar*> outputs = block.GetOutputVars(); !outputs.empty()) {
    // The output is read after each run, so the block can change its own pace: returning 1000 asks
    // for at most one run a second. NULL or a value that is no integer sets 0, which means every
    // step. A block without outputs leaves the interval as it was.
    try {
      helper.MinInterval = outputs.front()->Value().IsNull() ? 0 : outputs.front()->Value().ToInt64();
    } catch (const std::exception&) {
      helper.MinInterval = 0;
    }
  }
}

// The order of the steps matters. Handles and table lists are checked before a comparer exists,
// the option words are applied before the jobs are added because each job takes the where clause
// from the comparer, and the handlers are set before Execute.
Variant CompareTables(TQVSBlock& block, const Variant& master_handle, const Variant& target_handle,
                      const std::string& master_tables, const std::string& target_tables,
                      const std::string& script_file, const std::string& options_text,
                      const std::string& callback_text) {
  TQVSBlockConnection& master = ConnectionOf(block, master_handle);
  TQVSBlockConnection& target = ConnectionOf(block, target_handle);
  const std::vector<std::string> master_names = TableNames(master_tables);
  const std::vector<std::string> target_names = TableNames(target_tables);
  // Tables are paired by position, "A,B" with "X,Y" comparing A to X and B to Y, so lists of
  // different length have no sensible pairing.
  if (master_names.size() != target_names.size()) {
    throw std::runtime_error("Number of master and target tables doesn't match");
  }
  TxQVSDataComparer comparer;
  TCompareTablesHelper helper;
  // The comparer receives the database and the parameters of the connection's transaction, not the
  // transaction itself.
  comparer.SetMasterDatabase(&master.Database(), master.Transaction().params());
  comparer.SetTargetDatabase(&target.Database(), target.Transaction().params());
  comparer.SetFileName(script_file);
  if (!base::Trim(options_text).empty()) {
    ApplyOptionWords(comparer, helper, options_text);
  }
  comparer.KeyWords = FillReservedWords();
  std::unique_ptr<TCallbackBlock> callback;
  if (HasCallbackText(Variant(callback_text))) {
    callback = std::make_unique<TCallbackBlock>(block, callback_text);
    // The handler holds helper and callback by reference. Both are locals of this function and
    // must stay alive until Execute has returned.
    comparer.OnProgress = [&](TxQVSDataComparer& running, TxQVSDataComparerEventType event) {
      if (event == TxQVSDataComparerEventType::kStep) {
        RunCallbackBlock(running, helper, *callback);
      }
    };
  }
  // The comparison goes on after a pair is left out, and stops after a pair that failed; either way
  // the call fails once everything is closed, naming each: a count of differences that leaves a
  // table out would read as "equal".
  std::vector<std::string> errors;
  comparer.OnError = [&errors](TxQVSDataComparer&, const std::exception& error) {
    errors.push_back(error.what());
  };
  comparer.OnSyncError = [&errors](TxQVSDataComparer&, const std::exception& error) {
    errors.push_back(std::string("The target database refused a statement: ") + error.what());
  };
  comparer.OnWarning = [&errors](TxQVSDataComparer&, const std::string& message) {
    errors.push_back(message);
  };
  // Every pair gets the same where clause, so a column named in it has to exist in each listed
  // table.
  for (std::size_t i = 0; i < master_names.size(); ++i) {
    comparer.AddJob(master_names[i], target_names[i], false, comparer.WhereClause());
  }
  comparer.Execute();
  // Thrown only after Execute has returned, with one message per line in the order they were
  // raised.
  if (!errors.empty()) {
    std::string message = errors.front();
    for (std::size_t i = 1; i < errors.size(); ++i) {
      message += "\n" + errors[i];
    }
    throw std::runtime_error(message);
  }
  return helper.ReturnDiffCount ? Variant::LargeInt(comparer.Statistics().TotalDifferences())
                                : Variant::Null();
}

// Arguments come off the stack last one first, so the pops run in the reverse of the order
// declared in kCompareTablesBuiltins. The two have to be changed together.
void CompareTablesBuiltin(EvalStack& stack, BlockHost* host, Variant& result) {
  const Variant callback = PopArg(stack);
  const std::string options = PopArg(stack).ToString();
  const std::string script_file = PopArg(stack).ToString();
  const std::string target_tables = PopArg(stack).ToString();
  const std::string master_tables = PopArg(stack).ToString();
  const Variant target = PopArg(stack);
  const Variant master = PopArg(stack);
  auto* block = dynamic_cast<TQVSBlock*>(host);
  if (block == nullptr) {
    throw std::runtime_error("Table comparison needs a running block");
  }
  // CompareTables takes plain text, so a NULL callback is passed on as an empty string.
  const std::string callback_text = callback.IsNull() ? std::string() : callback.ToString();
  result = CompareTables(*block, master, target, master_tables, target_tables, script_file, options,
                         callback_text);
}

// The 7 is the number of arguments and must equal the number of pops in CompareTablesBuiltin.
const BuiltinEntry kCompareTablesBuiltins[] = {
    {"qvsc_CompareTables", 7,
     "\"MasterDB : variant\", \"SubscriberDB : variant\", \"MasterTable : string\", \"SubscriberTable : "
     "string\","
     "\"ScriptFile : string\", \"Options : string\", \"CallbackBlock : string\"",
     CompareTablesBuiltin},
};

}  // namespace

void RegisterCompareTablesBuiltins(TQVSBlockFunctions& functions) {
  RegisterEntries(functions, kCompareTablesBuiltins);
}

}  // namespace qvs
