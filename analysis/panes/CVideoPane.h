#pragma once
// The video pane without a window: which recording of the record folder it
// plays, and what the toolbar commands and the review's seeks ask of the
// player. The player is the camera video panel (CVideoDlg) behind the small
// interface below, so tests hand in a fake that records the calls.
// Positions are milliseconds from the recording start, which the player
// takes as milliseconds into the file. UI thread only.

#include "analysis/panes/PaneLinks.h"
#include "analysis/panes/analysispanes_export.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

namespace QEL::VY7::Analysis::Panes {

// What the pane asks of the player.
class CIVideoPlayerControl {
public:
    virtual ~CIVideoPlayerControl() = default;
    virtual bool StartPlayVideoFile(const std::string& path) = 0;
    virtual bool PausePlayVideoFile() = 0;
    virtual bool SetPlayedTimeByView(std::uint32_t milliseconds, bool absolute) = 0;
    virtual int PlayFastByStep(int n) = 0;
    virtual int PlaySlowByStep(int n) = 0;
};

class ANALYSISPANES_EXPORT CVideoPane {
public:
    static constexpr int kCommandSlower = 32946;
    static constexpr int kCommandPlay = 32947;
    static constexpr int kCommandPause = 32950;
    static constexpr int kCommandFaster = 32949;
    // The player is paused here after opening.
    static constexpr std::uint32_t kFirstPosition = 2000;
    static constexpr int kOpenWaitMs = 300;

    // `wait` lets the player open the file before the first pause (a real
    // pause of the given milliseconds; tests pass none).
    CVideoPane(std::filesystem::path recordFolder, PaneLinks links, CIVideoPlayerControl& player,
               std::function<void(int ms)> wait = {});

    // The night's video: among the files of the folder whose extension is
    // exactly "rmvb", the one with the shortest name (the first found among
    // equals); the folder itself when there is none.
    static std::filesystem::path FindVideoFile(const std::filesystem::path& folder);

    // Opens the video, plays it for a moment and pauses at 2 s.
    void Start();
    // Toolbar commands; false for another id.
    bool OnCommand(int command);
    // UWM_VIDEO_SEEK: pause there.
    void Seek(std::uint32_t milliseconds);
    Win32::LRESULT Handle(Win32::UINT message, Win32::WPARAM wParam, Win32::LPARAM lParam, bool& handled);

private:
    std::filesystem::path m_folder;
    PaneLinks m_links;
    CIVideoPlayerControl& m_player;
    std::function<void(int)> m_wait;
};

} // namespace QEL::VY7::Analysis::Panes
