#!/usr/bin/env python3
"""Writes the shipped Word and Excel report templates (and, with --test, the
test tree's template holding every marker) as Office Open XML packages.

  make-templates.py OUT_DIR [--test TEST_DIR]

OUT_DIR/English/<model>/Report.docx for every recorder model,
OUT_DIR/English/Titration/Titration.docx, OUT_DIR/English/WM5Titration/
WM5Titration.docx and CPAP.xlsx where a workbook is needed.
"""
import os
import sys
import zipfile
from xml.sax.saxutils import escape

W = ('xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main" '
     'xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships" '
     'xmlns:wp="http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing"')
HEAD = '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n'
MODELS = ['J8', 'J8 Plus', 'J8 Elite', 'J8 Pro', 'RQ-600A', 'RQ-600B', 'RQ-1000C', 'RQ-2000A', 'Ventilator']
PICTURES = ['SleepStage', 'Position', 'SpO2', 'SpO2Event', 'Snore', 'OSA', 'CSA', 'MSA', 'APN', 'ResEvent', 'HYP',
            'Arousal', 'LeftLeg', 'RightLeg', 'Tachycardia', 'Bradycardia', 'PTT', 'BloodPressure', 'STRatio',
            'STValue', 'Vtlt Press', 'Vtlt Flow', 'Vtlt Leak']


def run(text, bold=False):
    props = '<w:rPr><w:b/></w:rPr>' if bold else ''
    return '<w:r>%s<w:t xml:space="preserve">%s</w:t></w:r>' % (props, escape(text))


def para(*runs, style=None):
    props = '<w:pPr><w:pStyle w:val="%s"/></w:pPr>' % style if style else ''
    return '<w:p>%s%s</w:p>' % (props, ''.join(r if r.startswith('<w:r>') else run(r) for r in runs))


def heading(text):
    return para(run(text, True), style='Heading1')


def cell(content, width=1800):
    return '<w:tc><w:tcPr><w:tcW w:w="%d" w:type="dxa"/></w:tcPr>%s</w:tc>' % (width, content)


def table(rows, width=1400):
    borders = ''.join('<w:%s w:val="single" w:sz="4" w:space="0" w:color="8DB3E2"/>' % side
                      for side in ('top', 'left', 'bottom', 'right', 'insideH', 'insideV'))
    body = ''.join('<w:tr>%s</w:tr>' % ''.join(cell(para(c), width) for c in row) for row in rows)
    grid = '<w:tblGrid>%s</w:tblGrid>' % ('<w:gridCol w:w="%d"/>' % width * max(len(row) for row in rows))
    return '<w:tbl><w:tblPr><w:tblW w:w="0" w:type="auto"/><w:tblBorders>%s</w:tblBorders></w:tblPr>%s%s</w:tbl>' % (
        borders, grid, body)


def hexrow(n):
    return '%x' % n


def all_marker_body():
    out = [heading('Sleep study report')]
    # A marker split over three runs, as template editors leave them.
    out.append(para(run('Name: '), run('[@', True), run('1'), run(']'), run('   Sex: [@2]   Age: [@3]')))
    out.append(para('Birth: [@4]  Height: [@5]  Weight: [@6]  BMI: [@7]  BP sleep: [@8]  BP wake: [@9]'))
    out.append(para('Record no.: [@10]  Patient ID: [@11]  Study date: [@12]  SD: [@13]  Report date: [@14]'))
    out.append(para('Neck: [@15]  Waist: [@16]  Phone: [@17]  Address: [@18]'))
    out.append(para('[@301-1]|[@301-11]|[@301-10]|[@301-2]|[@301-3]|[@301-5]|[@301-6]|[@301-7]|[@301-date]'))
    out.append(heading('Sleep summary'))
    out.append(table([['Lights off', '[@101]', 'Lights on', '[@102]'], ['Recording', '[@103]', 'In bed', '[@104]'],
                      ['TST', '[@105]', 'Efficiency', '[@106]'], ['Latency', '[@107]', 'First N1', '[@108]'],
                      ['Stage changes', '[@109]', 'Awakenings', '[@110]'], ['REM runs', '[@111]', 'REM latency',
                                                                            '[@112]']]))
    out.append(table([['', 'W', 'N1', 'N2', 'N3', 'REM'], ['Time', '[@201]', '[@202]', '[@203]', '[@204]', '[@205]'],
                      ['%', '[@211]', '[@212]', '[@213]', '[@214]', '[@215]']]))
    out.append(table([['Arousals', 'NREM', 'REM', 'Sleep', 'Wake'], ['Count', '[@301]', '[@311]', '[@321]', '[@331]'],
                      ['Index', '[@302]', '[@312]', '[@322]', '[@332]']]))
    out.append(heading('Respiratory events'))
    out.append(table([['[@4%d%s]' % (c, hexrow(r)) for c in range(10)] for r in range(1, 16)], 900))
    out.append(heading('Respiratory events by position'))
    rows = []
    for p in range(1, 6):
        rows.append(['[@50%s]' % hexrow(p)] + ['[@5%d%s]' % (c, hexrow(2 * p - 1)) for c in range(1, 9)])
        rows.append([''] + ['[@5%d%s]' % (c, hexrow(2 * p)) for c in range(1, 9)])
    out.append(table(rows, 1000))
    out.append(heading('Oxygen'))
    out.append(table([['[@6%d1]' % d, '[@6%d2]' % d] for d in range(4)]))
    out.append(table([['[@7%d%s]' % (c, hexrow(r)) for c in range(9)] for r in range(1, 6)], 1000))
    out.append(heading('Cardiac events'))
    out.append(table([['[@8%d%s]' % (c, hexrow(r)) for c in range(4)] for r in range(1, 6)]))
    out.append(heading('Leg movements'))
    out.append(table([['[@9%d%d]' % (l, c) for c in range(1, 9)] for l in range(2)], 1100))
    out.append(para('Snore index: [@400I]   Snores: [@400N]'))
    out.append(para('[@excel]'))
    out.append(heading('Trends'))
    out.append('<w:p><w:bookmarkStart w:id="0" w:name="TrendChartInsertStart"/><w:bookmarkEnd w:id="0"/></w:p>')
    for name in PICTURES:
        out.append(para('[@%s]' % name))
    return ''.join(out)


