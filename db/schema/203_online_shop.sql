/* The goods queued for the online shop; a goods item is queued once. PROCESSED marks what an export of
   chosen rows has sent. */
CREATE TABLE S_EXPORTECOMMERCE (
  TOVAR_ID   INTEGER NOT NULL PRIMARY KEY REFERENCES R_TOVAR (ID) ON DELETE CASCADE,
  TOVAR_CODE VARCHAR(13),
  PROCESSED  SMALLINT DEFAULT 0 NOT NULL
);
