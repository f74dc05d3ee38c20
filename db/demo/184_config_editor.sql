/* The import configuration of the groceries supplier's price files. */
INSERT INTO S_BLOCKYAML (BLOCK_TYPE, BLOCK_NAME, BLOCK_PARAM, BLOCK_CONTENT) VALUES ('import', '18', '11',
'# Прайс "Бакалія Оптторг": групи виділені кольором
hierarchy_rules:
  - group_field: category
    detect_column: 1
    detect_method: merged_cells
    bg_color: FFE670
  - group_field: brand
    detect_method: background_color
    bg_color: 92D050
columns:
  code: 1
  name: 2
  price: 5
enabled: true
max_rows: 5000
');
COMMIT;
