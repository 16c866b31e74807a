/*
 * Looks up the video of a record folder and drives a player with it. Start and the play command
 * both search the folder and hand the path to the player; Start then waits, pauses and goes to the
 * first position, while play goes to the review position without pausing. A seek message pauses
 * first and then moves.
 */
#include "analysis/panes/CVideoPane.h"

#include "analysis/shell/AnalysisMessages.h"

#include <system_error>

namespace QEL::VY7::Analysis::Panes {

CVideoPane::CVideoPane(std::filesystem::path recordFolder, PaneLinks links, CIVideoPlayerControl& player,
                       std::function<void(int)> wait)
    : m_folder(std::move(recordFolder)), m_links(std::move(links)), m_player(player),
      m_wait(std::move(wait)) {}

std::filesystem::path CVideoPane::FindVideoFile(const std::filesystem::path& folder) {
    std::string chosen;
    std::error_code error;
    // The error-code overloads keep a missing or unreadable folder from throwing here; the loop
    // ends and the names seen so far decide.
    for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end;
         it.increment(error)) {
        if (it->is_directory(error))
            continue;
        const std::string name = it->path().filename().string();
        const std::size_t dot = name.rfind('.');
        // A name without a dot counts as its own extension, so a file called just "rmvb" matches;
        // case matters.
        const std::string extension = dot == std::string::npos ? name : name.substr(dot + 1);
        if (extension == "rmvb" && (chosen.empty() || name.size() < chosen.size()))
            chosen = name;
    }
    return chosen.empty() ? folder : folder / chosen;
}

void CVideoPane::Start() {
    m_player.StartPlayVideoFile(FindVideoFile(m_folder).string());
    if (m_wait)
        m_wait(kOpenWaitMs);
    m_player.PausePlayVideoFile();
    m_player.SetPlayedTimeByView(kFirstPosition, true);
}

bool CVideoPane::OnCommand(int command) {
    switch (command) {
        case kCommandSlower:
            m_player.PlaySlowByStep(1);
            return true;
        case kCommandPlay:
            // The folder is looked at again: the video may have come since.
            m_player.StartPlayVideoFile(FindVideoFile(m_folder).string());
            // The review position comes in seconds: 90 becomes 90000 ms.
            m_player.SetPlayedTimeByView(static_cast<std::uint32_t>(m_links.ReviewPosition()) * 1000u, true);
            return true;
        case kCommandPause:
            m_player.PausePlayVideoFile();
            return true;
        case kCommandFaster:
            m_player.PlayFastByStep(1);
            return true;
        default:
            return false;
    }
}

void CVideoPane::Seek(std::uint32_t milliseconds) {
    m_player.PausePlayVideoFile();
    m_player.SetPlayedTimeByView(milliseconds, true);
}

Win32::LRESULT CVideoPane::Handle(Win32::UINT message, Win32::WPARAM, Win32::LPARAM lParam, bool& handled) {
    // Tells the caller whether the message was taken, since the result is 0 either way.
    handled = message == UWM_VIDEO_SEEK;
    if (handled)
        Seek(static_cast<std::uint32_t>(lParam));
    return 0;
}

} // namespace QEL::VY7::Analysis::Panes
