/* The values of goods parameters held by each goods item: at most one per item and parameter. The
   value is the text the card stores: a value id for list, table and tree parameters, a number for
   integer ones. */

CREATE TABLE CR_TOVAR_TAGS (
  TOVAR_ID  INTEGER NOT NULL REFERENCES R_TOVAR (ID) ON DELETE CASCADE,
  TAG_ID    INTEGER NOT NULL REFERENCES TAG_NAMES (ID) ON DELETE CASCADE,
  TAG_VALUE VARCHAR(256),
  CONSTRAINT CR_TOVAR_TAGS_PK PRIMARY KEY (TOVAR_ID, TAG_ID)
);
