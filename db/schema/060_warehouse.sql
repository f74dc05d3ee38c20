/* The warehouse program: worker access tokens and the list of report templates. */

/* A worker's access token for starting a program without the login dialog (TORNEL_TOKEN). Like PASS,
   AUTH_TOKEN is only the way in: the trigger keeps the token's SHA-256 (sha256$<hex>) among the worker's
   secrets and leaves nothing in the column. */
ALTER TABLE R_WORKERS ADD AUTH_TOKEN VARCHAR(80);

SET TERM ^ ;

CREATE TRIGGER R_WORKERS_TOKEN_BIU FOR R_WORKERS ACTIVE BEFORE INSERT OR UPDATE POSITION 1 AS
BEGIN
  /* a value already in the stored form (a copied row) is kept; an empty one removes the token */
  IF (NEW.AUTH_TOKEN IS NOT NULL) THEN
    UPDATE OR INSERT INTO R_WORKER_SECRETS (WORKER_ID, TOKEN_HASH)
      VALUES (NEW.ID, CASE WHEN NEW.AUTH_TOKEN = '' THEN NULL
                           WHEN NEW.AUTH_TOKEN SIMILAR TO 'sha256$[0-9a-f]{64}' THEN NEW.AUTH_TOKEN
                           ELSE SYS_TOKEN_HASH(NEW.AUTH_TOKEN) END)
      MATCHING (WORKER_ID);
  NEW.AUTH_TOKEN = NULL;
END^

/* The current worker of a token: nothing for an unknown token or a former worker. The worker found
   becomes the attachment's acting one, as after a login. */
CREATE OR ALTER PROCEDURE TOKEN_WORKER (TOKEN VARCHAR(256))
RETURNS (ID INTEGER, RIGHTS INTEGER, NAME VARCHAR(64), SURNAME VARCHAR(64))
AS
BEGIN
  FOR SELECT W.ID, W.RIGHTS, W.NAME, W.SURNAME FROM R_WORKERS W JOIN R_WORKER_SECRETS S ON S.WORKER_ID = W.ID
       WHERE S.TOKEN_HASH = SYS_TOKEN_HASH(:TOKEN) AND (W.WORK_TO IS NULL OR W.WORK_TO >= CURRENT_DATE)
        INTO :ID, :RIGHTS, :NAME, :SURNAME DO
  BEGIN
    EXECUTE PROCEDURE SYS_SET_ACTING_WORKER :ID;
    SUSPEND;
  END
END^

/* Report templates by document type: every type when DOC_ID is null. */
CREATE OR ALTER PROCEDURE SELECT_REPORTLIST (DOC_ID INTEGER)
RETURNS (D_ID INTEGER, R_ID INTEGER, R_NAME VARCHAR(256))
AS
BEGIN
  FOR SELECT REPORT_DOC, ID, REPORT_NAME FROM S_REPORTS
       WHERE DELETED = 0 AND (:DOC_ID IS NULL OR REPORT_DOC = :DOC_ID)
       ORDER BY REPORT_DOC, REPORT_NAME
        INTO :D_ID, :R_ID, :R_NAME DO
    SUSPEND;
END^

SET TERM ; ^
