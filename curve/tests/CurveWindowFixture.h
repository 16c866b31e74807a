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
        window.SetTitleWidth(160);
        window.SetHAxisRange(0, spanMs);
        window.SetRefreshLine(0);
        window.SetHandler(&handler);
        first = window.AddCurve(0, CKXCurve::TypeWaveform, 1);
        second = window.AddCurve(1, CKXCurve::TypeWaveform, 1);
        for (CKXCurve* c : {first, second}) {
            c->SetVAxisTitleRange(-100, 100);
            for (int t = 0; t <= spanMs; t += 100)
                c->AddPoint(t, (t / 100) % 2 ? 50 : -50, t == 0 ? 0 : 1);
        }
        window.resize(1160, 400);
        window.show();
        window.HypodispersionCurves();
    }
    int X(int ms) const { return window.HAxisValueToPoint(ms); }

    void Mouse(QEvent::Type type, QPoint p, Qt::MouseButton button) {
        const Qt::MouseButtons held =
            type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
        QMouseEvent event(type, QPointF(p), QPointF(window.mapToGlobal(p)), button, held, Qt::NoModifier);
        QApplication::sendEvent(&window, &event);
    }
    void Move(QPoint p) { Mouse(QEvent::MouseMove, p, Qt::NoButton); }
    void Press(QPoint p, Qt::MouseButton b = Qt::LeftButton) { Mouse(QEvent::MouseButtonPress, p, b); }
    void Release(QPoint p, Qt::MouseButton b = Qt::LeftButton) { Mouse(QEvent::MouseButtonRelease, p, b); }
    void Wheel(QPoint p, int delta) {
        QWheelEvent event(QPointF(p), QPointF(window.mapToGlobal(p)), QPoint(), QPoint(0, delta),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(&window, &event);
    }

    CKXCurveControl window;
    RecordingHandler handler;
    CKXCurve* first = nullptr;
    CKXCurve* second = nullptr;
};

} // namespace QEL::VY7::Curve::Test
