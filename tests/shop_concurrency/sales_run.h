#pragma once

#include <map>
#include <string>
#include <vector>

#include "shop_database.h"

namespace shop_concurrency {

struct TSalesRunOptions {
  int desks = 8;
  int checks = 200;            // per desk
  int delivery_lines = 0;      // 0: no back office
  int long_check_lines = 0;    // after the day, the first desk sells a check of that many lines
  bool count_fetches = false;  // the page fetches of the lines of the first and last checks
  int first_desk = 101;        // the desks are this one and the next: a day of a week has desks of its own
  // Each desk compares the stock with its movements often in its first checks (see TSalesDesk::Sell);
  // a run on a database with a long history compares at the end of the day alone.
  bool compare_often = true;
};

struct TSalesRunResult {
  // Everything that went wrong: failed posts, disagreements a desk saw, figures that do not add up.
  std::vector<std::string> faults;
  int checks = 0;
  int lines = 0;
  double seconds = 0;  // from the first desk's first sale to the last desk's last
  double post_p99_ms = 0;
  double post_median_ms = 0;
  // The median post of the first and of the last eighth of each desk's lines.
  double first_eighth_median_ms = 0;
  double last_eighth_median_ms = 0;
  // Seconds a desk spent, on average, on each part of its work besides the posts.
  std::map<std::string, double> desk_seconds;
  // The server's page fetches and back-version reads while the desks and the back office worked (the
  // database's own counters: every attachment), without the run's checks after them.
  double server_fetches = 0;
  double server_back_versions = 0;
  // Seconds the back office took to post its delivery and to enter and post its count.
  double delivery_posting_seconds = 0;
  double count_seconds = 0;
  // The page fetches of a line, on average over the desks, by where it was sold: "first_checks" and
  // "last_checks" of the day (when counted); "first_lines" and "last_lines" of the long check.
  std::map<std::string, double> line_fetches;
};

// Cash desks 101, 102, ... (or from `first_desk` on) of storage 1 sell the same ten goods at once, each as a
// process of its own on the shop's database (and the back office, with delivery lines, delivers and counts
// them meanwhile); then the day is checked: every sale stored, every check's total its lines', the stock the
// sum of its movements and of delivery, sales and count.
TSalesRunResult RunSales(const testsupport::ServerInfo& server, const testsupport::ServerShopDatabase& shop,
                         const TSalesRunOptions& options);

}  // namespace shop_concurrency
