-- A delivery booked in two steps. Run it with a state file:
--   qvsscript restock.sql -s restock.ini
-- When a step fails, mend it and run the same command again: the steps already committed are
-- skipped.
SET LOGINPROMPT OFF;
SET NAMES UTF8;
CONNECT 'guide_shop.fdb' USER 'SYSDBA';

UPDATE GOODS SET QTY = QTY + 20 WHERE ID = 2;
COMMIT;

INSERT INTO GOODS (ID, NAME, PRICE, QTY) VALUES (4, 'Сир твердий 200 г', NULL, 10);
COMMIT;

SELECT ID, NAME, PRICE, QTY FROM GOODS ORDER BY ID;
