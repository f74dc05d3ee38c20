// What one login costs the server: a cash desk's login on a loopback server of its own checks a
// worker's password through LOGIN_USER, once for each iteration count of the password's hash; prints
// the median, the fastest and the slowest login and the time of one iteration. Fails when a login
// with the right password is not let in.
//
//   login_cost [LOGINS]   (15 logins for each count by default)

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>
#include <vector>

#include "fb/fb.h"
#include "private_server.h"
#include "server_login.h"
#include "shop_database.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kIterationCounts[] = {200, 1000, 1500, 2000, 3000};

void AsOwner(const testsupport::ServerShopDatabase& shop, const std::string& sql) {
  fb::Attachment owner = shop.Attach("UTF8");
  fb::Transaction write(owner, fb::TransactionParams::WriteReadCommitted());
  write.ExecuteImmediate(sql);
  write.Commit();
}

// One login as the programs make it: a write transaction of its own, committed.
double LoginSeconds(fb::Attachment& desk) {
  const auto start = Clock::now();
  fb::Transaction write(desk, fb::TransactionParams::WriteReadCommitted());
  fb::Statement log_in(write, "execute procedure login_user('petro', 'vymiriuvannia-2026')");
  log_in.Execute();
  const bool let_in = log_in.Get(1).AsInt64() == 2;
  write.Commit();
  if (!let_in) {
    throw std::runtime_error("the right password was refused");
  }
  return std::chrono::duration<double>(Clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
  const int logins = argc > 1 ? std::atoi(argv[1]) : 15;
  try {
    const testsupport::PrivateServer server;
    const testsupport::ServerShopDatabase shop(server.info(),
                                               testsupport::ServerShopDatabase::Making::kCopiedFromTemplate);
    const testsupport::ServerLogin login(shop, "TORNEL_CASHDESK");
    fb::Attachment desk = login.Attach();
    for (const int iterations : kIterationCounts) {
      // The password takes the count when it is set; every check then costs that many.
      AsOwner(shop,
              "update or insert into s_settings (key_name, key_value) values ('PASSWORD_HASH_ITERATIONS', '" +
                  std::to_string(iterations) + "') matching (key_name)");
      AsOwner(shop, "update r_workers set pass = 'vymiriuvannia-2026' where login = 'petro'");
      LoginSeconds(desk);  // the procedures' first run reads their code
      std::vector<double> times;
      for (int i = 0; i < logins; ++i) {
        times.push_back(LoginSeconds(desk));
      }
      std::sort(times.begin(), times.end());
      const double median = times[times.size() / 2];
      std::printf(
          "login_cost: %5d iterations: a login %.0f ms (median of %d; %.0f-%.0f), %.3f ms an iteration\n",
          iterations, median * 1000, logins, times.front() * 1000, times.back() * 1000,
          median * 1000 / iterations);
    }
    return 0;
  } catch (const std::exception& error) {
    std::fprintf(stderr, "login_cost: %s\n", error.what());
    return 1;
  }
}
