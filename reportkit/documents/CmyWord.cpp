/*
 * Fills in a .docx document: it replaces markers, inserts pictures and embeds workbooks, then
 * saves and shows the result. Open parses the body, headers and footers into trees that the edits
 * change in place, while new media and relationships go into the package at once; SaveAs joins the
 * two by writing the trees back as parts. Replace and GoToBookmark set the selection where
 * InsertPicture works, so one of them must succeed first, while InsertExcelObject makes its own
 * through Replace. The free functions beside the class hand a file to a program and name office
 * editions.
 */
#include "reportkit/documents/CmyWord.h"

#include "platform/log/CQelLog.h"
#include "platform/ui/CMessageBox.h"
#include "reportkit/ReportModule.h"
#include "reportkit/documents/COoxmlPackage.h"
#include "reportkit/documents/OoxmlParts.h"

#include <QBuffer>
#include <QDesktopServices>
#include <QImage>
#include <QMimeDatabase>
#include <QProcess>
#include <QUrl>

#include <pugixml.hpp>

#include <algorithm>
#include <map>
#include <sstream>

namespace QEL::VY7::Report {

namespace {

// A function-local static is built on first use, so an opener can be set even while other static
// objects are still being initialised.
DocumentOpener& Opener() {
    static DocumentOpener opener;
    return opener;
}

// The message of `key` in the report's language.
void WordMessage(const char* key) {
    QEL::UI::CMessageBox::ShowText(nullptr, ReportText(key), "", QEL::UI::MessageButtons::Ok,
                                   QEL::UI::MessageIcon::None);
}

// Accepts the body and the headers and footers lying directly in word/, such as
// "word/header1.xml". The search for a slash starts at 5, just past "word/", and so refuses names
// in deeper folders.
bool IsSearchedPart(const std::string& name) {
    if (name == "word/document.xml")
        return true;
    for (const char* prefix : {"word/header", "word/footer"})
        if (name.rfind(prefix, 0) == 0 && name.size() > 4 && name.compare(name.size() - 4, 4, ".xml") == 0 &&
            name.find('/', 5) == std::string::npos)
            return true;
    return false;
}

// The w:t nodes of a paragraph, without those of paragraphs nested in it.
std::vector<pugi::xml_node> TextNodes(pugi::xml_node paragraph) {
    std::vector<pugi::xml_node> nodes;
    // A text box puts whole paragraphs inside a run of the outer one. Each w:t is therefore traced
    // up to its nearest w:p and kept only when that is the paragraph asked for; inner text is
    // picked up when its own paragraph is handled.
    struct Walker : pugi::xml_tree_walker {
        pugi::xml_node root;
        std::vector<pugi::xml_node>* out = nullptr;
        bool for_each(pugi::xml_node& node) override {
            if (node.type() != pugi::node_element || std::string_view(node.name()) != "w:t")
                return true;
            pugi::xml_node up = node.parent();
            while (up && std::string_view(up.name()) != "w:p")
                up = up.parent();
            if (up == root)
                out->push_back(node);
            // Returning true lets the traversal go on; false would end it at this node.
            return true;
        }
    } walker;
    walker.root = paragraph;
    walker.out = &nodes;
    paragraph.traverse(walker);
    return nodes;
}

// Changes only ASCII letters and keeps the byte length, so a position found in the lowered text
// also holds in the original. The bytes of multi-byte UTF-8 characters pass through unchanged,
// which leaves the search case-sensitive for accented letters.
std::string Lower(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return text;
}

void SetText(pugi::xml_node textNode, const std::string& text) {
    textNode.text().set(text.c_str());
    // Text cut at a marker may begin or end with a blank, which a reader may drop without this
    // attribute.
    if (!textNode.attribute("xml:space"))
        textNode.append_attribute("xml:space") = "preserve";
}

// Collects the paragraphs, nested ones included, before the caller edits them. The leading //
// searches the whole document, whichever of its nodes is passed. pugixml compares names literally,
// so the file has to use the w: prefix.
void Paragraphs(pugi::xml_node root, std::vector<pugi::xml_node>& out) {
    for (pugi::xpath_node hit : root.select_nodes("//w:p"))
        out.push_back(hit.node());
}

} // namespace

void SetDocumentOpener(DocumentOpener opener) {
    Opener() = std::move(opener);
}

bool OpenDocument(const std::filesystem::path& path) {
    // An opener that has been set replaces the desktop lookup entirely, and its answer is passed
    // on.
    if (Opener())
        return Opener()(path);
    const QString file = QString::fromStdString(path.string());
    // xdg-open starts even when no program takes the file and tells only
    // through its exit status, later: the desktop's table is asked first.
    QProcess query;
    query.start(QStringLiteral("xdg-mime"), {QStringLiteral("query"), QStringLiteral("default"),
                                             QMimeDatabase().mimeTypeForFile(file).name()});
    // Only a finished query with an empty answer counts as "no program". If xdg-mime cannot be
    // started or takes too long, the file is still handed to the desktop.
    if (query.waitForStarted(3000) && query.waitForFinished(5000) &&
        query.readAllStandardOutput().trimmed().isEmpty())
        return false;
    return QDesktopServices::openUrl(QUrl::fromLocalFile(file));
}

void ShowDocument(QWidget* owner, const std::filesystem::path& path) {
    if (OpenDocument(path))
        return;
    QEL_LOG_INFO("report: no program opens %s", path.string().c_str());
    QEL::UI::CMessageBox::ShowText(owner,
                                   ReportText("REPORT_ID_TIP_NO_PROGRAM_OPENS_REPORT") + "\n" + path.string(),
                                   "", QEL::UI::MessageButtons::Ok, QEL::UI::MessageIcon::Information);
}

std::string OfficeEditionText(int version) {
    switch (version) {
        case 0:
        case 1:
        case 2:
        case 3:
        case 5:
            return ReportText("REPORT_ID_OFFICE_BEFORE_95");
        case 6:
            return "Office 95";
        case 8:
            return "Office 97";
        case 9:
            return "Office 2000";
        case 10:
            return "Office XP";
        case 11:
            return "Office 2003";
        case 12:
            return "Office 2007";
        case 13:
        case 14:
        case 15:
            return "Office 2010";
        default:
            return ReportText("REPORT_ID_OFFICE_AFTER_2010");
    }
}

// Nothing is looked up: the version is fixed at 16, which falls into the default branch of
// OfficeEditionText.
int GetOfficeVersion(std::string& text, int& version) {
    version = 16;
    text = OfficeEditionText(version);
    return 1;
}

// The selection nodes are handles into the trees owned by parts and become invalid when parts is
// cleared. The trees are held by pointer, so they stay at their address while the vector grows.
struct CmyWord::State {
    std::filesystem::path path;
    COoxmlPackage package;
    // Parsed searched parts, by part name, in search order.
    std::vector<std::pair<std::string, std::unique_ptr<pugi::xml_document>>> parts;
    // Where the next picture goes: after `run` (w:r, or a node whose parent
    // takes runs) and, when `textNode` is set, inside it after `offset` bytes.
    std::string selectionPart;
    pugi::xml_node selectionRun;
    pugi::xml_node selectionText;
    std::size_t selectionOffset = 0;
    int pictureCount = 0;

