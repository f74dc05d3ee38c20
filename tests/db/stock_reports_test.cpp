#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

#include "fb/transaction.h"
#include "shop_database.h"
#include "temp_database.h"

// The stock reports read each goods item's movements, and the stock slots, by their keys. Their rows
// must stay those of the former forms, which filtered the movements by storage in the WHERE, asked the
// supplier's whole goods list about every goods item and summed up the whole ledger for a stock on a
// date: each is compared with its former form over the demo shop with movements of every kind added,
// for a table of parameters.
namespace {

constexpr const char* kFormerMovements = R"(
CREATE PROCEDURE FORMER_GETINFO_BY_MOVES (MAS_OID INTEGER, CAGENT_ID INTEGER, EXTCAGENT INTEGER,
                                          DATE_START DATE, DATE_STOP DATE, SHOWALL INTEGER, STORAGE INTEGER)
RETURNS (T_ID INTEGER, T_EAN13 NUMERIC(18, 0), T_NAME VARCHAR(256), T_MINAMOUNT NUMERIC(18, 3),
         T_OPTAMOUNT NUMERIC(18, 3), START_AMOUNT NUMERIC(18, 3), START_INCSUMM NUMERIC(18, 3),
         START_SLLSUMM NUMERIC(18, 3), INC_AMOUNT NUMERIC(18, 3), INC_INCSUMM NUMERIC(18, 3),
         INC_SLLSUMM NUMERIC(18, 3), OUT_AMOUNT NUMERIC(18, 3), OUT_INCSUMM NUMERIC(18, 3),
         OUT_SLLSUMM NUMERIC(18, 3), OUT_RDCSUMM NUMERIC(18, 3), FIN_AMOUNT NUMERIC(18, 3),
         FIN_INCSUMM NUMERIC(18, 3), FIN_SLLSUMM NUMERIC(18, 3))
AS
DECLARE START_TS TIMESTAMP;
DECLARE STOP_TS TIMESTAMP;
DECLARE CODE VARCHAR(13);
BEGIN
  START_TS = CAST(COALESCE(DATE_START, DATE '1900-01-01') AS TIMESTAMP);
  STOP_TS = DATEADD(1 DAY TO CAST(COALESCE(DATE_STOP, CURRENT_DATE) AS TIMESTAMP));
  FOR SELECT T.ID, T.NAME, COALESCE(T.MIN_AMOUNT, 0), COALESCE(T.OPT_AMOUNT, 0) FROM R_TOVAR T
       WHERE T.TTYPE <> 3
         AND (SELECT INSIDE FROM TOVAR_IN_GROUP(T.ID, :MAS_OID)) = 1
         AND (:EXTCAGENT IS NULL OR EXISTS (SELECT 1 FROM SUPPLIER_GOODS(:EXTCAGENT) S WHERE S.TOVAR_ID = T.ID))
       ORDER BY T.NAME
        INTO :T_ID, :T_NAME, :T_MINAMOUNT, :T_OPTAMOUNT DO
  BEGIN
    SELECT COALESCE(SUM(IIF(M.DOC_DATE < :START_TS, D.DIR * M.AMOUNT, 0)), 0),
           COALESCE(SUM(IIF(M.DOC_DATE < :START_TS, D.DIR * M.AMOUNT * COALESCE(M.INC_PRICE, 0), 0)), 0),
           COALESCE(SUM(IIF(M.DOC_DATE < :START_TS, D.DIR * M.AMOUNT * COALESCE(M.SLL_PRICE, 0), 0)), 0),
           COALESCE(SUM(IIF(M.DOC_DATE >= :START_TS AND D.DIR = 1, M.AMOUNT, 0)), 0),
           COALESCE(SUM(IIF(M.DOC_DATE >= :START_TS AND D.DIR = 1, M.AMOUNT * COALESCE(M.INC_PRICE, 0), 0)), 0),
           COALESCE(SUM(IIF(M.DOC_DATE >= :START_TS AND D.DIR = 1, M.AMOUNT * COALESCE(M.SLL_PRICE, 0), 0)), 0),
           COALESCE(SUM(IIF(M.DOC_DATE >= :START_TS AND D.DIR = -1, M.AMOUNT, 0)), 0),
           COALESCE(SUM(IIF(M.DOC_DATE >= :START_TS AND D.DIR = -1, M.AMOUNT * COALESCE(M.INC_PRICE, 0), 0)), 0),
           COALESCE(SUM(IIF(M.DOC_DATE >= :START_TS AND D.DIR = -1, M.AMOUNT * COALESCE(M.SLL_PRICE, 0), 0)), 0),
           COALESCE(SUM(IIF(M.DOC_DATE >= :START_TS AND D.DIR = -1 AND M.OUT_PRICE > M.SLL_PRICE,
                            M.AMOUNT * (M.OUT_PRICE - M.SLL_PRICE), 0)), 0)
      FROM M_TOVAR M
      CROSS JOIN (SELECT 1 AS DIR FROM RDB$DATABASE UNION ALL SELECT -1 FROM RDB$DATABASE) D
     WHERE M.TOVAR_ID = :T_ID AND M.DOC_DATE < :STOP_TS
       AND (COALESCE(:CAGENT_ID, 0) = 0 OR M.INT_CAGENT IS NULL OR M.INT_CAGENT = :CAGENT_ID)
       AND (D.DIR = 1 AND (COALESCE(:STORAGE, 0) = 0 AND M.SND_STORAGE IS NULL OR M.RCV_STORAGE = :STORAGE)
            OR D.DIR = -1 AND (COALESCE(:STORAGE, 0) = 0 AND M.RCV_STORAGE IS NULL OR M.SND_STORAGE = :STORAGE))
      INTO :START_AMOUNT, :START_INCSUMM, :START_SLLSUMM, :INC_AMOUNT, :INC_INCSUMM, :INC_SLLSUMM,
           :OUT_AMOUNT, :OUT_INCSUMM, :OUT_SLLSUMM, :OUT_RDCSUMM;
    FIN_AMOUNT = START_AMOUNT + INC_AMOUNT - OUT_AMOUNT;
    FIN_INCSUMM = START_INCSUMM + INC_INCSUMM - OUT_INCSUMM;
    FIN_SLLSUMM = START_SLLSUMM + INC_SLLSUMM - OUT_SLLSUMM;
    IF (COALESCE(SHOWALL, 2) = 1 OR SHOWALL = 3 AND (INC_AMOUNT <> 0 OR OUT_AMOUNT <> 0)
        OR COALESCE(SHOWALL, 2) = 2 AND FIN_AMOUNT <> 0) THEN
    BEGIN
      CODE = (SELECT FIRST 1 TOVAR_CODE FROM C_AGGRTOVAR WHERE TOVAR_ID = :T_ID ORDER BY ID);
      T_EAN13 = IIF(CODE SIMILAR TO '[0-9]{1,18}', CAST(CODE AS NUMERIC(18, 0)), NULL);
      SUSPEND;
    END
  END
END)";

