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


def read_xlsx(path):
    ns = {'m': 'http://schemas.openxmlformats.org/spreadsheetml/2006/main'}
    with zipfile.ZipFile(path) as z:
        shared = []
        if 'xl/sharedStrings.xml' in z.namelist():
            root = ET.fromstring(z.read('xl/sharedStrings.xml'))
            for si in root.findall('m:si', ns):
                shared.append(''.join(t.text or '' for t in si.iter('{%s}t' % ns['m'])))
        sheet = ET.fromstring(z.read('xl/worksheets/sheet1.xml'))
    rows = []
    for row in sheet.iter('{%s}row' % ns['m']):
        cells = []
        for c in row.findall('m:c', ns):
            col = column_index(c.get('r'))
            value = c.find('m:v', ns)
            text = ''
            if value is not None:
                text = shared[int(value.text)] if c.get('t') == 's' else value.text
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


def read_ods(path):
    with zipfile.ZipFile(path) as z:
        check_package(z, 'application/vnd.oasis.opendocument.spreadsheet')
        root = ET.fromstring(z.read('content.xml'))
    rows = []
    for row in root.iter('{%s}table-row' % ODF_TABLE):
        cells = []
        for cell in row.findall('{%s}table-cell' % ODF_TABLE):
            repeat = int(cell.get('{%s}number-columns-repeated' % ODF_TABLE, '1'))
            text = '\n'.join(''.join(p.itertext()) for p in cell.findall('{%s}p' % ODF_TEXT))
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
