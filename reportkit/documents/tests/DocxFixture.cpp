/*
 * Builds small Word and Excel packages for tests and reads the results back. The paragraph helpers
 * return XML that a test joins into the body or header for WriteDocx. PartOf and TextOf open the
 * saved file afresh, so checks see what is on disk rather than a state in memory. The remaining
 * helpers count matches, make pictures and run shell commands. Nothing is shared between calls
 * except the files themselves.
 */
#include "reportkit/documents/tests/DocxFixture.h"

#include "reportkit/documents/COoxmlPackage.h"

#include <QImage>

#include <pugixml.hpp>

#include <array>
#include <cstdio>
#include <sys/wait.h>

namespace ReportKitTest {

namespace {
// Goes on the root of both the document and the header part: each is an XML file of its own and
// has to declare the w and r prefixes itself.
const char* kWordNs = "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\" "
                      "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"";
}

// The text goes into the XML as it is, so a caller has to escape ampersands and angle brackets
// first. xml:space makes Word keep leading and trailing blanks.
std::string Paragraph(const std::string& text) {
    return "<w:p><w:r><w:t xml:space=\"preserve\">" + text + "</w:t></w:r></w:p>";
}

// Gives each text a run of its own within one paragraph: "[@" and "1]" form the marker [@1] split
// over two runs. Only the first run is bold, which lets a test tell whether a replacement kept the
// formatting of the run where the marker starts.
std::string SplitParagraph(std::initializer_list<std::string> runs) {
    std::string xml = "<w:p>";
    bool first = true;
    for (const std::string& run : runs) {
        xml += first ? "<w:r><w:rPr><w:b/></w:rPr>" : "<w:r>";
        xml += "<w:t xml:space=\"preserve\">" + run + "</w:t></w:r>";
        first = false;
    }
    return xml + "</w:p>";
}

// A header needs four pieces that must agree: the content type override, the reference in the
// section properties, the relationship with the same id, and the part itself. All depend on one
// flag, so an empty headerXml leaves out all four and no reference dangles.
void WriteDocx(const std::filesystem::path& path, const std::string& bodyXml, const std::string& headerXml) {
    QEL::VY7::Report::COoxmlPackage package;
    const bool header = !headerXml.empty();
    package.SetPart("[Content_Types].xml",
                    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>"
                    "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
                    "<Default Extension=\"rels\" "
                    "ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
                    "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
                    "<Override PartName=\"/word/document.xml\" "
                    "ContentType=\"application/"
                    "vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/>" +
                        std::string(header
                                        ? "<Override PartName=\"/word/header1.xml\" "
                                          "ContentType=\"application/"
                                          "vnd.openxmlformats-officedocument.wordprocessingml.header+xml\"/>"
                                        : "") +
                        "</Types>");
    package.SetPart(
        "_rels/.rels",
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>"
        "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
        "<Relationship Id=\"rId1\" "
        "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" "
        "Target=\"word/document.xml\"/></Relationships>");
    // The section properties must be the last child of the body, so they are joined on after
    // bodyXml. Inside them the header reference has to come before the page size.
    std::string sect = "<w:sectPr>";
    if (header)
        sect += "<w:headerReference w:type=\"default\" r:id=\"rId1\"/>";
    sect += "<w:pgSz w:w=\"11906\" w:h=\"16838\"/></w:sectPr>";
    package.SetPart("word/document.xml", "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>"
                                         "<w:document " +
                                             std::string(kWordNs) + "><w:body>" + bodyXml + sect +
                                             "</w:body></w:document>");
    // This rId1 does not clash with the one in _rels/.rels, because ids are unique only within one
    // relationships part. The target is relative to the word folder.
    if (header) {
        package.SetPart(
            "word/_rels/document.xml.rels",
            "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>"
            "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
            "<Relationship Id=\"rId1\" "
            "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/header\" "
            "Target=\"header1.xml\"/></Relationships>");
        package.SetPart("word/header1.xml",
                        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?><w:hdr " +
                            std::string(kWordNs) + ">" + headerXml + "</w:hdr>");
    }
    // A part nobody touches, with bytes a re-serialisation would change.
    package.SetPart("docProps/custom.xml", "<?xml version=\"1.0\"?>\n<x   a='1' >  keep  me </x>\n");
    package.Save(path);
}

// Writes a workbook with the single sheet CPAP. A1 holds its text inline, so no shared strings
// part is needed. C6 has no value but carries style 1, the second entry of cellXfs, which centres
// the content; a test that fills the cell can check that the style survives.
void WriteXlsx(const std::filesystem::path& path) {
    QEL::VY7::Report::COoxmlPackage package;
    // Starts each part, since an XML declaration is only valid at the very beginning of a file.
    const std::string head = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>";
    const std::string main = "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"";
    const std::string rel = "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"";
    // Common beginning of the three override types; each use completes it after the dot, for
    // example with worksheet+xml.
    const std::string ct = "application/vnd.openxmlformats-officedocument.spreadsheetml.";
    package.SetPart("[Content_Types].xml",
                    head +
                        "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
                        "<Default Extension=\"rels\" "
                        "ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
                        "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
                        "<Override PartName=\"/xl/workbook.xml\" ContentType=\"" +
                        ct +
                        "sheet.main+xml\"/><Override PartName=\"/xl/worksheets/sheet1.xml\" ContentType=\"" +
                        ct + "worksheet+xml\"/><Override PartName=\"/xl/styles.xml\" ContentType=\"" + ct +
                        "styles+xml\"/></Types>");
    package.SetPart(
        "_rels/.rels",
        head + "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
               "<Relationship Id=\"rId1\" "
               "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
               "officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>");
    package.SetPart("xl/workbook.xml", head + "<workbook " + main + " " + rel +
                                           "><sheets><sheet name=\"CPAP\" sheetId=\"1\" r:id=\"rId1\"/>"
                                           "</sheets></workbook>");
    package.SetPart(
        "xl/_rels/workbook.xml.rels",
        head + "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
               "<Relationship Id=\"rId1\" "
               "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet\" "
               "Target=\"worksheets/sheet1.xml\"/>"
               "<Relationship Id=\"rId2\" "
               "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles\" "
               "Target=\"styles.xml\"/></Relationships>");
    package.SetPart(
        "xl/styles.xml",
        head + "<styleSheet " + main +
            "><fonts count=\"1\"><font><sz val=\"11\"/><name val=\"Calibri\"/></font></fonts>"
            "<fills count=\"2\"><fill><patternFill patternType=\"none\"/></fill>"
            "<fill><patternFill patternType=\"gray125\"/></fill></fills>"
            "<borders count=\"1\"><border><left/><right/><top/><bottom/><diagonal/></border></borders>"
            "<cellStyleXfs count=\"1\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" "
            "borderId=\"0\"/></cellStyleXfs>"
            "<cellXfs count=\"2\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\" "
            "xfId=\"0\"/><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\" "
            "applyAlignment=\"1\"><alignment horizontal=\"center\"/></xf></cellXfs>"
            "<cellStyles count=\"1\"><cellStyle name=\"Normal\" xfId=\"0\" builtinId=\"0\"/>"
            "</cellStyles></styleSheet>");
    package.SetPart(
        "xl/worksheets/sheet1.xml",
        head + "<worksheet " + main + " " + rel +
            "><sheetData><row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>Titration</t></is></c></row>"
            "<row r=\"6\"><c r=\"C6\" s=\"1\"/></row></sheetData></worksheet>");
    package.Save(path);
}

// A file that does not open and a part that does not exist both give an empty string, so a test
// that expects an absent part has to check separately that the file opens.
std::string PartOf(const std::filesystem::path& docx, const std::string& part) {
    QEL::VY7::Report::COoxmlPackage package;
    if (!package.Open(docx))
        return {};
    const std::string* bytes = package.Part(part);
    return bytes ? *bytes : std::string();
}

// Joins the w:t texts of a paragraph without a separator, so a value split over several runs reads
// as one piece, and ends each paragraph with a newline. A missing part has no paragraphs and gives
// an empty string.
std::string TextOf(const std::filesystem::path& docx, const std::string& part) {
    pugi::xml_document xml;
    const std::string bytes = PartOf(docx, part);
    xml.load_buffer(bytes.data(), bytes.size(), pugi::parse_full);
    std::string text;
    for (pugi::xpath_node paragraph : xml.select_nodes("//w:p")) {
        // The leading dot limits the search to this paragraph; //w:t would start at the document
        // root and repeat the whole text for each paragraph.
        for (pugi::xpath_node t : paragraph.node().select_nodes(".//w:t"))
            text += t.node().text().get();
        text += '\n';
    }
    return text;
}

// Counts without overlap, since the search goes on behind each hit: "aa" is found twice in "aaaa".
// The needle must not be empty, because its length is what moves the search forward.
int CountOf(const std::string& haystack, const std::string& needle) {
    int count = 0;
    for (std::size_t pos = haystack.find(needle); pos != std::string::npos;
         pos = haystack.find(needle, pos + needle.size()))
        ++count;
    return count;
}

void WriteBmp(const std::filesystem::path& path, int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::blue);
    // The format is named explicitly, so the extension of the path does not decide the file type.
    image.save(QString::fromStdString(path.string()), "BMP");
}

// Returns the exit code of the shell command, or -1 when it cannot be started or was ended by a
// signal. Only standard output is captured, unless the command redirects its error output there.
// `output` may be null, and it keeps its old value when the pipe cannot be opened.
int RunCommand(const std::string& command, std::string* output) {
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr)
        return -1;
    std::array<char, 4096> buffer{};
    std::string text;
    std::size_t n = 0;
    // Appending by the count from fread keeps zero bytes. The output is read to its end before
    // pclose, which closes the pipe and then waits for the command.
    while ((n = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0)
        text.append(buffer.data(), n);
    const int status = ::pclose(pipe);
    if (output != nullptr)
        *output = text;
    // pclose returns a wait status, not the exit code, and WEXITSTATUS has a meaning only after a
    // normal exit.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The shell's own command -v exits with 0 only when the name resolves, and the redirections keep
// its answer out of the test log. The name becomes part of the command line as it is, so it has to
// be a plain program name.
bool HasProgram(const std::string& name) {
    return RunCommand("command -v " + name + " >/dev/null 2>&1") == 0;
}

} // namespace ReportKitTest
