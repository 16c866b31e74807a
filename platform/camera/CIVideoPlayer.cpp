/*
 * Holds the out-of-line virtual destructor through which players are deleted as CIVideoPlayer.
 */
#include "platform/camera/CIVideoPlayer.h"

namespace QEL::Camera {

CIVideoPlayer::~CIVideoPlayer() = default;

} // namespace QEL::Camera
