/* What a marketing agent earned on a document: the cash desks pay it out as the agent's commission. */
ALTER TABLE S_NETMARKET ADD MARKETER_SUMM MY_MONEY;
