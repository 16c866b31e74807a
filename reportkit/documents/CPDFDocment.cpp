/*
 * Lays out a report as PDF pages through libharu and saves them to a file. Init creates the
 * document and picks the font; AddPage then supplies the current page, and the block methods draw
 * on it through small primitives such as Text and FillRect. The primitives share the current page,
 * font and fill colour, and record what they draw when a trace is set. Tables are built in steps
 * on a PdfTable, which carries the progress from CreateTable to CloseTable. SaveToFile adds the
 * page numbers last and writes the file.
 */
#include "reportkit/documents/CPDFDocment.h"

#include "foundation/utility/CNoFollowFile.h"
#include "platform/log/CQelLog.h"
#include "platform/ui/CMessageBox.h"

#include <hpdf.h>
#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <numeric>

namespace QEL::Report {

namespace {

constexpr float kTitleBlue[3] = {12.0f / 255.0f, 114.0f / 255.0f, 184.0f / 255.0f};
constexpr float kStripeBlue[3] = {0.83f, 0.875f, 0.94f};
// Codes for Text and for the align field of a trace item. DrawPicture's align parameter counts
// differently: there 1 is centred and 2 is right.
constexpr int kAlignLeft = 0;
constexpr int kAlignRight = 1;
constexpr int kAlignCentre = 2;

// libharu passes back the pointer given to HPDF_New, which is the m_errors of the owning object,
// so that vector must outlive the document. The error itself stays set in the document until
// HPDF_ResetError clears it.
void CollectError(HPDF_STATUS error, HPDF_STATUS detail, void* user) {
    auto* errors = static_cast<std::vector<std::string>*>(user);
    char text[64];
    std::snprintf(text, sizeof text, "libharu error 0x%04X detail %u", static_cast<unsigned>(error),
                  static_cast<unsigned>(detail));
    errors->push_back(text);
    QEL_LOG_WARN("pdf: %s", text);
}

// UTF-8 to a single- or double-byte code page; what the page lacks becomes "?".
std::string Convert(const std::string& text, const char* codePage) {
    iconv_t cd = iconv_open(codePage, "UTF-8");
    if (cd == reinterpret_cast<iconv_t>(-1))
        return text;
    std::string out;
    char* in = const_cast<char*>(text.data());
    std::size_t inLeft = text.size();
    char buffer[256];
    // Each turn converts what fits into the buffer. E2BIG only means the buffer is full: iconv has
    // moved in and inLeft past what it used, so the next turn carries on from there.
    while (inLeft > 0) {
        char* outPtr = buffer;
        std::size_t outLeft = sizeof buffer;
        const std::size_t result = iconv(cd, &in, &inLeft, &outPtr, &outLeft);
        out.append(buffer, static_cast<std::size_t>(outPtr - buffer));
        if (result == static_cast<std::size_t>(-1) && errno != E2BIG) {
            // Skip one UTF-8 character.
            const unsigned char lead = static_cast<unsigned char>(*in);
            // The lead byte gives the length: 0xE4 is below 0xF0, so three bytes are skipped for
            // one "?". Each failed turn moves on by at least one byte, which ends the loop on
            // malformed input too.
            std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
            // A character cut off at the end has fewer bytes left than its lead byte promises;
            // without this limit inLeft would wrap round.
            length = std::min(length, inLeft);
            in += length;
            inLeft -= length;
            out += '?';
        }
    }
    iconv_close(cd);
    return out;
}

} // namespace

// Copies whatever it does not replace. "Page %d of %d" with page 2 and 5 pages gives "Page 2 of
// 5"; a third "%d" stays as it is, and so does a lone percent sign at the end.
std::string FormatPageNumber(const std::string& format, int page, int pages) {
    std::string out;
    int used = 0;
    for (std::size_t i = 0; i < format.size(); ++i) {
        if (format[i] == '%' && i + 1 < format.size() && format[i + 1] == 'd' && used < 2) {
            out += std::to_string(used++ == 0 ? page : pages);
            ++i;
        } else if (format[i] == '%' && i + 1 < format.size() && format[i + 1] == '%') {
            out += '%';
            ++i;
        } else {
            out += format[i];
        }
    }
    return out;
}

PdfFontKind PdfFontForLanguage(int langType) {
    switch (langType) {
        case 1:
            return PdfFontKind::Helvetica;
        case 2:
            return PdfFontKind::ChineseSimSun;
        default:
            return PdfFontKind::TrueType;
    }
}

// Keeps the libharu handles out of the header. The font and the pages belong to document and go
// with it in HPDF_Free; page is the one being drawn on, while pages keeps them all for the page
// numbers.
struct CPDFDocment::Impl {
    HPDF_Doc document = nullptr;
    HPDF_Font font = nullptr;
    HPDF_Page page = nullptr;
    std::vector<HPDF_Page> pages;
};

CPDFDocment::CPDFDocment() : m_impl(new Impl) {}

// The document is freed in the body, before the members are destroyed, so m_errors still exists if
// libharu reports an error while freeing.
CPDFDocment::~CPDFDocment() {
    if (m_impl->document != nullptr)
        HPDF_Free(m_impl->document);
    delete m_impl;
}

// Returns 1 on every path; a document that could not be created shows in Errors(), and AddPage
// then adds no page. A second call keeps the existing document and font. For languages that use
// TrueType, m_strFontPath has to be set beforehand.
int CPDFDocment::Init(int langType) {
    if (m_impl->document != nullptr)
        return 1;
    m_impl->document = HPDF_New(CollectError, &m_errors);
    if (m_impl->document == nullptr) {
        m_errors.push_back("the PDF document cannot be created");
        return 1;
    }
    HPDF_Doc doc = m_impl->document;
    HPDF_SetCompressionMode(doc, HPDF_COMP_NONE);
    m_fontKind = PdfFontForLanguage(langType);
    // In the Chinese and TrueType cases the encodings must be registered first, because
    // HPDF_GetFont looks them up by name. HPDF_TRUE embeds the TrueType font in the file.
    switch (m_fontKind) {
        case PdfFontKind::ChineseSimSun:
            HPDF_UseCNSEncodings(doc);
            HPDF_UseCNSFonts(doc);
            m_impl->font = HPDF_GetFont(doc, "SimSun", "GB-EUC-H");
            break;
        case PdfFontKind::Helvetica:
            m_impl->font = HPDF_GetFont(doc, "Helvetica", "WinAnsiEncoding");
            break;
        case PdfFontKind::TrueType: {
            HPDF_UseUTFEncodings(doc);
            HPDF_SetCurrentEncoder(doc, "UTF-8");
            const char* name = HPDF_LoadTTFontFromFile(doc, m_strFontPath.c_str(), HPDF_TRUE);
            m_impl->font = name != nullptr ? HPDF_GetFont(doc, name, "UTF-8") : nullptr;
            break;
        }
    }
    // A failed load leaves its error set in the document, and the request for Helvetica could fail
    // on it without the reset. m_fontKind changes together with the font because ToPdfText chooses
    // the encoding by it.
    if (m_impl->font == nullptr) {
        // Without the chosen font the texts fall back to Helvetica.
        HPDF_ResetError(doc);
        m_fontKind = PdfFontKind::Helvetica;
        m_impl->font = HPDF_GetFont(doc, "Helvetica", "WinAnsiEncoding");
    }
    m_fPageWidth = 595.0f;
    m_fPageHeight = 842.0f;
    return 1;
}

// The result must match the encoding the font was fetched with in Init. With Helvetica, "é" goes
// from the bytes C3 A9 to the single byte E9, and a Chinese character becomes "?".
std::string CPDFDocment::ToPdfText(const std::string& text) const {
    switch (m_fontKind) {
        case PdfFontKind::Helvetica:
            return Convert(text, "CP1252");
        case PdfFontKind::ChineseSimSun:
            return Convert(text, "GB2312");
        case PdfFontKind::TrueType:
            return text;
    }
    return text;
}

// Adds the current fill colour to the item. Texts, lines and rectangles come here before the check
// for a page, so they are traced even without one; a picture is recorded only once it has loaded.
void CPDFDocment::Record(PdfTraceItem item) {
    if (m_trace == nullptr)
        return;
    item.red = m_red;
    item.green = m_green;
    item.blue = m_blue;
    m_trace->push_back(std::move(item));
}

// The colour is kept in the members even without a page, because Record reads it there. It stays
// in force until the next call, so drawing code sets the colour it needs first.
void CPDFDocment::SetFill(float red, float green, float blue) {
    m_red = red;
    m_green = green;
    m_blue = blue;
    if (m_impl->page != nullptr)
        HPDF_Page_SetRGBFill(m_impl->page, red, green, blue);
}

void CPDFDocment::SetFontSize(float size) {
    if (m_impl->page != nullptr && m_impl->font != nullptr)
        HPDF_Page_SetFontAndSize(m_impl->page, m_impl->font, size);
}

void CPDFDocment::FillRect(float x, float y, float w, float h) {
    Record({"fill", x, y, w, h, {}});
    if (m_impl->page == nullptr)
        return;
    HPDF_Page_Rectangle(m_impl->page, x, y, w, h);
    HPDF_Page_Fill(m_impl->page);
}

void CPDFDocment::StrokeRect(float x, float y, float w, float h) {
    Record({"stroke", x, y, w, h, {}});
    if (m_impl->page == nullptr)
        return;
    HPDF_Page_Rectangle(m_impl->page, x, y, w, h);
    HPDF_Page_Stroke(m_impl->page);
}

// top is larger than bottom, as PDF measures upwards from the lower page edge. The trace keeps the
// UTF-8 text, while the page gets the converted one. An align other than 1 or 2 counts as left.
void CPDFDocment::Text(float left, float top, float right, float bottom, const std::string& text, int align) {
    PdfTraceItem item{"text", left, top, right, bottom, text};
    item.align = align;
    Record(std::move(item));
    if (m_impl->page == nullptr || m_impl->font == nullptr)
        return;
    const HPDF_TextAlignment alignment = align == kAlignRight    ? HPDF_TALIGN_RIGHT
                                         : align == kAlignCentre ? HPDF_TALIGN_CENTER
                                                                 : HPDF_TALIGN_LEFT;
    const std::string converted = ToPdfText(text);
    HPDF_Page_BeginText(m_impl->page);
    HPDF_Page_TextRect(m_impl->page, left, top, right, bottom, converted.c_str(), alignment, nullptr);
    HPDF_Page_EndText(m_impl->page);
    // A text too long for its rectangle is cut there; that is not an error of the document.
    HPDF_ResetError(m_impl->document);
}

// Returns the cursor for the first block: the height of the header, or 0 when none is drawn.
float CPDFDocment::AddPage() {
    if (m_impl->document == nullptr)
        return 0;
    // Taken before the count goes up: the first page tries for a header whatever
    // m_nHeaderOnEveryPage says.
    const bool first = m_nPageCount == 0;
    m_impl->page = HPDF_AddPage(m_impl->document);
    m_impl->pages.push_back(m_impl->page);
    SetFontSize(15);
    HPDF_Page_SetWidth(m_impl->page, m_fPageWidth);
    HPDF_Page_SetHeight(m_impl->page, m_fPageHeight);
    ++m_nPageCount;
    if (first || m_nHeaderOnEveryPage != 0)
        return DrawHeader();
    return 0;
}

float CPDFDocment::DrawHeader() {
    // From cursor 0 the result is simply the height of the picture. A picture that cannot be used
    // gives 0, and then the title is left out as well.
    const float below = DrawPicture(0, 1, 1.0f, m_strHeaderPicture);
    if (below <= 0 || m_strHeaderTitle.empty())
        return below;
    // Centred on the band's coloured part (its lowest fifth is the rule).
    const float size = std::min(20.0f, below * 0.45f);
    // For a picture 100 points high the size is 20 and top is 842 - 8 - (80 - 20) / 2 = 804, which
    // centres the line in the upper 80 points.
    const float top = m_fPageHeight - 8 - (below * 0.8f - size) / 2;
    SetFontSize(size);
    SetFill(1, 1, 1);
    Text(24, top, m_fPageWidth - 24, top - below * 0.8f, m_strHeaderTitle, kAlignLeft);
    SetFill(0, 0, 0);
    SetFontSize(15);
    return below;
}

// align 1 centres the box, 2 sets it right, anything else left; share is the part of the page
// width it may take. With share 0.5 on a width of 595, the centred box runs from 158.75 to 436.25.
// An extension not in the list leaves the cursor unchanged.
float CPDFDocment::DrawPicture(float cursor, int align, float share, const std::filesystem::path& path) {
    const float W = m_fPageWidth;
    float left = 10;
    float right = share * W - 10;
    if (align == 1) {
        left = (1 - share) * W / 2 + 10;
        right = (1 + share) * W / 2 - 10;
    } else if (align == 2) {
        left = (1 - share) * W + 10;
        right = W - 10;
    }
    const float top = m_fPageHeight - 8 - cursor;
    std::string extension = path.extension().string();
    if (!extension.empty())
        extension.erase(0, 1);
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    static const char* accepted[] = {"png", "jpg", "jpeg", "jpe", "jfif"};
    if (std::find(std::begin(accepted), std::end(accepted), extension) == std::end(accepted))
        return cursor;
    return cursor + DrawPng(path, left, top, right - left);
}

float CPDFDocment::DrawPng(const std::filesystem::path& path, float x, float top, float boxWidth) {
    if (m_impl->document == nullptr || m_impl->page == nullptr)
        return 0;
    std::string extension = path.extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    std::error_code error;
    HPDF_Image image = nullptr;
    if (std::filesystem::is_regular_file(path, error))
        image = extension == ".png" ? HPDF_LoadPngImageFromFile(m_impl->document, path.c_str())
                                    : HPDF_LoadJpegImageFromFile(m_impl->document, path.c_str());
    const float pixelWidth = image ? static_cast<float>(HPDF_Image_GetWidth(image)) : 0;
    const float pixelHeight = image ? static_cast<float>(HPDF_Image_GetHeight(image)) : 0;
    if (image == nullptr || pixelWidth <= 0 || pixelHeight <= 0) {
        // Clears the load error so that one bad picture does not hold up the rest of the document;
        // the 0 returned leaves DrawPicture's cursor where it was.
        HPDF_ResetError(m_impl->document);
        QEL_LOG_WARN("pdf: picture %s cannot be loaded", path.string().c_str());
        return 0;
    }
    // One pixel counts as one point, and a picture is shrunk to the box but never enlarged: 1150
    // by 200 pixels in a box 575 wide becomes 575 by 100, while a narrower one keeps its size and
    // is centred.
    const float width = std::min(boxWidth, pixelWidth);
    const float height = width * pixelHeight / pixelWidth;
    const float left = x + (boxWidth - width) / 2;
    Record({"image", left, top - height, width, height, path.filename().string()});
    HPDF_Page_DrawImage(m_impl->page, image, left, top - height, width, height);
    return height;
}

// With whiteText 1 the title is white and inside the bar: for h 20 and textOffset 15 its top lies
// 17.5 above y. Otherwise it keeps the bar's blue and starts at y + 36, above the bar. The last
// colour stays set for whatever is drawn next.
void CPDFDocment::DrawTitleBar(float x, float y, float w, float h, const std::string& text, int whiteText,
                               float textOffset) {
    SetFill(kTitleBlue[0], kTitleBlue[1], kTitleBlue[2]);
    FillRect(x, y, w, h);
    float top = y + h + textOffset + 1;
    if (whiteText == 1) {
        SetFill(1, 1, 1);
        top = y + (h + textOffset) / 2;
    }
    Text(x + 3, top, x + w, y, text, kAlignLeft);
}

// y is the baseline of the text, and the line runs gap points below it. lineWidth stays set on the
// page afterwards, so box methods set their own width before stroking.
void CPDFDocment::DrawUnderlinedText(float x, float y, float xEnd, float gap, const std::string& text,
                                     float lineWidth) {
    Record({"textout", x, y, 0, 0, text});
    Record({"line", x, y - gap, xEnd, y - gap, {}});
    if (m_impl->page == nullptr)
        return;
    HPDF_Page_SetLineWidth(m_impl->page, lineWidth);
    if (m_impl->font != nullptr) {
        const std::string converted = ToPdfText(text);
        HPDF_Page_BeginText(m_impl->page);
        HPDF_Page_TextOut(m_impl->page, x, y, converted.c_str());
        HPDF_Page_EndText(m_impl->page);
    }
    HPDF_Page_MoveTo(m_impl->page, x, y - gap);
    HPDF_Page_LineTo(m_impl->page, xEnd, y - gap);
    HPDF_Page_Stroke(m_impl->page);
}

// The box is 198 points high whatever the lists hold: rows begin 38 below its top and take 20
// each, so eight fit exactly. side 1 puts it at the right edge, any other value at the left.
float CPDFDocment::DrawInfoBox(const std::string& title, const std::vector<std::string>& labels,
                               const std::vector<std::string>& values, float cursor, float margin,
                               float indent, float share, int side) {
    const float W = m_fPageWidth;
    const float H = m_fPageHeight;
    constexpr float height = 198;
    if (m_impl->page != nullptr)
        HPDF_Page_SetLineWidth(m_impl->page, 1);
    float left = margin + 10;
    float right = share * W - margin;
    if (side == 1) {
        left = (1 - share) * W + margin;
        right = W - 10 - margin;
    }
    const float bottom = H - 8 - cursor - height - margin;
    // The frame comes before the title because DrawUnderlinedText is given a line width of 0,
    // which would otherwise apply to the frame too.
    StrokeRect(left, bottom, right - left, height);
    DrawUnderlinedText(left + indent, bottom + height - 21, right - indent, 9, title, 0);
    // Lists of unequal length get a message, no rows, and a 0 in place of the cursor; the frame
    // and title are on the page by then.
    if (labels.size() != values.size()) {
        QEL::UI::CMessageBox::ShowFixedText(nullptr, "error : title's num is not equal to value'", "",
                                            QEL::UI::MessageButtons::Ok, QEL::UI::MessageIcon::Warning);
        return 0;
    }
    SetFontSize(13);
    const float middle = left + indent + 5 + (right - left - 3 * indent) / 2;
    for (std::size_t i = 0; i < labels.size(); ++i) {
        const float top = bottom + height - 38 - 20 * static_cast<float>(i);
        Text(left + indent + 5, top, middle, top - 20, labels[i], kAlignLeft);
        Text(middle + 2, top, right - indent - 5, top - 20, ": " + values[i], kAlignLeft);
    }
    return cursor + height + 2 * margin;
}

// Only as many rows are drawn as the shorter list has. Five rows make h 110, and the cursor moves
// on by 110, two margins and 1 for the closing rule. The stripes are painted before the texts,
// since later painting covers earlier.
float CPDFDocment::DrawKeyValueTable(const std::string& title, const std::vector<std::string>& labels,
                                     const std::vector<std::string>& values, float cursor, float margin,
                                     float indent, float share) {
    const float W = m_fPageWidth;
    if (m_impl->page != nullptr)
        HPDF_Page_SetLineWidth(m_impl->page, 1);
    const float left = (1 - share) * W / 2 + margin;
    const float right = (1 + share) * W / 2 - margin;
    const float top = m_fPageHeight - 8 - cursor - margin;
    const std::size_t rows = std::min(labels.size(), values.size());
    const float h = 18 * static_cast<float>(rows) + 20;
    SetFill(kTitleBlue[0], kTitleBlue[1], kTitleBlue[2]);
    FillRect(left, top - h - 1, right - left, 1);
    DrawTitleBar(left, top - 20, right - left, 20, title, 1, 15);
    SetFill(kStripeBlue[0], kStripeBlue[1], kStripeBlue[2]);
    for (std::size_t i = 1; i < rows; i += 2)
        FillRect(left, top - 20 - 18 * static_cast<float>(i + 1), right - left, 18);
    SetFill(0, 0, 0);
    SetFontSize(12);
    for (std::size_t i = 0; i < rows; ++i) {
        const float rowTop = top - 20 - 18 * static_cast<float>(i) - 3;
        const float rowBottom = top - 20 - 18 * static_cast<float>(i + 1);
        Text(left + indent, rowTop, right - indent, rowBottom, labels[i] + ":", kAlignLeft);
        Text(left + indent, rowTop, right - indent, rowBottom, values[i], kAlignRight);
    }
    return cursor + h + 2 * margin + 1;
}

// The table is allocated here and CloseTable does not free it, so it is the caller's to delete.
// With style 1 the title bar is not yet counted in HeaderRows, and the first DrawTableHeader
// writes its column names into that same bar. Otherwise the title stands above the bar, and
// HeaderRows starts at 1 to allow for its line.
PdfTable* CPDFDocment::CreateTable(int style, const std::string& title, float cursor, float margin,
                                   float share) {
    const float W = m_fPageWidth;
    auto* table = new PdfTable;
    table->Top = m_fPageHeight - 8 - cursor - margin;
    table->Left = (1 - share) * W / 2 + margin;
    table->Right = (1 + share) * W / 2 - margin;
    table->Margin = margin;
    table->Cursor = cursor;
    if (style == 1) {
        DrawTitleBar(table->Left, table->Top - 20, table->Right - table->Left, 20, title, 1, 15);
        table->HeaderRows = 0;
    } else {
        DrawTitleBar(table->Left, table->Top - 38, table->Right - table->Left, 20, title, 0, 15);
        table->HeaderRows = 1;
    }
    return table;
}

// Turns relative widths into positions, one more than there are spans: 2, 1, 1 between 10 and 410
// gives 10, 210, 310, 410. The first column is the one for row names.
std::vector<float> CPDFDocment::ColumnEdges(const PdfTable* table, const std::vector<int>& spans) const {
    const int sum = std::accumulate(spans.begin(), spans.end(), 0);
    std::vector<float> edges{table->Left};
    int used = 0;
    for (int span : spans) {
        used += span;
        edges.push_back(sum > 0 ? table->Left + (table->Right - table->Left) * static_cast<float>(used) /
                                                    static_cast<float>(sum)
                                : table->Right);
    }
    return edges;
}

// Mode 0 writes a line of column names and counts it in HeaderRows, so it must run before the
// stripes, row names and rows, which all start below the counted lines. Any other mode writes the
// row names down the first column, and spans are then row heights in units of 18 points.
void CPDFDocment::DrawTableHeader(PdfTable* table, const std::vector<std::string>& names,
                                  const std::vector<int>& spans, int mode) {
    if (mode == 0) {
        const float row = table->Top - 20 * static_cast<float>(table->HeaderRows);
        // names[0] is drawn only along with a new bar; in the bar of a style 1 table the title
        // already has that place.
        if (table->HeaderRows > 0)
            DrawTitleBar(table->Left, row - 20, table->Right - table->Left, 20, names.empty() ? "" : names[0],
                         1, 12);
        SetFill(1, 1, 1);
        const std::vector<float> edges = ColumnEdges(table, spans);
        for (std::size_t j = 1; j < names.size() && j + 1 < edges.size(); ++j)
            Text(edges[j], row - 4, edges[j + 1], row - 20, names[j], kAlignCentre);
        ++table->HeaderRows;
        return;
    }
    SetFill(kTitleBlue[0], kTitleBlue[1], kTitleBlue[2]);
    float y = table->Top - 20 * static_cast<float>(table->HeaderRows);
    for (std::size_t i = 0; i < names.size() && i < spans.size(); ++i) {
        const float bottom = y - 18 * static_cast<float>(spans[i]);
        Text(table->Left + 3, (y + bottom + 12) / 2, table->Right, bottom, names[i], kAlignLeft);
        y = bottom;
    }
}

// Has to run before the row texts, or it would paint over them. Row spans 1, 2, 1 give a single
// stripe, 36 points high, under the second row.
void CPDFDocment::DrawRowStripes(PdfTable* table, const std::vector<int>& rowSpans) {
    SetFill(kStripeBlue[0], kStripeBlue[1], kStripeBlue[2]);
    float y = table->Top - 20 * static_cast<float>(table->HeaderRows);
    for (std::size_t i = 0; i < rowSpans.size(); ++i) {
        const float height = 18 * static_cast<float>(rowSpans[i]);
        if (i % 2 == 1)
            FillRect(table->Left, y - height, table->Right - table->Left, height);
        y -= height;
    }
}

// RowsDrawn decides which row comes next, so every call for a table needs the same rowSpans. With
// spans 1, 2, 1 and two rows drawn, used is 3 and RowUnitsUsed becomes 4, from which CloseTable
// finds the bottom. values[0] goes into the second column. Returns the index of the row drawn.
int CPDFDocment::DrawTableRow(const std::vector<int>& rowSpans, PdfTable* table,
                              const std::vector<std::string>& values, const std::vector<int>& columnSpans) {
    const int r = table->RowsDrawn;
    if (r >= static_cast<int>(rowSpans.size()))
        return r; // no row left to draw
    const int used = std::accumulate(rowSpans.begin(), rowSpans.begin() + r, 0);
    table->RowUnitsUsed = used + rowSpans[static_cast<std::size_t>(r)];
    const float top = table->Top - 20 * static_cast<float>(table->HeaderRows) - 18 * static_cast<float>(used);
    const float bottom = top - 18 * static_cast<float>(rowSpans[static_cast<std::size_t>(r)]);
    SetFill(0, 0, 0);
    const std::vector<float> edges = ColumnEdges(table, columnSpans);
    for (std::size_t j = 1; j + 1 < edges.size() && j - 1 < values.size(); ++j)
        Text(edges[j], (top + bottom + 12) / 2, edges[j + 1], bottom, values[j - 1], kAlignCentre);
    ++table->RowsDrawn;
    return r;
}

// Returns the cursor below the table. Created at 100 with margin 5, one header line, 4 row units
// and thickness 2, it gives 100 + 92 + 10 + 2 = 204; a note adds another thickness and 12 points,
// which makes 218.
float CPDFDocment::CloseTable(PdfTable* table, float thickness, const std::string* note) {
    const float bottom = table->Top - 20 * static_cast<float>(table->HeaderRows) -
                         18 * static_cast<float>(table->RowUnitsUsed);
    SetFill(kTitleBlue[0], kTitleBlue[1], kTitleBlue[2]);
    FillRect(table->Left, bottom - thickness, table->Right - table->Left, thickness);
    const float body =
        20 * static_cast<float>(table->HeaderRows) + 18 * static_cast<float>(table->RowUnitsUsed);
    if (note == nullptr)
        return table->Cursor + body + 2 * table->Margin + thickness;
    Text(table->Left + 3, bottom - 2 * thickness, table->Right, bottom - 2 * thickness - 12, *note,
         kAlignLeft);
    return table->Cursor + body + 2 * table->Margin + 2 * thickness + 12;
}

bool CPDFDocment::SaveToFile(const std::filesystem::path& path) {
    if (m_impl->document == nullptr)
        return false;
    if (!m_strPageNumberFormat.empty()) {
        // The total is known only now, so the numbers are added here. Font size and colour belong
        // to each page and are set again for every one.
        for (std::size_t i = 0; i < m_impl->pages.size(); ++i) {
            m_impl->page = m_impl->pages[i];
            SetFontSize(12);
            SetFill(0, 0, 0);
            Text(0, 40, m_fPageWidth, 0,
                 FormatPageNumber(m_strPageNumberFormat, static_cast<int>(i + 1), m_nPageCount),
                 kAlignCentre);
        }
    }
    // Made in memory, then written under a fresh name and renamed into place:
    // a link put where the report goes is replaced, never written through.
    const std::size_t errorsBefore = m_errors.size();
    // An error left from drawing could make the save fail. Errors collected earlier do not count
    // against it; only new ones do.
    HPDF_ResetError(m_impl->document);
    std::string bytes;
    const bool saved = HPDF_SaveToStream(m_impl->document) == HPDF_OK && m_errors.size() == errorsBefore;
    if (saved) {
        bytes.resize(HPDF_GetStreamSize(m_impl->document));
        // size goes in as the room available and comes back as the bytes read. A real read error
        // sets it to 0, and the check for empty bytes then rejects the result.
        auto size = static_cast<HPDF_UINT32>(bytes.size());
        const HPDF_STATUS read =
            HPDF_ReadFromStream(m_impl->document, reinterpret_cast<HPDF_BYTE*>(bytes.data()), &size);
        // Reading up to the end may be told as an error; it is none.
        if (read == HPDF_STREAM_EOF) {
            m_errors.resize(errorsBefore);
            HPDF_ResetError(m_impl->document);
        } else if (read != HPDF_OK) {
            size = 0;
        }
        bytes.resize(size);
    }
    HPDF_ResetStream(m_impl->document);
    if (!saved || bytes.empty()) {
        HPDF_ResetError(m_impl->document);
        return false;
    }
    std::string why;
    if (!QEL::Util::CNoFollowFile::Save(path, bytes, QEL::Util::CNoFollowFile::Existing::Replace, why)) {
        m_errors.push_back(why);
        return false;
    }
    return true;
}

} // namespace QEL::Report
