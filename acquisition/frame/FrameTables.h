#pragma once
// Small tables of the main window: the span menus, the stage commands and
// the stage panel per recorder model, and the language menu's entries.

#include "acquisition/frame/acquisitionframe_export.h"
#include "platform/win32/Win32Types.h"

#include <string>
#include <vector>

namespace QEL::DAq::Frame {

struct SpanEntry {
    int milliseconds;
    std::string labelKey;
    bool checked;
};

struct StageCommand {
    Win32::UINT id;
    int smallImage;
    unsigned elementKey; // given to SetStage
    int stage;           // stored and listed
};

struct LanguageEntry {
    Win32::UINT id;
    std::string text;
};

class ACQUISITIONFRAME_EXPORT FrameTables {
public:
    // The 17 spans in table order, the one equal to `current` checked.
    static std::vector<SpanEntry> SpanMenu(int current);
    // The label key of a span of the table; empty for any other span.
    static std::string SpanLabelKey(int milliseconds);
    // The span of a menu command (first id of the menu given); -1 outside.
    static int SpanOfCommand(Win32::UINT id, Win32::UINT firstId);

    static const std::vector<StageCommand>& StageCommands();
    static const StageCommand* FindStage(Win32::UINT id);
    // The stage buttons of the history category for a recorder model.
    static std::vector<Win32::UINT> StagePanel(unsigned modelCode);
    // The command a stage number typed as a hot key sends; 0 for none.
    static Win32::UINT StageHotKeyCommand(int stage, unsigned modelCode);

    // At most 101 entries, id 10000 + order, in the library's order.
    static std::vector<LanguageEntry> LanguageMenu(const std::vector<std::pair<int, std::string>>& languages);
};

} // namespace QEL::DAq::Frame
