#!/usr/bin/env python3
"""Writes the shipped Word and Excel report templates (and, with --test, the
test tree's template holding every marker) as Office Open XML packages.

  make-templates.py OUT_DIR [--test TEST_DIR]

OUT_DIR/English/<model>/Report.docx for every recorder model (laid out for
what that model records: a polysomnography report for the EEG recorders, a
polygraphy report for the others, the CPAP pressure workbook for the RQ-600
models), OUT_DIR/English/Titration/Titration.docx, OUT_DIR/English/
WM5Titration/WM5Titration.docx and CPAP.xlsx where a workbook is needed.
Each shipped template holds only markers its model's report fills.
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
                                                                            '[@112]'],
                      ['Without data', '[@113]', '', '']]))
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


# ---- the shipped templates: a sleep laboratory's report per model family ----

SHADE = 'DCE6F1'


def shaded_cell(text, width, shade=None, bold=False):
    props = '<w:tcW w:w="%d" w:type="dxa"/>' % width
    if shade:
        props += '<w:shd w:val="clear" w:color="auto" w:fill="%s"/>' % shade
    return '<w:tc><w:tcPr>%s</w:tcPr>%s</w:tc>' % (props, para(run(text, bold)))


def grid(rows, widths, header_rows=1, label_columns=(0,)):
    """A table whose first row(s) and label columns are headings."""
    borders = ''.join('<w:%s w:val="single" w:sz="4" w:space="0" w:color="8DB3E2"/>' % side
                      for side in ('top', 'left', 'bottom', 'right', 'insideH', 'insideV'))
    body = []
    for r, row in enumerate(rows):
        cells = []
        for c, text in enumerate(row):
            head = r < header_rows
            label = c in label_columns and not head
            cells.append(shaded_cell(text, widths[c], SHADE if head else None, head or label))
        body.append('<w:tr>%s</w:tr>' % ''.join(cells))
    cols = ''.join('<w:gridCol w:w="%d"/>' % w for w in widths)
    return ('<w:tbl><w:tblPr><w:tblW w:w="0" w:type="auto"/><w:tblBorders>%s</w:tblBorders>'
            '<w:tblLayout w:type="fixed"/></w:tblPr><w:tblGrid>%s</w:tblGrid>%s</w:tbl>' % (borders, cols, ''.join(body)))


def title_block(title, model):
    return (para(run('Sleep Laboratory', True), style='Title') + para(run(title, True), style='Heading1') +
            para('Recorder: %s' % model))


def patient_block():
    w = [2100, 2700, 2100, 2700]
    return heading('Patient') + grid([
        ['Name', '[@1]', 'Patient ID', '[@11]'],
        ['Sex', '[@2]', 'Record no.', '[@10]'],
        ['Age', '[@3]', 'Date of birth', '[@4]'],
        ['Height (cm)', '[@5]', 'Weight (kg)', '[@6]'],
        ['BMI (kg/m²)', '[@7]', 'Neck (cm)', '[@15]'],
        ['Waist (cm)', '[@16]', 'Blood pressure asleep / awake', '[@8] / [@9]'],
        ['Phone', '[@17]', 'Address', '[@18]'],
        ['Study date', '[@12]', 'Report date', '[@14]'],
        ['Physician', '[@13]', '', ''],
    ], w, header_rows=0, label_columns=(0, 2))


# Sleep stages shown by a layout: (label, duration marker, share marker).
FULL_STAGES = [('Wake', '[@201]', '[@211]'), ('N1', '[@202]', '[@212]'), ('N2', '[@203]', '[@213]'),
               ('N3', '[@204]', '[@214]'), ('REM', '[@205]', '[@215]')]
# Without EEG the recorder scores wake and sleep only; sleep is stage code 4.
WAKE_SLEEP = [('Wake', '[@201]', '[@211]'), ('Sleep', '[@205]', '[@215]')]


def sleep_section(layout):
    out = [heading('Sleep')]
    rows = [['Lights off', '[@101]', 'Lights on', '[@102]'],
            ['Recording time', '[@103]', 'Analysed period', '[@104]'],
            ['Time without data', '[@113]', '', ''],
            ['Total sleep time', '[@105]', 'Sleep efficiency (%)', '[@106]'],
            ['Sleep latency', '[@107]', 'Awakenings after sleep onset', '[@110]']]
    if layout['eeg']:
        rows += [['First N1', '[@108]', 'Stage changes', '[@109]'],
                 ['REM periods', '[@111]', 'REM latency', '[@112]']]
    else:
        rows += [['Sleep/wake changes', '[@109]', '', '']]
    out.append(grid(rows, [2400, 2400, 2400, 2400], header_rows=0, label_columns=(0, 2)))
    stages = FULL_STAGES if layout['eeg'] else WAKE_SLEEP
    out.append(para(''))
    out.append(grid([['Stage', 'Time (h:m:s)', 'Share of sleep period (%)']] +
                    [[name, d, s] for name, d, s in stages], [2400, 2400, 2800]))
    if layout['eeg']:
        out.append(heading('Arousals'))
        out.append(grid([['', 'Count', 'Index (/h)'], ['NREM', '[@301]', '[@302]'], ['REM', '[@311]', '[@312]'],
                         ['Sleep', '[@321]', '[@322]'], ['Wake', '[@331]', '[@332]']], [2400, 2000, 2000]))
    return ''.join(out)


# Respiratory rows of the statistics (row number, label).
RESPIRATORY_ROWS = [(1, 'Obstructive apnea'), (2, 'Central apnea'), (3, 'Mixed apnea'), (4, 'Unclassified apnea'),
                    (5, 'All apneas'), (6, 'Hypopnea'), (7, 'Apneas + hypopneas (AHI)'), (8, 'RERA'),
                    (9, 'AHI + RERA (RDI)'), (10, 'Cheyne-Stokes breathing'), (14, 'Flow limitation')]
# Position rows: (row number, label); counts and indexes per event group (prefix, label).
POSITIONS = [(1, 'Supine'), (2, 'Prone'), (3, 'Left'), (4, 'Right'), (5, 'Unsure')]
POSITION_EVENTS = [('[@51', 'OSA'), ('[@52', 'CSA'), ('[@53', 'Mixed'), ('[@54', 'Uncl.'), ('[@55', 'Hypopnea'),
                   ('[@58', 'All')]


def breathing_section(layout):
    out = [heading('Breathing')]
    if layout['eeg']:
        head = ['Event', 'Count', 'Index (/h)', 'Mean (s)', 'Longest (s)', 'REM', 'REM index', 'NREM',
                'NREM index']
        rows = [[label, '[@40%x]' % r, '[@41%x]' % r, '[@42%x]' % r, '[@43%x]' % r, '[@44%x]' % r,
                 '[@47%x]' % r, '[@45%x]' % r, '[@48%x]' % r] for r, label in RESPIRATORY_ROWS]
        out.append(grid([head] + rows, [2200, 800, 900, 900, 1000, 800, 900, 800, 900]))
    else:
        head = ['Event', 'Count', 'Index (/h)', 'Mean (s)', 'Longest (s)', 'In sleep', 'Sleep index']
        rows = [[label, '[@40%x]' % r, '[@41%x]' % r, '[@42%x]' % r, '[@43%x]' % r, '[@46%x]' % r,
                 '[@49%x]' % r] for r, label in RESPIRATORY_ROWS]
        out.append(grid([head] + rows, [2400, 1000, 1100, 1100, 1200, 1100, 1200]))
    out.append(para('Index: events per hour of the analysed period; stage indexes per hour of that stage.'))
    if layout['position']:
        out.append(heading('Breathing by body position'))
        head = ['Position', 'Time'] + ['%s n / idx' % name for _, name in POSITION_EVENTS]
        rows = []
        for p, label in POSITIONS:
            rows.append([label, '[@50%x]' % p] + ['%s%x] / %s%x]' % (prefix, 2 * p - 1, prefix, 2 * p)
                                                  for prefix, _ in POSITION_EVENTS])
        out.append(grid([head] + rows, [1300, 1000] + [1200] * len(POSITION_EVENTS)))
    if layout['snore']:
        out.append(para(''))
        out.append(grid([['Snores', '[@400N]', 'Snore index (/h)', '[@400I]']], [2000, 1800, 2200, 1800],
                        header_rows=0, label_columns=(0, 2)))
    return ''.join(out)


def oxygen_section(layout):
    out = [heading('Oxygen')]
    if layout['eeg']:
        groups = [(0, 'Wake'), (1, 'NREM'), (2, 'REM'), (3, 'Total sleep')]
        spo2 = [(1, 'Wake'), (2, 'NREM'), (3, 'REM'), (4, 'Sleep'), (5, 'Whole night')]
    else:
        groups = [(0, 'Wake'), (3, 'Sleep')]
        spo2 = [(1, 'Wake'), (4, 'Sleep'), (5, 'Whole night')]
    out.append(grid([['Desaturations', 'Count', 'Index (/h)']] +
                    [[label, '[@6%d1]' % d, '[@6%d2]' % d] for d, label in groups], [2400, 2000, 2000]))
    out.append(para(''))
    head = ['SpO2 (%)', 'Highest', 'Mean', 'Lowest', '90-100', '80-90', '70-80', '60-70', '50-60', '<50']
    rows = [[label] + ['[@7%d%x]' % (c, r) for c in range(9)] for r, label in spo2]
    out.append(grid([head] + rows, [1500, 900, 900, 900, 900, 900, 900, 900, 900, 800]))
    out.append(para('Band columns: share of the time with SpO2 in that band (%).'))
    return ''.join(out)


# ECG event rows of the statistics.
ECG_ROWS = [(1, 'Bradycardia'), (2, 'Tachycardia'), (3, 'Heart pause'), (4, 'Narrow-complex tachycardia'),
            (5, 'Wide-complex tachycardia')]


def heart_section():
    return heading('Heart') + grid(
        [['Event', 'Count', 'Shortest (s)', 'Longest (s)', 'Total (s)']] +
        [[label, '[@80%x]' % r, '[@81%x]' % r, '[@82%x]' % r, '[@83%x]' % r] for r, label in ECG_ROWS],
        [3000, 1200, 1500, 1500, 1500])


def legs_section(rows):
    return heading('Leg movements') + grid(
        [['', 'NREM', 'NREM index', 'REM', 'REM index', 'Sleep', 'Sleep index', 'Wake', 'Wake index']] +
        [[label] + ['[@9%d%d]' % (l, c) for c in range(1, 9)] for l, label in rows],
        [2000] + [950] * 8)


def figures_section(pictures):
    out = [heading('Figures'),
           '<w:p><w:bookmarkStart w:id="0" w:name="TrendChartInsertStart"/><w:bookmarkEnd w:id="0"/></w:p>']
    for number, (name, caption) in enumerate(pictures, 1):
        out.append(para('[@%s]' % name))
        out.append(para(run('Figure %d. %s' % (number, caption), True)))
    return ''.join(out)


def conclusion_section():
    return (heading('Interpretation') + para('') + para('') + para('') +
            grid([['Scored by', '', 'Physician', '[@13]'], ['Date', '[@14]', 'Signature', '']],
                 [1800, 3000, 1800, 3000], header_rows=0, label_columns=(0, 2)))


# Only the trends the review's trend pane draws (its default rows): a figure
# marker no trend fills would leave its caption under no picture.
APNEA_FIGURES = [('OSA', 'Obstructive apneas'), ('CSA', 'Central apneas'), ('MSA', 'Mixed apneas'),
                 ('APN', 'Unclassified apneas'), ('HYP', 'Hypopneas')]
PSG_FIGURES = [('SleepStage', 'Hypnogram'), ('Arousal', 'Arousals')] + APNEA_FIGURES + [
               ('Position', 'Body position'), ('SpO2', 'SpO2'), ('SpO2Event', 'Oxygen desaturations'),
               ('Snore', 'Snoring'), ('Tachycardia', 'Tachycardia'), ('Bradycardia', 'Bradycardia')]
PG_FIGURES = [('SleepStage', 'Sleep and wake')] + APNEA_FIGURES + [('Position', 'Body position'),
              ('SpO2', 'SpO2'), ('SpO2Event', 'Oxygen desaturations'), ('Snore', 'Snoring')]

# What each model's recorder measures, and so what its report shows.
LAYOUTS = {
    'J8 Pro': dict(title='Polysomnography report', eeg=True, position=True, snore=True, heart=True,
                   legs=[(0, 'Left leg'), (1, 'Right leg'), (2, 'Periodic (PLMS)'), (3, 'All')],
                   figures=PSG_FIGURES + [('LeftLeg', 'Left leg movements'), ('RightLeg', 'Right leg movements')]),
    'J8 Elite': dict(title='Polysomnography report', eeg=True, position=True, snore=True, heart=True,
                     legs=[(0, 'Leg movements'), (2, 'Periodic (PLMS)'), (3, 'All')],
                     figures=PSG_FIGURES + [('LeftLeg', 'Leg movements')]),
    'J8 Plus': dict(title='Cardiorespiratory polygraphy report', eeg=False, position=True, snore=True, heart=True,
                    legs=None, figures=PG_FIGURES + [('Tachycardia', 'Tachycardia'), ('Bradycardia', 'Bradycardia')]),
    'J8': dict(title='Respiratory polygraphy report', eeg=False, position=True, snore=True, heart=False, legs=None,
               figures=PG_FIGURES),
    'RQ-600A': dict(title='Respiratory polygraphy report', eeg=False, position=False, snore=True, heart=False,
                    legs=None, cpap=True,
                    figures=[f for f in PG_FIGURES if f[0] not in ('Position', 'OSA', 'CSA', 'MSA')]),
    'RQ-600B': dict(title='Respiratory polygraphy report', eeg=False, position=True, snore=True, heart=False,
                    legs=None, cpap=True, figures=PG_FIGURES),
    'RQ-1000C': dict(title='Respiratory polygraphy report', eeg=False, position=True, snore=True, heart=False,
                     legs=None, figures=PG_FIGURES),
    'RQ-2000A': dict(title='Respiratory polygraphy report', eeg=False, position=True, snore=True, heart=False,
                     legs=None, figures=PG_FIGURES),
    'Ventilator': dict(title='Ventilation report', eeg=False, position=True, snore=False, heart=False, legs=None,
                       figures=[('SleepStage', 'Sleep and wake')] + APNEA_FIGURES +
                       [('SpO2', 'SpO2'), ('Vtlt Press', 'Ventilator pressure'), ('Vtlt Leak', 'Leak')]),
}


def model_body(model):
    layout = LAYOUTS[model]
    out = [title_block(layout['title'], model), patient_block(), sleep_section(layout), breathing_section(layout),
           oxygen_section(layout)]
    if layout.get('cpap'):
        # The pressure table is embedded here from the study's recording.
        out.append(heading('CPAP pressure'))
        out.append(para('[@excel]'))
    if layout['heart']:
        out.append(heart_section())
    if layout['legs']:
        out.append(legs_section(layout['legs']))
    out.append(figures_section(layout['figures']))
    out.append(conclusion_section())
    return ''.join(out)


def titration_body(full):
    """The titration templates: the word excel marks where the workbook goes."""
    out = [title_block('CPAP titration report', 'ventilator' if full else 'RQ recorder')]
    if full:
        out.append(patient_block())
        out.append(heading('Titration steps'))
        out.append(para('Time, events and SpO2 under each ventilator setting, longest first:'))
    else:
        out.append(heading('CPAP pressure'))
        out.append(para('Time spent at each pressure of the CPAP channel:'))
    out.append(para('excel'))
    if full:
        out.append(heading('Breathing'))
        out.append(grid([['Event', 'Count', 'Index (/h)', 'Mean (s)', 'Longest (s)', 'In sleep', 'Sleep index']] +
                        [[label, '[@40%x]' % r, '[@41%x]' % r, '[@42%x]' % r, '[@43%x]' % r, '[@46%x]' % r,
                          '[@49%x]' % r] for r, label in RESPIRATORY_ROWS[:7]],
                        [2400, 1000, 1100, 1100, 1200, 1100, 1200]))
        out.append(heading('Oxygen'))
        out.append(grid([['SpO2 (%)', 'Highest', 'Mean', 'Lowest', '90-100', '80-90', '70-80', '60-70', '50-60',
                          '<50']] +
                        [[label] + ['[@7%d%x]' % (c, r) for c in range(9)]
                         for r, label in ((1, 'Wake'), (4, 'Sleep'), (5, 'Whole night'))],
                        [1500, 900, 900, 900, 900, 900, 900, 900, 900, 800]))
        out.append(figures_section([('SleepStage', 'Sleep')] + APNEA_FIGURES +
                                   [('SpO2', 'SpO2'), ('Vtlt Press', 'Ventilator pressure'),
                                    ('Vtlt Leak', 'Leak')]))
        out.append(conclusion_section())
    return ''.join(out)


def all_markers_titration_body():
    """The test tree's titration template: patient, respiratory and SpO2 markers."""
    out = [heading('Titration report'), para('Name: [@1]   Patient ID: [@11]   Study date: [@12]'),
           para('Titration table:'), para('excel'),
           table([['[@4%d%s]' % (c, hexrow(r)) for c in range(10)] for r in range(1, 7)], 900),
           table([['[@7%d%s]' % (c, hexrow(r)) for c in range(9)] for r in range(1, 6)], 1000),
           '<w:p><w:bookmarkStart w:id="0" w:name="TrendChartInsertStart"/><w:bookmarkEnd w:id="0"/></w:p>']
    for name in ('SleepStage', 'SpO2', 'Vtlt Press', 'Vtlt Flow', 'Vtlt Leak'):
        out.append(para('[@%s]' % name))
    return ''.join(out)


