/* The settings blocks as the configuration editor lists them, in the order of programs, names and
   parameters. */

SET TERM ^ ;

CREATE OR ALTER PROCEDURE GET_YAMLSETTINGS
RETURNS (SET_ID INTEGER, SET_DESC VARCHAR(200))
AS
BEGIN
  FOR SELECT ID, BLOCK_TYPE || ': ' || BLOCK_NAME || COALESCE(' (' || BLOCK_PARAM || ')', '')
        FROM S_BLOCKYAML
       ORDER BY BLOCK_TYPE, BLOCK_NAME, BLOCK_PARAM NULLS FIRST, ID
        INTO :SET_ID, :SET_DESC
  DO SUSPEND;
END^

SET TERM ; ^
COMMIT;
