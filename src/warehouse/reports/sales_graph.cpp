/*
 * Loads the sales of goods groups by date and draws them as a bar chart, with one coloured bar set
 * per ticked group and one category per day or month. Opening the window or changing the period
 * rereads the dataset, refills the tick list from its rows and then rebuilds the chart; the order
 * matters, because each step reads what the one before it left. A tick or a change of scale
 * rebuilds the chart from the rows already loaded, without a new query. Saving and printing both
 * draw the chart into an image first.
 */
#include "warehouse/reports/sales_graph.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QColor>
#include <QComboBox>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPainter>
#include <QPrinter>
#include <QValueAxis>
#include <map>
#include <set>

#include "common/ui/host/main_host.h"
#include "common/ui/reports/report_printing.h"
#include "gui/app/prompter.h"
#include "gui/grid/data_grid.h"
#include "gui/widgets/align_container.h"
#include "warehouse/widgets/window_classes.h"

namespace warehouse {
namespace {

common::TMainHost& Main() {
  return common::MainHost();
}

// Degrees between the hues of neighbouring groups: near the golden angle, so that no two are alike.
constexpr qsizetype kHueStep = 137;

constexpr common::TFieldLabel kSalesLabels[] = {
    {"GROUP_ID", "ІД групи", false, 60},
    {"NAME", "Група товару", true, 220},
    {"AGGR_DATE", "Дата", true, 100},
    {"SALES_SLL", "Сума продаж", true, 110},
};

// The text shown under the bars: 5 March 2024 gives "05.03" by day and "03.2024" by month. It is
// unfit for sorting, since "05.03" comes before "28.02" as text; SortKey gives the order. A value
// that is not a date gives an empty label.
QString PeriodKey(const fb::Value& day, bool monthly) {
  if (!day.Is<fb::Date>()) {
    return QString();
  }
  const fb::Date d = day.Get<fb::Date>();
  const QDate date(d.year, d.month, d.day);
  return date.toString(monthly ? QStringLiteral("MM.yyyy") : QStringLiteral("dd.MM"));
}

// ISO dates sort as text in calendar order, so a std::map keyed by them walks the periods from
// oldest to newest. A value that is not a date gives an empty key, which sorts first.
QString SortKey(const fb::Value& day) {
  if (!day.Is<fb::Date>()) {
    return QString();
  }
  const fb::Date d = day.Get<fb::Date>();
  return QDate(d.year, d.month, d.day).toString(Qt::ISODate);
}

}  // namespace

TfrmGrGroupSales::TfrmGrGroupSales(QWidget* parent)
    : TfrmReportBase(window_class::kTfrmGrGroupSales, QStringLiteral("Графік продаж по групах товару"),
                     parent),
      chart_view_(new QChartView),
      lst_groups_(new QListWidget) {
  fds_sales_ = &NewDataSet("fdsSales", "select * from c_aggrgroups(:START_DATE, :STOP_DATE)");
  sales_ = &NewGrid(*fds_sales_, "egrSales", kSalesLabels);
  QWidget* bar = NewBar({
      {"btnSaveImage", QStringLiteral("Зберегти як зображення"), [this] { SaveImage(); }},
      {"btnPrint", QStringLiteral("Друкувати графік"), [this] { Print(); }},
  });
  cmb_scale_ = AddChoice(bar, "cmbScale", QStringLiteral("Продажі"), 120);
  cmb_scale_->addItems({QStringLiteral("по днях"), QStringLiteral("по місяцях")});
  connect(cmb_scale_, &QComboBox::activated, this, [this](int index) { SetMonthly(index == 1); });
  chart_view_->setObjectName(QStringLiteral("chvSales"));
  chart_view_->setRenderHint(QPainter::Antialiasing);
  lst_groups_->setObjectName(QStringLiteral("lstGroups"));
  // Runs on a tick or untick by the user; FillGroups blocks this signal while it refills the list.
  connect(lst_groups_, &QListWidget::itemChanged, this, [this] { BuildChart(); });
  MainPanel()->AddChild(bar, gui::Align::kTop, 36);
  MainPanel()->AddChild(lst_groups_, gui::Align::kRight, 220);
  MainPanel()->AddChild(sales_->grid.get(), gui::Align::kBottom, 180);
  MainPanel()->AddSplitter(gui::Align::kBottom);
  MainPanel()->AddChild(chart_view_, gui::Align::kClient);
  FormCreate();
}

TfrmGrGroupSales::~TfrmGrGroupSales() = default;

void TfrmGrGroupSales::InitChild() {
  DocumentType = kDocumentType;
  TfrmReportBase::InitChild();
  PrintingDS = fds_sales_;
  Reopen(*fds_sales_, [this] { SetPeriodParams(*fds_sales_); });
  FillGroups();
  BuildChart();
}

void TfrmGrGroupSales::PeriodChanged() {
  // Until InitChild has opened the dataset there is nothing to reread, and InitChild takes the
  // period itself.
  if (!fds_sales_->Active()) {
    return;
  }
  TfrmReportBase::PeriodChanged();
  Reopen(*fds_sales_, [this] { SetPeriodParams(*fds_sales_); });
  FillGroups();
  BuildChart();
}

void TfrmGrGroupSales::SetMonthly(bool monthly) {
  monthly_ = monthly;
  // Keeps the box in step when the scale is set from code. The box is connected through activated,
  // which only a user's choice emits, so this does not call back here.
  cmb_scale_->setCurrentIndex(monthly ? 1 : 0);
  BuildChart();
}

// Every group of the period, ticked; a group unticked before stays unticked.
void TfrmGrGroupSales::FillGroups() {
  // Remembering the unticked ids rather than the ticked ones lets a group that first appears in
  // the new period arrive ticked. The list itself is the memory: a group with no rows in one
  // period drops out of it and comes back ticked.
  std::set<int> unticked;
  for (int row = 0; row < lst_groups_->count(); ++row) {
    if (lst_groups_->item(row)->checkState() == Qt::Unchecked) {
      unticked.insert(lst_groups_->item(row)->data(Qt::UserRole).toInt());
    }
  }
  // Filling an item emits itemChanged, which would run BuildChart again and again over a
  // half-filled list. InitChild and PeriodChanged build the chart once afterwards.
  const QSignalBlocker blocker(lst_groups_);
  lst_groups_->clear();
  std::map<int, QString> groups;
  const int id_column = fds_sales_->FieldByName("GROUP_ID").index();
  const int name_column = fds_sales_->FieldByName("NAME").index();
  for (int row = 0; row < fds_sales_->RecordCount(); ++row) {
    const fb::Value& id = fds_sales_->ValueAt(row, id_column);
    const fb::Value& name = fds_sales_->ValueAt(row, name_column);
    // Rows without a group are gathered under id 0; BuildChart maps null the same way, and the two
    // must agree for the ticks to match the rows. emplace keeps the first name met for an id, so
    // the many dated rows of a group give one list item.
    groups.emplace(id.IsNull() ? 0 : static_cast<int>(id.AsInt64()),
                   name.IsNull() ? QStringLiteral("Без групи") : QString::fromStdString(name.AsString()));
  }
  for (const auto& [id, name] : groups) {
    auto* item = new QListWidgetItem(name, lst_groups_);
    item->setData(Qt::UserRole, id);
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(unticked.contains(id) ? Qt::Unchecked : Qt::Checked);
  }
}

void TfrmGrGroupSales::BuildChart() {
  std::set<int> ticked;
  std::map<int, QString> names;
  for (int row = 0; row < lst_groups_->count(); ++row) {
    if (lst_groups_->item(row)->checkState() == Qt::Checked) {
      ticked.insert(lst_groups_->item(row)->data(Qt::UserRole).toInt());
      names[lst_groups_->item(row)->data(Qt::UserRole).toInt()] = lst_groups_->item(row)->text();
    }
  }
  // The sums by group and period, the periods in date order.
  std::map<QString, QString> periods;  // sort key -> label
  std::map<int, std::map<QString, double>> sums;
  if (fds_sales_->Active()) {
    const int id_column = fds_sales_->FieldByName("GROUP_ID").index();
    const int day_column = fds_sales_->FieldByName("AGGR_DATE").index();
    const int sum_column = fds_sales_->FieldByName("SALES_SLL").index();
    for (int row = 0; row < fds_sales_->RecordCount(); ++row) {
      const fb::Value& id = fds_sales_->ValueAt(row, id_column);
      const int group = id.IsNull() ? 0 : static_cast<int>(id.AsInt64());
      if (!ticked.contains(group)) {
        continue;
      }
      const fb::Value& day = fds_sales_->ValueAt(row, day_column);
      const QString label = PeriodKey(day, monthly_);
      // By month the ISO date is cut to its first seven characters: 2024-03-05 and 2024-03-20 both
      // become "2024-03", so their sums fall into one bar. The year stays in the key, which keeps
      // March of two years apart.
      const QString key = monthly_ ? SortKey(day).left(7) : SortKey(day);
      periods[key] = label;
      const fb::Value& sum = fds_sales_->ValueAt(row, sum_column);
      sums[group][key] += sum.IsNull() ? 0 : sum.AsDouble();
    }
  }
  auto* series = new QBarSeries;
  for (const auto& [group, by_period] : sums) {
    auto* set = new QBarSet(names[group]);
    // A bar set holds its values by position, so it needs one for every period, in the order of
    // the category labels. A group that sold on the 1st and the 3rd but not on the 2nd gets 0 in
    // the middle; skipping it would move the later bars one category to the left.
    for (const auto& [key, label] : periods) {
      const auto found = by_period.find(key);
      *set << (found == by_period.end() ? 0.0 : found->second);
    }
    series->append(set);
  }
  QStringList labels;
  for (const auto& [key, label] : periods) {
    labels << label;
  }
  // Counts the zero bars too: 3 groups over 4 periods make 12. A ticked group without rows has no
  // entry in sums and adds nothing.
  bars_ = static_cast<int>(sums.size() * periods.size());
  auto* chart = new QChart;
  chart->addSeries(series);
  // The theme has five colours and pales the rest towards white: each group gets a hue of its own.
  const QList<QBarSet*> sets = series->barSets();
  for (qsizetype i = 0; i < sets.size(); ++i) {
    // The hues run 0, 137, 274, then 411 % 360 = 51, and so on, with saturation and brightness
    // fixed so that only the hue tells the groups apart.
    const QColor color = QColor::fromHsv(static_cast<int>((i * kHueStep) % 360), 200, 210);
    sets[i]->setColor(color);
    sets[i]->setBorderColor(color.darker(130));
  }
  chart->setTitle(QStringLiteral("Продажі по групах товару з %1 по %2")
                      .arg(StartDate().toString(QStringLiteral("dd.MM.yyyy")),
                           StopDate().toString(QStringLiteral("dd.MM.yyyy"))));
  auto* categories = new QBarCategoryAxis;
  categories->append(labels);
  // An axis has to belong to the chart before the series can be attached to it, and the series was
  // added above for the same reason.
  chart->addAxis(categories, Qt::AlignBottom);
  series->attachAxis(categories);
  auto* values = new QValueAxis;
  values->setLabelFormat(QStringLiteral("%.0f"));
  chart->addAxis(values, Qt::AlignLeft);
  series->attachAxis(values);
  chart->legend()->setAlignment(Qt::AlignBottom);
  // setChart hands the previous chart back to the caller, so it is deleted here, after the view
  // has let go of it. Its series, bar sets and axes go with it.
  QChart* old = chart_view_->chart();
  chart_view_->setChart(chart);
  delete old;
}

int TfrmGrGroupSales::BarCount() const {
  return bars_;
}

QImage TfrmGrGroupSales::Render(const QSize& size) const {
  QImage image(size, QImage::Format_ARGB32);
  // A new QImage holds undefined pixels, so the background is painted before the chart.
  image.fill(Qt::white);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  // Laying the chart out at the requested size first lets the scene be copied one to one, without
  // scaling the text or lines.
  chart_view_->chart()->resize(size);
  chart_view_->scene()->render(&painter, QRectF(QPointF(0, 0), size), QRectF(QPointF(0, 0), size));
  return image;
}

bool TfrmGrGroupSales::SaveImage() {
  gui::FileQuestion question;
  question.caption = QStringLiteral("Зберегти графік");
  question.filter = QStringLiteral("Зображення PNG (*.png)|*.png");
  const std::optional<QString> file = gui::CurrentPrompter().SaveFile(question);
  if (!file) {
    return false;
  }
  // A view without a usable size would give an empty image, so a fixed size stands in for it.
  const QSize size = chart_view_->size().isValid() && !chart_view_->size().isEmpty() ? chart_view_->size()
                                                                                     : QSize(1200, 700);
  if (!Render(size).save(*file, "PNG")) {
    RefuseReport(QStringLiteral("Не вдалось зберегти графік у файл ") + *file);
  }
  return true;
}

void TfrmGrGroupSales::PrintChart(QPrinter& printer) const {
  QPainter painter(&printer);
  const QRect page = painter.viewport();
  const QImage image = Render(QSize(1600, 1000));
  // The image keeps its 1600 to 1000 shape: on a page of 3000 by 2000 the width limits it, giving
  // 3000 by 1875, placed at the top left corner.
  const QSize fitted = image.size().scaled(page.size(), Qt::KeepAspectRatio);
  painter.drawImage(QRect(page.topLeft(), fitted), image);
}

void TfrmGrGroupSales::Print() {
  QPrinter printer(QPrinter::HighResolution);
  printer.setPageOrientation(QPageLayout::Landscape);
  if (Main().ReportPrinting().ChoosePrinter(printer, this)) {
    PrintChart(printer);
  }
}

}  // namespace warehouse
