// One workstation of the load test, as a process of its own; it prints what it did as JSON.
//   shop_concurrency_worker desk DATABASE CASHDESK CHECKS LONG_CHECK_LINES SEED COUNT_FETCHES COMPARE_OFTEN
//                           CODE...
//   shop_concurrency_worker back-office DATABASE DELIVERY_ID GOODS_ID...
// The password of SYSDBA comes in TORNEL_DBPASS, as the programs take it.
#include <chrono>
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "back_office.h"
#include "fb/attachment.h"
#include "fb/connection_params.h"
#include "sales_desk.h"

namespace {

constexpr int kStorage = 1;

fb::Attachment Attach(const std::string& database) {
  const char* password = std::getenv("TORNEL_DBPASS");
  fb::ConnectionParams params;
  params.SetUserName("SYSDBA").SetPassword(password != nullptr ? password : "").SetCharset("WIN1251");
  ::unsetenv("TORNEL_DBPASS");
  return fb::Attachment::Attach(database, params);
}

int Usage() {
  std::cerr << "usage: shop_concurrency_worker desk DATABASE CASHDESK CHECKS LONG_CHECK_LINES SEED "
               "COUNT_FETCHES COMPARE_OFTEN CODE...\n"
               "       shop_concurrency_worker back-office DATABASE DELIVERY_ID GOODS_ID...\n";
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  try {
    if (args.size() >= 9 && args[0] == "desk") {
      fb::Attachment db = Attach(args[1]);
      shop_concurrency::TSalesDesk desk(db, std::stoi(args[2]), kStorage, {args.begin() + 8, args.end()},
                                        static_cast<unsigned>(std::stoul(args[5])));
      desk.Sell(std::stoi(args[3]), args[6] == "1", args[7] == "1");
      if (const int long_check = std::stoi(args[4]); long_check > 0) {
        desk.SellLongCheck(long_check);
      }
      std::cout << desk.Report().dump() << "\n";
      return 0;
    }
    if (args.size() >= 4 && args[0] == "back-office") {
      fb::Attachment db = Attach(args[1]);
      std::vector<int> goods;
      for (auto it = args.begin() + 3; it != args.end(); ++it) {
        goods.push_back(std::stoi(*it));
      }
      shop_concurrency::TBackOffice office(db, kStorage, goods);
      office.WaitForSales(std::chrono::seconds(60));
      office.PostDelivery(std::stoi(args[2]));
      office.Count();
      std::cout << office.Report().dump() << "\n";
      return 0;
    }
  } catch (const std::exception& error) {
    std::cerr << error.what() << "\n";
    return 1;
  }
  return Usage();
}
