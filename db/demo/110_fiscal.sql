/* The demo cash desk's software fiscal register, in test mode: the hardware-service simulator
   stands in for the tax service. Bonuses and gift certificates are the shop's internal currencies. */

INSERT INTO R_CURRENCIES (ID, NAME, INTERNAL) VALUES (4, 'Бонус', 1);
INSERT INTO R_CURRENCIES (ID, NAME, INTERNAL) VALUES (5, 'Сертифікат', 1);

INSERT INTO R_RRO (ID, ORGNM, CASHREGISTERNUM, NAME) VALUES (10, 'ТОВ "Затишок"', '4000123456', 'prro1');
UPDATE R_CACHEDESKS SET RRO_ID = 10 WHERE ID = 1;

/* The cash desk's fiscal workstation (client address 192.168.1.24, what "scripts/run vesk" starts):
   cash desk 1 with register 10 through the hardware service on this machine, which the simulator
   plays, receipts on its printer. */
INSERT INTO S_BLOCKYAML (BLOCK_TYPE, BLOCK_NAME, BLOCK_PARAM, BLOCK_CONTENT) VALUES ('host', '192.168.1.24', NULL,
'location:
  storage: 1
  cashdesk: 1
  contractor: 1
  rro: 10
screen:
  monitor: 0
  fontsize: 12
syslog:
  enabled: false
kelvarn:
  enabled: true
  url: "http://127.0.0.1:18765"
  rro:
    enabled: true
    id: 10
    testmode: true
  printer:
    enabled: true
    name: printer1
');

/* The simulator''s access key, for the service calls made as nobody and as each demo worker. */
INSERT INTO S_TOKENS (ID, USER_ID, SERVICE_NAME, SERVICE_URL, TOKEN)
  SELECT GEN_ID(GEN_S_TOKENS_ID, 1), -1, 'kelvarn', 'http://127.0.0.1:18765', 'sim-token' FROM RDB$DATABASE;
INSERT INTO S_TOKENS (ID, USER_ID, SERVICE_NAME, SERVICE_URL, TOKEN)
  SELECT GEN_ID(GEN_S_TOKENS_ID, 1), ID, 'kelvarn', 'http://127.0.0.1:18765', 'sim-token' FROM R_WORKERS;

COMMIT;