constexpr const char* kFormerRests = R"(
CREATE PROCEDURE FORMER_SELECT_RESTS_ONDATE (GROUP_ID INTEGER, FOR_TOVAR INTEGER, STORAGE_ID INTEGER,
                                                      ON_DATE TIMESTAMP)
RETURNS (TOVAR_ID INTEGER, TOVAR_CODE VARCHAR(13), TOVAR_AMOUNT NUMERIC(18, 3), INC_PRICE NUMERIC(18, 4),
         OUT_PRICE NUMERIC(18, 4), TOVAR_NAME VARCHAR(256), TOVAR_SECNAME VARCHAR(256),
         TOVAR_SHORTDESC VARCHAR(256), TOVAR_MINAMOUNT NUMERIC(18, 3), INC_DATE DATE, OUT_DATE DATE,
         STOR_ID INTEGER, STORAGE VARCHAR(100), INC_SUMM NUMERIC(18, 2), OUT_SUMM NUMERIC(18, 2),
         TERM_GOOD DATE, TERM_WARN DATE, CGROUP_ID INTEGER, GROUP_NAME VARCHAR(256))
AS
DECLARE MOMENT TIMESTAMP;
DECLARE PER_STORAGE SMALLINT;
DECLARE GOOD_DAYS INTEGER;
DECLARE WARN_DAYS INTEGER;
BEGIN
  MOMENT = COALESCE(ON_DATE, CURRENT_TIMESTAMP);
  PER_STORAGE = IIF(STORAGE_ID IS NULL, 0, 1);
  FOR SELECT M.TOVAR_CODE, IIF(:PER_STORAGE = 1, M.ST, NULL), SUM(M.X) FROM (
          SELECT TOVAR_CODE, RCV_STORAGE AS ST, AMOUNT AS X FROM M_TOVAR
           WHERE RCV_STORAGE IS NOT NULL AND DOC_DATE <= :MOMENT AND (:FOR_TOVAR IS NULL OR TOVAR_ID = :FOR_TOVAR)
          UNION ALL
          SELECT TOVAR_CODE, SND_STORAGE, -AMOUNT FROM M_TOVAR
           WHERE SND_STORAGE IS NOT NULL AND DOC_DATE <= :MOMENT AND (:FOR_TOVAR IS NULL OR TOVAR_ID = :FOR_TOVAR)) M
       WHERE COALESCE(:STORAGE_ID, 0) = 0 OR M.ST = :STORAGE_ID
       GROUP BY 1, 2
        INTO :TOVAR_CODE, :STOR_ID, :TOVAR_AMOUNT DO
  BEGIN
    TOVAR_ID = NULL;
    /* Each lookup by the key of its own table: ORDER BY C.ID would walk the primary key, DOC_TYPE the
       ledger's document index, and a plain join the groups, for every code. */
    SELECT FIRST 1 C.TOVAR_ID, C.INC_PRICE, C.SLL_PRICE, CAST(C.INC_DATE AS DATE)
      FROM C_AGGRTOVAR C WHERE C.TOVAR_CODE = :TOVAR_CODE ORDER BY C.ID + 0
      INTO :TOVAR_ID, :INC_PRICE, :OUT_PRICE, :INC_DATE;
    IF (TOVAR_ID IS NOT NULL AND (COALESCE(GROUP_ID, 0) = 0 OR
                                  (SELECT INSIDE FROM TOVAR_IN_GROUP(:TOVAR_ID, :GROUP_ID)) = 1)) THEN
    BEGIN
      SELECT T.NAME, T.SEC_NAME, T.SHORT_DESC, T.MIN_AMOUNT, T.TERM_GOOD, T.TERM_WARN FROM R_TOVAR T
       WHERE T.ID = :TOVAR_ID
        INTO :TOVAR_NAME, :TOVAR_SECNAME, :TOVAR_SHORTDESC, :TOVAR_MINAMOUNT, :GOOD_DAYS, :WARN_DAYS;
      STORAGE = (SELECT COALESCE(ALIAS, NAME) FROM R_STORAGES WHERE ID = :STOR_ID);
      OUT_DATE = (SELECT CAST(MAX(DOC_DATE) AS DATE) FROM M_TOVAR WHERE TOVAR_CODE = :TOVAR_CODE
                     AND DOC_TYPE + 0 IN (2, 3) AND DOC_DATE <= :MOMENT
                     AND (:STOR_ID IS NULL OR SND_STORAGE = :STOR_ID));
      SELECT FIRST 1 G.GROUP_ID, R.NAME FROM C_GROUPTOVAR G LEFT JOIN R_GROUPS R ON R.ID = G.GROUP_ID
       WHERE G.TOVAR_ID = :TOVAR_ID ORDER BY G.GROUP_ID + 0
        INTO :CGROUP_ID, :GROUP_NAME;
      INC_SUMM = ROUND(TOVAR_AMOUNT * COALESCE(INC_PRICE, 0), 2);
      OUT_SUMM = ROUND(TOVAR_AMOUNT * COALESCE(OUT_PRICE, 0), 2);
      TERM_GOOD = CASE WHEN GOOD_DAYS > 0 AND INC_DATE IS NOT NULL THEN INC_DATE + GOOD_DAYS END;
      TERM_WARN = CASE WHEN WARN_DAYS > 0 AND INC_DATE IS NOT NULL THEN INC_DATE + WARN_DAYS END;
      SUSPEND;
    END
    CGROUP_ID = NULL;
    GROUP_NAME = NULL;
  END
