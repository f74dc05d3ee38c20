/* What a post books is what its poster saw, and never a quantity below zero.

   - Every document of the stock windows has a change stamp (S_DOC_STAMPS): a new number each time its
     header or one of its lines is written. A window names the stamp it showed the poster in the posting
     transaction's context (TORNEL_SEEN_<type>_<id>); when the stamp has moved since, the post is
     refused (E_DOC_CHANGED).
   - A post that names what it showed takes a lock (S_STOCK_LOCKS) on every goods code and storage its
     goods leave, in one order, and reads the stock only then: a shortage that the poster was not shown
     with that stock (S_SEEN_SHORTAGES, filled in the same transaction) refuses the post
     (E_STOCK_CHANGED), and the window asks again.
   - A line quantity below zero is refused when it is written and again at posting; a deleted document
     is not written again, nor its lines (E_DOC_DELETED).
   - A document with a supplier (a return to one, a return from one, an order to one) is posted only
     with a supplier (<header>_SUPPLIER). */

CREATE TABLE S_DOC_STAMPS (
  DOC_TYPE INTEGER NOT NULL,
  DOC_ID   INTEGER NOT NULL,
  STAMP    BIGINT NOT NULL,
  CONSTRAINT S_DOC_STAMPS_PK PRIMARY KEY (DOC_TYPE, DOC_ID)
);
CREATE GENERATOR GEN_DOC_STAMP;

/* One row per goods code and storage that a post has taken goods from: the row is the lock. */
CREATE TABLE S_STOCK_LOCKS (
  TOVAR_CODE VARCHAR(13) NOT NULL,
  STORAGE_ID INTEGER NOT NULL,
  DOC_TYPE   INTEGER,
  DOC_ID     INTEGER,
  CONSTRAINT S_STOCK_LOCKS_PK PRIMARY KEY (TOVAR_CODE, STORAGE_ID)
);

/* The shortages the poster was shown and agreed to, with the stock shown. */
CREATE GLOBAL TEMPORARY TABLE S_SEEN_SHORTAGES (
  DOC_TYPE   INTEGER NOT NULL,
  DOC_ID     INTEGER NOT NULL,
  TOVAR_CODE VARCHAR(13) NOT NULL,
  STORAGE_ID INTEGER NOT NULL,
  STOCK      NUMERIC(18, 3) NOT NULL
) ON COMMIT DELETE ROWS;

CREATE EXCEPTION E_DOC_CHANGED
  'Запис змінив інший користувач, поки він був відкритий у вас: документ не проведено. Показано документ, як він є тепер; проведіть його знову, якщо він ще потрібен.';
CREATE EXCEPTION E_DOC_DELETED 'Документ видалено іншим користувачем: його не можна змінити чи провести.';
CREATE EXCEPTION E_STOCK_CHANGED 'Залишок товару змінився, поки ви підтверджували проведення: документ не проведено.';
CREATE EXCEPTION E_NEGATIVE_AMOUNT 'Кількість у документі не може бути від''ємною.';

SET TERM ^ ;

/* A new stamp for the document. Lines written one after another in one transaction (a fill, an import)
   stamp it once: the others see the new number only with the lines, at the commit. */
CREATE OR ALTER PROCEDURE DOC_STAMP (DOC_TYPE INTEGER, DOC_ID INTEGER)
AS
DECLARE MARK VARCHAR(64);
BEGIN
  IF (DOC_ID IS NULL) THEN EXIT;
  MARK = DOC_TYPE || ':' || DOC_ID || ':' || CURRENT_TRANSACTION;
  IF (RDB$GET_CONTEXT('USER_TRANSACTION', 'TORNEL_STAMPED') IS NOT DISTINCT FROM MARK) THEN EXIT;
  UPDATE OR INSERT INTO S_DOC_STAMPS (DOC_TYPE, DOC_ID, STAMP) VALUES (:DOC_TYPE, :DOC_ID, GEN_ID(GEN_DOC_STAMP, 1))
    MATCHING (DOC_TYPE, DOC_ID);
  RDB$SET_CONTEXT('USER_TRANSACTION', 'TORNEL_STAMPED', MARK);
END^

