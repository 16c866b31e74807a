#pragma once
// The history pane: the stored part of the night, reviewed while recording
// goes on. A hypnogram window above a signal window, both driven by the
// review controller this pane is; the review range grows with the recording
// and the page follows the live end unless the user moved away. Keys page
// and auto-scroll, a span menu sets the page width, and changes to events
// and markers go on to the frame's event and marker lists.

#include "acquisition/frame/CHistoryHandlers.h"
#include "acquisition/frame/CHistoryKeys.h"
#include "acquisition/frame/acquisitionframe_export.h"
#include "foundation/uitoolkit/CIUpdateUI.h"
#include "suitecommon/channels/CVY7ChannelHistory.h"
#include "suitecommon/review/CHisCurveController.h"

#include <QWidget>

#include <functional>
#include <memory>

class QSplitter;
class QToolButton;
class QLabel;

namespace QEL::VY7::Curve {
class CKXCurveControl;
}
class CChannelPropBar;
class CEventListBar;
class CMarkerListBar;

namespace QEL::DAq {
class CDeviceHub;
}

namespace QEL::DAq::Frame {

class ACQUISITIONFRAME_EXPORT CHistoryCurveBar : public QWidget,
                                                 public Util::UI::CIUpdateUI,
                                                 public QEL::VY7::Common::CHisCurveController {
    Q_OBJECT
public:
    static constexpr int kFollowLiveMs = 5000;

    // What the pane reaches of the frame.
    struct Links {
        std::function<void()> updateTimeFields;
        std::function<void(unsigned id)> sendCommand; // stage hot keys
        ::CChannelPropBar* properties = nullptr;
        ::CEventListBar* events = nullptr;
        ::CMarkerListBar* markers = nullptr;
    };

    explicit CHistoryCurveBar(CDeviceHub& hub, QWidget* parent = nullptr);
    ~CHistoryCurveBar() override;

    void SetLinks(Links links) { m_links = std::move(links); }
    const Links& GetLinks() const { return m_links; }

    void InitController();
    void SetStartTime(int t);
    void RefreshLive();
    int MoveBy(int step);
    void ForwardChange();
    void OnAutoScrollStep();
    void UpdateSpanCaption();
    void ShowSpanMenu();
    void OnSpan(unsigned id);
    void OnAddCurve();
    void OnDeleteCurve();
    void TimeFieldsChanged();
    int GetPageSpanSetting() const { return m_pageSpan; }
    std::string GetSpanCaption() const;
    bool IsKeyScrolling() const { return m_keys.IsKeyScrolling(); }
    const CHistoryKeys& GetKeys() const { return m_keys; }
    // Key handling as the window gets it (Qt key codes); true when used.
    bool HandleKeyDown(int qtKey, bool autoRepeat);
    bool HandleKeyUp(int qtKey, bool autoRepeat);
    bool HandleChar(char c);

    QEL::VY7::Curve::CKXCurveControl& GetSignalWindow() const { return *m_signal; }
    QEL::VY7::Curve::CKXCurveControl& GetHypnogramWindow() const { return *m_hypnogramWindow; }
    CHistoryCurveHandler& GetCurveHandler() { return m_curveHandler; }
    CVY7ChannelHistory& GetChannelModel() { return m_channels; }
    CDeviceHub& GetHub() const { return m_hub; }

    void OnAutoScrollStop(int direction, int reason) override;
    void OnEventDisplayChange(unsigned code) override;
    void UpdateUI() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    CDeviceHub& m_hub;
    CVY7ChannelHistory m_channels;
    CHistoryCurveHandler m_curveHandler;
    CHistoryStageHandler m_stageHandler;
    QSplitter* m_splitter = nullptr;
    QEL::VY7::Curve::CKXCurveControl* m_hypnogramWindow = nullptr;
    QEL::VY7::Curve::CKXCurveControl* m_signal = nullptr;
    QLabel* m_caption = nullptr;
    QToolButton* m_spanButton = nullptr;
    int m_pageSpan = 30000;
    CHistoryKeys m_keys;
    Links m_links;
    bool m_initialised = false;
};

} // namespace QEL::DAq::Frame
