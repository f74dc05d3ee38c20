/* What no workstation's login may do, whatever its role lets it write: the guards read the row and the
   attachment's checked session (SYS_ACTING_WORKER), so that a program fixes only the names it uses and
   the database decides. The database's owner keeps his maintenance (and could drop a trigger anyway).

   - Fiscal history: a confirmed fiscal document and a closed shift are never changed or removed; a
     fiscalised check keeps its fiscal number, sums, lines, state and storage (it is corrected by a
     return, as on the fiscal side). The audit log S_LOG only grows.
   - Settings blocks: a workstation writes its own program's blocks as the programs write them (not the
     company layer, which is the configuration editor's) and the host block of its own address;
     everything else an administrator on the back office.
   - Deleting: a template only under an administrator's login; a document from the back office only
     under a login with rights of at least 2, as its window asks for. */

SET TERM ^ ;

/* The application code name of the program whose role the attachment has; null for any other. */
CREATE OR ALTER FUNCTION SYS_ROLE_PROGRAM
RETURNS VARCHAR(32)
AS
BEGIN
  RETURN DECODE(CURRENT_ROLE, 'TORNEL_BACKOFFICE', 'app_tarvo', 'TORNEL_CASHDESK', 'app_vesk',
                'TORNEL_BAR', 'app_dravik', 'TORNEL_REPAIR', 'app_service');
END^

/* A block the workstation writes itself: its program's default layer (genconfig) and user layers (its
   users', or its own as a cash desk: a user layer changes nothing of the other programs), its own host
   block, and in the back office the import settings of a counterparty's files. */
CREATE OR ALTER FUNCTION SYS_IS_OWN_BLOCK (BLOCK_TYPE VARCHAR(32), BLOCK_NAME VARCHAR(64), BLOCK_PARAM VARCHAR(64))
RETURNS BOOLEAN
AS
BEGIN
  IF (BLOCK_TYPE = 'host') THEN
    RETURN BLOCK_PARAM IS NULL AND SYS_IS_OWN_ADDRESS(BLOCK_NAME);
  IF (BLOCK_TYPE = 'import') THEN
    RETURN CURRENT_ROLE = 'TORNEL_BACKOFFICE';
  IF (BLOCK_TYPE IS DISTINCT FROM SYS_ROLE_PROGRAM()) THEN
    RETURN FALSE;
  RETURN (BLOCK_NAME = 'default' AND BLOCK_PARAM IS NULL) OR (BLOCK_NAME = 'user' AND BLOCK_PARAM IS NOT NULL);
END^

CREATE TRIGGER S_BLOCKYAML_GUARD FOR S_BLOCKYAML ACTIVE BEFORE INSERT OR UPDATE OR DELETE POSITION 10 AS
BEGIN
  IF (SYS_IS_OWNER() OR (CURRENT_ROLE = 'TORNEL_BACKOFFICE' AND COALESCE(SYS_ACTING_RIGHTS(), 0) IN (3, 4))) THEN
    EXIT;
  IF (DELETING OR (UPDATING AND NOT SYS_IS_OWN_BLOCK(OLD.BLOCK_TYPE, OLD.BLOCK_NAME, OLD.BLOCK_PARAM)) OR
      (NOT DELETING AND NOT SYS_IS_OWN_BLOCK(NEW.BLOCK_TYPE, NEW.BLOCK_NAME, NEW.BLOCK_PARAM))) THEN
    EXCEPTION E_DYNAMIC 'ERROR_DYNAMIC.' || ASCII_CHAR(10) ||
      'Налаштування інших програм і робочих місць змінює адміністратор у програмі Tarvo.';
END^

CREATE TRIGGER S_LOG_GUARD FOR S_LOG ACTIVE BEFORE UPDATE OR DELETE POSITION 0 AS
BEGIN
  IF (NOT SYS_IS_OWNER()) THEN
    EXCEPTION E_DYNAMIC 'ERROR_DYNAMIC.' || ASCII_CHAR(10) || 'Рядки журналу не змінюють і не видаляють.';
END^

