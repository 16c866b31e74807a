/*
 * Sets up a control with two sample curves and a recording handler, then feeds it synthetic Qt
 * mouse and wheel events. Build comes first, since X depends on the axis range, title width and
 * size it sets. Events go through sendEvent, which returns only after the window has handled them,
 * so a test can read the handler's log right after a call.
 */
#pragma once
// A curve window of two waveform curves on a 30-s page, 1160 x 400 pixels
// with a 160-pixel title column (1000 plot pixels, 30 ms per pixel), shown
// off screen, and helpers that send it mouse input.

#include "RecordingHandler.h"

#include "curve/CKXCurveControl.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QWheelEvent>

namespace QEL::VY7::Curve::Test {

class CurveWindowFixture {
protected:
    void Build(int spanMs = 30000) {
        m_window.SetTitleWidth(160);
        m_window.SetHAxisRange(0, spanMs);
        m_window.SetRefreshLine(0);
        m_window.SetHandler(&m_handler);
        m_first = m_window.AddCurve(0, CKXCurve::TypeWaveform, 1);
        m_second = m_window.AddCurve(1, CKXCurve::TypeWaveform, 1);
        for (CKXCurve* c : {m_first, m_second}) {
            c->SetVAxisTitleRange(-100, 100);
            // Samples alternate between -50 and 50; flag 0 on the first starts a run and 1 joins
            // each later one to its predecessor.
            for (int t = 0; t <= spanMs; t += 100)
                c->AddPoint(t, (t / 100) % 2 ? 50 : -50, t == 0 ? 0 : 1);
        }
        m_window.resize(1160, 400);
        m_window.show();
        m_window.HypodispersionCurves();
    }
    int X(int ms) const { return m_window.HAxisValueToPoint(ms); }

    void Mouse(QEvent::Type type, QPoint p, Qt::MouseButton button) {
        // A Qt release event lists the buttons still down afterwards, so the released one is left
        // out. Move passes NoButton even in a drag, so only the earlier press tells a drag from a
        // hover.
        const Qt::MouseButtons held =
            type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
        QMouseEvent event(type, QPointF(p), QPointF(m_window.mapToGlobal(p)), button, held, Qt::NoModifier);
        QApplication::sendEvent(&m_window, &event);
    }
    void Move(QPoint p) { Mouse(QEvent::MouseMove, p, Qt::NoButton); }
    void Press(QPoint p, Qt::MouseButton b = Qt::LeftButton) { Mouse(QEvent::MouseButtonPress, p, b); }
    void Release(QPoint p, Qt::MouseButton b = Qt::LeftButton) { Mouse(QEvent::MouseButtonRelease, p, b); }
    void Wheel(QPoint p, int delta) {
        QWheelEvent event(QPointF(p), QPointF(m_window.mapToGlobal(p)), QPoint(), QPoint(0, delta),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(&m_window, &event);
    }

    CKXCurveControl m_window;
    RecordingHandler m_handler;
    CKXCurve* m_first = nullptr;
    CKXCurve* m_second = nullptr;
};

} // namespace QEL::VY7::Curve::Test
