# The recorder simulator's protocol code as one static library, compiled once
# and linked by the vy7-recorder tool, the DevProto, TcpLink and SerialLink
# tests and DevProtoBench. Included by comm/devproto (configured first) and by
# this folder, so it is there whichever of the two a build configures.
include_guard(GLOBAL)

suite_add_library(Vy7RecorderSim TIER 6 STATIC
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/CFaultInjector.cpp
    ${CMAKE_CURRENT_LIST_DIR}/CRecorderSession.cpp
    ${CMAKE_CURRENT_LIST_DIR}/CRecorderSimulator.cpp
    ${CMAKE_CURRENT_LIST_DIR}/CRecordingSource.cpp
    ${CMAKE_CURRENT_LIST_DIR}/CSimFrameCodec.cpp
    ${CMAKE_CURRENT_LIST_DIR}/CSyntheticSignals.cpp
  LINKS Utility)
