/*
 * Stands in for the panes, the message boxes and the page host, and writes down what the commands
 * under test send to them. EditStudy owns a study, the map from curve to channel and two of the
 * recorders, and Sources hands out pointers to them, so a test runs a command and then reads the
 * recorders. MoveHost is not part of EditStudy and has to be passed in separately.
 */
#pragma once
// Recorders for the scoring and editing commands: the notices to the panes,
// the message boxes and the page moves, over a ViewStudy.

#include "ViewFixture.h"

#include "analysis/shell/CIStudyMessageSink.h"
#include "analysis/view/CPagePosition.h"
#include "analysis/view/CViewNotices.h"

#include <map>
#include <string>
#include <vector>

namespace ViewTest {

class NoticeRecorder : public QEL::VY7::Analysis::View::CIViewNoticeSink {
public:
    void Notify(const QEL::VY7::Analysis::View::ViewNotice& notice) override { notices.push_back(notice); }
    // Reduces the notices to their message numbers in order of arrival, for tests that check just
    // which were sent and in what sequence.
    std::vector<QEL::Win32::UINT> Messages() const {
        std::vector<QEL::Win32::UINT> m;
        for (const auto& n : notices)
            m.push_back(n.message);
        return m;
    }
    std::vector<QEL::VY7::Analysis::View::ViewNotice> notices;
};

class MessageRecorder : public QEL::VY7::Analysis::CIStudyMessageSink {
public:
    QEL::VY7::Analysis::StudyMessageAnswer Ask(const QEL::VY7::Analysis::StudyMessage& message) override {
        // A subject follows the key after a space, as in
        // "ANALYSIS_RESPIRATION_EVENTS_DURATION_LESS_THAN 10"; without one the key stands alone.
        keys.push_back(message.textKey + (message.subject.empty() ? "" : " " + message.subject));
        return QEL::VY7::Analysis::StudyMessageAnswer::Ok;
    }
    std::vector<std::string> keys;
};

// Main window messages and the start of each page load are kept; the other calls do nothing.
class MoveHost : public QEL::VY7::Analysis::View::CIPageHost {
public:
    void SendToMainWindow(QEL::Win32::UINT message) override { mainMessages.push_back(message); }
    void SeekVideo(int) override {}
    void ClearCurveSelection() override {}
    void MoveRefreshLine(int) override {}
    void LoadPage(int start, int) override { loads.push_back(start); }
    void SetEpochText(const std::string&) override {}
    void RefreshTimeEdits(int) override {}
    void RestoreTimeEdits() override {}
    void ShowEpochRangeWarning(int) override {}
    void SelectEventById(int) override {}
    void SelectLabelById(int) override {}
    void InvalidateCurveWindow() override {}
    void SetContainerRefreshLine(int) override {}
    void TimeBaseChanged(int) override {}
    std::vector<QEL::Win32::UINT> mainMessages;
    std::vector<int> loads;
};

// A study with the recorders wired into EditSources.
class EditStudy {
public:
    // The result points into this object, so the EditStudy must outlive whatever uses it. Repeated
    // calls share the same map and recorders.
    QEL::VY7::Analysis::View::EditSources Sources() {
        QEL::VY7::Analysis::View::EditSources s;
        s.view = study.Sources(30);
        s.curveWave = &curveWave;
        s.notices = &notices;
        s.messages = &messages;
        return s;
    }
    ViewStudy study;
    // Curve id to channel number. A curve missing here has no channel to store an edit under.
    std::map<unsigned, int> curveWave;
    NoticeRecorder notices;
    MessageRecorder messages;
};

} // namespace ViewTest
