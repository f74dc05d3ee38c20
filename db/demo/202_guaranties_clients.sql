/* The guarantee card of the headphones a regular client bought on the demo's earlier day. */
INSERT INTO S_GUARANTIES (ID, TOVAR_ID, CHECK_ID, TOVAR_SERIAL, CLIENT_NAME, CLIENT_ADDRESS, CLIENT_ADDINFO,
                          GUARANTY_EMITED, GUARANTY_BEFORE)
  VALUES (1, 1300, 2, 'AB10001', 'Литвиненко Олена Миколаївна', 'м. Київ, вул. Квіткова, 5, кв. 12',
          'Тел. +380671234567', '2026-12-01', '2027-12-01');
SET GENERATOR GEN_S_GUARANTIES_ID TO 1;

COMMIT;