    // Gives null for a part that was not parsed, which includes the empty selectionPart before a
    // first selection.
    pugi::xml_document* Xml(const std::string& name) {
        for (auto& [partName, xml] : parts)
            if (partName == name)
                return xml.get();
        return nullptr;
    }
};

CmyWord::CmyWord() : m_state(std::make_shared<State>()) {}

CmyWord::~CmyWord() = default;

int CmyWord::Open(const std::filesystem::path& path, int /*readOnly*/, int /*addToRecent*/) {
    State& state = *m_state;
    // The selection is dropped together with the trees, since its handles would point into freed
    // memory.
    state.parts.clear();
    state.selectionRun = {};
    state.selectionText = {};
    if (!state.package.Open(path) || !state.package.HasPart("word/document.xml")) {
        QEL_LOG_WARN("report: %s", std::string("cannot open the document " + path.string() + ": " +
                                               state.package.LastError())
                                       .c_str());
        WordMessage("REPORT_ID_TIP_DOCUMENT_OPEN_FAILED");
        state.parts.clear();
        state.package = COoxmlPackage();
        return 0;
    }
    std::vector<std::string> names = state.package.PartNames();
    // Moves the body to the front and leaves the other parts in their order, so Replace,
    // GoToBookmark and Text reach the body before headers and footers.
    std::stable_partition(names.begin(), names.end(),
                          [](const std::string& n) { return n == "word/document.xml"; });
    for (const std::string& name : names) {
        if (!IsSearchedPart(name))
            continue;
        auto xml = std::make_unique<pugi::xml_document>();
        const std::string* bytes = state.package.Part(name);
        // One unreadable part fails the whole open and discards the parts already parsed, so the
        // edits do not run on half a document.
        if (!xml->load_buffer(bytes->data(), bytes->size(), pugi::parse_full)) {
            QEL_LOG_WARN("report: %s",
                         std::string("unreadable part " + name + " in " + path.string()).c_str());
            WordMessage("REPORT_ID_TIP_DOCUMENT_OPEN_FAILED");
            state.parts.clear();
            state.package = COoxmlPackage();
            return 0;
        }
        state.parts.emplace_back(name, std::move(xml));
    }
    state.path = path;
    return 1;
}

bool CmyWord::IsOpen() const {
    return m_state->package.IsOpen();
}

bool CmyWord::ReplaceText(const std::string& findText, const std::string& replaceWith) {
    return Replace(findText, replaceWith, true);
}

// Replaces markers without regard to ASCII case, even when a marker is spread over several runs.
// The w:t texts of a paragraph are joined, the marker is found in the joined text, and its
// position is mapped back to the nodes. Paragraphs are searched one by one, so a marker running
// across two is not found. With all false it stops after the first hit.
bool CmyWord::Replace(const std::string& findText, const std::string& replaceWith, bool all) {
    State& state = *m_state;
    if (findText.empty() || !state.package.IsOpen())
        return false;
    const std::string needle = Lower(findText);
    bool replaced = false;
    for (auto& [name, xml] : state.parts) {
        std::vector<pugi::xml_node> paragraphs;
        Paragraphs(xml->document_element(), paragraphs);
        for (pugi::xml_node paragraph : paragraphs) {
            std::size_t from = 0;
            while (true) {
                // Read again on each pass, because the previous replacement changed the texts and
                // with them the start offsets.
                const std::vector<pugi::xml_node> nodes = TextNodes(paragraph);
                std::string joined;
                std::vector<std::size_t> starts;
                for (pugi::xml_node node : nodes) {
                    starts.push_back(joined.size());
                    joined += node.text().get();
                }
                const std::size_t pos = Lower(joined).find(needle, from);
                if (pos == std::string::npos)
                    break;
                const std::size_t end = pos + needle.size(); // one past the marker
                // first becomes the last node starting at or before the marker, last the last node
                // starting before its end. For "Mr #NA" and "ME# here" with the marker "#NAME#",
                // starts is 0 and 6, pos is 3 and end is 9, so first is 0 and last is 1.
                std::size_t first = 0;
                while (first + 1 < nodes.size() && starts[first + 1] <= pos)
                    ++first;
                std::size_t last = first;
                while (last + 1 < nodes.size() && starts[last + 1] < end)
                    ++last;
                const std::string firstText = nodes[first].text().get();
                const std::string lastText = nodes[last].text().get();
                // The replacement takes the format of the run where the marker began. In the
                // example above, replacing with "X" leaves "Mr X" in the first node and, cut at 9
                // - 6 = 3, " here" in the last; nodes in between are emptied but kept.
                std::string head = firstText.substr(0, pos - starts[first]) + replaceWith;
                const std::string tail = lastText.substr(end - starts[last]);
                if (first == last) {
                    SetText(nodes[first], head + tail);
                } else {
                    SetText(nodes[first], head);
                    for (std::size_t k = first + 1; k < last; ++k)
                        SetText(nodes[k], "");
                    SetText(nodes[last], tail);
                }
                // The first hit becomes the selection, just behind the inserted text. Later hits
                // lie after that point, so the offset stays right while they are replaced.
                if (!replaced) {
                    state.selectionPart = name;
                    state.selectionRun = nodes[first].parent();
                    state.selectionText = nodes[first];
                    state.selectionOffset = head.size();
                }
                replaced = true;
                if (!all)
                    return true;
                // The search goes on behind the inserted text, so a replacement that contains its
                // own marker does not loop for ever.
                from = pos + replaceWith.size();
            }
        }
    }
    return replaced;
}

int CmyWord::GoToBookmark(const std::string& name) {
    State& state = *m_state;
    for (auto& [partName, xml] : state.parts) {
        const std::string query = "//w:bookmarkStart[@w:name='" + name + "']";
        // A quote in the name would end the string inside the XPath query, so such a name is
        // treated as not found.
        if (name.find('\'') != std::string::npos)
            return 0;
        pugi::xpath_node hit = xml->select_node(query.c_str());
        if (!hit)
            continue;
        state.selectionPart = partName;
        // The selection is the bookmarkStart element itself, not a run. The empty selectionText
        // tells PrepareInsertion that there is no text to split. When no part has the bookmark,
        // the earlier selection stays.
        state.selectionRun = hit.node();
        state.selectionText = {};
        state.selectionOffset = 0;
        return 1;
    }
    return 0;
}

namespace {

// Appends a relationship to the rels part of `partName`, returns its id.
std::string AddRelationship(COoxmlPackage& package, const std::string& partName, const std::string& type,
                            const std::string& target) {
    // Relationships sit in a _rels folder beside their part: "word/document.xml" has
    // "word/_rels/document.xml.rels".
    const std::size_t slash = partName.rfind('/');
    const std::string relsName =
        partName.substr(0, slash + 1) + "_rels/" + partName.substr(slash + 1) + ".rels";
    pugi::xml_document rels;
    if (const std::string* bytes = package.Part(relsName))
        rels.load_buffer(bytes->data(), bytes->size(), pugi::parse_full);
    pugi::xml_node root = rels.child("Relationships");
    // A part that had no relationships yet, as is common for a header, gets a new rels document
    // with declaration and root.
    if (!root) {
        pugi::xml_node declaration = rels.prepend_child(pugi::node_declaration);
        declaration.append_attribute("version") = "1.0";
        declaration.append_attribute("encoding") = "UTF-8";
        declaration.append_attribute("standalone") = "yes";
        root = rels.append_child("Relationships");
        root.append_attribute("xmlns") = "http://schemas.openxmlformats.org/package/2006/relationships";
    }
    std::string id;
    // Takes the first number not used in this part. Ids need to be unique only within one rels
    // part, so a header and the body may both hold rIdReport1.
    for (int n = 1;; ++n) {
        id = "rIdReport" + std::to_string(n);
        if (!root.find_child_by_attribute("Relationship", "Id", id.c_str()))
            break;
    }
    pugi::xml_node relation = root.append_child("Relationship");
    relation.append_attribute("Id") = id.c_str();
    relation.append_attribute("Type") = type.c_str();
    relation.append_attribute("Target") = target.c_str();
    package.SetPart(relsName, OoxmlToString(rels));
    return id;
}

// cx and cy are in EMU and appear twice, as the space in the line and as the size of the shape.
// The drawing prefixes are declared in the fragment, so it does not depend on the document's root
// declaring them; only w: is taken from there.
std::string PictureRunXml(const std::string& relationId, int id, long long cx, long long cy) {
    std::ostringstream xml;
    xml << "<w:r><w:drawing><wp:inline distT=\"0\" distB=\"0\" distL=\"0\" distR=\"0\" "
           "xmlns:wp=\"http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing\">"
        << "<wp:extent cx=\"" << cx << "\" cy=\"" << cy << "\"/>"
        << "<wp:docPr id=\"" << id << "\" name=\"Picture " << id << "\"/>"
        << "<wp:cNvGraphicFramePr><a:graphicFrameLocks "
           "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" noChangeAspect=\"1\"/>"
           "</wp:cNvGraphicFramePr>"
        << "<a:graphic xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\">"
           "<a:graphicData uri=\"http://schemas.openxmlformats.org/drawingml/2006/picture\">"
           "<pic:pic xmlns:pic=\"http://schemas.openxmlformats.org/drawingml/2006/picture\">"
        << "<pic:nvPicPr><pic:cNvPr id=\"" << id << "\" name=\"report" << id
        << ".png\"/><pic:cNvPicPr/></pic:nvPicPr>"
        << "<pic:blipFill><a:blip r:embed=\"" << relationId
        << "\" xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"/>"
           "<a:stretch><a:fillRect/></a:stretch></pic:blipFill>"
        << "<pic:spPr><a:xfrm><a:off x=\"0\" y=\"0\"/><a:ext cx=\"" << cx << "\" cy=\"" << cy
        << "\"/></a:xfrm><a:prstGeom prst=\"rect\"><a:avLst/></a:prstGeom></pic:spPr>"
        << "</pic:pic></a:graphicData></a:graphic></wp:inline></w:drawing></w:r>";
    return xml.str();
}

} // namespace

// Makes a place for a new run at the selection and returns the node the run
// goes after (inside a paragraph).
static pugi::xml_node PrepareInsertion(pugi::xml_node& run, pugi::xml_node& text, std::size_t offset) {
    if (text) {
        const std::string whole = text.text().get();
        // With "Photo: here" and offset 7, the run keeps "Photo: " and a copy behind it takes
        // "here". At the end of the text nothing is split and the new run simply follows.
        if (offset < whole.size()) {
            // Split the run: the part after the selection goes to a copy.
            pugi::xml_node copy = run.parent().insert_copy_after(run, run);
            // The copy must hold only what comes after the selection, so children before its text
            // are removed. w:rPr stays, or the second half would lose its formatting. next is read
            // before a removal makes child invalid.
            for (pugi::xml_node child = copy.first_child(); child;) {
                pugi::xml_node next = child.next_sibling();
                if (std::string_view(child.name()) == "w:t") {
                    SetText(child, whole.substr(offset));
                    break;
                }
                if (std::string_view(child.name()) != "w:rPr")
                    copy.remove_child(child);
                child = next;
            }
            SetText(text, whole.substr(0, offset));
            // What followed the text now lives in the copy and would appear twice if it stayed
            // here.
            for (pugi::xml_node child = text.next_sibling(); child;) {
                pugi::xml_node next = child.next_sibling();
                run.remove_child(child);
                child = next;
            }
        }
        return run;
    }
    // A bookmark: inside a paragraph the run follows it, elsewhere a new
    // paragraph does.
    if (std::string_view(run.parent().name()) == "w:p")
        return run;
    // The new paragraph is handed back through run, and the null result tells the caller to append
    // inside it instead of after it.
    pugi::xml_node paragraph = run.parent().insert_child_after("w:p", run);
    run = paragraph;
    return pugi::xml_node();
}

void CmyWord::InsertPicture(const std::filesystem::path& path) {
    State& state = *m_state;
    // Without a selection there is no place for the picture. This and the file checks come before
    // any change, so a missing or unreadable picture leaves the document as it was.
    pugi::xml_document* xml = state.Xml(state.selectionPart);
    if (xml == nullptr || !state.selectionRun)
        return;
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error))
        return;
    QImage image(QString::fromStdString(path.string()));
    if (image.isNull()) {
        QEL_LOG_WARN("report: %s", std::string("unreadable picture " + path.string()).c_str());
        return;
    }
    // The picture is encoded as PNG whatever its source format, to match the .png name and the
    // content type registered below.
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    ++state.pictureCount;
    std::string media;
    // Counting starts at this picture's number and skips names the document already uses, so
    // existing media is not overwritten.
    for (int n = state.pictureCount;; ++n) {
        media = "media/report" + std::to_string(n) + ".png";
        if (!state.package.HasPart("word/" + media))
            break;
    }
    state.package.SetPart("word/" + media,
                          std::string(png.constData(), static_cast<std::size_t>(png.size())));
    EnsureDefaultContentType(state.package, "png", "image/png");
    const std::string relation =
        AddRelationship(state.package, state.selectionPart,
                        "http://schemas.openxmlformats.org/officeDocument/2006/relationships/image", media);

    // 96 dots per inch, at most 16 cm wide.
    constexpr long long emuPerPixel = 9525;
    constexpr long long maxWidth = 5760000;
    long long cx = image.width() * emuPerPixel;
    long long cy = image.height() * emuPerPixel;
    // The height is scaled first, while cx still holds the old width. A picture of 1200 x 600
    // pixels starts at 11430000 x 5715000 and becomes 5760000 x 2880000. Multiplying before
    // dividing keeps the precision, and long long has room for the product.
    if (cx > maxWidth) {
        cy = cy * maxWidth / cx;
        cx = maxWidth;
    }
    pugi::xml_document fragment;
    const std::string runXml = PictureRunXml(relation, 5000 + state.pictureCount, cx, cy);
    fragment.load_buffer(runXml.data(), runXml.size(), pugi::parse_full);

    // This call may split the run or change selectionRun, so the parent is looked up only
    // afterwards.
    pugi::xml_node after = PrepareInsertion(state.selectionRun, state.selectionText, state.selectionOffset);
    pugi::xml_node inserted =
        after ? state.selectionRun.parent().insert_copy_after(fragment.first_child(), after)
              : state.selectionRun.append_copy(fragment.first_child());
    // The picture becomes the selection, so further pictures follow it in the order of the calls.
    state.selectionRun = inserted;
    state.selectionText = {};
}

