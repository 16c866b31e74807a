/*
 * Holds the out-of-line virtual destructor through which backends are deleted as CINetCamera.
 */
#include "platform/camera/CINetCamera.h"

namespace QEL::Camera {

CINetCamera::~CINetCamera() = default;

} // namespace QEL::Camera
