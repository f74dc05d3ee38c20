/* Demo counterparties: suppliers, wholesale buyers and regular clients with loyalty cards. */

INSERT INTO R_CONTRAGENTS (ID, NAME, ALIAS, CTYPE, PDV_PERCENT, ADRESS, PHONE, EMAIL, EDRPOU, IPN)
  VALUES (10, 'ТОВ "Київхліб-Постач"', 'Київхліб', 2, 20, 'м. Київ, вул. Хлібна, 4', '+380443217788',
          'zakaz@kyivkhlib.example', '31245780', '312457826541');
INSERT INTO R_CONTRAGENTS (ID, NAME, ALIAS, CTYPE, PDV_PERCENT, ADRESS, PHONE, EMAIL, EDRPOU, IPN)
  VALUES (11, 'ТОВ "Бакалія Оптторг"', 'Бакалія Оптторг', 2, 20, 'м. Бровари, вул. Київська, 212',
          '+380459412233', 'opt@bakaliya.example', '40123987', '401239826512');
INSERT INTO R_CONTRAGENTS (ID, NAME, ALIAS, CTYPE, PDV_PERCENT, ADRESS, PHONE, EMAIL, EDRPOU)
  VALUES (12, 'ПрАТ "Солодкий край"', 'Солодкий край', 5, 20, 'м. Вінниця, вул. Келецька, 51',
          '+380432556677', 'sales@solodkyi.example', '22334455');
INSERT INTO R_CONTRAGENTS (ID, NAME, ALIAS, CTYPE, PDV_PERCENT, ADRESS, PHONE, EMAIL, EDRPOU)
  VALUES (13, 'ТОВ "Чистий дім Дистрибуція"', 'Чистий дім', 8, 20, 'м. Житомир, вул. Перемоги, 9',
          '+380412448800', 'info@chystyidim.example', '39887766');
INSERT INTO R_CONTRAGENTS (ID, NAME, ALIAS, CTYPE, PDV_PERCENT, ADRESS, PHONE, EMAIL, EDRPOU)
  VALUES (14, 'ФОП Гончаренко Віктор Іванович', 'Техно-Гончаренко', 2, NULL, 'м. Київ, просп. Перемоги, 67',
          '+380977001122', 'vg.techno@example.com', '2854019273');
INSERT INTO R_CONTRAGENTS (ID, NAME, ALIAS, CTYPE, PDV_PERCENT, ADRESS, PHONE, EDRPOU)
  VALUES (15, 'ТОВ "Кафе Ранок"', 'Кафе Ранок', 3, 20, 'м. Київ, вул. Лугова, 3', '+380445009911', '41002233');
INSERT INTO R_CONTRAGENTS (ID, NAME, ALIAS, CTYPE, PDV_PERCENT, ADRESS, PHONE, EDRPOU)
  VALUES (16, 'ФОП Савчук Ірина Петрівна', 'Магазин "Біля дому"', 3, NULL, 'с. Гора, вул. Центральна, 1',
          '+380503332211', '3011508846');
INSERT INTO R_CONTRAGENTS (ID, NAME, ALIAS, CTYPE, PHONE, CODE_EAN8, MEM_DATE)
  VALUES (17, 'Литвиненко Олена Миколаївна', 'Литвиненко О.', 4, '+380671234567', '99000174', '1986-05-14');
INSERT INTO R_CONTRAGENTS (ID, NAME, ALIAS, CTYPE, PHONE, CODE_EAN8, MEM_DATE)
  VALUES (18, 'Кравчук Андрій Сергійович', 'Кравчук А.', 4, '+380632345678', '99000181', '1979-11-02');
INSERT INTO R_CONTRAGENTS (ID, NAME, ALIAS, CTYPE, PHONE, CODE_EAN8)
  VALUES (19, 'Шевчук Марія Василівна', 'Шевчук М.', 9, '+380955556677', '99000198');
INSERT INTO R_CONTRAGENTS (ID, NAME, ALIAS, CTYPE, PHONE)
  VALUES (20, 'Бондар Тарас (працівник)', 'Бондар Т.', 6, '+380933334455');
INSERT INTO R_CONTRAGENTS (ID, NAME, ALIAS, CTYPE, PHONE, DELETED)
  VALUES (21, 'ТОВ "Старий постачальник"', 'Старий постачальник', 2, '+380440000000', 1);
SET GENERATOR GEN_R_CONTRAGENTS_ID TO 21;

INSERT INTO R_BANKS (ID, CAGENT, NAME, ACCOUNT, MFO, IS_DEFAULT)
  VALUES (1, 1, 'АТ КБ "ПриватБанк"', 'UA213052990000026007233566001', '305299', 1);
INSERT INTO R_BANKS (ID, CAGENT, NAME, ACCOUNT, MFO, IS_DEFAULT)
  VALUES (2, 1, 'АТ "Ощадбанк"', 'UA703226690000026003300123456', '322669', 0);
INSERT INTO R_BANKS (ID, CAGENT, NAME, ACCOUNT, MFO, IS_DEFAULT)
  VALUES (3, 11, 'АТ "Райффайзен Банк"', 'UA343808050000000026001234567', '380805', 1);
INSERT INTO R_BANKS (ID, CAGENT, NAME, ACCOUNT, MFO, IS_DEFAULT)
  VALUES (4, 2, 'АТ "Укргазбанк"', 'UA163204780000026009924412345', '320478', 1);
SET GENERATOR GEN_R_BANKS_ID TO 4;

INSERT INTO R_ACCOUNTS (ID, PARENT_ID, CODE, NAME) VALUES (1, 0, '30', 'Готівка');
INSERT INTO R_ACCOUNTS (ID, PARENT_ID, CODE, NAME) VALUES (2, 1, '301', 'Готівка в національній валюті');
INSERT INTO R_ACCOUNTS (ID, PARENT_ID, CODE, NAME) VALUES (3, 0, '31', 'Рахунки в банках');
INSERT INTO R_ACCOUNTS (ID, PARENT_ID, CODE, NAME) VALUES (4, 3, '311', 'Поточні рахунки в національній валюті');
INSERT INTO R_ACCOUNTS (ID, PARENT_ID, CODE, NAME) VALUES (5, 0, '63', 'Розрахунки з постачальниками та підрядниками');
INSERT INTO R_ACCOUNTS (ID, PARENT_ID, CODE, NAME) VALUES (6, 0, '36', 'Розрахунки з покупцями та замовниками');
SET GENERATOR GEN_R_ACCOUNTS_ID TO 6;

INSERT INTO M_MONEY (ID, PAY_DATE, PAY_SUMM, PAY_FORM, PAY_TYPE, EXT_CONTRAGENT, DESTINATION, INCOMING,
                     OPERATOR, STORAGE, COMMITED)
  VALUES (1, '2024-02-01 09:00:00', 12500, 2, 4, 11, 'Початкова заборгованість', 0, 1, 1, 1);
SET GENERATOR GEN_M_MONEY_ID TO 1;

COMMIT;
