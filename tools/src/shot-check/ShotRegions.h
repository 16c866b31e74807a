#pragma once
// What the shot tools print for shot-check: where a picture shows a curve
// window's ECG and EEG rows, as "ecg=X,Y,W,H" and "eeg=X,Y,W,H" lines in the
// picture's pixels (a row is the curve area's width by its title's height).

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

// The visible rows whose label `is` takes, as "NAME=X,Y,W,H" lines.
template <typename Pick>
void PrintRows(VY7::Curve::CKXCurveControl& curves, const QWidget* picture, const char* name, Pick is) {
    int count = 0;
    VY7::Curve::CKXCurve* const* all = curves.GetAllCurves(count);
    for (int i = 0; i < count; ++i) {
        if (all[i] == nullptr || !all[i]->IsVisible() || !is(all[i]->GetMainTitleText()))
            continue;
        const QRect area = all[i]->GetDrawRect()->ToQRect();
        const QRect title = all[i]->GetTitleRect()->ToQRect();
        const QPoint at = curves.mapTo(picture, QPoint(title.right() + 1, title.top()));
        std::printf("%s=%d,%d,%d,%d\n", name, at.x(), at.y(), area.right() - title.right(), title.height());
    }
}

inline void PrintEcgRows(VY7::Curve::CKXCurveControl& curves, const QWidget* picture) {
    PrintRows(curves, picture, "ecg", IsEcgRow);
}

inline void PrintEegRows(VY7::Curve::CKXCurveControl& curves, const QWidget* picture) {
    PrintRows(curves, picture, "eeg", IsEegRow);
}

} // namespace QEL::Tools::ShotCheck
