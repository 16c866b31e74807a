/*
 * Turns one file type into two small text files, a MIME package and a desktop entry, and puts them
 * under the user's data folder. RegeditToSystem first looks for its glob in an existing package
 * and otherwise passes the running program to RegisterFileRelation, which checks its input,
 * escapes each text for the format it goes into and writes both files. RefreshSysIcon is a
 * separate step for the caller, to be run after the files are written.
 */
#include "foundation/utility/CFileAssociation.h"

#include "foundation/utility/CPathHelper.h"
#include "platform/win32/CChildProcess.h"

#include <chrono>
#include <fstream>
#include <iterator>
#include <system_error>
#include <unistd.h>

namespace fs = std::filesystem;

namespace QEL::Util {

namespace {

constexpr char kTypeName[] = "TalvexFile";
constexpr char kExtension[] = ".usr";
constexpr char kDescription[] = "Talvex File";

// A line break in a value would end its line in the desktop entry and start another key. The
// unsigned type keeps UTF-8 bytes above 0x7F from comparing as negative and being refused.
bool HasControlCharacter(const std::string& text) {
    for (unsigned char c : text) {
        if (c < 0x20 || c == 0x7F)
            return true;
    }
    return false;
}

// Lower-case file and MIME name of a type; empty when the name holds anything
// beyond letters, digits, '.', '-' and '_' (it becomes part of file names).
std::string TypeId(const std::string& typeName) {
    std::string id;
    for (char c : typeName) {
        if (c >= 'A' && c <= 'Z')
            id += static_cast<char>(c - 'A' + 'a');
        else if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_' || c == '.')
            id += c;
        else
            return {};
    }
    // A leading dot would make a hidden file, and refusing it also rules out "." and "..".
    if (id.empty() || id.front() == '.')
        return {};
    return id;
}

// Single quotes pass unchanged, so the result belongs in element text or in attributes written
// with double quotes.
std::string XmlEscaped(const std::string& text) {
    std::string escaped;
    for (char c : text) {
        switch (c) {
            case '&':
                escaped += "&amp;";
                break;
            case '<':
                escaped += "&lt;";
                break;
            case '>':
                escaped += "&gt;";
                break;
            case '"':
                escaped += "&quot;";
                break;
            default:
                escaped += c;
        }
    }
    return escaped;
}

// A string value of a desktop entry: a backslash is written as two.
std::string DesktopValue(const std::string& text) {
    std::string escaped;
    for (char c : text) {
        if (c == '\\')
            escaped += '\\';
        escaped += c;
    }
    return escaped;
}

// The program as the first word of an Exec key: in double quotes, with the
// characters that are special inside them escaped, and '%' doubled so that
// it is never read as a field code.
std::string QuotedProgram(const std::string& path) {
    // Two layers of escaping apply, since a reader undoes the string escapes first and the quoting
    // second. A path "/opt/a$b" becomes "/opt/a\$b" in quotes, then "/opt/a\\$b" in the file; one
    // backslash in the path ends up as four.
    std::string quoted = "\"";
    for (char c : path) {
        if (c == '"' || c == '`' || c == '$' || c == '\\')
            quoted += '\\';
        if (c == '%')
            quoted += '%';
        quoted += c;
    }
    quoted += '"';
    return DesktopValue(quoted);
}

// Writes through a temporary file and a rename, so a reader never sees half a file.
bool WriteWhole(const fs::path& file, const std::string& content) {
    std::error_code ec;
    fs::create_directories(file.parent_path(), ec);
    if (ec)
        return false;
    // The temporary file sits beside the target, so the rename stays within one file system.
    const fs::path temporary = file.string() + ".tmp";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out << content;
        // Flushing brings out write errors such as a full disk before the rename can replace the
        // old file.
        if (!out.flush())
            return false;
    }
    fs::rename(temporary, file, ec);
    if (ec) {
        fs::remove(temporary, ec);
        return false;
    }
    return true;
}

void RunQuietly(const std::string& program, const fs::path& folder) {
    // Waits at most 30 seconds and then kills the tool, so a hanging one cannot block the caller
    // for good. A program that does not start is passed over.
    QEL::Win32::CChildProcess child;
    if (child.Start(program, {folder.string()}) && !child.Wait(std::chrono::seconds(30)))
        child.Kill();
}

} // namespace

