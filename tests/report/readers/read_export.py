#!/usr/bin/env python3
"""Reads an exported report file with Python's own parsers and prints its rows as
tab-separated UTF-8 lines, so a test can compare them with what was printed.

usage: read_export.py FORMAT FILE   (FORMAT: csv, txt, xlsx, ods, odt, html)
"""
import csv
import io
import re
import subprocess
import sys
import zipfile
import xml.etree.ElementTree as ET
from html.parser import HTMLParser


def read_delimited(path, delimiter):
    with open(path, newline='', encoding='cp1251') as f:
        return [row for row in csv.reader(f, delimiter=delimiter)]


def column_index(ref):
    letters = re.match(r'[A-Z]+', ref).group(0)
    index = 0
    for c in letters:
        index = index * 26 + (ord(c) - 64)
    return index - 1


XLSX_BUILTIN_FORMATS = {0: 'General', 1: '0', 2: '0.00', 3: '#,##0', 4: '#,##0.00', 14: 'mm-dd-yy'}


def xlsx_number_formats(z, ns):
    """The number format code of each cell style index."""
    root = ET.fromstring(z.read('xl/styles.xml'))
    custom = {int(f.get('numFmtId')): f.get('formatCode') for f in root.iter('{%s}numFmt' % ns['m'])}
    xfs = root.find('m:cellXfs', ns)
    codes = []
    for xf in xfs.findall('m:xf', ns):
        number = int(xf.get('numFmtId', '0'))
        codes.append(custom.get(number, XLSX_BUILTIN_FORMATS.get(number, str(number))))
    return codes


def read_xlsx(path):
    ns = {'m': 'http://schemas.openxmlformats.org/spreadsheetml/2006/main'}
    with zipfile.ZipFile(path) as z:
        shared = []
        if 'xl/sharedStrings.xml' in z.namelist():
            root = ET.fromstring(z.read('xl/sharedStrings.xml'))
            for si in root.findall('m:si', ns):
                shared.append(''.join(t.text or '' for t in si.iter('{%s}t' % ns['m'])))
        sheet = ET.fromstring(z.read('xl/worksheets/sheet1.xml'))
        formats = xlsx_number_formats(z, ns)
    rows = []
    for row in sheet.iter('{%s}row' % ns['m']):
        cells = []
        for c in row.findall('m:c', ns):
            col = column_index(c.get('r'))
            value = c.find('m:v', ns)
            text = ''
            if value is not None and c.get('t') in ('s', 'str', 'inlineStr'):
                text = shared[int(value.text)] if c.get('t') == 's' else value.text
            elif value is not None:
                # A number cell: "#" + its value + "|" + its number format.
                text = '#%s|%s' % (value.text, formats[int(c.get('s', '0'))])
            while len(cells) < col:
                cells.append('')
            cells.append(text)
        rows.append(cells)
    return rows


ODF_TABLE = 'urn:oasis:names:tc:opendocument:xmlns:table:1.0'
ODF_TEXT = 'urn:oasis:names:tc:opendocument:xmlns:text:1.0'
ODF_OFFICE = 'urn:oasis:names:tc:opendocument:xmlns:office:1.0'


def check_package(z, mimetype):
    first = z.infolist()[0]
    if first.filename != 'mimetype' or first.compress_type != zipfile.ZIP_STORED:
        raise SystemExit('mimetype is not the first, stored entry')
    if z.read('mimetype').decode() != mimetype:
        raise SystemExit('wrong mimetype')
    ET.fromstring(z.read('META-INF/manifest.xml'))
    ET.fromstring(z.read('styles.xml'))


ODF_STYLE = 'urn:oasis:names:tc:opendocument:xmlns:style:1.0'
ODF_NUMBER = 'urn:oasis:names:tc:opendocument:xmlns:datastyle:1.0'


def ods_data_styles(root):
    """Each cell style's data style, written out: "2,g" for two decimals with grouping, the date's
    parts for a date style."""
    data = {}
    for style in root.iter('{%s}number-style' % ODF_NUMBER):
        number = style.find('{%s}number' % ODF_NUMBER)
        text = number.get('{%s}decimal-places' % ODF_NUMBER, '')
        if number.get('{%s}grouping' % ODF_NUMBER) == 'true':
            text += ',g'
        data[style.get('{%s}name' % ODF_STYLE)] = text
    for style in root.iter('{%s}date-style' % ODF_NUMBER):
        parts = []
        for part in style:
            name = part.tag.split('}')[1]
            parts.append(part.text if name == 'text' else name)
        data[style.get('{%s}name' % ODF_STYLE)] = ''.join(parts)
    cells = {}
    for style in root.iter('{%s}style' % ODF_STYLE):
        name = style.get('{%s}data-style-name' % ODF_STYLE)
        cells[style.get('{%s}name' % ODF_STYLE)] = data.get(name, '') if name else ''
    return cells


