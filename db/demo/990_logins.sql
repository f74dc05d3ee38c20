/* The demo's workstation login: one for every program, each of which logs in through the role of its
   kind (db/schema/990_roles.sql). On the embedded engine a login needs no password. A real shop gives
   each workstation a login of its own with one role (docs/shop-network.md). */
GRANT TORNEL_BACKOFFICE TO USER TORNEL_DEMO;
GRANT TORNEL_CASHDESK TO USER TORNEL_DEMO;
GRANT TORNEL_BAR TO USER TORNEL_DEMO;
GRANT TORNEL_REPAIR TO USER TORNEL_DEMO;
COMMIT;
