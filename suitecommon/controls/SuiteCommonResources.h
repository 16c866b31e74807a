#pragma once
// The pictures compiled into SuiteCommon (Qt resources under
// ":/SuiteCommon/<type>/<id>"), drawn by suitecommon/resources/make-pictures.py.

namespace QEL::VY7::Common {

inline constexpr const char* kResourceModule = "SuiteCommon";

// A button face in four states side by side (400 x 50): normal, hover,
// pressed, disabled.
inline constexpr unsigned kIdbButtonFace = 7090;
// The wait window's animation: 37 x 37 pixels, 16 frames.
inline constexpr unsigned kIdrWaitAnimation = 7043;
// Window icons of the patient search and entry dialogs.
inline constexpr unsigned kIdiPatientFind = 7060;
inline constexpr unsigned kIdiPatientInfo = 7061;

} // namespace QEL::VY7::Common