END)";

// Movements of every kind on the first fifty goods codes: in and out of each storage, moves both
// ways and within one storage, with and without the internal counterparty, with missing prices and
// sales above and below the list price, dated over a year and on the bounds of a day.
constexpr const char* kMovements = R"(
EXECUTE BLOCK AS
DECLARE N INTEGER = 0;
DECLARE K INTEGER;
DECLARE TID INTEGER;
DECLARE CODE VARCHAR(13);
DECLARE SND INTEGER;
DECLARE RCV INTEGER;
DECLARE SLL NUMERIC(18, 4);
BEGIN
  FOR SELECT FIRST 50 TOVAR_ID, TOVAR_CODE FROM C_AGGRTOVAR ORDER BY ID INTO :TID, :CODE DO
  BEGIN
    K = 0;
    WHILE (K < 9) DO
    BEGIN
      N = N + 1;
      K = K + 1;
      SND = DECODE(MOD(N, 7), 2, 1, 3, 2, 4, 1, 5, 2, 6, 1, NULL);
      RCV = DECODE(MOD(N, 7), 0, 1, 1, 2, 4, 2, 5, 1, 6, 1, NULL);
      SLL = IIF(MOD(N, 13) = 0, NULL, 8 + MOD(N * 11, 60) / 8.0);
      INSERT INTO M_TOVAR (DOC_TYPE, DOC_ID, DOC_DATE, TOVAR_ID, TOVAR_CODE, SND_STORAGE, RCV_STORAGE, AMOUNT,
                           INC_PRICE, SLL_PRICE, OUT_PRICE, INT_CAGENT)
        VALUES (90, :N, DATEADD(MOD(:N, 4) * 6 HOUR TO DATEADD(MOD(:N * 37, 400) DAY TO TIMESTAMP '2023-12-01 00:00:00')),
                :TID, :CODE, :SND, :RCV, 1 + MOD(:N * 13, 40) / 4.0,
                IIF(MOD(:N, 11) = 0, NULL, 5 + MOD(:N * 7, 50) / 8.0), :SLL,
                DECODE(MOD(:N, 5), 0, NULL, 1, :SLL + 1.25, 2, :SLL - 0.5, 3, 3.5, :SLL),
                DECODE(MOD(:N, 4), 0, NULL, 2, 15, 1));
    END
  END
  /* on the bounds of the period of 2024-03-01 to 2024-03-31 */
  SELECT FIRST 1 TOVAR_ID, TOVAR_CODE FROM C_AGGRTOVAR ORDER BY ID INTO :TID, :CODE;
  INSERT INTO M_TOVAR (DOC_TYPE, DOC_ID, DOC_DATE, TOVAR_ID, TOVAR_CODE, RCV_STORAGE, AMOUNT, INC_PRICE, SLL_PRICE)
    VALUES (90, -1, TIMESTAMP '2024-03-01 00:00:00', :TID, :CODE, 1, 2, 3, 4);
  INSERT INTO M_TOVAR (DOC_TYPE, DOC_ID, DOC_DATE, TOVAR_ID, TOVAR_CODE, SND_STORAGE, AMOUNT, OUT_PRICE, SLL_PRICE)
    VALUES (90, -2, TIMESTAMP '2024-03-31 23:59:59.9999', :TID, :CODE, 1, 1, 9, 4);
  INSERT INTO M_TOVAR (DOC_TYPE, DOC_ID, DOC_DATE, TOVAR_ID, TOVAR_CODE, RCV_STORAGE, AMOUNT)
    VALUES (90, -3, TIMESTAMP '2024-04-01 00:00:00', :TID, :CODE, 2, 5);