CREATE OR ALTER PROCEDURE DOC_REFUSE_NEGATIVE (TOVAR_ID INTEGER, COUNTED SMALLINT)
AS
DECLARE NAME VARCHAR(256);
BEGIN
  NAME = COALESCE((SELECT NAME FROM R_TOVAR WHERE ID = :TOVAR_ID), '');
  IF (COUNTED = 1) THEN
    EXCEPTION E_NEGATIVE_AMOUNT 'Порахована кількість товару «' || NAME || '» не може бути від''ємною.';
  EXCEPTION E_NEGATIVE_AMOUNT 'Кількість товару «' || NAME || '» не може бути від''ємною: товар у зворотний ' ||
    'бік оформлюється документом іншого виду.';
END^

/* Takes the lock of a goods code in a storage for the transaction, or fails as a write does on a row
   another open transaction holds. The row is made first, committed at once, where there is none yet. */
CREATE OR ALTER PROCEDURE STOCK_LOCK (TOVAR_CODE VARCHAR(13), STORAGE_ID INTEGER, DOC_TYPE INTEGER, DOC_ID INTEGER)
AS
DECLARE TRIES INTEGER = 0;
BEGIN
  WHILE (TRIES < 20) DO
  BEGIN
    UPDATE S_STOCK_LOCKS SET DOC_TYPE = :DOC_TYPE, DOC_ID = :DOC_ID
     WHERE TOVAR_CODE = :TOVAR_CODE AND STORAGE_ID = :STORAGE_ID;
    IF (ROW_COUNT > 0) THEN EXIT;
    /* two transactions making the same row: one of them makes it */
    IN AUTONOMOUS TRANSACTION DO
    BEGIN
      INSERT INTO S_STOCK_LOCKS (TOVAR_CODE, STORAGE_ID) VALUES (:TOVAR_CODE, :STORAGE_ID);
      WHEN ANY DO
      BEGIN
      END
    END
    TRIES = TRIES + 1;
  END
  EXCEPTION E_DYNAMIC 'ERROR_DYNAMIC.' || ASCII_CHAR(10) ||
    'Не вдалося зарезервувати товар для проведення: спробуйте провести документ ще раз.';
END^

/* The goods a document takes out of a storage beyond the stock there, by code and storage; none for a
   document that takes nothing out. */
CREATE OR ALTER PROCEDURE DOC_STOCK_SHORTAGES (DOC_TYPE INTEGER, DOC_ID INTEGER)
RETURNS (TOVAR_CODE VARCHAR(13), STORAGE_ID INTEGER, TOVAR_NAME VARCHAR(256), TAKEN NUMERIC(18, 3),
         STOCK NUMERIC(18, 3))
AS
DECLARE TOVAR_ID INTEGER;
BEGIN
  IF (DOC_TYPE NOT IN (2, 10, 12, 16, 21)) THEN EXIT;
  FOR SELECT L.TOVAR_CODE, L.SND_STORAGE, MIN(L.TOVAR_ID), SUM(L.AMOUNT)
        FROM DOC_STOCK_LINES(:DOC_TYPE, :DOC_ID) L
       WHERE L.SND_STORAGE IS NOT NULL AND L.TOVAR_CODE IS NOT NULL
       GROUP BY L.TOVAR_CODE, L.SND_STORAGE
        INTO :TOVAR_CODE, :STORAGE_ID, :TOVAR_ID, :TAKEN DO
  BEGIN
    STOCK = COALESCE((SELECT SUM(TOVAR_AMOUNT) FROM M_TOVAR_AGG_SLOT
                       WHERE TOVAR_CODE = :TOVAR_CODE AND STORAGE_ID = :STORAGE_ID), 0);
    IF (TAKEN > 0 AND TAKEN > STOCK) THEN
    BEGIN
      TOVAR_NAME = (SELECT NAME FROM R_TOVAR WHERE ID = :TOVAR_ID);
      SUSPEND;
    END
  END
END^

/* The live lines of a document whose amounts its posting books, with their goods; none for a document
   that books no amounts of its own (a stock count books differences, an order nothing). */
CREATE OR ALTER PROCEDURE DOC_BOOKED_LINES (DOC_TYPE INTEGER, DOC_ID INTEGER)
RETURNS (TOVAR_NAME VARCHAR(256), AMOUNT NUMERIC(18, 3))
AS
BEGIN
  IF (DOC_TYPE NOT IN (1, 2, 10, 11, 12, 16, 20, 21)) THEN EXIT;
  FOR SELECT T.NAME, L.AMOUNT FROM DOC_LINES(:DOC_TYPE, :DOC_ID) L LEFT JOIN R_TOVAR T ON T.ID = L.TOVAR_ID
        INTO :TOVAR_NAME, :AMOUNT DO SUSPEND;