fs::path CFileAssociation::GetDataFolder() {
    fs::path folder;
    // An empty path stands for failure, and the callers here test for it before building any file
    // name.
    if (CPathHelper::GetAppDataPath(folder) != 1)
        return {};
    return folder;
}

int CFileAssociation::RegeditToSystem() {
    const fs::path data = GetDataFolder();
    if (data.empty())
        return 0;
    const fs::path package = data / "mime" / "packages" / (TypeId(kTypeName) + ".xml");
    std::ifstream existing(package, std::ios::binary);
    if (existing) {
        const std::string content{std::istreambuf_iterator<char>(existing), std::istreambuf_iterator<char>()};
        // This text must match the glob line that RegisterFileRelation writes. If the two drift
        // apart, the type is never recognised as registered and is written again on each call.
        if (content.find(std::string("pattern=\"*") + kExtension + "\"") != std::string::npos)
            return 1;
    }
    std::error_code ec;
    // The link /proc/self/exe names the running program's file, whatever the working directory or
    // the command line.
    const fs::path program = fs::read_symlink("/proc/self/exe", ec);
    if (ec)
        return 0;
    RegisterFileRelation(kExtension, program, kTypeName, program.parent_path() / "Image" / "usr.ico",
                         kDescription);
    return 0;
}

int CFileAssociation::RegisterFileRelation(const std::string& typeKey, const fs::path& programPath,
                                           const std::string& typeName, const fs::path& iconPath,
                                           const std::string& description) {
    const std::string id = TypeId(typeName);
    const std::string program = programPath.string();
    const std::string icon = iconPath.empty() ? program : iconPath.string();
    // A key without a leading dot, or a lone ".", is no extension: the package then declares the
    // type without a glob.
    const bool isExtension = typeKey.size() > 1 && typeKey.front() == '.';
    // All input is checked before anything is written, so a refused call leaves the data folder
    // untouched.
    if (id.empty() || program.empty() || HasControlCharacter(program) || HasControlCharacter(icon) ||
        HasControlCharacter(description) || (isExtension && TypeId(typeKey.substr(1)).empty()))
        return 0;
    const fs::path data = GetDataFolder();
    if (data.empty())
        return 0;
    const std::string mimeType = "application/x-" + id;

    std::string package = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                          "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
                          "  <mime-type type=\"" +
                          mimeType + "\">\n    <comment>" + XmlEscaped(description) + "</comment>\n";
    if (isExtension)
        package += "    <glob pattern=\"*" + XmlEscaped(typeKey) + "\"/>\n";
    package += "  </mime-type>\n</mime-info>\n";

    // The launcher puts the opened file's path in place of %f, and NoDisplay keeps the entry out
    // of application menus while it still serves the MIME type.
    const std::string entry = "[Desktop Entry]\n"
                              "Type=Application\n"
                              "Name=" +
                              DesktopValue(description) + "\nExec=" + QuotedProgram(program) +
                              " %f\n"
                              "Icon=" +
                              DesktopValue(icon) + "\nMimeType=" + mimeType + ";\nNoDisplay=true\n";

    if (!WriteWhole(data / "mime" / "packages" / (id + ".xml"), package))
        return 0;
    if (!WriteWhole(data / "applications" / (id + ".desktop"), entry))
        return 0;
    return 1;
}

void CFileAssociation::RefreshSysIcon() {
    const fs::path data = GetDataFolder();
    if (data.empty())
        return;
    RunQuietly("update-mime-database", data / "mime");
    RunQuietly("update-desktop-database", data / "applications");
}

} // namespace QEL::Util
