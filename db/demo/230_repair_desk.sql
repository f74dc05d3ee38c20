/* Demo repair desk reference data: the group of devices taken for repair, the completeness
   items' texts and the desk's bookmarked goods. */

INSERT INTO R_GROUPS (ID, PARENT, NAME) VALUES (230, 0, 'Техніка в ремонт');
INSERT INTO C_GROUPTOVAR (GROUP_ID, TOVAR_ID) VALUES (230, 3001);
INSERT INTO C_GROUPTOVAR (GROUP_ID, TOVAR_ID) VALUES (230, 3002);
INSERT INTO C_GROUPTOVAR (GROUP_ID, TOVAR_ID) VALUES (230, 3003);
INSERT INTO S_SETTINGS (KEY_NAME, KEY_VALUE) VALUES ('REPAIR_GROUP', '230');

/* A completeness item shows its comment: the item's own name. */
UPDATE S_SETTINGS SET KEY_COMMENT = KEY_VALUE WHERE KEY_NAME = 'REPAIR_COMPLECT';

INSERT INTO S_FAVOURITES (CASHDESK_ID, CASHDESK_ADDR, TOVAR_ID) VALUES (4, NULL, 3001);

COMMIT;
