-- Writes the database's metadata and rows as a script that builds it again.
SET LOGINPROMPT OFF;
EXECUTE QVSBLOCK AS
DECLARE VARIABLE CN VARIANT;
DECLARE VARIABLE R VARIANT;
BEGIN
  CREATE CONNECTION CN DBNAME 'guide_shop.fdb' USER 'SYSDBA' NAMES UTF8;
  R = qvsc_ExtractMetadata(CN, 'guide_shop_extract.sql', 'DataTables=ALL',
    'EXECUTE QVSBLOCK (LINE VARCHAR(200)) AS BEGIN qvsc_Progress(LINE); END');
  CLOSE CONNECTION CN;
END;
