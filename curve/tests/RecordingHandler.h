/*
 * Turns handler calls into text lines, so a test can compare both which calls came and in what
 * order. A test sets the public answer fields, drives the window and then reads log, Collapsed or
 * Has; it clears log itself to drop what the setup caused. The measuring calls and the magnifier
 * are logged and then passed on to CKXHandler, so their results are the real ones. Methods not
 * overridden here, such as PreZoomCurve and AddTag, run the base version and leave no line.
 */
#pragma once
// A handler that logs every call as one line of text and answers the
// decisions as the test asks (by default as the built-in handler does).

#include "curve/CKXContainer.h"
#include "curve/CKXCurve.h"
#include "curve/CKXHandler.h"

#include <string>
#include <vector>

namespace QEL::VY7::Curve::Test {

class RecordingHandler : public CKXHandler {
public:
    // The answer comes from accept, not from the remove argument, which is just logged. With
    // accept at its initial 0 the answer is 0, where the base handler gives 1.
    int RemoveCurve(void* curve, int remove) override {
        Log("RemoveCurve " + std::to_string(Id(curve)) + " " + std::to_string(remove));
        return accept;
    }
    void MoveCurve(unsigned id, unsigned targetId) override {
        Log("MoveCurve " + std::to_string(id) + " " + std::to_string(targetId));
    }
    void SelectCurve(void* curve) override { Log("SelectCurve " + std::to_string(Id(curve))); }
    void SelectEvent(void* curve, void*) override { Log("SelectEvent " + std::to_string(Id(curve))); }
    void SelectLabel(void*) override { Log("SelectLabel"); }
    void RefreshLineChange(void*, int oldTime, int newTime) override {
        Log("RefreshLineChange " + std::to_string(oldTime) + " " + std::to_string(newTime));
    }
    void MouseWheelOnCurve(void* curve, QPoint, int notches) override {
        Log("MouseWheelOnCurve " + std::to_string(Id(curve)) + " " + std::to_string(notches));
    }
    // The third pointer decides the word: null is logged as new, anything else as old.
    int EventChange(void*, void*, void* previous) override {
        Log(previous ? "EventChange old" : "EventChange new");
        return accept;
    }
    void EventChanging(void*, void*, void*) override { Log("EventChanging"); }
    int LabelChange(void*, void*, void*) override {
        Log("LabelChange");
        return accept;
    }
    void ZoomCurve(void* curve, int, int, int, int) override {
        Log("ZoomCurve " + std::to_string(Id(curve)));
    }
    void ContextMenuOnCurve(void* curve, QPoint, int flags) override {
        Log("ContextMenuOnCurve " + std::to_string(Id(curve)) + " " + std::to_string(flags));
    }
    void ContextMenuOnEvent(void*, void*, QPoint) override { Log("ContextMenuOnEvent"); }
    void AutoScroll(void*, int newMin, int newMax) override {
        Log("AutoScroll " + std::to_string(newMin) + " " + std::to_string(newMax));
    }
    void AutoScrollStop(void*, int direction, int reason) override {
        Log("AutoScrollStop " + std::to_string(direction) + " " + std::to_string(reason));
    }
    // The position is an in and out argument. With dataLimit 0 it keeps the caller's value;
    // otherwise it becomes dataEnd for a positive direction and dataStart for the rest. The call
    // is logged in either case.
    int AutoScrollRequireData(void*, int direction, int& positionMs) override {
        Log("AutoScrollRequireData " + std::to_string(direction));
        if (dataLimit)
            positionMs = direction > 0 ? dataEnd : dataStart;
        return dataAnswer;
    }
    void RefreshLineReachEnd(void*) override { Log("RefreshLineReachEnd"); }
    void StraightedgeHeight(void* curve, int& height) override {
        Log("StraightedgeHeight " + std::to_string(Id(curve)));
        CKXHandler::StraightedgeHeight(curve, height);
    }
    void Callipers(void* curve, int t0, int v0, int t1, int v1, std::string& text) override {
        Log("Callipers");
        CKXHandler::Callipers(curve, t0, v0, t1, v1, text);
    }
    void Magnifier(void* source, void* copy, int from, int to) override {
        Log("Magnifier " + std::to_string(Id(source)));
        CKXHandler::Magnifier(source, copy, from, to);
    }
    // Kind 2 means that subject is an event, and the cast relies on it; an event with id 7 gives
    // "event <7>". Other kinds get tooltipText. The tip position is left as it came.
    void ToolTip(void* subject, int kind, void*, QPoint, QPoint&, std::string& text) override {
        Log("ToolTip " + std::to_string(kind));
        text = kind == 2
                   ? "event <" + std::to_string(static_cast<CKXCurve::CKXEvent*>(subject)->GetID()) + ">"
                   : tooltipText;
    }

    // Consecutive repeats of one line collapse, so that a log compares
    // independently of the number of mouse moves.
    std::vector<std::string> Collapsed() const {
        // Only neighbours are merged: a, a, b, a becomes a, b, a. The order and later returns of a
        // line therefore stay visible.
        std::vector<std::string> out;
        for (const auto& line : log)
            if (out.empty() || out.back() != line)
                out.push_back(line);
        return out;
    }
    // Compares whole lines, so "SelectCurve 1" is not found in "SelectCurve 12".
    bool Has(const std::string& line) const {
        for (const auto& l : log)
            if (l == line)
                return true;
        return false;
    }

    // One answer shared by RemoveCurve, EventChange and LabelChange. A test that wants different
    // answers has to change it between the calls.
    int accept = 0;
    int dataLimit = 0;
    int dataStart = 0;
    int dataEnd = 0;
    // Starts at 1, which means more data may come; 0 lets a test refuse it.
    int dataAnswer = 1;
    // The & and the angle brackets would come out changed if the text were shown as markup without
    // escaping.
    std::string tooltipText = "curve & <tip>";
    std::vector<std::string> log;

private:
    // The pointer must really be a CKXCurve, as a cast from void* checks nothing. Null is logged
    // as -1, which shows a call made without a curve.
    static int Id(void* curve) {
        return curve ? static_cast<int>(static_cast<CKXCurve*>(curve)->GetID()) : -1;
    }
    void Log(const std::string& line) { log.push_back(line); }
};

} // namespace QEL::VY7::Curve::Test