def read_ods(path):
    with zipfile.ZipFile(path) as z:
        check_package(z, 'application/vnd.oasis.opendocument.spreadsheet')
        root = ET.fromstring(z.read('content.xml'))
    styles = ods_data_styles(root)
    rows = []
    for row in root.iter('{%s}table-row' % ODF_TABLE):
        cells = []
        for cell in row.findall('{%s}table-cell' % ODF_TABLE):
            repeat = int(cell.get('{%s}number-columns-repeated' % ODF_TABLE, '1'))
            text = '\n'.join(''.join(p.itertext()) for p in cell.findall('{%s}p' % ODF_TEXT))
            kind = cell.get('{%s}value-type' % ODF_OFFICE)
            style = styles.get(cell.get('{%s}style-name' % ODF_TABLE), '')
            # A number or date cell: "#" or "@" + its value + "|" + its data style.
            if kind == 'float':
                text = '#%s|%s' % (cell.get('{%s}value' % ODF_OFFICE), style)
            elif kind == 'date':
                text = '@%s|%s' % (cell.get('{%s}date-value' % ODF_OFFICE), style)
            cells.extend([text] * repeat)
        while cells and cells[-1] == '':
            cells.pop()
        rows.append(cells)
    return rows


def read_odt(path):
    with zipfile.ZipFile(path) as z:
        check_package(z, 'application/vnd.oasis.opendocument.text')
        root = ET.fromstring(z.read('content.xml'))
        names = set(z.namelist())
    rows = []
    for frame in root.iter('{urn:oasis:names:tc:opendocument:xmlns:drawing:1.0}frame'):
        page = frame.get('{%s}anchor-page-number' % ODF_TEXT)
        for p in frame.iter('{%s}p' % ODF_TEXT):
            rows.append([page, ''.join(p.itertext())])
        for image in frame.iter('{urn:oasis:names:tc:opendocument:xmlns:drawing:1.0}image'):
            href = image.get('{http://www.w3.org/1999/xlink}href')
            rows.append([page, 'picture' if href in names else 'missing picture'])
    return rows


class HtmlTexts(HTMLParser):
    def __init__(self):
        super().__init__()
        self.rows, self.page, self.depth, self.text = [], 0, 0, None

    def handle_starttag(self, tag, attrs):
        attrs = dict(attrs)
        if attrs.get('class') == 'page':
            self.page += 1
        elif attrs.get('class') == 't':
            self.text = ''
        elif tag == 'img':
            self.rows.append([str(self.page), 'picture' if attrs.get('src', '').startswith('data:image/png;base64,') else 'bad picture'])

    def handle_data(self, data):
        if self.text is not None:
            self.text += data

    def handle_endtag(self, tag):
        if tag == 'div' and self.text is not None:
            self.rows.append([str(self.page), self.text])
            self.text = None


class RtfHtmlLines(HTMLParser):
    """unrtf's HTML rendering of an RTF file, one output row per <br>."""

    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.rows, self.line, self.in_body = [], '', False

    def handle_starttag(self, tag, attrs):
        if tag == 'body':
            self.in_body = True
        elif tag == 'br' and self.in_body:
            self.rows.append([' '.join(self.line.replace('\xa0', ' ').split())])
            self.line = ''

    def handle_data(self, data):
        if self.in_body:
            self.line += data


def read_rtf(path):
    # unrtf is an RTF reader of its own; its HTML output keeps every character.
    html = subprocess.run(['unrtf', '--html', path], check=True, capture_output=True).stdout
    parser = RtfHtmlLines()
    parser.feed(html.decode('utf-8', errors='replace'))
    return [row for row in parser.rows if row[0]]


def read_html(path):
    parser = HtmlTexts()
    with open(path, encoding='utf-8') as f:
        parser.feed(f.read())
    return parser.rows


def main():
    kind, path = sys.argv[1], sys.argv[2]
    readers = {
        'csv': lambda p: read_delimited(p, ';'),
        'txt': lambda p: read_delimited(p, '\t'),
        'xlsx': read_xlsx,
        'ods': read_ods,
        'odt': read_odt,
        'html': read_html,
        'rtf': read_rtf,
    }
    out = io.TextIOWrapper(sys.stdout.buffer, encoding='utf-8', newline='\n')
    for row in readers[kind](path):
        # Line breaks and tabs inside a cell shown as \n and \t so each row stays one line.
        out.write('\t'.join(cell.replace('\n', '\\n').replace('\t', '\\t') for cell in row) + '\n')
    out.flush()


main()
