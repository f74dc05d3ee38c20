-- Builds a copy of the shop from its extracted script, changes the shop, and writes the script
-- that brings the copy level with it.
SET LOGINPROMPT OFF;
SET SQL DIALECT 3;
SET NAMES UTF8;
CREATE DATABASE 'guide_copy.fdb' USER 'SYSDBA' DEFAULT CHARACTER SET UTF8;
INPUT 'guide_shop_extract.sql';
COMMIT;

CONNECT 'guide_shop.fdb' USER 'SYSDBA';
ALTER TABLE GOODS ADD UNIT VARCHAR(10) DEFAULT 'шт';
COMMIT;

EXECUTE QVSBLOCK AS
DECLARE VARIABLE M VARIANT;
DECLARE VARIABLE T VARIANT;
DECLARE VARIABLE R VARIANT;
BEGIN
  CREATE CONNECTION M DBNAME 'guide_shop.fdb' USER 'SYSDBA' NAMES UTF8;
  CREATE CONNECTION T DBNAME 'guide_copy.fdb' USER 'SYSDBA' NAMES UTF8;
  R = qvsc_CompareMetadata(M, T, 'guide_update.sql', '', NULL);
  CLOSE CONNECTION M;
  CLOSE CONNECTION T;
END;
