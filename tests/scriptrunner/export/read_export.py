#!/usr/bin/env python3
"""Reads an exported file with Python's own modules and prints what it holds as JSON.

Usage: read_export.py KIND FILE [ARG]. Cells come out as strings, nulls as null, so that the test
compares exact texts.
"""
import base64
import csv
import html.parser
import json
import re
import struct
import sys
import xml.etree.ElementTree as ET
import zipfile


def read_csv(path, delimiter=';'):
    with open(path, encoding='utf-8-sig', newline='') as f:
        return list(csv.reader(f, delimiter=delimiter))


def read_json(path):
    with open(path, encoding='utf-8-sig') as f:
        doc = json.load(f, parse_float=str, parse_int=str)
    text = {True: 'true', False: 'false'}
    return [{k: (text[v] if isinstance(v, bool) else v) for k, v in row.items()} for row in doc['RecordSet']]


def read_dif(path):
    with open(path, encoding='utf-8', newline='') as f:
        lines = f.read().split('\r\n')
    header = {}
    i = 0
    while lines[i] != 'DATA':
        header[lines[i]] = lines[i + 1]
        i += 3
    i += 3
    rows = []
    while True:
        kind, value = lines[i].split(',', 1)
        text = lines[i + 1]
        i += 2
        if kind == '-1':
            if text == 'EOD':
                break
            rows.append([])
        elif kind == '1':
            rows[-1].append(text[1:-1].replace('""', '"'))
        else:
            assert text == 'V', text
            rows[-1].append(value)
    return {'header': header, 'rows': rows}


def read_sylk(path):
    with open(path, encoding='utf-8', newline='') as f:
        records = f.read().split('\r\n')
    assert records[0] == 'ID;PVASCIIEXPORT' and records[-2] == 'E' and records[-1] == ''
    cells = {}
    for record in records[1:-2]:
        parts, buf, i = [], '', 0
        while i < len(record):  # fields end at ';', ';;' is a semicolon
            if record[i] == ';' and record[i + 1:i + 2] == ';':
                buf += ';'
                i += 2
            elif record[i] == ';':
                parts.append(buf)
                buf = ''
                i += 1
            else:
                buf += record[i]
                i += 1
        parts.append(buf)
        assert parts[0] == 'C'
        x, y, k = int(parts[1][1:]), int(parts[2][1:]), parts[3][1:]
        cells[(y, x)] = k[1:-1].replace('""', '"')
    rows = max(y for y, _ in cells)
    cols = max(x for _, x in cells)
    return [[cells.get((y, x)) for x in range(1, cols + 1)] for y in range(1, rows + 1)]


class _Tables(html.parser.HTMLParser):
    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.rows, self.cell, self.classes, self.charset = [], None, [], None

    def handle_starttag(self, tag, attrs):
        attrs = dict(attrs)
        if tag == 'tr':
            self.rows.append([])
        elif tag == 'td':
            self.cell = ''
            self.classes.append(attrs.get('class'))
        elif tag == 'meta' and 'content' in attrs:
            self.charset = attrs['content']

    def handle_endtag(self, tag):
        if tag == 'td':
            self.rows[-1].append(self.cell)
            self.cell = None

    def handle_data(self, data):
        if self.cell is not None:
            self.cell += data


def read_html(path, encoding='utf-8'):
    with open(path, encoding=encoding, newline='') as f:
        parser = _Tables()
        parser.feed(f.read())
    return {'rows': parser.rows, 'charset': parser.charset}


SS = '{urn:schemas-microsoft-com:office:spreadsheet}'


def read_xmlss(path):
    root = ET.parse(path).getroot()
    sheet = root.find(SS + 'Worksheet')
    styles = {}
    for style in root.iter(SS + 'Style'):
        number = style.find(SS + 'NumberFormat')
        styles[style.get(SS + 'ID')] = number.get(SS + 'Format') if number is not None else None
    rows = []
    for row in sheet.iter(SS + 'Row'):
        cells = []
        for cell in row.findall(SS + 'Cell'):
            data = cell.find(SS + 'Data')
            cells.append([data.get(SS + 'Type'), data.text or '', cell.get(SS + 'StyleID')])
        rows.append(cells)
    widths = [[c.get(SS + 'Index'), c.get(SS + 'Width')] for c in sheet.iter(SS + 'Column')]
    return {'sheet': sheet.get(SS + 'Name'), 'rows': rows, 'styles': styles, 'widths': widths}