END)";

// Suppliers known by a price list (one of them deleted, and a deleted line) and by articles; goods
// items sharing a code; movements after today, an unposted one, one of no amount and one of a code no
// goods item has.
constexpr const char* kEdges[] = {
    "insert into inc_price (id, ext_contragent, deleted) values (9001, 21, 0)",
    "insert into inc_price (id, ext_contragent, deleted) values (9002, 24, 1)",
    "insert into inc_pricebody (id, price_id, tovar_id, price_inc, deleted) "
    "select 900000 + id, 9001, tovar_id, 1, iif(mod(id, 5) = 0, 1, 0) from c_aggrtovar where mod(id, 3) = 0",
    "insert into inc_pricebody (id, price_id, tovar_id, price_inc) "
    "select 910000 + id, 9002, tovar_id, 1 from c_aggrtovar where mod(id, 4) = 0",
    "insert into cr_tovar_articles (tovar_id, cagent_id, article) "
    "select tovar_id, 24, 'A' || id from c_aggrtovar where mod(id, 7) = 0",
    // an archived goods item with movements and a supplier's line
    "update r_tovar set ttype = 3 where id = (select first 1 tovar_id from c_aggrtovar where mod(id, 3) = 0 "
    "order by id)",

    "insert into r_tovar (id, name, ttype) values (9501, 'Edge shared code A', 1)",
    "insert into r_tovar (id, name, ttype) values (9502, 'Edge shared code B', 1)",
    "insert into c_grouptovar (group_id, tovar_id) values (7, 9501)",
    "insert into c_aggrtovar (id, tovar_id, tovar_code, sll_price) values (950101, 9501, '2000000095010', 3)",
    "insert into c_aggrtovar (id, tovar_id, tovar_code, inc_price) values (950102, 9501, '2000000095027', 2)",
    "insert into c_aggrtovar (id, tovar_id, tovar_code) values (950201, 9502, '2000000095010')",
    "insert into c_aggrtovar (id, tovar_id, tovar_code) values (950202, 9502, '2000000095034')",
    "insert into m_tovar (doc_type, doc_id, doc_date, tovar_id, tovar_code, rcv_storage, amount) values "
    "(90, -10, '2024-02-01 10:00:00', 9501, '2000000095010', 1, 10)",
    "insert into m_tovar (doc_type, doc_id, doc_date, tovar_id, tovar_code, rcv_storage, amount) values "
    "(90, -11, '2024-03-10 10:00:00', 9502, '2000000095010', 1, 4)",
    "insert into m_tovar (doc_type, doc_id, doc_date, tovar_id, tovar_code, snd_storage, amount) values "
    "(2, -12, '2024-03-20 18:00:00', 9501, '2000000095027', 1, 3)",
    "insert into m_tovar (doc_type, doc_id, doc_date, tovar_id, tovar_code, snd_storage, rcv_storage, "
    "amount) "
    "values (10, -13, '2024-03-15 12:00:00', 9502, '2000000095010', 1, 2, 2)",
    "insert into m_tovar (doc_type, doc_id, doc_date, tovar_id, tovar_code, rcv_storage, amount) values "
    "(90, -14, '2030-06-01 10:00:00', 9501, '2000000095010', 2, 7)",
    "insert into m_tovar (doc_type, doc_id, doc_date, tovar_id, tovar_code, snd_storage, amount) "
    "select first 5 3, -15, '2031-01-01 10:00:00', tovar_id, tovar_code, 1, 1 from c_aggrtovar order by id",
    "insert into m_tovar (doc_type, doc_id, doc_date, tovar_id, tovar_code, rcv_storage, amount) values "
    "(90, -16, '2024-03-01 10:00:00', 9502, '2000000095027', 2, 6)",
    "delete from m_tovar where doc_type = 90 and doc_id = -16",
    "insert into m_tovar (doc_type, doc_id, doc_date, tovar_id, tovar_code, rcv_storage, amount) values "
    "(90, -17, '2024-03-01 10:00:00', 9502, '2000000095034', 2, 0)",
    "insert into m_tovar (doc_type, doc_id, doc_date, tovar_id, tovar_code, rcv_storage, amount) values "
    "(90, -18, '2024-03-01 10:00:00', 9501, '9999999999999', 2, 1)",
    // codes out of their goods items' order: a code before every other of a goods item after every
    // other, in two groups; a goods item in none; a code whose rows are stored against their IDs' order
    "insert into r_tovar (id, name, ttype) values (9503, 'Edge early code', 1)",
    "insert into r_tovar (id, name, ttype) values (9504, 'Edge no group', 1)",
    "insert into c_grouptovar (group_id, tovar_id) values (7, 9503)",
    "insert into c_grouptovar (group_id, tovar_id) values (2, 9503)",
    "insert into c_aggrtovar (id, tovar_id, tovar_code, sll_price) values (950301, 9503, '1000000000001', 5)",
    "insert into c_aggrtovar (id, tovar_id, tovar_code, sll_price) values (950302, 9503, '2000000095058', 6)",
    "insert into c_aggrtovar (id, tovar_id, tovar_code, sll_price) values (950300, 9504, '2000000095058', 7)",
    "insert into m_tovar (doc_type, doc_id, doc_date, tovar_id, tovar_code, rcv_storage, amount) values "
    "(90, -19, '2024-02-01 10:00:00', 9503, '1000000000001', 1, 3)",
    "insert into m_tovar (doc_type, doc_id, doc_date, tovar_id, tovar_code, rcv_storage, amount) values "
    "(90, -20, '2024-02-01 10:00:00', 9503, '2000000095058', 2, 4)",
    "insert into m_tovar (doc_type, doc_id, doc_date, tovar_id, tovar_code, snd_storage, amount) values "
    "(2, -21, '2024-02-02 10:00:00', 9504, '2000000095058', 1, 1)",
};

