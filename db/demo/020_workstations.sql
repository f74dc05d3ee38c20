/* The front-desk workstation (client address 192.168.1.21) and the local machine (127.0.0.1). */

INSERT INTO S_BLOCKYAML (BLOCK_TYPE, BLOCK_NAME, BLOCK_PARAM, BLOCK_CONTENT) VALUES ('host', '192.168.1.21', NULL,
'location:
  storage: 1
  cashdesk: 1
  contractor: 1
  rro: 0
screen:
  monitor: 0
  fontsize: 12
syslog:
  enabled: false
  host: ""
  port: 514
');

INSERT INTO S_BLOCKYAML (BLOCK_TYPE, BLOCK_NAME, BLOCK_PARAM, BLOCK_CONTENT) VALUES ('host', '127.0.0.1', NULL,
'location:
  storage: 2
  cashdesk: 0
  contractor: 1
  rro: 0
screen:
  monitor: 0
  fontsize: 11
syslog:
  enabled: false
');

COMMIT;
