#pragma once
// What the shot tools print for shot-check: where a picture shows a curve
// window's ECG rows, as "ecg=X,Y,W,H" lines in the picture's pixels (a row
// is the curve area's width by its title's height).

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

inline void PrintEcgRows(VY7::Curve::CKXCurveControl& curves, const QWidget* picture) {
    int count = 0;
    VY7::Curve::CKXCurve* const* all = curves.GetAllCurves(count);
    for (int i = 0; i < count; ++i) {
        if (all[i] == nullptr || !all[i]->IsVisible() || !IsEcgRow(all[i]->GetMainTitleText()))
            continue;
        const QRect area = all[i]->GetDrawRect()->ToQRect();
        const QRect title = all[i]->GetTitleRect()->ToQRect();
        const QPoint at = curves.mapTo(picture, QPoint(title.right() + 1, title.top()));
        std::printf("ecg=%d,%d,%d,%d\n", at.x(), at.y(), area.right() - title.right(), title.height());
    }
}

} // namespace QEL::Tools::ShotCheck