def titration_body(full):
    out = [heading('Titration report')]
    if full:
        out.append(para('Name: [@1]   Patient ID: [@11]   Study date: [@12]'))
    out.append(para('Titration table:'))
    out.append(para('excel'))
    if full:
        out.append(table([['[@4%d%s]' % (c, hexrow(r)) for c in range(10)] for r in range(1, 7)], 900))
        out.append(table([['[@7%d%s]' % (c, hexrow(r)) for c in range(9)] for r in range(1, 6)], 1000))
        out.append('<w:p><w:bookmarkStart w:id="0" w:name="TrendChartInsertStart"/><w:bookmarkEnd w:id="0"/></w:p>')
        for name in ('SleepStage', 'SpO2', 'Vtlt Press', 'Vtlt Flow', 'Vtlt Leak'):
            out.append(para('[@%s]' % name))
    return ''.join(out)


def write_docx(path, body, header='Sleep report [@1]', footer='Patient ID [@11]'):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    ct = 'application/vnd.openxmlformats-officedocument.wordprocessingml.'
    with zipfile.ZipFile(path, 'w', zipfile.ZIP_DEFLATED) as z:
        z.writestr('[Content_Types].xml', HEAD +
                   '<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">'
                   '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>'
                   '<Default Extension="xml" ContentType="application/xml"/>'
                   '<Override PartName="/word/document.xml" ContentType="%sdocument.main+xml"/>'
                   '<Override PartName="/word/styles.xml" ContentType="%sstyles+xml"/>'
                   '<Override PartName="/word/header1.xml" ContentType="%sheader+xml"/>'
                   '<Override PartName="/word/footer1.xml" ContentType="%sfooter+xml"/>'
                   '</Types>' % (ct, ct, ct, ct))
        z.writestr('_rels/.rels', HEAD +
                   '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
                   '<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/'
                   'relationships/officeDocument" Target="word/document.xml"/></Relationships>')
        rel = 'http://schemas.openxmlformats.org/officeDocument/2006/relationships/'
        z.writestr('word/_rels/document.xml.rels', HEAD +
                   '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
                   '<Relationship Id="rId1" Type="%sstyles" Target="styles.xml"/>'
                   '<Relationship Id="rId2" Type="%sheader" Target="header1.xml"/>'
                   '<Relationship Id="rId3" Type="%sfooter" Target="footer1.xml"/>'
                   '</Relationships>' % (rel, rel, rel))
        z.writestr('word/styles.xml', HEAD + '<w:styles %s><w:docDefaults><w:rPrDefault><w:rPr>'
                   '<w:rFonts w:ascii="Liberation Sans" w:hAnsi="Liberation Sans"/><w:sz w:val="20"/></w:rPr>'
                   '</w:rPrDefault></w:docDefaults><w:style w:type="paragraph" w:styleId="Heading1">'
                   '<w:name w:val="heading 1"/><w:pPr><w:spacing w:before="240" w:after="120"/></w:pPr>'
                   '<w:rPr><w:b/><w:color w:val="0C72B8"/><w:sz w:val="28"/></w:rPr></w:style></w:styles>' % W)
        z.writestr('word/header1.xml', HEAD + '<w:hdr %s>%s</w:hdr>' % (W, para(header)))
        z.writestr('word/footer1.xml', HEAD + '<w:ftr %s>%s</w:ftr>' % (W, para(footer)))
        z.writestr('word/document.xml', HEAD + '<w:document %s><w:body>%s<w:sectPr>'
                   '<w:headerReference w:type="default" r:id="rId2"/><w:footerReference w:type="default" r:id="rId3"/>'
                   '<w:pgSz w:w="11906" w:h="16838"/><w:pgMar w:top="1134" w:right="1134" w:bottom="1134" '
                   'w:left="1134" w:header="567" w:footer="567" w:gutter="0"/></w:sectPr></w:body></w:document>'
                   % (W, body))


