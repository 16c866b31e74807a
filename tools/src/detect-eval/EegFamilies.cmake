# The EEG families (sleep staging, K-complexes, spindles, arousals): their
# sources and libraries join DetectEvalFamilies; their tests and benchmarks
# are declared here.
set(DETECT_EVAL_EEG_FAMILIES
  CEegNight.cpp
  CEegFamilies.cpp
  CStageFamily.cpp
  CWaveFamily.cpp)
set(DETECT_EVAL_EEG_LIBRARIES AnalysisCore StageScoring SpindleDetect KComplexDetect Arousal SynthNightCore)

suite_add_tests(DetectEvalEegTests
  SOURCES tests/EegNightTest.cpp
  LINKS DetectEvalFamilies SynthNightCore
  LABEL tools/detect-eval
  TIMEOUT 600)

if(BUILD_TESTING)
  add_test(NAME detect-eval-stage-outside-check
    COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/tests/stage-outside-check.sh
      $<TARGET_FILE:synth-night> $<TARGET_FILE:detect-eval>)
  set_tests_properties(detect-eval-stage-outside-check PROPERTIES
    LABELS tools/detect-eval SKIP_RETURN_CODE 77 TIMEOUT 600)
endif()
