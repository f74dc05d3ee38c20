/* Service commands of the demo shop, and a goods item that came in under a second code: the milk of a
   later delivery was labelled with the dairy's new barcode. */

INSERT INTO S_DBSERVICE (ID, ITEM_NAME, ITEM_CODE, ITEM_DESC, ITEM_SQLBLOCK) VALUES (1,
  'Збирання сміття в базі даних', 'SVC_SWEEP',
  'Прибирає старі версії записів, що лишились після змін і видалень. Працює, поки з базою працюють інші; може тривати кілька хвилин.',
  NULL);
INSERT INTO S_DBSERVICE (ID, ITEM_NAME, ITEM_CODE, ITEM_DESC, ITEM_SQLBLOCK) VALUES (2,
  'Перевірка бази даних', 'SVC_VALIDATE',
  'Перевіряє сторінки таблиць та індексів і показує знайдені помилки. Зміни в базі не вносить.',
  NULL);
INSERT INTO S_DBSERVICE (ID, ITEM_NAME, ITEM_CODE, ITEM_DESC, ITEM_SQLBLOCK) VALUES (3,
  'Статистика бази даних', 'SVC_STATISTICS',
  'Показує заголовок бази даних: розмір сторінки, номери транзакцій, дату створення.',
  NULL);
INSERT INTO S_DBSERVICE (ID, ITEM_NAME, ITEM_CODE, ITEM_DESC, ITEM_SQLBLOCK) VALUES (4,
  'Очистити чергу друку', 'CLEAR_SPOOL',
  'Видаляє з черги друку всі етикетки та цінники.',
  'DELETE FROM S_PRINTING');
INSERT INTO S_DBSERVICE (ID, ITEM_NAME, ITEM_CODE, ITEM_DESC, ITEM_SQLBLOCK) VALUES (5,
  'Видалити старі повідомлення', 'OLD_MESSAGES',
  'Видаляє повідомлення користувачам, крім останніх 100. Щоб лишити іншу кількість, змініть 100 у тексті блоку.',
  'execute block (N integer = ?)
as
declare keep_from integer;
begin
  keep_from = (select coalesce(max(id), 0) from s_messages) - coalesce(:n, 100);
  delete from s_messages where id <= :keep_from;
end');
INSERT INTO S_DBSERVICE (ID, ITEM_NAME, ITEM_CODE, ITEM_DESC, ITEM_SQLBLOCK) VALUES (6,
  'Очистити журнал SMS', 'OLD_SMS',
  'Видаляє записи журналу SMS, старші за дату D1, або, без дати, старші за N днів (90, коли N не вписано).',
  'execute block (D1 date = ?, N integer = ?)
as
begin
  delete from s_logsms where sent_at < coalesce(:d1, dateadd(-coalesce(:n, 90) day to current_date));
end');

INSERT INTO C_AGGRTOVAR (TOVAR_ID, TOVAR_CODE, SLL_PRICE, INC_PRICE) VALUES (12, '4823091708190', 56.0, 48.7);
INSERT INTO INC_DELIVERYBODY (DOC_ID, PAPER_POS, TOVAR_ID, INT_EAN13, AMOUNT, PRICE, SELL_PRICE, SER_NUMB)
  VALUES (3, 6, 12, '4823091708190', 6, 48.7, 56.0, NULL);
INSERT INTO M_TOVAR (DOC_TYPE, DOC_ID, DOC_DATE, TOVAR_ID, TOVAR_CODE, RCV_STORAGE, AMOUNT, INC_PRICE, OUT_PRICE,
                     SLL_PRICE, INT_CAGENT, EXT_CAGENT, OPERATOR)
  VALUES (1, 3, '2024-02-14 10:00:00', 12, '4823091708190', 2, 6, 48.7, 56.0, 56.0, 1, 2, 3);

COMMIT;
