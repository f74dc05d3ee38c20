-- A small shop on the embedded Firebird engine: a table, a generator, a trigger and a procedure,
-- filled and read back. Run it from any folder with
--
--   scripts/run qvsscript examples/embedded_shop.sql
--
-- The database is created as /tmp/tornel_embedded_shop.fdb and dropped again by the last
-- statement, so every run starts from nothing. A run stopped half-way leaves the file behind;
-- delete it before running again.

-- The embedded engine needs no password: connect without asking for one.
SET LOGINPROMPT OFF;
SET SQL DIALECT 3;
CREATE DATABASE '/tmp/tornel_embedded_shop.fdb' USER 'SYSDBA' PAGE_SIZE 8192 DEFAULT CHARACTER SET UTF8;

CREATE TABLE GOODS (
  ID INTEGER NOT NULL PRIMARY KEY,
  NAME VARCHAR(60) NOT NULL,
  PRICE NUMERIC(12, 2) NOT NULL,
  QTY INTEGER DEFAULT 0 NOT NULL
);
CREATE GENERATOR GEN_GOODS_ID;

SET TERM ^ ;

-- New goods get their number from the generator.
CREATE TRIGGER GOODS_BI FOR GOODS ACTIVE BEFORE INSERT POSITION 0 AS
BEGIN
  IF (NEW.ID IS NULL) THEN NEW.ID = GEN_ID(GEN_GOODS_ID, 1);
END^

-- Value of the goods in stock.
CREATE PROCEDURE STOCK_VALUE RETURNS (TOTAL NUMERIC(18, 2)) AS
BEGIN
  SELECT COALESCE(SUM(PRICE * QTY), 0) FROM GOODS INTO :TOTAL;
  SUSPEND;
END^

SET TERM ; ^

INSERT INTO GOODS (NAME, PRICE, QTY) VALUES ('Coffee beans 1 kg', 420.00, 12);
INSERT INTO GOODS (NAME, PRICE, QTY) VALUES ('Green tea 100 g', 95.50, 30);
INSERT INTO GOODS (NAME, PRICE, QTY) VALUES ('Dark chocolate', 58.90, 45);
UPDATE GOODS SET QTY = QTY - 2 WHERE NAME = 'Coffee beans 1 kg';
COMMIT;

SELECT ID, NAME, PRICE, QTY FROM GOODS ORDER BY ID;
EXECUTE PROCEDURE STOCK_VALUE;

DROP DATABASE;