def write_docx(path, body, header='Sleep report [@1]', footer='Patient ID [@11]'):
    """One Word document; header and footer may hold markers too."""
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
                   '<w:rPr><w:b/><w:color w:val="0C72B8"/><w:sz w:val="28"/></w:rPr></w:style>'
                   '<w:style w:type="paragraph" w:styleId="Title"><w:name w:val="Title"/><w:pPr><w:jc w:val="center"/>'
                   '<w:spacing w:after="60"/></w:pPr><w:rPr><w:b/><w:color w:val="1F3864"/><w:sz w:val="40"/></w:rPr>'
                   '</w:style></w:styles>' % W)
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


# The titration workbook's columns, as the titration statistics fill them
# from row 5: mode, pressure, supine time, other positions, apneas,
# hypopneas, flow limitations, event index, arousals, lowest and mean SpO2.
TITRATION_HEADINGS = ['Mode', 'Pressure (cmH2O)', 'Supine time', 'Other positions', 'Apneas', 'Hypopneas',
                      'Flow limitations', 'Events per hour', 'Arousals', 'Lowest SpO2 (%)', 'Mean SpO2 (%)']
# The pressure distribution from row 4: pressure, time at it, the range up to
# it, and the share of the time up to it.
PRESSURE_HEADINGS = ['Pressure (hPa)', 'Time (h:m:s)', 'Range', 'Share of time up to it (%)']
SHIPPED_HEADER = 'Sleep Laboratory   [@1]'
SHIPPED_FOOTER = 'Patient ID [@11]   Study date [@12]'