CREATE TRIGGER RRO_DOCS_GUARD FOR RRO_DOCS ACTIVE BEFORE UPDATE OR DELETE POSITION 0 AS
BEGIN
  IF (OLD.DOC_STATUS = 1 AND NOT SYS_IS_OWNER()) THEN
    EXCEPTION E_DYNAMIC 'ERROR_DYNAMIC.' || ASCII_CHAR(10) ||
      'Фіскальний документ підтверджено: його не можна ні змінити, ні видалити.';
END^

CREATE TRIGGER RRO_SHIFTS_GUARD FOR RRO_SHIFTS ACTIVE BEFORE UPDATE OR DELETE POSITION 0 AS
BEGIN
  IF (OLD.SHIFT_END IS NOT NULL AND NOT SYS_IS_OWNER()) THEN
    EXCEPTION E_DYNAMIC 'ERROR_DYNAMIC.' || ASCII_CHAR(10) ||
      'Фіскальну зміну закрито: її не можна ні змінити, ні видалити.';
END^

/* A check with a fiscal number: only its close (an open one may still be closed), payment, date and
   notes change. */
CREATE TRIGGER OUT_CHECK_FISCAL_GUARD FOR OUT_CHECK ACTIVE BEFORE UPDATE OR DELETE POSITION 2 AS
BEGIN
  IF (COALESCE(OLD.ORDERTAXNUM, '') = '' OR SYS_IS_OWNER()) THEN
    EXIT;
  IF (DELETING OR NEW.ORDERTAXNUM IS DISTINCT FROM OLD.ORDERTAXNUM OR NEW.RRO_DOCID IS DISTINCT FROM OLD.RRO_DOCID
      OR NEW.COMMITED < OLD.COMMITED OR NEW.DELETED IS DISTINCT FROM OLD.DELETED
      OR NEW.STORAGE IS DISTINCT FROM OLD.STORAGE OR NEW.AMOUNT IS DISTINCT FROM OLD.AMOUNT
      OR NEW.INC_SUMM IS DISTINCT FROM OLD.INC_SUMM OR NEW.OUT_SUMM IS DISTINCT FROM OLD.OUT_SUMM
      OR NEW.SLL_SUMM IS DISTINCT FROM OLD.SLL_SUMM OR NEW.RDC_SUMM IS DISTINCT FROM OLD.RDC_SUMM
      OR NEW.PDV IS DISTINCT FROM OLD.PDV OR NEW.AVGREDUCE IS DISTINCT FROM OLD.AVGREDUCE) THEN
    EXCEPTION E_DYNAMIC 'ERROR_DYNAMIC.' || ASCII_CHAR(10) ||
      'Чек фіскалізовано: його не можна змінити, відкрити чи видалити. Виправте його чеком повернення.';
END^

/* The lines of a fiscalised check stay as they are; a goods code replaced everywhere changes the code
   alone. */
