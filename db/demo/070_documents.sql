/* Currencies the documents are kept in. */
INSERT INTO R_CURRENCIES (ID, NAME) VALUES (1, 'Гривня');
INSERT INTO R_CURRENCIES (ID, NAME) VALUES (2, 'Долар США');
INSERT INTO R_CURRENCIES (ID, NAME) VALUES (3, 'Євро');

COMMIT;
