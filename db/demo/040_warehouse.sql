/* Petro's access token for starting Tarvo without the login dialog: TORNEL_TOKEN=sklad-token-demo.
   The trigger stores only its hash. */
UPDATE R_WORKERS SET AUTH_TOKEN = 'sklad-token-demo' WHERE ID = 3;

COMMIT;
