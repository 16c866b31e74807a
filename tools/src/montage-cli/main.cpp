// montage-cli: reads and edits "Protocol.xml" through the MontageEditor
// library, for tests and for people checking montages by hand.
//
//   montage-cli protocols --protocol FILE --model CODE
//   montage-cli channels  --protocol FILE --sysdb FILE --model CODE --montage NAME
//   montage-cli new       --protocol FILE --model CODE --name NAME
//   montage-cli edit      --protocol FILE --model CODE --montage NAME
//                         [--tick LABEL]... [--untick LABEL]... [--toolbar LABEL]... [--save]
//   montage-cli editor    --protocol FILE --sysdb FILE --model CODE [--montage NAME] --screenshot OUT.png
//
// CODE is a device type code, decimal or 0x hexadecimal (0x60004 is the J8
// Pro). Messages the editor would show go to standard error, in English when
// lang/English.lang lies beside the tool (else as their keys). Exit codes: 0
// done, 1 refused or failed (nothing written, or the old file kept), 2 usage.

#include "foundation/devicemodels/DeviceModels.h"
#include "montageeditor/CProcotolDlg.h"
#include "montageeditor/CProtocolConfig.h"
#include "montageeditor/CProtocolEditor.h"
#include "platform/langpack/CQelLangPack.h"
#include "platform/ui/CMessageBox.h"
#include "platform/ui/CWindowPicture.h"

#include <QApplication>
#include <QListWidget>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace fs = std::filesystem;
using namespace QEL::VY7::Montage;