void CmyWord::InsertExcelObject(const std::string& findText, const std::filesystem::path& path,
                                const std::filesystem::path& previewPicture) {
    State& state = *m_state;
    // Removing the marker also sets the selection, which decides the part and paragraph used
    // below. Without the marker nothing is inserted.
    if (!Replace(findText, "", false))
        return;
    pugi::xml_document* xml = state.Xml(state.selectionPart);
    std::string workbook;
    if (!ReadWholeFile(path, workbook) || xml == nullptr)
        return;
    QImage preview(QString::fromStdString(previewPicture.string()));
    // Without a readable preview a white one stands in. The comma keeps both steps under the if,
    // and the fill is needed because a new QImage holds undefined pixels.
    if (preview.isNull())
        preview = QImage(320, 120, QImage::Format_RGB32), preview.fill(Qt::white);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    preview.save(&buffer, "PNG");

    std::string embedded;
    // Embedded workbooks and their previews are numbered separately, each taking the first name
    // free in the package.
    for (int n = 1;; ++n) {
        embedded = "embeddings/Microsoft_Excel_Worksheet" + std::to_string(n) + ".xlsx";
        if (!state.package.HasPart("word/" + embedded))
            break;
    }
    std::string media;
    for (int n = 1;; ++n) {
        media = "media/workbook" + std::to_string(n) + ".png";
        if (!state.package.HasPart("word/" + media))
            break;
    }
    state.package.SetPart("word/" + embedded, workbook);
    state.package.SetPart("word/" + media,
                          std::string(png.constData(), static_cast<std::size_t>(png.size())));
    EnsureDefaultContentType(state.package, "png", "image/png");
    EnsureDefaultContentType(state.package, "xlsx",
                             "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet");
    // The object needs two relationships, one to the embedded workbook and one to the preview
    // shown in its place. Both are added to the selected part, because an r:id is resolved in the
    // rels of the part that contains it.
    const std::string packageId = AddRelationship(
        state.package, state.selectionPart,
        "http://schemas.openxmlformats.org/officeDocument/2006/relationships/package", embedded);
    const std::string pictureId =
        AddRelationship(state.package, state.selectionPart,
                        "http://schemas.openxmlformats.org/officeDocument/2006/relationships/image", media);

    const double widthPt = preview.width() * 0.75;
    const double heightPt = preview.height() * 0.75;
    // Shared by all documents of the process, so several objects in one document get different
    // ids. The shape's id and the ShapeID of the OLE object must be equal, as this ties the
    // preview to the workbook.
    static int objectId = 1000;
    ++objectId;
    std::ostringstream object;
    object << "<w:p><w:r><w:object xmlns:v=\"urn:schemas-microsoft-com:vml\" "
              "xmlns:o=\"urn:schemas-microsoft-com:office:office\" "
              "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\" "
           << "w:dxaOrig=\"" << static_cast<int>(widthPt * 20) << "\" w:dyaOrig=\""
           << static_cast<int>(heightPt * 20) << "\">"
           << "<v:shape id=\"_x0000_i" << objectId << "\" type=\"#_x0000_t75\" style=\"width:" << widthPt
           << "pt;height:" << heightPt << "pt\" o:ole=\"\"><v:imagedata r:id=\"" << pictureId
           << "\" o:title=\"\"/></v:shape>"
           << "<o:OLEObject Type=\"Embed\" ProgID=\"Excel.Sheet.12\" ShapeID=\"_x0000_i" << objectId
           << "\" DrawAspect=\"Content\" ObjectID=\"_" << 1600000000 + objectId << "\" r:id=\"" << packageId
           << "\"/></w:object></w:r></w:p>";
    pugi::xml_document fragment;
    const std::string fragmentXml = object.str();
    fragment.load_buffer(fragmentXml.data(), fragmentXml.size(), pugi::parse_full);
    // The fragment is a whole paragraph and cannot go inside another, so the code climbs from the
    // run to its w:p and inserts behind it. Text before and after the marker stays together above
    // the object.
    pugi::xml_node paragraph = state.selectionRun;
    while (paragraph && std::string_view(paragraph.name()) != "w:p")
        paragraph = paragraph.parent();
    if (!paragraph)
        return;
    paragraph.parent().insert_copy_after(fragment.first_child(), paragraph);
}

