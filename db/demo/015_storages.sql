/* Addresses, phones and responsible workers of the demo storages, and their workplaces. */

UPDATE R_STORAGES SET ADDRESS = 'м. Київ, вул. Садова, 12', PHONE = '+380442345678', ANSWERER = 2
 WHERE ID = 1;
UPDATE R_STORAGES SET ADDRESS = 'м. Київ, вул. Садова, 12, корп. 2', PHONE = '+380442345679', ANSWERER = 3
 WHERE ID = 2;
SET GENERATOR GEN_R_STORAGES_ID TO 2;

INSERT INTO R_CACHEDESKS (ID, NAME, STORAGE_ID) VALUES (1, 'Каса 1', 1);
INSERT INTO R_CACHEDESKS (ID, NAME, STORAGE_ID) VALUES (2, 'Каса 2', 1);
SET GENERATOR GEN_R_CACHEDESKS_ID TO 2;