def xlsx_text(text):
    """Undoes the _xHHHH_ escapes the workbook format writes for control characters."""
    return re.sub('_x([0-9A-Fa-f]{4})_', lambda m: chr(int(m.group(1), 16)), text) if text else text


def read_xlsx(path):
    main = '{http://schemas.openxmlformats.org/spreadsheetml/2006/main}'
    with zipfile.ZipFile(path) as book:
        shared = []
        if 'xl/sharedStrings.xml' in book.namelist():
            for item in ET.fromstring(book.read('xl/sharedStrings.xml')).iter(main + 'si'):
                shared.append(xlsx_text(''.join(t.text or '' for t in item.iter(main + 't'))))
        sheet = ET.fromstring(book.read('xl/worksheets/sheet1.xml'))
    rows = []
    for row in sheet.iter(main + 'row'):
        cells = []
        for cell in row.findall(main + 'c'):
            kind = cell.get('t', 'n')
            value = cell.find(main + 'v')
            text = value.text if value is not None else None
            if kind == 's':
                text = shared[int(text)]
            elif kind == 'inlineStr':  # a text kept in its cell: a string cell too
                kind = 's'
                text = xlsx_text(''.join(t.text or '' for t in cell.iter(main + 't')))
            cells.append([cell.get('r'), kind, text])
        rows.append(cells)
    widths = [[col.get('min'), col.get('width')] for col in sheet.iter(main + 'col')]
    return {'rows': rows, 'widths': widths}


def read_dbf(path, codepage='cp1251'):
    with open(path, 'rb') as f:
        data = f.read()
    version, _, _, _, count, header_len, record_len = struct.unpack('<BBBBIHH', data[:12])
    fields, pos, offset = [], 32, 1
    while data[pos] != 0x0D:
        d = data[pos:pos + 32]
        name = d[:11].split(b'\0')[0].decode('cp1251')
        start = struct.unpack('<I', d[12:16])[0]
        assert start == offset, (name, start, offset)
        fields.append({'name': name, 'type': chr(d[11]), 'len': d[16], 'dec': d[17], 'offset': start})
        offset += d[16]
        pos += 32
    assert header_len == pos + 1 and record_len == offset
    assert len(data) == header_len + count * record_len, 'no end-of-file byte, no stray bytes'
    memo = None
    if version == 0x83:
        with open(path[:-4] + '.dbt', 'rb') as f:
            memo = f.read()
    rows = []
    for r in range(count):
        rec = data[header_len + r * record_len:header_len + (r + 1) * record_len]
        assert rec[0:1] == b' '
        row = []
        for fd in fields:
            raw = rec[fd['offset']:fd['offset'] + fd['len']]
            if fd['type'] == 'M':
                block = raw.strip()
                if not block:
                    row.append(None)
                    continue
                start = int(block) * 512
                end = memo.index(b'\x1a\x1a', start)
                row.append({'block': int(block), 'text': memo[start:end].decode(codepage)})
            else:
                row.append(raw.decode(codepage))
        rows.append(row)
    return {'version': version, 'codepage_byte': data[29], 'count': count, 'header_len': header_len,
            'record_len': record_len, 'fields': fields, 'rows': rows,
            'memo_next_block': struct.unpack('<I', memo[:4])[0] if memo else None,
            'memo_size': len(memo) if memo else None}


def read_packet(path):
    root = ET.parse(path).getroot()
    defs = [dict(d.attrib) for d in root.iter('fielddef')]
    data = root.find('recorddata')
    rows = []
    for row in data.findall('row'):
        cells = []
        for field in row.findall('field'):
            if field.get('size') == '-1':
                cells.append(None)
            elif 'value' in field.attrib:
                cells.append(field.get('value'))
            else:
                raw = base64.b64decode((field.text or '').strip())
                assert len(raw) == int(field.get('size'))
                try:
                    cells.append('b64:' + raw.decode('utf-8'))
                except UnicodeDecodeError:
                    cells.append('hex:' + raw.hex())
        rows.append(cells)
    return {'root': dict(root.attrib), 'defs': defs, 'count': data.get('count'), 'rows': rows}


READERS = {'csv': read_csv, 'json': read_json, 'dif': read_dif, 'sylk': read_sylk, 'html': read_html,
           'xmlss': read_xmlss, 'xlsx': read_xlsx, 'dbf': read_dbf, 'packet': read_packet}

if __name__ == '__main__':
    print(json.dumps(READERS[sys.argv[1]](*sys.argv[2:]), ensure_ascii=False))
