/* The veterinary front desk: its checks are ordinary sale checks, each with the kind of visit it was;
   a client of the clinic (counterparty type 9) is in one category of that type's groups. */

/* The notes kept on a client's card (the clinic's: the animal, what to watch for). */
ALTER TABLE R_CONTRAGENTS ADD NOTE VARCHAR(1024);

/* Kinds of visit. */
CREATE TABLE R_CHECKTYPES (
  ID   INTEGER NOT NULL PRIMARY KEY,
  NAME VARCHAR(128) NOT NULL
);
CREATE GENERATOR GEN_R_CHECKTYPES_ID;

/* The kind of visit of a check. */
CREATE TABLE CR_VET_CHECKTYPES (
  CHECK_ID INTEGER NOT NULL PRIMARY KEY REFERENCES OUT_CHECK (ID) ON DELETE CASCADE,
  TYPE_ID  INTEGER REFERENCES R_CHECKTYPES (ID)
);

SET TERM ^ ;

CREATE TRIGGER R_CHECKTYPES_BI FOR R_CHECKTYPES ACTIVE BEFORE INSERT POSITION 0 AS
BEGIN
  IF (NEW.ID IS NULL) THEN NEW.ID = GEN_ID(GEN_R_CHECKTYPES_ID, 1);
END^

/* Puts a client into one category of the clinic's clients (a group of counterparty type 9), out of
   any other; no category takes the client out of all of them. */
CREATE OR ALTER PROCEDURE VET_SET_CLIENT_CATEGORY (CLIENT_ID INTEGER, CATEGORY_ID INTEGER)
AS
BEGIN
  DELETE FROM C_CONTRAGENTS_SUBTYPES C
   WHERE C.CONTRAGENT = :CLIENT_ID
     AND EXISTS (SELECT 1 FROM R_CONTRAGENTS_SUBTYPES S WHERE S.ID = C.SUBTYPE AND S.PARENT = 9);
  IF (CATEGORY_ID IS NOT NULL) THEN
    INSERT INTO C_CONTRAGENTS_SUBTYPES (CTYPE, SUBTYPE, CONTRAGENT) VALUES (9, :CATEGORY_ID, :CLIENT_ID);
END^

SET TERM ; ^