// The rows only one side has, marked "+" (the new form) and "-" (the former): nothing when both agree.
std::vector<std::string> Difference(const std::vector<std::string>& rows,
                                    const std::vector<std::string>& former) {
  std::vector<std::string> plus;
  std::vector<std::string> minus;
  std::set_difference(rows.begin(), rows.end(), former.begin(), former.end(), std::back_inserter(plus));
  std::set_difference(former.begin(), former.end(), rows.begin(), rows.end(), std::back_inserter(minus));
  std::vector<std::string> difference;
  for (const std::string& row : plus) {
    difference.push_back("+ " + row);
  }
  for (const std::string& row : minus) {
    difference.push_back("- " + row);
  }
  return difference;
}

class StockReportsTest : public testing::Test {
 protected:
  void SetUp() override {
    fb::Attachment db = shop_.Attach("UTF8");
    fb::Transaction write(db, fb::TransactionParams::WriteReadCommitted());
    write.ExecuteImmediate(kFormerMovements);
    write.ExecuteImmediate(kFormerRests);
    write.ExecuteImmediate(kMovements);
    for (const char* sql : kEdges) {
      write.ExecuteImmediate(sql);
    }
    write.Commit();
  }
  // Sorted as texts, so that rows alike in the report's own order compare too.
  std::vector<std::string> Rows(const char* procedure, const std::string& args) const {
    std::vector<std::string> rows =
        testsupport::QueryRows(shop_.path(), std::string("select * from ") + procedure + "(" + args + ")");
    std::sort(rows.begin(), rows.end());
    return rows;
  }

