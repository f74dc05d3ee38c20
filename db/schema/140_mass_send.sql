/* The clients queued for the next SMS mailing; the messages themselves go to S_LOGSMS. */
CREATE TABLE S_SMSQUEUE (
  ID        INTEGER NOT NULL PRIMARY KEY,
  CLIENT_ID INTEGER
);
CREATE GENERATOR GEN_S_SMSQUEUE_ID;
