#pragma once
// The commands that draw (curves need an application for their fonts) make
// this one: nothing is shown, so the platform is "offscreen" unless the
// caller chose one.

#include <QApplication>

#include <memory>

namespace QEL::Tools::AnalysisCli {

std::unique_ptr<QApplication> OffscreenApplication();

} // namespace QEL::Tools::AnalysisCli