  testsupport::ShopDatabase shop_;
};

TEST_F(StockReportsTest, MovementReportGivesTheFormerRowsForEveryChoice) {
  // group, internal counterparty, supplier, start, stop, what to show, storage
  const char* const cases[] = {
      "0, 0, null, '2024-03-01', '2024-03-31', 2, 0",
      "0, 0, null, '2024-03-01', '2024-03-31', 1, 1",
      "0, 0, null, '2024-03-01', '2024-03-31', 3, 2",
      "null, null, null, null, null, null, null",
      "0, 1, null, '2024-01-01', '2024-12-31', 1, 0",
      "0, 15, null, '2024-02-10', '2024-06-30', 3, 1",
      "0, 999, null, '2023-01-01', '2025-12-31', 1, 2",
      "2, 0, null, '2024-03-01', '2024-03-31', 1, 0",
      "1, 1, null, '2024-03-01', '2024-03-31', 2, 1",
      "7, 0, null, '2024-01-01', '2024-03-31', 3, 0",
      "999, 0, null, '2024-01-01', '2024-03-31', 1, 0",
      "0, 0, 2, '2024-03-01', '2024-03-31', 1, 0",
      "0, 0, 11, '2024-01-01', '2024-12-31', 2, 1",
      "0, 0, 21, '2024-03-01', '2024-03-31', 1, 2",
      "0, 1, 24, '2024-01-01', '2024-12-31', 1, 0",
      "2, 0, 12, '2024-03-01', '2024-03-31', 1, 0",
      "0, 0, 999, '2024-03-01', '2024-03-31', 1, 0",
      // empty periods: before every movement, after every one, and a stop before the start
      "0, 0, null, '2020-01-01', '2020-01-31', 1, 0",
      "0, 0, null, '2030-01-01', '2030-01-31', 3, 1",
      "0, 0, null, '2024-03-31', '2024-03-01', 1, 0",
      // one day, a storage no row names
      "0, 0, null, '2024-03-01', '2024-03-01', 3, 0",
      "0, 0, null, '2024-03-01', '2024-03-31', 1, 99",
  };
  std::size_t shown = 0;
  for (const char* args : cases) {
    const std::vector<std::string> rows = Rows("getinfo_by_moves", args);
    EXPECT_EQ(Difference(rows, Rows("former_getinfo_by_moves", args)), std::vector<std::string>{}) << args;
    shown += rows.size();
  }
  EXPECT_GT(shown, 1000u);
}

