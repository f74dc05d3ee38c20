/* The demo cash desk's software fiscal register, in test mode: the hardware-service simulator
   stands in for the tax service. Bonuses and gift certificates are the shop's internal currencies. */

INSERT INTO R_CURRENCIES (ID, NAME, INTERNAL) VALUES (4, 'Бонус', 1);
INSERT INTO R_CURRENCIES (ID, NAME, INTERNAL) VALUES (5, 'Сертифікат', 1);

INSERT INTO R_RRO (ID, ORGNM, CASHREGISTERNUM, NAME) VALUES (10, 'ТОВ "Затишок"', '4000123456', 'prro1');
UPDATE R_CACHEDESKS SET RRO_ID = 10 WHERE ID = 1;

COMMIT;
