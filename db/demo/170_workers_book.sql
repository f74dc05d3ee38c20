/* The storekeeper's own counterparty, with the goods he took on credit when the demo was made, as the
   workers book shows his obligations of the month. */
INSERT INTO R_CONTRAGENTS (NAME, ALIAS, CTYPE, PHONE) VALUES ('Петро Коваль', 'Петро Коваль', 6, '+380672223344');
INSERT INTO S_TOVARCREDYT (CAGENT_ID, TOVAR_CODE, TOVAR_AMOUNT, NOTE, OPERATOR)
  SELECT ID, '2000000000961', 1, 'Працівнику', 1 FROM R_CONTRAGENTS WHERE NAME = 'Петро Коваль';
INSERT INTO S_TOVARCREDYT (CAGENT_ID, TOVAR_CODE, TOVAR_AMOUNT, NOTE, OPERATOR)
  SELECT ID, '2000000001746', 2, 'Працівнику', 1 FROM R_CONTRAGENTS WHERE NAME = 'Петро Коваль';
COMMIT;