END^

/* Run when a document becomes posted, before it is booked. */
CREATE OR ALTER PROCEDURE DOC_POST_CHECK (DOC_TYPE INTEGER, DOC_ID INTEGER)
AS
DECLARE TOVAR_ID INTEGER;
DECLARE SEEN VARCHAR(255);
DECLARE CODE VARCHAR(13);
DECLARE STORAGE INTEGER;
DECLARE NAME VARCHAR(256);
DECLARE STOCK NUMERIC(18, 3);
BEGIN
  FOR SELECT TOVAR_ID FROM DOC_LINES(:DOC_TYPE, :DOC_ID) WHERE AMOUNT < 0 INTO :TOVAR_ID DO
    EXECUTE PROCEDURE DOC_REFUSE_NEGATIVE :TOVAR_ID, IIF(:DOC_TYPE = 4, 1, 0);
  SEEN = RDB$GET_CONTEXT('USER_TRANSACTION', 'TORNEL_SEEN_' || DOC_TYPE || '_' || DOC_ID);
  IF (SEEN IS NULL) THEN EXIT;
  IF (CAST(SEEN AS BIGINT) <> COALESCE((SELECT STAMP FROM S_DOC_STAMPS
                                         WHERE DOC_TYPE = :DOC_TYPE AND DOC_ID = :DOC_ID), 0)) THEN
    EXCEPTION E_DOC_CHANGED;
  /* Two posts that take the same goods meet here: the second waits for the first's commit and then reads
     the stock the first left. */
  FOR SELECT DISTINCT TOVAR_CODE, SND_STORAGE FROM DOC_STOCK_LINES(:DOC_TYPE, :DOC_ID)
       WHERE SND_STORAGE IS NOT NULL AND TOVAR_CODE IS NOT NULL AND :DOC_TYPE IN (2, 10, 12, 16, 21)
       ORDER BY 1, 2
        INTO :CODE, :STORAGE DO
    EXECUTE PROCEDURE STOCK_LOCK :CODE, :STORAGE, :DOC_TYPE, :DOC_ID;
  FOR SELECT TOVAR_CODE, STORAGE_ID, TOVAR_NAME, STOCK FROM DOC_STOCK_SHORTAGES(:DOC_TYPE, :DOC_ID)
        INTO :CODE, :STORAGE, :NAME, :STOCK DO
    IF (NOT EXISTS (SELECT 1 FROM S_SEEN_SHORTAGES S
                     WHERE S.DOC_TYPE = :DOC_TYPE AND S.DOC_ID = :DOC_ID AND S.TOVAR_CODE = :CODE
                       AND S.STORAGE_ID = :STORAGE AND S.STOCK = :STOCK)) THEN
      EXCEPTION E_STOCK_CHANGED 'Залишок товару «' || COALESCE(NAME, CODE) || '» змінився, поки ви ' ||
        'підтверджували проведення: документ не проведено.';
END^

SET TERM ; ^
COMMIT;

/* The triggers of the guards, made for every document table as in 115_stock_documents.sql:
   _GUARD    on a header: no change of a deleted document, and the checks of DOC_POST_CHECK when it
             becomes posted; on a line: no quantity below zero, no line of a deleted document.
   _STAMP    a new stamp of the document after a change of its header or a line.
   On the headers INC_DELIVERY, OUT_DELIVERY, INT_REVISION, OUT_ORDER, OUT_BILL, INT_MOVE, INC_RETURN,
   OUT_RETURN, INC_ORDER, INT_OFF, INC_RETURNG, OUT_RETURNG and their lines (INC_DELIVERYBODY refuses a
   negative quantity with its own text). */
SET TERM ^ ;

EXECUTE BLOCK AS
  DECLARE NL CHAR(1);
  DECLARE TABLE_NAME VARCHAR(31);
  DECLARE HEAD VARCHAR(31);
  DECLARE LINK VARCHAR(31);
  DECLARE DOC_TYPE INTEGER;
  DECLARE NEGATIVE SMALLINT;
  DECLARE COUNTED SMALLINT;
