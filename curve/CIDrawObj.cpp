/*
 * Gives the drawable base class its virtual destructor out of line.
 */
#include "curve/CIDrawObj.h"

namespace QEL::VY7::Curve {

CIDrawObj::~CIDrawObj() = default;

} // namespace QEL::VY7::Curve
