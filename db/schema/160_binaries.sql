/* The programs' files kept in the database for the workstations' self-update: each program's row
   (BINARY_NAME its file name) and, through C_BINARIES, the rows of the files it needs. What is stored
   here runs on every workstation: the programs' roles only read it, a new file comes in through
   BINARY_SAVE under an administrator's login (or from the database's owner), and the programs install
   a file only when BINARY_SIGNATURE (Base64, made by scripts/sign-binary at the release) checks
   against the key built into them; it covers BINARY_CHANGE of a file without a build. */

CREATE TABLE S_BINARIES (
  ID            INTEGER NOT NULL PRIMARY KEY,
  BINARY_NAME   VARCHAR(256) NOT NULL,
  BINARY_CHANGE TIMESTAMP DEFAULT CURRENT_TIMESTAMP NOT NULL,
  BINARY_BUILD  INTEGER,
  BINARY_BODY   BLOB SUB_TYPE BINARY,
  BINARY_SIGNATURE VARCHAR(88)
);
CREATE GENERATOR GEN_S_BINARIES_ID;
CREATE INDEX S_BINARIES_NAME ON S_BINARIES (BINARY_NAME, BINARY_BUILD);

CREATE TABLE C_BINARIES (
  BINARY_ID  INTEGER NOT NULL REFERENCES S_BINARIES (ID) ON DELETE CASCADE,
  DEPENDS_ID INTEGER NOT NULL REFERENCES S_BINARIES (ID) ON DELETE CASCADE,
  CONSTRAINT C_BINARIES_PK PRIMARY KEY (BINARY_ID, DEPENDS_ID)
);

SET TERM ^ ;

CREATE TRIGGER S_BINARIES_BI FOR S_BINARIES ACTIVE BEFORE INSERT POSITION 0 AS
BEGIN
  IF (NEW.ID IS NULL) THEN NEW.ID = GEN_ID(GEN_S_BINARIES_ID, 1);
END^

/* Stores a program's file with its release signature; with DEPENDS_OF (a program's BINARY_NAME) it
   becomes a file that program needs. A file without a build is signed with its time of change, which
   BINARY_CHANGE gives (now without it). */
CREATE OR ALTER PROCEDURE BINARY_SAVE (BINARY_NAME VARCHAR(256), BINARY_BUILD INTEGER,
                                       BINARY_BODY BLOB SUB_TYPE BINARY, BINARY_SIGNATURE VARCHAR(88),
                                       DEPENDS_OF VARCHAR(256) = NULL, BINARY_CHANGE TIMESTAMP = NULL)
RETURNS (BINARY_ID INTEGER)
AS
BEGIN
  IF (NOT SYS_IS_OWNER() AND COALESCE(SYS_ACTING_RIGHTS(), 0) NOT IN (3, 4)) THEN
    EXCEPTION E_DYNAMIC 'ERROR_DYNAMIC.' || ASCII_CHAR(10) || 'Файли програм завантажує лише адміністратор.';
  INSERT INTO S_BINARIES (BINARY_NAME, BINARY_CHANGE, BINARY_BUILD, BINARY_BODY, BINARY_SIGNATURE)
    VALUES (:BINARY_NAME, COALESCE(:BINARY_CHANGE, CURRENT_TIMESTAMP), :BINARY_BUILD, :BINARY_BODY,
            :BINARY_SIGNATURE)
    RETURNING ID INTO :BINARY_ID;
  IF (DEPENDS_OF IS NOT NULL) THEN
    INSERT INTO C_BINARIES (BINARY_ID, DEPENDS_ID)
      SELECT B.ID, :BINARY_ID FROM S_BINARIES B WHERE B.BINARY_NAME = :DEPENDS_OF;
END^

SET TERM ; ^

/* The role of an administrator's own maintenance login; its rights are granted with the programs'. */
CREATE ROLE TORNEL_ADMIN;
COMMIT;
