/* The clients queued for the next SMS mailing; the messages themselves go to S_LOGSMS. */
CREATE TABLE S_SMSQUEUE (
  ID        INTEGER NOT NULL PRIMARY KEY,
  CLIENT_ID INTEGER
);
CREATE GENERATOR GEN_S_SMSQUEUE_ID;

/* Who has had which letter of the mass mail, the letter known by the digest of its subject, body and
   attachment: a run again after a failure sends nobody the same letter twice. */
CREATE TABLE S_MASSMAIL_SENT (
  CLIENT_ID  INTEGER NOT NULL,
  LETTER_KEY CHAR(40) NOT NULL,
  SENT_AT    TIMESTAMP DEFAULT CURRENT_TIMESTAMP NOT NULL,
  CONSTRAINT S_MASSMAIL_SENT_PK PRIMARY KEY (CLIENT_ID, LETTER_KEY)
);