BEGIN
  NL = ASCII_CHAR(10);
  FOR SELECT * FROM (
        SELECT CAST('INC_DELIVERY' AS VARCHAR(31)) AS HEAD, CAST('INC_DELIVERYBODY' AS VARCHAR(31)) AS TABLE_NAME,
               CAST('DOC_ID' AS VARCHAR(31)) AS LINK, 1 AS DOC_TYPE, 0 AS NEGATIVE, 0 AS COUNTED FROM RDB$DATABASE UNION ALL
        SELECT 'OUT_DELIVERY', 'OUT_DELIVERYBODY', 'DELIVERY_ID', 2, 1, 0 FROM RDB$DATABASE UNION ALL
        SELECT 'INT_REVISION', 'INT_REVISIONBODY', 'REVISION_ID', 4, 1, 1 FROM RDB$DATABASE UNION ALL
        SELECT 'OUT_ORDER', 'OUT_ORDERBODY', 'ORDER_ID', 6, 1, 0 FROM RDB$DATABASE UNION ALL
        SELECT 'OUT_BILL', 'OUT_BILLBODY', 'BILL_ID', 9, 1, 0 FROM RDB$DATABASE UNION ALL
        SELECT 'INT_MOVE', 'INT_MOVEBODY', 'MOVE_ID', 10, 1, 0 FROM RDB$DATABASE UNION ALL
        SELECT 'INC_RETURN', 'INC_RETURNBODY', 'RETURN_ID', 11, 1, 0 FROM RDB$DATABASE UNION ALL
        SELECT 'OUT_RETURN', 'OUT_RETURNBODY', 'RETURN_ID', 12, 1, 0 FROM RDB$DATABASE UNION ALL
        SELECT 'INC_ORDER', 'INC_ORDERBODY', 'ORDER_ID', 14, 1, 0 FROM RDB$DATABASE UNION ALL
        SELECT 'INT_OFF', 'INT_OFFBODY', 'OFF_ID', 16, 1, 0 FROM RDB$DATABASE UNION ALL
        SELECT 'INC_RETURNG', 'INC_RETURNGBODY', 'RETURN_ID', 20, 1, 0 FROM RDB$DATABASE UNION ALL
        SELECT 'OUT_RETURNG', 'OUT_RETURNGBODY', 'RETURN_ID', 21, 1, 0 FROM RDB$DATABASE
      ) INTO :HEAD, :TABLE_NAME, :LINK, :DOC_TYPE, :NEGATIVE, :COUNTED DO
  BEGIN
    EXECUTE STATEMENT 'CREATE TRIGGER ' || HEAD || '_GUARD FOR ' || HEAD ||
      ' ACTIVE BEFORE UPDATE POSITION 0 AS' || NL || 'BEGIN' || NL ||
      '  IF (OLD.DELETED = 1) THEN EXCEPTION E_DOC_DELETED;' || NL ||
      '  IF (NEW.COMMITED = 1 AND NEW.DELETED = 0 AND OLD.COMMITED = 0) THEN' || NL ||
      '    EXECUTE PROCEDURE DOC_POST_CHECK ' || DOC_TYPE || ', NEW.ID;' || NL || 'END';
    EXECUTE STATEMENT 'CREATE TRIGGER ' || HEAD || '_STAMP FOR ' || HEAD ||
      ' ACTIVE AFTER INSERT OR UPDATE POSITION 10 AS' || NL || 'BEGIN' || NL ||
      '  EXECUTE PROCEDURE DOC_STAMP ' || DOC_TYPE || ', NEW.ID;' || NL || 'END';
    /* a line written with its old quantity (marked deleted, say) is not asked about it again; a
       replaced goods code reaches the lines of deleted documents too */
    EXECUTE STATEMENT 'CREATE TRIGGER ' || TABLE_NAME || '_GUARD FOR ' || TABLE_NAME ||
      ' ACTIVE BEFORE INSERT OR UPDATE POSITION 2 AS' || NL || 'BEGIN' || NL ||
      IIF(NEGATIVE = 1,
          '  IF (NEW.AMOUNT < 0 AND (INSERTING OR NEW.AMOUNT IS DISTINCT FROM OLD.AMOUNT)) THEN' || NL ||
          '    EXECUTE PROCEDURE DOC_REFUSE_NEGATIVE NEW.TOVAR_ID, ' || COUNTED || ';' || NL, '') ||
      '  IF (NOT (UPDATING AND NEW.AMOUNT IS NOT DISTINCT FROM OLD.AMOUNT AND' || NL ||
      '           RDB$GET_CONTEXT(''USER_TRANSACTION'', ''TORNEL_REPLACE_CODE'') IS NOT NULL) AND' || NL ||
      '      EXISTS (SELECT 1 FROM ' || HEAD || ' WHERE ID = NEW.' || LINK || ' AND DELETED = 1)) THEN' || NL ||
      '    EXCEPTION E_DOC_DELETED;' || NL || 'END';
    EXECUTE STATEMENT 'CREATE TRIGGER ' || TABLE_NAME || '_STAMP FOR ' || TABLE_NAME ||
      ' ACTIVE AFTER INSERT OR UPDATE OR DELETE POSITION 10 AS' || NL || 'BEGIN' || NL ||
      '  EXECUTE PROCEDURE DOC_STAMP ' || DOC_TYPE || ', IIF(DELETING, OLD.' || LINK || ', NEW.' || LINK || ');' ||
      NL || 'END';
  END
