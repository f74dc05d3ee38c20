-- The demo shop's sales as a PDF report and as a pivot cube by goods group and month. Run it from the
-- project's folder once scripts/run has created the demo shop (build/demo/shop.fdb):
--
--   scripts/run qvsscript examples/sales_report.sql
--
-- It writes build/demo/sales.pdf (the report of examples/sales_report.xml), build/demo/sales_cube.xml
-- (the cube file, see docs/cube-file.md) and build/demo/sales_cube.xlsx (its pivot sheet).

SET LOGINPROMPT OFF;
CONNECT 'build/demo/shop.fdb' USER 'SYSDBA';

SET TERM ^;
EXECUTE QVSBLOCK
AS
DECLARE VARIABLE PARAMS VARIANT;
DECLARE VARIABLE REPORT VARIANT;
DECLARE VARIABLE DONE BOOLEAN;
DECLARE VARIABLE DIMENSIONS VARIANT;
DECLARE VARIABLE SALES VARCHAR(1000) =
  'SELECT G.NAME AS GROUP_NAME, M.DOC_DATE AS SALE_DATE, M.AMOUNT,
          CAST(M.AMOUNT * M.SLL_PRICE AS NUMERIC(18, 2)) AS SUMMA
   FROM M_TOVAR M JOIN C_GROUPTOVAR CG ON CG.TOVAR_ID = M.TOVAR_ID JOIN R_GROUPS G ON G.ID = CG.GROUP_ID
   WHERE M.DOC_TYPE = ?';
DECLARE VARIABLE MEASURES VARIANT;
DECLARE VARIABLE CUBE INTEGER;
BEGIN
  -- Named values the template reads like variables: [Title] and the query parameter FromDate.
  PARAMS['Title'] = 'Продажі магазину «Затишок»';
  PARAMS['FromDate'] = qvsc_EncodeDate(2024, 1, 1);
  REPORT = qvsc_CreateReport(qvsc_LoadFromFile('examples/sales_report.xml'), PARAMS, '');
  DONE = qvsc_ExportReport(REPORT, 'build/demo/sales.pdf', __erPDF, 'Subject="Продажі за групами"');

  DIMENSIONS[0] = 'FieldName=GROUP_NAME; Alias="Група"';
  DIMENSIONS[1] = 'FieldName=SALE_DATE; Alias="Місяць"; WrapTo=wtMonths';
  MEASURES[0] = 'FieldName=SUMMA; Alias="Сума"';
  MEASURES[1] = 'FieldName=AMOUNT; Alias="Кількість"; CalcType=ctSumma; Format=0.###';
  -- The parameter is the document type of a sale.
  CUBE = qvsc_BuildCube('build/demo/sales_cube.xml', SALES, DIMENSIONS, MEASURES, 3);
  CUBE = qvsc_BuildCube('build/demo/sales_cube.xlsx', SALES, DIMENSIONS, MEASURES, 3);
END^
SET TERM ;^
