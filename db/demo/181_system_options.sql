/* Notes on the demo shop's global settings, as the system options show them. */
UPDATE S_SETTINGS SET KEY_COMMENT = 'Початок робочого періоду' WHERE KEY_NAME = 'STARTWORKDATE';
UPDATE S_SETTINGS SET KEY_COMMENT = 'Кінець робочого періоду' WHERE KEY_NAME = 'STOPWORKDATE';
UPDATE S_SETTINGS SET KEY_COMMENT = 'Ціна нового приходу береться з останнього' WHERE KEY_NAME = 'PREFER_LAST_PRICE';
UPDATE S_SETTINGS SET KEY_COMMENT = 'Залишок SMS у пакеті' WHERE KEY_NAME = 'SMS_TOTAL_AVAILABLE';
UPDATE S_SETTINGS SET KEY_COMMENT = 'Комплектація пристрою при прийомі в ремонт' WHERE KEY_NAME = 'REPAIR_COMPLECT';
COMMIT;