void CmyWord::Show() {
    if (!m_state->package.IsOpen()) {
        WordMessage("REPORT_ID_TIP_DOCUMENT_NOT_OPEN");
        return;
    }
    // Saved first, because the other program reads the file on disk and not the trees held here.
    Save();
    OpenDocument(m_state->path);
}

int CmyWord::SaveAs(const std::filesystem::path& path, int /*format*/) {
    State& state = *m_state;
    if (!state.package.IsOpen()) {
        WordMessage("REPORT_ID_TIP_DOCUMENT_SAVE_FAILED");
        return 0;
    }
    // Text edits exist only in the parsed trees until this loop writes them into the package.
    for (auto& [name, xml] : state.parts)
        state.package.SetPart(name, OoxmlToString(*xml));
    if (!state.package.Save(path)) {
        QEL_LOG_WARN("report: %s",
                     std::string("cannot save " + path.string() + ": " + state.package.LastError()).c_str());
        WordMessage("REPORT_ID_TIP_DOCUMENT_SAVE_FAILED");
        return 0;
    }
    // Changed only after a successful save, so later Save and Show calls use the new file, while a
    // failed save leaves the old path in place.
    state.path = path;
    return 1;
}

void CmyWord::Save() {
    if (!m_state->package.IsOpen()) {
        WordMessage("REPORT_ID_TIP_DOCUMENT_NOT_OPEN");
        return;
    }
    // The second argument has no effect, as SaveAs ignores its format.
    SaveAs(m_state->path, 16);
}

std::string CmyWord::Text() const {
    std::string text;
    // Body text comes first, then headers and footers, with a line break after each paragraph. A
    // text box paragraph gives lines of its own and is not repeated in the outer one, since
    // TextNodes leaves it out there.
    for (auto& [name, xml] : m_state->parts) {
        std::vector<pugi::xml_node> paragraphs;
        Paragraphs(xml->document_element(), paragraphs);
        for (pugi::xml_node paragraph : paragraphs) {
            for (pugi::xml_node node : TextNodes(paragraph))
                text += node.text().get();
            text += '\n';
        }
    }
    return text;
}

} // namespace QEL::VY7::Report