namespace {

// The labels listed for --toolbar are only a help text; Edit looks the given label up in
// kToolbarLabels.
constexpr const char* kUsage =
    "usage: montage-cli protocols --protocol FILE --model CODE\n"
    "       montage-cli channels --protocol FILE --sysdb FILE --model CODE --montage NAME\n"
    "       montage-cli new --protocol FILE --model CODE --name NAME\n"
    "       montage-cli edit --protocol FILE --model CODE --montage NAME\n"
    "                   [--tick LABEL]... [--untick LABEL]... [--toolbar LABEL]... [--save]\n"
    "       montage-cli editor --protocol FILE --sysdb FILE --model CODE [--montage NAME] --screenshot "
    "OUT.png\n"
    "CODE: device type code, decimal or 0x hexadecimal (J8 0x60001 ... J8 Pro 0x60004)\n"
    "--toolbar LABEL: Flow, Sound, Flow-T, Chest-Effort, Abdomen-Effort, SPO2, CPAP, ECG or EEG\n";

enum class EditKind { Tick, Untick, Toolbar };

// The result of Parse. Once Parse has returned true, model is set, and so are montage and name for
// the commands that require them; the command functions read them without a further test.
struct Options {
    std::string command;
    fs::path protocol;
    fs::path sysdb;
    std::optional<unsigned int> model;
    // Optional and not just a string, so that a name given as empty text still counts as given.
    std::optional<std::string> montage;
    std::optional<std::string> name;
    fs::path screenshot;
    // One list for all three kinds, because the edits are carried out in the order of the command
    // line.
    std::vector<std::pair<EditKind, std::string>> edits;
    bool save = false;
};

int Usage(FILE* out, int code) {
    std::fputs(kUsage, out);
    return code;
}

// Reads "0x60004" as hexadecimal and "393220" as decimal, both giving the same code. Signs, blanks
// and a bare "0x" are refused, since every character after the prefix has to be a digit of its
// base.
std::optional<unsigned int> ParseCode(const std::string& text) {
    const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
    const std::string digits = hex ? text.substr(2) : text;
    // Eight digits are at most 0xFFFFFFFF or 99999999, so std::stoul below can neither throw for
    // its range nor get an empty text.
    if (digits.empty() || digits.size() > 8)
        return std::nullopt;
    for (char c : digits) {
        // The character functions are undefined for negative values, which a plain char can hold
        // for bytes above 127; hence the cast.
        if (hex ? !std::isxdigit(static_cast<unsigned char>(c))
                : !std::isdigit(static_cast<unsigned char>(c)))
            return std::nullopt;
    }
    const unsigned long value = std::stoul(digits, nullptr, hex ? 16 : 10);
    if (value > 0xFFFFFFFFul)
        return std::nullopt;
    return static_cast<unsigned int>(value);
}

// Fills `options`; false on anything it does not know or a missing value.
bool Parse(int argc, char** argv, Options& options) {
    if (argc < 2)
        return false;
    options.command = argv[1];
    for (int i = 2; i < argc; ++i) {
        const std::string arg = argv[i];
        // The only option without a value, so it is handled before the test that a value follows.
        if (arg == "--save") {
            options.save = true;
            continue;
        }
        if (i + 1 >= argc)
            return false;
        // The value is taken before the name is known, so an unknown option in last place fails as
        // a missing value and elsewhere in the last else. Tick, untick and toolbar options add up;
        // for the others the later one wins.
        const std::string value = argv[++i];
        if (arg == "--protocol") {
            options.protocol = value;
        } else if (arg == "--sysdb") {
            options.sysdb = value;
        } else if (arg == "--model") {
            options.model = ParseCode(value);
            if (!options.model)
                return false;
        } else if (arg == "--montage") {
            options.montage = value;
        } else if (arg == "--name") {
            options.name = value;
        } else if (arg == "--screenshot") {
            options.screenshot = value;
        } else if (arg == "--tick") {
            options.edits.emplace_back(EditKind::Tick, value);
        } else if (arg == "--untick") {
            options.edits.emplace_back(EditKind::Untick, value);
        } else if (arg == "--toolbar") {
            options.edits.emplace_back(EditKind::Toolbar, value);
        } else {
            return false;
        }
    }
    // From here on the combination is checked: every command needs the protocol file and a model,
    // and each has its own list of options it requires or refuses.
    const bool base = !options.protocol.empty() && options.model.has_value();
    const bool noEdits = options.edits.empty() && !options.save;
    if (options.command == "protocols")
        return base && noEdits && !options.montage && !options.name && options.sysdb.empty();
    if (options.command == "channels")
        return base && noEdits && options.montage && !options.sysdb.empty() && !options.name;
    if (options.command == "new")
        return base && noEdits && options.name && !options.montage;
    if (options.command == "edit")
        return base && options.montage && !options.name && options.screenshot.empty();
    if (options.command == "editor")
        return base && noEdits && !options.sysdb.empty() && !options.screenshot.empty() && !options.name;
    return false;
}

// Used both as the message sink of CProtocolEditor and by the message box hook in Editor, so all
// messages reach standard error in one form.
void PrintMessage(const EditorMessage& message) {
    if (message.caption.empty())
        std::fprintf(stderr, "%s\n", message.text.c_str());
    else
        std::fprintf(stderr, "%s: %s\n", message.caption.c_str(), message.text.c_str());
}

// Tells whether the file can be read and lists the montage for this model, and prints the reason
// if not. The name must match exactly, including case. options.montage has to be set, so Editor
// calls this only when it is.
bool HasMontage(const Options& options) {
    CProtocolConfig config(options.protocol, options.sysdb);
    std::vector<std::string> names;
    if (!config.GetProtocols(*options.model, names)) {
        std::fprintf(stderr, "montage-cli: cannot read %s\n", options.protocol.string().c_str());
        return false;
    }
    if (std::find(names.begin(), names.end(), *options.montage) == names.end()) {
        std::fprintf(stderr, "montage-cli: %s has no montage \"%s\"\n", GetDeviceName(*options.model),
                     options.montage->c_str());
        return false;
    }
    return true;
}

int Protocols(const Options& options) {
    // Only names are read here, so the second path stays empty; Parse refuses --sysdb for this
    // command.
    CProtocolConfig config(options.protocol, {});
    std::vector<std::string> names;
    if (!config.GetProtocols(*options.model, names)) {
        std::fprintf(stderr, "montage-cli: cannot read %s\n", options.protocol.string().c_str());
        return 1;
    }
    for (const std::string& name : names)
        std::printf("%s\n", name.c_str());
    return 0;
}

int Channels(const Options& options) {
    // Asked first so that an unreadable file or an unknown montage gets its own message before the
    // channels are read.
    if (!HasMontage(options))
        return 1;
    CProtocolConfig config(options.protocol, options.sysdb);
    std::vector<std::uint32_t> codes;
    if (!config.GetChannels(*options.model, *options.montage, codes))
        return 1;
    for (std::size_t i = 0; i < codes.size(); ++i)
        std::printf(i == 0 ? "%u" : " %u", codes[i]);
    std::printf("\n");
    return 0;
}

// Turns the editor's result into an exit code. A missing device and an unreadable file get their
// text here; other refusals add none, and what the editor itself reports comes through
// PrintMessage.
int New(const Options& options) {
    CProtocolEditor editor(*options.model, options.protocol);
    editor.SetMessageSink(PrintMessage);
    switch (editor.CreateProtocol(GetDeviceName(*options.model), *options.name)) {
        case NewProtocolResult::Added:
            return 0;
        case NewProtocolResult::NoDevice:
            std::fprintf(stderr, "montage-cli: the file has no device \"%s\"\n",
                         GetDeviceName(*options.model));
            return 1;
        case NewProtocolResult::NoFile:
            std::fprintf(stderr, "montage-cli: cannot read %s\n", options.protocol.string().c_str());
            return 1;
        default:
            return 1;
    }
}

// Groups are counted from 1 in the output, and an empty group still prints its line, so the
// numbers keep their places.
void PrintGroups(const CProtocolEditor& editor) {
    const CProtocolEditor::Groups& groups = editor.GetGroups();
    for (std::size_t k = 0; k < groups.size(); ++k) {
        std::printf("group %zu:", k + 1);
        for (const std::string& label : groups[k])
            std::printf(" %s", label.c_str());
        std::printf("\n");
    }
}

// Carries out the edits on an editor without a window. The first edit that fails ends the run with
// 1, before Save is reached, so a list of edits is saved as a whole or not at all.
int Edit(const Options& options) {
    if (!HasMontage(options))
        return 1;
    CProtocolEditor editor(*options.model, options.protocol);
    editor.SetMessageSink(PrintMessage);
    editor.Open();
    editor.SelectProtocol(*options.montage);
    for (const auto& [kind, label] : options.edits) {
        if (kind == EditKind::Toolbar) {
            // The position in kToolbarLabels is also the button number handed to the editor, so
            // the order of that table matters. A label not in the table and a button that refuses
            // the press give the same message.
            const auto found = std::find(kToolbarLabels.begin(), kToolbarLabels.end(), label);
            if (found == kToolbarLabels.end() ||
                !editor.PressToolbarButton(static_cast<int>(found - kToolbarLabels.begin()))) {
                std::fprintf(stderr, "montage-cli: the tool bar of %s has no button \"%s\"\n",
                             GetDeviceName(*options.model), label.c_str());
                return 1;
            }
            continue;
        }
        const int item = editor.GetTree().FindItem(label);
        if (item == CProtocolTree::kNone) {
            std::fprintf(stderr, "montage-cli: the tree of %s has no item \"%s\"\n",
                         GetDeviceName(*options.model), label.c_str());
            return 1;
        }
        // The editor is worked by clicks, so the present state is compared first: --tick on an
        // item that is already ticked does nothing, where a click would change it.
        if (editor.GetTree().GetCheck(item) != (kind == EditKind::Tick))
            editor.ClickTreeCheckBox(item);
    }
    // Printed before the save, so the groups appear with and without --save and also when saving
    // fails.
    PrintGroups(editor);
    if (!options.save)
        return 0;
    return editor.Save() == SaveResult::Saved ? 0 : 1;
}

int Editor(const Options& options, int argc, char** argv) {
    // Has to come before the QApplication, which picks its platform when it is constructed. A
    // value already set by the caller is kept, so the window can still be shown on a real display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Message boxes would wait for a click that never comes. The hook prints the text and answers
    // Ok, and it is set before the dialog is made so that boxes raised by its constructor are
    // covered too.
    QEL::UI::CMessageBox::SetAnswerHook([](const QEL::UI::MessageBoxRequest& request) {
        PrintMessage({request.text, request.caption, EditorMessageIcon::None});
        return QEL::UI::MessageAnswer::Ok;
    });
    CProcotolDlg dialog(*options.model, options.protocol);
    if (options.montage) {
        if (!HasMontage(options))
            return 1;
        // The list is found by its object name, so the name in the dialog and the one here must
        // stay the same.
        auto* list = dialog.findChild<QListWidget*>(QStringLiteral("protocolList"));
        const auto rows = list->findItems(QString::fromStdString(*options.montage), Qt::MatchExactly);
        // front() needs at least one row; this relies on HasMontage having found the same exact
        // name in the file. Setting the current item sends the list's change signals, so the
        // dialog can react as it would to a user's choice.
        list->setCurrentItem(rows.front());
        CProtocolConfig config(options.protocol, options.sysdb);
        std::vector<std::uint32_t> codes;
        config.GetChannels(*options.model, *options.montage, codes);
        // The codes come from the file through CProtocolConfig and not from the dialog, on one
        // line such as "channels 21 31".
        std::printf("channels");
        for (std::uint32_t code : codes)
            std::printf(" %u", code);
        std::printf("\n");
    }
    // Shown first so that the layout is in place for the picture. The event loop is never started;
    // the program ends once the picture is written.
    dialog.show();
    if (!QEL::UI::CWindowPicture::SavePng(&dialog, options.screenshot)) {
        std::fprintf(stderr, "montage-cli: cannot write %s\n", options.screenshot.string().c_str());
        return 1;
    }
    std::printf("%s\n", options.screenshot.string().c_str());
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    // Looks through all arguments before Parse, so help works behind any command, even where
    // --help stands as the value of another option.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0)
            return Usage(stdout, 0);
    }
    Options options;
    if (!Parse(argc, argv, options))
        return Usage(stderr, 2);
    // Static because SetCurrent gets its address, and the pack must outlive the commands that use
    // it.
    static QEL::LANGPACK::CQelLangPack english;
    std::error_code error;
    // The link names the real program file, so the language folder is found whatever the working
    // directory is. If the link or the pack cannot be read, no pack is set and the run goes on.
    const fs::path self = fs::read_symlink("/proc/self/exe", error);
    if (!error && english.LoadFile(self.parent_path() / "lang" / "English.lang") == 1)
        QEL::LANGPACK::CQelLangPack::SetCurrent(&english);
    if (options.command == "protocols")
        return Protocols(options);
    if (options.command == "channels")
        return Channels(options);
    if (options.command == "new")
        return New(options);
    if (options.command == "edit")
        return Edit(options);
    // Parse accepts only five commands, so what is left here is "editor".
    return Editor(options, argc, argv);
}
