// Posting and rolling back a document: the poster is asked about what the document books, and the
// database books it only as it was shown.
#include "common/core/program/main_services.h"
#include "common/core/shop/document_posting.h"
#include "common/ui/documents/document_window.h"
#include "common/ui/host/main_host.h"
#include "data/data_error.h"
#include "fb/error.h"
#include "fb/transaction.h"
#include "gui/app/prompter.h"

namespace common {
namespace {

// The open states of an order without a posted flag.
constexpr int kOrderOpen = 1;
constexpr int kOrderCompleted = 5;

// Goods named in a question; the rest are counted.
constexpr std::size_t kNamedGoods = 10;

const QString kDeletedText =
    QStringLiteral("Документ видалено іншим користувачем: його не можна змінити чи провести.");

QString Q(const std::string& text) {
  return QString::fromStdString(text);
}

QString GoodsList(const std::vector<std::string>& names) {
  QString text;
  for (std::size_t i = 0; i < names.size() && i < kNamedGoods; ++i) {
    text += QStringLiteral("\n«") + Q(names[i]) + QStringLiteral("»");
  }
  if (names.size() > kNamedGoods) {
    text += QStringLiteral("\nі ще %1").arg(names.size() - kNamedGoods);
  }
  return text;
}

bool SameShortages(const std::vector<TStockShortage>& a, const std::vector<TStockShortage>& b) {
  return std::equal(
      a.begin(), a.end(), b.begin(), b.end(), [](const TStockShortage& x, const TStockShortage& y) {
        return x.code == y.code && x.storage_id == y.storage_id && x.stock_as_read == y.stock_as_read;
      });
}

}  // namespace

void TfrmParentDoc::SetPosted(bool posted) {
  if (fdsHeaders().IsEmpty()) {
    return;
  }
  if (!fdsHeaders().IsEditing()) {
    fdsHeaders().Edit();
  }
  if (data::Field* commited = fdsHeaders().FindField("COMMITED")) {
    commited->SetAsInteger(posted ? 1 : 0);
  } else if (data::Field* state = fdsHeaders().FindField("ORDER_STATE")) {
    state->SetAsInteger(posted ? kOrderCompleted : kOrderOpen);
  }
  fdsHeaders().Post();
}

void TfrmParentDoc::CommitCurrentDocument() {
  if (CurrentRights() == kNoPostRights) {
    return;
  }
  if (fdsContents().Active() && fdsContents().IsEditing()) {
    fdsContents().Post();
  }
  if (fdsHeaders().IsEditing()) {
    fdsHeaders().Post();
  }
  std::optional<TPostingView> refused;
  for (;;) {
    if (DocumentID() == 0) {
      return;
    }
    const std::int64_t stamp = DocumentStamp(Host()->ftrRead(), DocumentType, DocumentID());
    // Another workstation may have changed the document since it was read: the poster sees what is booked.
    ReadDocumentAgain();
    if (DocumentID() == 0) {
      return;
    }
    if (ShowsDeletedDocument()) {
      Refuse(kDeletedText);
    }
    TPostingView view = ReadPostingView(Host()->ftrRead(), DocumentType, DocumentID(), stamp);
    if (view.BooksNothing()) {
      Refuse(
          QStringLiteral("У документі немає жодної позиції з кількістю: проводити нічого. Вкажіть кількість "
                         "або видаліть порожні позиції."));
    }
    if (refused && SameShortages(refused->shortages, view.shortages)) {
      // Refused for a stock that has not changed since: nothing new to ask about.
      gui::CurrentPrompter().ShowError(
          QStringLiteral("Документ не проведено: залишок товару не вдалося звірити."));
      return;
    }
    if (!AskToPost(view, refused.has_value())) {
      return;
    }
    if (PostAsShown(view)) {
      return;
    }
    // The stock changed while the question was open: asked again with the stock as it is now.
    refused = std::move(view);
  }
}

bool TfrmParentDoc::AskToPost(const TPostingView& view, bool stock_changed) {
  const QString question = QStringLiteral("Ви дійсно хочете провести документ?");
  QString text;
  if (stock_changed) {
    text += QStringLiteral("Залишок змінився, поки ви підтверджували проведення.\n\n");
  }
  if (!view.lines_without_amount.empty()) {
    text += QStringLiteral("Позиції без кількості не буде проведено:") +
            GoodsList(view.lines_without_amount) + QStringLiteral("\n\n");
  }
  if (!view.shortages.empty()) {
    text += QStringLiteral("Документ бере більше товару, ніж є на залишку:\n") +
            Q(StockShortageLines(view.shortages)) + QStringLiteral("\n\n");
  }
  if (text.isEmpty()) {
    return gui::CurrentPrompter().ConfirmYesNo(question);
  }
  gui::Question warning;
  warning.kind = gui::MessageKind::kWarning;
  warning.buttons = gui::Buttons::kYesNo;
  warning.default_answer = gui::Answer::kNo;
  warning.text = text + question;
  return gui::CurrentPrompter().Ask(warning) == gui::Answer::kYes;
}

bool TfrmParentDoc::PostAsShown(const TPostingView& view) {
  fb::Transaction& write = Host()->ftrWrite();
  const auto undo = [&write] {
    if (write.IsActive()) {
      write.Rollback();
    }
  };
  try {
    write.EnsureStarted();
    StateWhatWasShown(write, DocumentType, DocumentID(), view);
    // The header's post commits the write transaction, with what was stated in it; a header that was
    // not posted after all leaves nothing stated behind.
    SetPosted(true);
    undo();
    return true;
  } catch (const fb::Error& error) {
    undo();
    switch (PostingRefusalOf(error)) {
      case TPostingRefusal::kStockChanged:
        return false;
      case TPostingRefusal::kDocumentChanged:
        ReadDocumentAgain();
        gui::CurrentPrompter().Warn(Q(DatabaseErrorText(error.what())));
        return true;
      case TPostingRefusal::kDocumentDeleted:
        ReadDocumentAgain();
        gui::CurrentPrompter().ShowError(kDeletedText);
        return true;
      case TPostingRefusal::kBusy:
        gui::CurrentPrompter().ShowError(QStringLiteral(
            "Ці товари саме проводить інший користувач: документ не проведено. Спробуйте провести "
            "його ще раз."));
        return true;
      case TPostingRefusal::kOther:
        break;
    }
    throw;
  } catch (const data::StaleRecordError&) {
    undo();
    // The header changed under the question; a deleted document says so.
    ReadDocumentAgain();
    if (ShowsDeletedDocument()) {
      gui::CurrentPrompter().ShowError(kDeletedText);
      return true;
    }
    throw;
  } catch (...) {
    undo();
    throw;
  }
}

bool TfrmParentDoc::ShowsDeletedDocument() const {
  const data::Field* deleted =
      fdsHeaders().Active() && !fdsHeaders().IsEmpty() ? fdsHeaders().FindField("DELETED") : nullptr;
  return deleted != nullptr && !deleted->Value().IsNull() && deleted->AsBoolean();
}

void TfrmParentDoc::ReadDocumentAgain() {
  if (!fdsHeaders().Active() || fdsHeaders().IsEmpty() || DocumentID() == 0) {
    return;
  }
  fdsHeaders().Refresh();
  if (fdsContents().Active()) {
    fdsContents().FullRefresh();
  }
}

void TfrmParentDoc::RollbackCurrentDocument() {
  if (CurrentRights() == kNoPostRights) {
    return;
  }
  if (!gui::CurrentPrompter().ConfirmYesNo(QStringLiteral("Ви дійсно хочете відкотити документ?"))) {
    return;
  }
  SetPosted(false);
}

}  // namespace common