TEST_F(StockReportsTest, StockOnADateGivesTheFormerRowsForEveryChoice) {
  // group, one goods item, storage, moment
  const char* const cases[] = {
      "null, null, null, null",
      "0, null, 0, null",
      "0, null, 1, null",
      "0, null, 2, 'now'",
      "2, null, 1, null",
      "7, null, 0, '2024-06-30 23:59:59'",
      "999, null, 0, null",
      "0, null, 99, null",
      // a past moment: the movements after it come off the slots; one on the moment itself counts
      "0, null, 0, '2024-03-15 12:00:00'",
      "null, null, null, '2024-03-31 23:59:59.9999'",
      "0, null, 1, '2024-03-01 00:00:00'",
      "0, null, 2, '2020-01-01 00:00:00'",
      "0, null, 1, '2030-01-01 00:00:00'",
      // one goods item: of its own movements only, also where it shares a code with another
      "0, 9501, 0, null",
      "0, 9502, null, null",
      "0, 9501, 1, '2024-03-15 12:00:00'",
      "7, 9501, 0, null",
      "0, 9503, 0, null",
      "0, 9504, null, null",
  };
  std::size_t shown = 0;
  for (const char* args : cases) {
    const std::vector<std::string> rows = Rows("select_rests_ondate", args);
    EXPECT_EQ(Difference(rows, Rows("former_select_rests_ondate", args)), std::vector<std::string>{}) << args;
    shown += rows.size();
  }
  EXPECT_GT(shown, 1000u);
}

// Generated goods whose codes mostly follow the goods items, with what breaks that order: a second code
// of every third goods item, far from the first's order and stocked in the other storage; codes whose
// first goods item (by the code's row ID) is one 40 goods items ahead or 3 behind; goods items with a
// lower first group or none; sales after a past moment; a code of no goods item.
constexpr const char* kGeneratedDisorder = R"(
EXECUTE BLOCK AS
DECLARE N INTEGER = 0;
DECLARE TID INTEGER;
DECLARE CODE VARCHAR(13);
DECLARE OTHER VARCHAR(13);
BEGIN
  FOR SELECT T.ID, C.TOVAR_CODE FROM R_TOVAR T JOIN C_AGGRTOVAR C ON C.TOVAR_ID = T.ID
       WHERE T.NAME STARTING 'Товар ' ORDER BY T.ID INTO :TID, :CODE DO
  BEGIN
    N = N + 1;
    IF (MOD(N, 3) = 0) THEN
    BEGIN
      OTHER = '3' || LPAD(MOD(TID * 7919, 1000003), 12, '0');
      INSERT INTO C_AGGRTOVAR (TOVAR_ID, TOVAR_CODE, SLL_PRICE, INC_PRICE) VALUES (:TID, :OTHER, 9, 7);
      INSERT INTO M_TOVAR (DOC_TYPE, DOC_ID, DOC_DATE, TOVAR_ID, TOVAR_CODE, RCV_STORAGE, AMOUNT)
        VALUES (90, -:N, TIMESTAMP '2024-02-05 10:00:00', :TID, :OTHER, 2, 5);
      IF (MOD(N, 2) = 0) THEN
        INSERT INTO M_TOVAR (DOC_TYPE, DOC_ID, DOC_DATE, TOVAR_ID, TOVAR_CODE, SND_STORAGE, AMOUNT)
          VALUES (2, -:N, TIMESTAMP '2024-03-10 10:00:00', :TID, :OTHER, 2, 2);
    END
    IF (MOD(N, 11) = 0 AND N <= 1900) THEN
      INSERT INTO C_AGGRTOVAR (ID, TOVAR_ID, TOVAR_CODE, SLL_PRICE) VALUES (-:N, :TID + 40, :CODE, 3);
    IF (MOD(N, 11) = 1 AND N > 5) THEN
      INSERT INTO C_AGGRTOVAR (ID, TOVAR_ID, TOVAR_CODE, SLL_PRICE) VALUES (-:N, :TID - 3, :CODE, 4);
    IF (MOD(N, 7) = 0) THEN
      UPDATE OR INSERT INTO C_GROUPTOVAR (GROUP_ID, TOVAR_ID) VALUES (1, :TID) MATCHING (TOVAR_ID, GROUP_ID);
    IF (MOD(N, 13) = 0) THEN
      DELETE FROM C_GROUPTOVAR WHERE TOVAR_ID = :TID;
    IF (MOD(N, 5) = 0) THEN
      INSERT INTO M_TOVAR (DOC_TYPE, DOC_ID, DOC_DATE, TOVAR_ID, TOVAR_CODE, SND_STORAGE, AMOUNT)
        VALUES (2, :N, TIMESTAMP '2024-03-20 12:00:00', :TID, :CODE, 1, 1);
  END
  INSERT INTO M_TOVAR (DOC_TYPE, DOC_ID, DOC_DATE, TOVAR_ID, TOVAR_CODE, RCV_STORAGE, AMOUNT)
    VALUES (90, -99999, TIMESTAMP '2024-02-01 10:00:00', :TID, '9999999999990', 1, 4);