CREATE TRIGGER OUT_CHECKBODY_FISCAL_GUARD FOR OUT_CHECKBODY ACTIVE BEFORE INSERT OR UPDATE OR DELETE POSITION 1 AS
BEGIN
  IF (SYS_IS_OWNER()) THEN
    EXIT;
  IF (NOT EXISTS (SELECT 1 FROM OUT_CHECK C
                   WHERE C.ID IN (IIF(INSERTING, NEW.CHECK_ID, OLD.CHECK_ID), IIF(DELETING, OLD.CHECK_ID, NEW.CHECK_ID))
                     AND COALESCE(C.ORDERTAXNUM, '') <> '')) THEN
    EXIT;
  IF (UPDATING AND NEW.CHECK_ID = OLD.CHECK_ID AND NEW.PAPER_POS IS NOT DISTINCT FROM OLD.PAPER_POS
      AND NEW.TOVAR_ID IS NOT DISTINCT FROM OLD.TOVAR_ID AND NEW.AMOUNT = OLD.AMOUNT
      AND NEW.PDV IS NOT DISTINCT FROM OLD.PDV AND NEW.INC_PRICE IS NOT DISTINCT FROM OLD.INC_PRICE
      AND NEW.OUT_PRICE IS NOT DISTINCT FROM OLD.OUT_PRICE AND NEW.SLL_PRICE IS NOT DISTINCT FROM OLD.SLL_PRICE
      AND NEW.INC_SUMM IS NOT DISTINCT FROM OLD.INC_SUMM AND NEW.OUT_SUMM IS NOT DISTINCT FROM OLD.OUT_SUMM
      AND NEW.SLL_SUMM IS NOT DISTINCT FROM OLD.SLL_SUMM AND NEW.PDV_SUMM IS NOT DISTINCT FROM OLD.PDV_SUMM
      AND NEW.RDC_SUMM IS NOT DISTINCT FROM OLD.RDC_SUMM AND NEW.PERCREDUCE IS NOT DISTINCT FROM OLD.PERCREDUCE
      AND NEW.SER_NUMB IS NOT DISTINCT FROM OLD.SER_NUMB AND NEW.PTYPE IS NOT DISTINCT FROM OLD.PTYPE
      AND NEW.DELETED = OLD.DELETED) THEN
    EXIT;
  EXCEPTION E_DYNAMIC 'ERROR_DYNAMIC.' || ASCII_CHAR(10) ||
    'Чек фіскалізовано: його рядки не можна змінити. Виправте його чеком повернення.';
END^

/* Deleting a template asks for an administrator's login in every program. */
CREATE TRIGGER S_REPORTS_DELETE_GUARD FOR S_REPORTS ACTIVE BEFORE UPDATE OR DELETE POSITION 10 AS
BEGIN
  IF ((DELETING OR (NEW.DELETED <> 0 AND OLD.DELETED = 0)) AND NOT SYS_IS_OWNER()
      AND COALESCE(SYS_ACTING_RIGHTS(), 0) NOT IN (3, 4)) THEN
    EXCEPTION E_DYNAMIC 'ERROR_DYNAMIC.' || ASCII_CHAR(10) || 'Видалити шаблон може лише адміністратор.';
END^

CREATE OR ALTER PROCEDURE SYS_BACKOFFICE_DELETES
AS
BEGIN
  IF (CURRENT_ROLE = 'TORNEL_BACKOFFICE' AND COALESCE(SYS_ACTING_RIGHTS(), 0) < 2) THEN
    EXCEPTION E_DYNAMIC 'ERROR_DYNAMIC.' || ASCII_CHAR(10) ||
      'Видалити документ може працівник з правами не нижче оператора.';
END^

SET TERM ; ^
COMMIT;
SET TERM ^ ;

/* The document heads the back office deletes (or marks deleted), each with the same guard. */
EXECUTE BLOCK AS
DECLARE TABLE_NAME VARCHAR(31);
BEGIN
  FOR SELECT TRIM(R.RDB$RELATION_NAME) FROM RDB$RELATIONS R
       WHERE R.RDB$RELATION_NAME IN ('INC_DELIVERY', 'OUT_DELIVERY', 'OUT_CHECK', 'INT_REVISION', 'INC_PRICE',
                                     'OUT_ORDER', 'INC_ORDER', 'OUT_BILL', 'INC_RETURN', 'OUT_RETURN',
                                     'INC_RETURNG', 'OUT_RETURNG', 'INT_MOVE', 'INT_OFF', 'INT_REPAIR',
                                     'CBR_ORDER_HEAD', 'CBR_PRODUCTION_HEAD', 'M_MONEY')
        INTO :TABLE_NAME
  DO
    EXECUTE STATEMENT 'CREATE TRIGGER ' || TABLE_NAME || '_DELETING FOR ' || TABLE_NAME ||
      ' ACTIVE BEFORE UPDATE OR DELETE POSITION 3 AS BEGIN' ||
      ' IF (DELETING OR (NEW.DELETED <> 0 AND OLD.DELETED = 0)) THEN EXECUTE PROCEDURE SYS_BACKOFFICE_DELETES; END';
END^

SET TERM ; ^
COMMIT;
