/* Runs last: every generator that a table's trigger draws ids from moves past the ids the demo rows
   above took, so rows added later (by the programs, or scripts/shopdb --goods) never take a demo id.
   A trigger is matched by its "NEW.COLUMN = GEN_ID(GENERATOR," line, the form every schema trigger
   uses. */
SET TERM ^ ;
EXECUTE BLOCK AS
DECLARE GEN VARCHAR(63);
DECLARE TAB VARCHAR(63);
DECLARE COL VARCHAR(63);
DECLARE TOP BIGINT;
DECLARE CUR BIGINT;
BEGIN
  FOR SELECT DISTINCT TRIM(D.RDB$DEPENDED_ON_NAME), TRIM(T.RDB$RELATION_NAME), TRIM(F.RDB$FIELD_NAME)
      FROM RDB$DEPENDENCIES D
      JOIN RDB$TRIGGERS T ON T.RDB$TRIGGER_NAME = D.RDB$DEPENDENT_NAME
      JOIN RDB$RELATION_FIELDS F ON F.RDB$RELATION_NAME = T.RDB$RELATION_NAME
      WHERE D.RDB$DEPENDENT_TYPE = 2 AND D.RDB$DEPENDED_ON_TYPE = 14
        AND POSITION('NEW.' || TRIM(F.RDB$FIELD_NAME) || ' = GEN_ID(' || TRIM(D.RDB$DEPENDED_ON_NAME) || ','
                     IN T.RDB$TRIGGER_SOURCE) > 0
      INTO :GEN, :TAB, :COL
  DO
  BEGIN
    EXECUTE STATEMENT 'SELECT MAX("' || COL || '") FROM "' || TAB || '"' INTO :TOP;
    EXECUTE STATEMENT 'SELECT GEN_ID("' || GEN || '", 0) FROM RDB$DATABASE' INTO :CUR;
    IF (TOP > CUR) THEN
      EXECUTE STATEMENT 'SELECT GEN_ID("' || GEN || '", ' || (TOP - CUR) || ') FROM RDB$DATABASE' INTO :CUR;
  END
END^
SET TERM ; ^
COMMIT;