END^

COMMIT^

/* A posted delivery whose header changes carries its movements along: they are the same lines, now
   dated, stored and owed as the header says. */
CREATE TRIGGER INC_DELIVERY_REBOOK FOR INC_DELIVERY ACTIVE AFTER UPDATE POSITION 1 AS
BEGIN
  IF (OLD.COMMITED = 1 AND OLD.DELETED = 0 AND NEW.COMMITED = 1 AND NEW.DELETED = 0 AND
      (NEW.DOC_DATE IS DISTINCT FROM OLD.DOC_DATE OR NEW.STORAGE IS DISTINCT FROM OLD.STORAGE OR
       NEW.INT_CAGENT IS DISTINCT FROM OLD.INT_CAGENT OR NEW.EXT_CAGENT IS DISTINCT FROM OLD.EXT_CAGENT OR
       NEW.OPERATOR IS DISTINCT FROM OLD.OPERATOR)) THEN
    UPDATE M_TOVAR SET DOC_DATE = NEW.DOC_DATE, RCV_STORAGE = NEW.STORAGE, INT_CAGENT = NEW.INT_CAGENT,
                       EXT_CAGENT = NEW.EXT_CAGENT, OPERATOR = NEW.OPERATOR
     WHERE DOC_TYPE = 1 AND DOC_ID = NEW.ID;
END^

/* A return to a supplier, a return from one and an order to one go to a supplier: not to nobody, nor
   to the retail customer the "all" row of the counterparties stands for. Checked when the document
   becomes posted and when a posted one is given another counterparty. */
EXECUTE BLOCK AS
  DECLARE HEAD VARCHAR(31);
BEGIN
  FOR SELECT * FROM (
        SELECT CAST('OUT_RETURN' AS VARCHAR(31)) AS HEAD FROM RDB$DATABASE UNION ALL
        SELECT 'INC_RETURNG' FROM RDB$DATABASE UNION ALL
        SELECT 'OUT_ORDER' FROM RDB$DATABASE
      ) INTO :HEAD DO
    EXECUTE STATEMENT 'CREATE TRIGGER ' || HEAD || '_SUPPLIER FOR ' || HEAD ||
      ' ACTIVE BEFORE INSERT OR UPDATE POSITION 1 AS' || ASCII_CHAR(10) || 'BEGIN' || ASCII_CHAR(10) ||
      '  IF (NEW.COMMITED = 1 AND NEW.DELETED = 0 AND' || ASCII_CHAR(10) ||
      '      (INSERTING OR OLD.COMMITED = 0 OR NEW.EXT_CONTRAGENT IS DISTINCT FROM OLD.EXT_CONTRAGENT) AND' ||
      ASCII_CHAR(10) ||
      '      NOT EXISTS (SELECT 1 FROM R_CONTRAGENTS WHERE ID = NEW.EXT_CONTRAGENT AND CTYPE <> 0)) THEN' ||
      ASCII_CHAR(10) || '    EXCEPTION E_DYNAMIC ''ERROR_DYNAMIC.'' || ASCII_CHAR(10) ||' || ASCII_CHAR(10) ||
      '      ''Потрібно вибрати контрагента для роботи з документом.'';' || ASCII_CHAR(10) || 'END';
END^

SET TERM ; ^
COMMIT;
