#pragma once
// What the shot tools print for shot-check: where a picture shows a curve
// window's ECG and EEG rows, as "ecg=X,Y,W,H" and "eeg=X,Y,W,H" lines in the
// picture's pixels (a row is the curve area's width by its title's height),
// and every signal row with its curve's colour, as "signal=X,Y,W,H:RRGGBB"
// (another name where one run prints the rows of two pictures).

#include "curve/CKXColor.h"
#include "curve/CKXCurve.h"
#include "curve/CKXCurveControl.h"

#include <QRegularExpression>
#include <QWidget>

#include <cstdio>
#include <string>

namespace QEL::Tools::ShotCheck {

// An ECG row by its label: "ECG..." or a lead between two limb electrodes.
inline bool IsEcgRow(const std::string& label) {
    static const QRegularExpression ecg(QStringLiteral("^(ECG|L[LA]-RA|LL-LA)"),
                                        QRegularExpression::CaseInsensitiveOption);
    return ecg.match(QString::fromStdString(label)).hasMatch();
}

// An EEG row by its label: a scalp electrode against a mastoid ("C4-M1").
inline bool IsEegRow(const std::string& label) {
    static const QRegularExpression eeg(QStringLiteral("^[CFOP][0-9z]-M[12]$"));
    return eeg.match(QString::fromStdString(label)).hasMatch();
}

// A signal row: a waveform drawn at its channel's sensitivity, one the user
// can zoom (not a trend on a fixed range such as SpO2, nor the position levels).
inline bool IsSignalRow(const VY7::Curve::CKXCurve& curve) {
    return curve.GetType() == VY7::Curve::CKXCurve::TypeWaveform && curve.IsZoomEnabled() != 0;
}

// The visible rows `is` takes, as "NAME=X,Y,W,H" lines, followed by
// ":RRGGBB" (the curve's colour) when `colour` is set.
template <typename Pick>
void PrintRows(VY7::Curve::CKXCurveControl& curves, const QWidget* picture, const char* name, Pick is,
               bool colour = false) {
    int count = 0;
    VY7::Curve::CKXCurve* const* all = curves.GetAllCurves(count);
    for (int i = 0; i < count; ++i) {
        if (all[i] == nullptr || !all[i]->IsVisible() || !is(*all[i]))
            continue;
        const QRect area = all[i]->GetDrawRect()->ToQRect();
        const QRect title = all[i]->GetTitleRect()->ToQRect();
        const QPoint at = curves.mapTo(picture, QPoint(title.right() + 1, title.top()));
        std::printf("%s=%d,%d,%d,%d", name, at.x(), at.y(), area.right() - title.right(), title.height());
        if (colour) {
            using VY7::Curve::CKXColor;
            const VY7::Curve::COLORREF c = all[i]->GetCurveColor();
            std::printf(":%02X%02X%02X", CKXColor::Red(c), CKXColor::Green(c), CKXColor::Blue(c));
        }
        std::printf("\n");
    }
}

inline void PrintEcgRows(VY7::Curve::CKXCurveControl& curves, const QWidget* picture) {
    PrintRows(curves, picture, "ecg",
              [](const VY7::Curve::CKXCurve& curve) { return IsEcgRow(curve.GetMainTitleText()); });
}

inline void PrintEegRows(VY7::Curve::CKXCurveControl& curves, const QWidget* picture) {
    PrintRows(curves, picture, "eeg",
              [](const VY7::Curve::CKXCurve& curve) { return IsEegRow(curve.GetMainTitleText()); });
}

inline void PrintSignalRows(VY7::Curve::CKXCurveControl& curves, const QWidget* picture,
                            const char* name = "signal") {
    PrintRows(curves, picture, name, IsSignalRow, true);
}

} // namespace QEL::Tools::ShotCheck