def main(argv):
    if len(argv) < 2:
        sys.stderr.write(__doc__)
        return 2
    out = argv[1]
    english = os.path.join(out, 'English')
    for model in MODELS:
        write_docx(os.path.join(english, model, 'Report.docx'), model_body(model), SHIPPED_HEADER, SHIPPED_FOOTER)
        if LAYOUTS[model].get('cpap'):
            write_xlsx(os.path.join(english, model, 'CPAP.xlsx'), 'CPAP pressure', PRESSURE_HEADINGS, 3)
    write_docx(os.path.join(english, 'Titration', 'Titration.docx'), titration_body(True), SHIPPED_HEADER,
               SHIPPED_FOOTER)
    write_xlsx(os.path.join(english, 'Titration', 'CPAP.xlsx'), 'CPAP titration', TITRATION_HEADINGS, 4)
    write_docx(os.path.join(english, 'WM5Titration', 'WM5Titration.docx'), titration_body(False),
               'Sleep Laboratory', 'CPAP pressure')
    write_xlsx(os.path.join(english, 'WM5Titration', 'CPAP.xlsx'), 'CPAP pressure', PRESSURE_HEADINGS, 3)
    if len(argv) == 4 and argv[2] == '--test':
        write_docx(os.path.join(argv[3], 'all-markers.docx'), all_marker_body())
        write_xlsx(os.path.join(argv[3], 'CPAP.xlsx'), 'CPAP pressure', PRESSURE_HEADINGS, 3)
        write_xlsx(os.path.join(argv[3], 'Titration', 'CPAP.xlsx'), 'CPAP titration', TITRATION_HEADINGS, 4)
        write_docx(os.path.join(argv[3], 'Titration', 'Titration.docx'), all_markers_titration_body())
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))
