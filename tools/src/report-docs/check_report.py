#!/usr/bin/env python3
"""Reads written reports as a user's office program would (python-docx,
openpyxl) and checks what a reader sees.

  check_report.py word TEMPLATE.docx REPORT.docx HEADING...
      no marker left anywhere (body, tables, headers, footers), every picture
      marker of the template became a picture, the headings are there
  check_report.py titration WORKBOOK.xlsx [row=N] COLUMN=VALUE...
      the titration row under the heading COLUMN holds VALUE; COLUMN<COLUMN2
      compares two columns of that row as numbers; the row is the first
      (sheet row 5) until row=N names the N-th
  check_report.py figures REPORT.docx
      every figure caption ("Figure N. ...") stands under a picture whose
      image the package holds (word/media), each figure its own image; prints
      the number of figures
  check_report.py cells REPORT.docx LABEL...
      prints, one a line, the text of the table cell right of each LABEL's
      cell (empty when there is none)
"""
import re
import sys

MARKER = re.compile(r'\[@[^\]]*\]')


def texts(document):
    out = [p.text for p in document.paragraphs]
    out += [c.text for t in document.tables for r in t.rows for c in r.cells]
    for section in document.sections:
        for part in (section.header, section.footer):
            out += [p.text for p in part.paragraphs]
    return out


def check_word(template, report, headings):
    import docx
    before = docx.Document(template)
    # Picture markers are named ([@SleepStage]); the others are numbered.
    pictures = [m for t in texts(before) for m in MARKER.findall(t) if m[2].isupper()]
    after = docx.Document(report)
    shown = texts(after)
    left = sorted({m for t in shown for m in MARKER.findall(t)})
    if left:
        return 'markers left in the report: %s' % ' '.join(left)
    if len(after.inline_shapes) != len(pictures):
        return 'pictures: %d, the template has %d picture markers' % (len(after.inline_shapes), len(pictures))
    missing = [h for h in headings if h not in shown]
    if missing:
        return 'headings missing: %s' % ', '.join(missing)
    return None


def check_titration(workbook, expectations):
    import openpyxl
    sheet = openpyxl.load_workbook(workbook).worksheets[0]
    columns = {sheet.cell(4, c).value: c for c in range(1, 12)}
    row = 5

    def value(name):
        if name not in columns:
            raise KeyError('no column %r in %s' % (name, sorted(k for k in columns if k)))
        return sheet.cell(row, columns[name]).value

    for expectation in expectations:
        if expectation.startswith('row='):
            row = 4 + int(expectation[4:])
            continue
        if '<' in expectation:
            low, high = expectation.split('<', 1)
            if not float(value(low)) < float(value(high)):
                return '%s (%s) is not below %s (%s)' % (low, value(low), high, value(high))
            continue
        name, wanted = expectation.split('=', 1)
        if str(value(name)) != wanted:
            return 'row %d, column %s holds %r, not %r' % (row - 4, name, value(name), wanted)
    return None


CAPTION = re.compile(r'^Figure \d+\.')


def check_figures(report):
    import docx
    document = docx.Document(report)
    part = document.part
    paragraphs = document.paragraphs
    images = []
    for i, paragraph in enumerate(paragraphs):
        if not CAPTION.match(paragraph.text):
            continue
        above = paragraphs[i - 1] if i > 0 else None
        blips = above._p.xpath('.//a:blip/@r:embed') if above is not None else []
        if not blips:
            return None, 'no picture above "%s"' % paragraph.text
        image = part.related_parts.get(blips[0])
        if image is None or not image.partname.startswith('/word/media/') or not image.blob:
            return None, 'the picture above "%s" has no image in word/media' % paragraph.text
        images.append(image.partname)
    if not images:
        return None, 'no figure caption in the report'
    if len(set(images)) != len(images):
        return None, 'figures share an image: %s' % ' '.join(images)
    return len(images), None


def cells_right_of(report, labels):
    import docx
    right = {}
    for table in docx.Document(report).tables:
        for row in table.rows:
            texts = [c.text.strip() for c in row.cells]
            for i, text in enumerate(texts[:-1]):
                right.setdefault(text, texts[i + 1])
    return [right.get(label, '') for label in labels]


def main(argv):
    if len(argv) >= 4 and argv[1] == 'word':
        problem = check_word(argv[2], argv[3], argv[4:])
    elif len(argv) >= 3 and argv[1] == 'titration':
        problem = check_titration(argv[2], argv[3:])
    elif len(argv) >= 3 and argv[1] == 'cells':
        print('\n'.join(cells_right_of(argv[2], argv[3:])))
        return 0
    elif len(argv) == 3 and argv[1] == 'figures':
        count, problem = check_figures(argv[2])
        if count is not None:
            print(count)
    else:
        sys.stderr.write(__doc__)
        return 2
    if problem:
        print('FAIL: %s: %s' % (argv[3] if argv[1] == 'word' else argv[2], problem))
        return 1
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))
