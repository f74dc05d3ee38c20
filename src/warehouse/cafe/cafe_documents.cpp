/*
 * Defines three document windows over one stock-document base, each driven by a constant kind that
 * names its views, tables, generators, row filter and column captions. Repair works need no code
 * beyond their kind, and check orders add one hook that ties a new line to its order. The
 * production sheet adds product picking and a chain of hooks: a changed amount posts the sheet,
 * and the after-post hook rereads the lines the database has filled. TakeProduct steps around part
 * of that chain, so that product and amount enter the row together. Both subclasses set their
 * hooks first and call FormCreate last in the constructor.
 */
#include "warehouse/cafe/cafe_documents.h"

#include <QPushButton>

#include "common/ui/host/main_host.h"
#include "data/field.h"
#include "gui/app/prompter.h"
#include "gui/grid/data_grid.h"
#include "warehouse/cafe/cafe_store.h"
#include "warehouse/cafe/recipe_book.h"
#include "warehouse/widgets/window_classes.h"

namespace warehouse {
namespace {

using common::TFieldLabel;

// Taken from the recipe window's own constant, so MakeList keeps opening the right kind of window
// if that number changes.
constexpr int kRecipeBookType = TfrmRefReceipts::kDocumentType;

// --- production sheets -----------------------------------------------------------------------

constexpr TFieldLabel kProduceHeader[] = {
    {"ID", "ІД", false},
    {"PROD_DATE", "Дата виготовлення", true, 130},
    {"PROD_MASTER", "ІД майстра", false},
    {"MASTER_NAME", "Майстер", true, 140},
    {"PROD_TOVAR", "ІД виробу", false},
    {"TOVAR_NAME", "Назва товару", true, 220},
    {"PROD_CODE", "Код виробу", true, 120},
    {"PROD_AMOUNT", "Кількість", true, 70},
    {"PROD_INC_PRICE", "Собівартість", false},
    {"PROD_OUT_PRICE", "Ціна", false},
    {"PROD_TERM", "Термін придатності", false},
    {"DOC_DATE", "Дата документу", true, 120},
    {"DOC_INC_SUMM", "Собівартість компонентів", true, 110},
    {"DOC_OUT_SUMM", "Сума компонентів", true, 100},
    {"DOC_NOTE", "Примітка", true, 160},
    {"PLC_PRODUCTION", "Місце виготовлення", true, 120},
    {"PLC_DESTINATION", "Призначення", true, 120},
    {"OPERATOR", "ІД оператора", false},
    {"OPERATOR_NAME", "Оператор", true, 140},
    {"COMMITED", "Завершено", false},
    {"DELETED", "Видалено", false},
};
// HEAD_ID is the link to the sheet and is named again in kProduceKind as the link column; the two
// names must stay the same. An entry marked true also carries a number after the flag, one marked
// false carries none.
constexpr TFieldLabel kProduceLines[] = {
    {"ID", "ІД", false},
    {"HEAD_ID", "ІД рецепту", false},
    {"PAPER_POS", "№ п/п", false},
    {"TOVAR_ID", "ІД компонента", false},
    {"TOVAR_CODE", "Код компонента", true, 120},
    {"TOVAR_NAME", "Назва компонента", true, 240},
    {"TOVAR_AMOUNT", "Кількість", true, 80},
    {"INC_PRICE", "Вартість", true, 80},
    {"OUT_PRICE", "Ціна", true, 80},
    {"NOTE", "Примітка", true, 160},
    {"INC_SUMM", "Сума вартості", true, 90},
    {"OUT_SUMM", "Сума продажу", true, 90},
    {"DELETED", "Видалено", false},
};

// The header and line captions above are wired in here together with the views that are read and
// the tables behind them, so a column renamed in a view has to be renamed in the captions and in
// the name lists too. Lines are ordered by paper_pos and then id, which keeps two lines with the
// same position in a fixed order: position 2 with id 40 comes before position 2 with id 41.
const common::TStockDocKind kProduceKind{
    window_class::kTfrmDIProduce,
    "Виробничий лист",
    TfrmDIProduce::kDocumentType,
    {0, 1, 6, 7},
    {2, 3},
    "vw_cbr_production_head",
    "cbr_production_head",
    "GEN_CBR_PRODUCTION_HEAD_ID",
    // Sheets are not the counterparty's: every one of the period is listed.
    "1 = 1",
    kProduceHeader,
    {"MASTER_NAME", "TOVAR_NAME", "DOC_INC_SUMM", "DOC_OUT_SUMM", "OPERATOR_NAME"},
    "vw_cbr_production_body",
    "cbr_production_body",
    "GEN_CBR_PRODUCTION_BODY_ID",
    "HEAD_ID",
    "paper_pos, id",
    kProduceLines,
    {"INC_SUMM", "OUT_SUMM"},
    "Виробничий лист"};

// --- check orders ----------------------------------------------------------------------------

constexpr TFieldLabel kCheckOrderHeader[] = {
    {"ID", "ІД", false},
    {"CLIENT_ID", "ІД клієнта", false},
    {"WAITER_ID", "ІД офіціанта", false},
    {"WAITER_NAME", "Офіціант", true, 140},
    {"TABLE_ID", "ІД столика", false},
    {"TABLE_NAME", "Столик", true, 70},
    {"ORDER_NUMBER", "Номер замовлення", true, 80},
    {"ORDER_TIME", "Час замовлення", true, 130},
    {"ORDER_DONE", "Час виконання", false},
    {"ORDER_PAYED", "Час розрахунку", true, 130},
    {"ORDER_NOTE", "Примітка", true, 160},
    {"ORDER_STATE", "Стан", false},
    {"ORDER_FORWARD", "Наперед", true, 60},
    {"ORDER_DEPOSIT", "Завдаток", true, 80},
    {"INC_SUMM", "Собівартість", false},
    {"OUT_SUMM", "Рекоменд.ціна", true, 90},
    {"SLL_SUMM", "Ціна", true, 90},
    {"SHIFT_DATE", "Зміна", true, 90},
    {"VISITORS_NUMBER", "Відвідувачів", true, 80},
    {"DELETED", "Видалено", false},
};
// HEAD_ID holds the order's id. The before-post hook of TfrmDOCheckOrder looks the field up by
// this name, so the lines' view has to go on supplying it.
constexpr TFieldLabel kCheckOrderLines[] = {
    {"ID", "ІД", false},
    {"HEAD_ID", "ІД чека", false},
    {"PAPER_POS", "№ п/п", false},
    {"WAITER_ID", "ІД офіціанта", false},
    {"TOVAR_ID", "ІД товару", false},
    {"TOVAR_NAME", "Назва товару", true, 240},
    {"TOVAR_CODE", "Код товару", true, 120},
    {"TOVAR_AMOUNT", "Кількість", true, 70},
    {"INC_PRICE", "Вартість", false},
    {"OUT_PRICE", "Рекоменд. ціна", true, 90},
    {"SLL_PRICE", "Ціна", true, 80},
    {"INC_SUMM", "Сума собівартості", false},
    {"OUT_SUMM", "Сума до оплати", true, 90},
    {"SLL_SUMM", "Оплачена сума", true, 90},
    {"POS_STATE", "Стан", false},
    {"DELETED", "Видалено", false},
};

// The order's sums and the line's are kept by the database from the lines: never written back.
const common::TStockDocKind kCheckOrderKind{window_class::kTfrmDOCheckOrder,
                                            "Чек-замовлення",
                                            46,
                                            {0, 3, 4, 5, 6, 7, 8},
                                            {},
                                            "vw_cbr_order_head",
                                            "cbr_order_head",
                                            "GEN_CBR_ORDER_HEAD_ID",
                                            "(client_id = :ID or :ID = -1)",
                                            kCheckOrderHeader,
                                            {"WAITER_NAME", "TABLE_NAME", "INC_SUMM", "OUT_SUMM", "SLL_SUMM"},
                                            "vw_cbr_order_body",
                                            "cbr_order_body",
                                            "GEN_CBR_ORDER_BODY_ID",
                                            "HEAD_ID",
                                            "paper_pos, id",
                                            kCheckOrderLines,
                                            {"TOVAR_NAME", "INC_SUMM", "OUT_SUMM", "SLL_SUMM"},
                                            "Чек-замовлення"};

// --- repair works ----------------------------------------------------------------------------

constexpr TFieldLabel kRepairHeader[] = {
    {"ID", "ІД", false},
    {"INT_CONTRAGENT", "Вн.контрагент", false},
    {"EXT_CONTRAGENT", "Зовн.контрагент", false},
    {"INC_OPERATOR_ID", "ІД прийомщика", false},
    {"INC_OPERATOR", "Прийняв в ремонт", false},
    {"OUT_OPERATOR_ID", "ІД видавальщика", false},
    {"EXT_OPERATOR", "Видав з ремонту", false},
    {"REPEAT", "Повторно", false},
    {"INC_REPAIR_TIME", "Час прийому", true, 130},
    {"OUT_REPAIR_TIME", "Час видачі", true, 130},
    {"REPAIR_NUMBER", "Номер", true, 80},
    {"REPAIR_DEFECT", "Заявлений дефект", true, 200},
    {"REPAIR_BEFORE", "Зробити до", false},
    {"REPAIR_NOTE", "Примітка", false},
    {"REPAIR_NOTE2", "Нотатка", false},
    {"CLIENT_NAME", "Клієнт", true, 160},
    {"CLIENT_ADDRESS", "Адреса клієнта", false},
    {"TOVAR_ID", "ІД виробу", false},
    {"TOVAR_NAME", "Назва виробу", false},
    {"TOVAR_STATE", "Стан виробу", false},
    {"TOVAR_SERIAL", "Серійний номер", true, 130},
    {"TOVAR_SERIAL_NEW", "Новий серійний номер", false},
    {"TOVAR_CODE", "Код виробу", false},
    {"COMPLECTATION", "Комплектація", false},
    {"INC_PRICE", "Вх.ціна", false},
    {"OUT_PRICE", "Ціна ремонту", true, 90},
    {"SLL_PRICE", "Оплачено", true, 90},
    {"FINISHED", "Завершено", true, 70},
    {"SUCCESS", "Успішно", true, 70},
    {"CANCEL_REASON", "Код відмови", false},
    {"COMMITED", "Видано", false},
    {"STORAGE", "Сервіс", false},
    {"CACHEDESK", "Місце прийомки", false},
    {"LASTSMS_TS", "Час відправки смс", false},
    {"DELETED", "Видалено", false},
};
// These lines point to their document through REPAIR_ID, where the other two kinds use HEAD_ID.
// kRepairKind names that column as the link, so the difference needs no code.
constexpr TFieldLabel kRepairLines[] = {
    {"ID", "ІД", false},
    {"REPAIR_ID", "ІД ремонту", false},
    {"PAPER_POS", "№ п/п", false},
    {"TOVAR_ID", "ІД товару", false},
    {"TOVAR_CODE", "Код товару", true, 120},
    {"TOVAR_NAME", "Назва товару", true, 240},
    {"TOVAR_AMOUNT", "Кількість", true, 70},
    {"TOVAR_INC", "Вх.ціна", true, 80},
    {"TOVAR_OUT", "Ціна", true, 80},
    {"TOVAR_SLL", "Оплачено", true, 80},
    {"TOVAR_SERIAL", "Серійний номер", true, 130},
    {"OPERATOR_ID", "ІД майстра", false},
    {"OPERATOR_NAME", "Майстер", true, 140},
    {"NOTE", "Примітка", false},
    {"DELETED", "Видалено", false},
};

// The device's access password the client left stays with the repair desk: it is not read here.
const common::TStockDocKind kRepairKind{window_class::kTfrmDIRepair,
                                        "Ремонтні роботи",
                                        32,
                                        {0, 1},
                                        {},
                                        "vw_int_repair",
                                        "int_repair",
                                        "GEN_INT_REPAIR_ID",
                                        "(ext_contragent = :ID or :ID = -1)",
                                        kRepairHeader,
                                        {"INC_OPERATOR", "EXT_OPERATOR", "INC_PRICE", "OUT_PRICE"},
                                        "vw_int_repairbody",
                                        "int_repairbody",
                                        "GEN_INT_REPAIRBODY_ID",
                                        "REPAIR_ID",
                                        "paper_pos, id",
                                        kRepairLines,
                                        {"TOVAR_NAME", "OPERATOR_NAME"},
                                        "Ремонт виробу"};

// A check order's line belongs to the order it is entered under.
class TfrmDOCheckOrder : public common::TfrmStockDoc {
 public:
  // kByDescendant leaves the FormCreate call to this constructor, which makes it only after the
  // hook is in place. The kind is passed to the base from a constant of the file that outlives the
  // windows.
  TfrmDOCheckOrder() : common::TfrmStockDoc(kCheckOrderKind, nullptr, Creation::kByDescendant) {
    fdsContents().before_post = [this](data::DataSet& dataset) {
      // Only a null link is filled in. With order 57 open, a new line without HEAD_ID is posted
      // with 57, while a line that already carries 31 keeps 31. It has to happen before the post,
      // since the value must be part of the row being stored.
      data::Field& head = dataset.FieldByName("HEAD_ID");
      if (head.IsNull()) {
        head.SetAsInteger(DocumentID());
      }
    };
    FormCreate();
  }
};

}  // namespace

// The window is created without a parent, so the caller takes charge of it. Its kind filters by
// client: ID 12 lists the orders whose client_id is 12, and ID -1 lists the orders of every
// client, those with a null client_id included.
QWidget* CreateCheckOrderWindow() {
  return new TfrmDOCheckOrder;
}

// The base class is used as it is. The kind's filter works on ext_contragent in the same way as
// the check orders' filter on client_id, with -1 lifting the restriction.
QWidget* CreateRepairWorksWindow() {
  return new common::TfrmStockDoc(kRepairKind);
}

// --- production sheet ------------------------------------------------------------------------

TfrmDIProduce::TfrmDIProduce(TCafeServices services, QWidget* parent)
    : common::TfrmStockDoc(kProduceKind, parent, Creation::kByDescendant), services_(std::move(services)) {
  // The first two names differ on purpose of the call: one is the button's object name, the other
  // its second identifier, so a search for AddProduce's button should go by btnAddContragent.
  AddBarButton("btnAddContragent", "btnAddProduce", "Вибрати товар зі списку", "Виріб", "list-add",
               [this] { AddProduce(); });
  AddBarButton("btnSelectTovar", "btnMakeList", "Переглянути рецепт", "Рецепт", "x-office-document",
               [this] { MakeList(); });
  // The capture copies the base's handler before the assignment replaces it, so both run. Calling
  // fdsHeaders().after_post from inside the lambda instead would make it call itself without end.
  fdsHeaders().after_post = [this, base = fdsHeaders().after_post](data::DataSet& dataset) {
    // The base may have set no handler, and an empty one must not be called. When there is one it
    // runs first, and the lines are reread after it.
    if (base) {
      base(dataset);
    }
    // The database filled the lines anew.
    if (fdsContents().Active()) {
      fdsContents().FullRefresh();
    }
  };
  // The clicked column is recognised by its field name and not by its index, so the test holds
  // however the columns are arranged. Ellipsis clicks in other columns are ignored here.
  connect(edbHeaders(), &gui::DataGrid::EllipsisClicked, this, [this](int, int column) {
    if (edbHeaders()->Column(column).field_name == QStringLiteral("TOVAR_NAME")) {
      ChooseProduct();
    }
  });
  FormCreate();
}

// The hooks are attached after the base's InitChild, to the field objects found at that point. A
// field that FindField does not find is left without a hook and the window still opens.
void TfrmDIProduce::InitChild() {
  common::TfrmStockDoc::InitChild();
  if (data::Field* amount = fdsHeaders().FindField("PROD_AMOUNT")) {
    amount->on_change = [this](data::Field&) {
      // A change outside an edit is not posted. Typing 5 over 1 in the sheet's amount runs this
      // hook, which posts the row; the after-post hook then rereads the lines, so they follow the
      // new amount at once.
      if (fdsHeaders().IsEditing()) {
        fdsHeaders().Post();
      }
    };
  }
  if (data::Field* amount = fdsContents().FindField("TOVAR_AMOUNT")) {
    amount->on_change = [this](data::Field&) {
      // The same rule for a component: its new amount is posted as soon as it changes, without
      // waiting for the user to leave the row.
      if (fdsContents().IsEditing()) {
        fdsContents().Post();
      }
    };
  }
}

void TfrmDIProduce::FillPickLists() {
  common::TfrmStockDoc::FillPickLists();
  // ColumnIndex gives a negative number when the grid has no such column, and the ellipsis is then
  // left out. With it on, a click arrives at the handler connected in the constructor and opens
  // ChooseProduct.
  if (const int column = edbHeaders()->ColumnIndex(QStringLiteral("TOVAR_NAME")); column >= 0) {
    edbHeaders()->UpdateColumn(column, [](gui::GridColumn& c) { c.ellipsis = true; });
  }
  // The place of production and the destination are picked from the same list of storages, so one
  // storage may be chosen for both.
  FillPickList(edbHeaders(), "PLC_PRODUCTION", "select id, alias from r_storages");
  FillPickList(edbHeaders(), "PLC_DESTINATION", "select id, alias from r_storages");
}

// Puts a picked product into a sheet, either a new one or the current one. It sets the product's
// id, its code and an amount of 1, and does not call Post itself. An existing sheet loses its
// earlier amount: one with 5 pieces goes back to 1 when its product is replaced.
void TfrmDIProduce::TakeProduct(const TPickedGoods& goods, bool new_sheet) {
  data::SqlDataSet& heads = fdsHeaders();
  // The sheet is stored once the product is in it, not before.
  const bool posting = std::exchange(PostDefaults, false);
  // A row already being inserted or edited is used as it stands; calling Edit is needed only when
  // the current row is merely being browsed.
  if (new_sheet) {
    heads.Append();
  } else if (!heads.IsEditing()) {
    heads.Edit();
  }
  heads.FieldByName("PROD_TOVAR").SetAsInteger(goods.id);
  heads.FieldByName("PROD_CODE").SetAsString(goods.code.toStdString());
  // Without the hook: the amount goes in with the product, not posted on its own.
  data::Field& amount = heads.FieldByName("PROD_AMOUNT");
  // The hook is taken out for the one assignment and put back straight after. Left in place, it
  // would see the row in edit and post it from within SetAsFloat.
  auto hook = std::exchange(amount.on_change, nullptr);
  amount.SetAsFloat(1);
  amount.on_change = std::move(hook);
  // The earlier value is restored, not simply true, so a caller that had switched posting of
  // defaults off finds it still off.
  PostDefaults = posting;
}

// Adds a product that must have exactly one recipe. The picker is an optional service: when it is
// not supplied, or the user picks nothing, the sheet stays untouched.
void TfrmDIProduce::AddProduce() {
  const std::optional<TPickedGoods> goods =
      services_.pick_goods ? services_.pick_goods(false, 0) : std::nullopt;
  if (!goods) {
    return;
  }
  // Both none and several are refused: a count of 0 or 2 shows the message with the product's name
  // and leaves the sheets as they were.
  if (TCafeStore(Host()->fdbMain()).RecipeCount(goods->id) != 1) {
    gui::CurrentPrompter().Inform(QString::fromStdString(NotARecipeText(goods->name.toStdString())));
    return;
  }
  const data::SqlDataSet& heads = fdsHeaders();
  // The dataset is checked for being open and having a row before the field is read. A current
  // sheet whose product is null or 0 counts as empty and is filled in place; one with product 85
  // is kept, and a new sheet is appended.
  const bool empty_sheet =
      heads.Active() && !heads.IsEmpty() &&
      (heads.FieldByName("PROD_TOVAR").IsNull() || heads.FieldByName("PROD_TOVAR").AsInteger() == 0);
  TakeProduct(*goods, !empty_sheet);
}

// Unlike AddProduce, it does not count recipes, so a goods item without one is accepted.
void TfrmDIProduce::ChooseProduct() {
  const std::optional<TPickedGoods> goods =
      services_.pick_goods ? services_.pick_goods(true, 0) : std::nullopt;
  if (!goods) {
    return;
  }
  const data::SqlDataSet& heads = fdsHeaders();
  // In the browse state no row is being edited, so a new sheet is appended. In any other state the
  // product goes into the row being entered or changed.
  TakeProduct(*goods, heads.State() == data::DataSetState::kBrowse);
  if (fdsContents().Active()) {
    fdsContents().FullRefresh();
  }
  // Brings the keyboard back to the sheets' grid once the picker has closed.
  edbHeaders()->setFocus();
}

// Does nothing when there is no sheet to change. The storing is not visible here: it is done by
// the hook InitChild puts on PROD_AMOUNT, so InitChild must have run before.
void TfrmDIProduce::SetAmount(double amount) {
  if (!fdsHeaders().Active() || fdsHeaders().IsEmpty()) {
    return;
  }
  if (!fdsHeaders().IsEditing()) {
    // The row must be in edit before the value is set, both for the assignment and for the hook,
    // which posts only while the dataset is editing.
    fdsHeaders().Edit();
  }
  fdsHeaders().FieldByName("PROD_AMOUNT").SetAsFloat(amount);
}

void TfrmDIProduce::MakeList() {
  // A sheet without a product has no recipe to show, so the button then does nothing. Otherwise
  // the product's id is what the recipe book is opened on.
  if (fdsHeaders().Active() && !fdsHeaders().IsEmpty() && !fdsHeaders().FieldByName("PROD_TOVAR").IsNull()) {
    Host()->ShowDocument(static_cast<int>(fdsHeaders().FieldByName("PROD_TOVAR").AsInteger()),
                         kRecipeBookType, 0, 0, -1);
  }
}

}  // namespace warehouse