def write_xlsx(path, title, headings, heading_row):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    main = 'xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"'
    rel = 'xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"'
    ct = 'application/vnd.openxmlformats-officedocument.spreadsheetml.'
    cells = '<row r="1"><c r="A1" t="inlineStr" s="1"><is><t>%s</t></is></c></row>' % escape(title)
    cells += '<row r="%d">%s</row>' % (heading_row, ''.join(
        '<c r="%s%d" t="inlineStr" s="1"><is><t>%s</t></is></c>' % (chr(65 + i), heading_row, escape(h))
        for i, h in enumerate(headings)))
    with zipfile.ZipFile(path, 'w', zipfile.ZIP_DEFLATED) as z:
        z.writestr('[Content_Types].xml', HEAD +
                   '<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">'
                   '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>'
                   '<Default Extension="xml" ContentType="application/xml"/>'
                   '<Override PartName="/xl/workbook.xml" ContentType="%ssheet.main+xml"/>'
                   '<Override PartName="/xl/worksheets/sheet1.xml" ContentType="%sworksheet+xml"/>'
                   '<Override PartName="/xl/styles.xml" ContentType="%sstyles+xml"/></Types>' % (ct, ct, ct))
        z.writestr('_rels/.rels', HEAD +
                   '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
                   '<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/'
                   'relationships/officeDocument" Target="xl/workbook.xml"/></Relationships>')
        z.writestr('xl/workbook.xml', HEAD + '<workbook %s %s><sheets><sheet name="CPAP" sheetId="1" r:id="rId1"/>'
                   '</sheets></workbook>' % (main, rel))
        z.writestr('xl/_rels/workbook.xml.rels', HEAD +
                   '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
                   '<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/'
                   'relationships/worksheet" Target="worksheets/sheet1.xml"/>'
                   '<Relationship Id="rId2" Type="http://schemas.openxmlformats.org/officeDocument/2006/'
                   'relationships/styles" Target="styles.xml"/></Relationships>')
        z.writestr('xl/styles.xml', HEAD + '<styleSheet %s><fonts count="2"><font><sz val="11"/>'
                   '<name val="Liberation Sans"/></font><font><b/><sz val="11"/><name val="Liberation Sans"/></font>'
                   '</fonts><fills count="2"><fill><patternFill patternType="none"/></fill><fill>'
                   '<patternFill patternType="gray125"/></fill></fills><borders count="1"><border><left/><right/>'
                   '<top/><bottom/><diagonal/></border></borders><cellStyleXfs count="1"><xf numFmtId="0" '
                   'fontId="0" fillId="0" borderId="0"/></cellStyleXfs><cellXfs count="2"><xf numFmtId="0" '
                   'fontId="0" fillId="0" borderId="0" xfId="0"/><xf numFmtId="0" fontId="1" fillId="0" '
                   'borderId="0" xfId="0" applyFont="1"/></cellXfs><cellStyles count="1"><cellStyle '
                   'name="Normal" xfId="0" builtinId="0"/></cellStyles></styleSheet>' % main)
        z.writestr('xl/worksheets/sheet1.xml', HEAD + '<worksheet %s %s><sheetData>%s</sheetData></worksheet>'
                   % (main, rel, cells))


TITRATION_HEADINGS = ['Mode', 'Pressure', 'Duration', 'Sleep', 'Events', 'AHI events', 'Arousals', 'AHI',
                      'Desaturations', 'Mean SpO2', 'Lowest SpO2']
PRESSURE_HEADINGS = ['Pressure', 'Time', 'Pressure', 'Share of time']


def main(argv):
    if len(argv) < 2:
        sys.stderr.write(__doc__)
        return 2
    out = argv[1]
    english = os.path.join(out, 'English')
    for model in MODELS:
        write_docx(os.path.join(english, model, 'Report.docx'), all_marker_body())
        if model.startswith('RQ-600'):
            write_xlsx(os.path.join(english, model, 'CPAP.xlsx'), 'CPAP pressure', PRESSURE_HEADINGS, 3)
    write_docx(os.path.join(english, 'Titration', 'Titration.docx'), titration_body(True))
    write_xlsx(os.path.join(english, 'Titration', 'CPAP.xlsx'), 'Titration', TITRATION_HEADINGS, 4)
    write_docx(os.path.join(english, 'WM5Titration', 'WM5Titration.docx'), titration_body(False))
    write_xlsx(os.path.join(english, 'WM5Titration', 'CPAP.xlsx'), 'CPAP pressure', PRESSURE_HEADINGS, 3)
    if len(argv) == 4 and argv[2] == '--test':
        write_docx(os.path.join(argv[3], 'all-markers.docx'), all_marker_body())
        write_xlsx(os.path.join(argv[3], 'CPAP.xlsx'), 'CPAP pressure', PRESSURE_HEADINGS, 3)
        write_xlsx(os.path.join(argv[3], 'Titration', 'CPAP.xlsx'), 'Titration', TITRATION_HEADINGS, 4)
        write_docx(os.path.join(argv[3], 'Titration', 'Titration.docx'), titration_body(True))
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))
