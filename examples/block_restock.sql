-- SQL and a block of the block language in one script, on the embedded Firebird engine. Run it
-- from any folder with
--
--   scripts/run qvsscript examples/block_restock.sql
--
-- The block walks the goods, orders more of what runs low and writes one line per order to
-- /tmp/tornel_block_restock.txt. The database /tmp/tornel_block_restock.fdb is dropped again at
-- the end; delete it if a run was stopped half-way.

SET LOGINPROMPT OFF;
SET SQL DIALECT 3;
CREATE DATABASE '/tmp/tornel_block_restock.fdb' USER 'SYSDBA' DEFAULT CHARACTER SET UTF8;

CREATE TABLE GOODS (ID INTEGER NOT NULL PRIMARY KEY, NAME VARCHAR(40) NOT NULL, QTY INTEGER NOT NULL);
CREATE TABLE ORDERS (GOODS_ID INTEGER NOT NULL, QTY INTEGER NOT NULL);
COMMIT;

INSERT INTO GOODS VALUES (1, 'Coffee beans 1 kg', 3);
INSERT INTO GOODS VALUES (2, 'Green tea 100 g', 40);
INSERT INTO GOODS VALUES (3, 'Cane sugar 1 kg', 0);
COMMIT;

OUTPUT '/tmp/tornel_block_restock.txt' DELIMITER ';' FIELDNAMES;

EXECUTE QVSBLOCK (MIN_QTY INTEGER = 10)
RETURNS (GOODS_ID INTEGER, ORDERED INTEGER, NOTE VARCHAR(60))
AS
DECLARE VARIABLE QTY INTEGER;
BEGIN
  FOR GOODS_ID = 1 TO 3 DO
  BEGIN
    -- Values the block cannot know go to the server, with the variables as parameters.
    QTY = (SELECT QTY FROM GOODS WHERE ID = :GOODS_ID);
    IF (QTY >= MIN_QTY) THEN CONTINUE;
    ORDERED = MIN_QTY * 2 - QTY;
    TRY
      INSERT INTO ORDERS VALUES (:GOODS_ID, :ORDERED);
      NOTE = 'ordered for ' || (SELECT NAME FROM GOODS WHERE ID = :GOODS_ID);
    EXCEPT
      NOTE = 'order failed';
    END
    SUSPEND;
  END
END;

OUTPUT;
SELECT GOODS_ID, QTY FROM ORDERS;
DISPLAY 'Orders written to /tmp/tornel_block_restock.txt';
COMMIT;
DROP DATABASE;