END)";

class GeneratedStockTest : public testing::Test {
 protected:
  void SetUp() override {
    testsupport::CreateShopDatabase(path_, true, 2000, false);
    fb::Attachment db = fb::Attachment::Attach(path_, testsupport::TempDatabase::Params("UTF8"));
    fb::Transaction write(db, fb::TransactionParams::WriteReadCommitted());
    write.ExecuteImmediate(kFormerRests);
    write.ExecuteImmediate(kGeneratedDisorder);
    write.Commit();
  }
  // The ID of the n-th generated goods item, from 1.
  std::string Generated(int n) const {
    const std::string row = std::to_string(n);
    return testsupport::QueryRows(
               path_,
               "select id from r_tovar where name starting 'Товар ' order by id rows " + row + " to " + row)
        .at(0);
  }
  std::vector<std::string> Rows(const char* procedure, const std::string& args) const {
    std::vector<std::string> rows =
        testsupport::QueryRows(path_, std::string("select * from ") + procedure + "(" + args + ")");
    std::sort(rows.begin(), rows.end());
    return rows;
  }

  testsupport::TempDir dir_;
  const std::string path_ = (dir_.path() / "shop.fdb").string();
};

TEST_F(GeneratedStockTest, StockOnADateGivesTheFormerRowsWhereCodesLeaveTheGoodsOrder) {
  const std::string shared = Generated(33);  // its code's first goods item is the 73rd
  const std::string given = Generated(73);   // that one
  const std::string both = Generated(66);    // a second code, sold in the other storage, shared too
  const std::string behind = Generated(42);  // its code's first goods item is the 39th
  // group, one goods item, storage, moment
  const std::vector<std::string> cases = {
      "null, null, null, null",
      "0, null, 0, null",
      "0, null, 1, null",
      "0, null, 2, null",
      "2, null, 0, null",
      "1, null, 1, '2024-03-15 00:00:00'",
      "0, null, 0, '2024-03-15 00:00:00'",
      "null, null, null, '2024-02-03 00:00:00'",
      "0, null, 2, '2024-02-05 10:00:00'",
      "0, null, 1, '2024-01-01 00:00:00'",
      "0, " + shared + ", 0, null",
      "0, " + given + ", null, null",
      "0, " + both + ", 0, '2024-03-15 00:00:00'",
      "0, " + both + ", 2, null",
      "1, " + behind + ", 1, null",
  };
  std::size_t shown = 0;
  for (const std::string& args : cases) {
    const std::vector<std::string> rows = Rows("select_rests_ondate", args);
    EXPECT_EQ(Difference(rows, Rows("former_select_rests_ondate", args)), std::vector<std::string>{}) << args;
    shown += rows.size();
  }
  EXPECT_GT(shown, 15000u);
}

}  // namespace
