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
  SOURCES tests/EegNightTest.cpp tests/EegOffsetTest.cpp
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

# The public Sleep-EDF excerpt through the EDF import and the stager, and one
# night's EDF at two digital steps through the import and the K-complex and
# spindle families (plugin-host is declared after this folder: the tests are
# added once all is read).
function(_detect_eval_sleep_edf_check)
  if(TARGET plugin-host AND TARGET detect-eval)
    add_test(NAME detect-eval-sleep-edf-wake
      COMMAND ${CMAKE_SOURCE_DIR}/tools/src/detect-eval/tests/sleep-edf-check.sh
        $<TARGET_FILE:plugin-host> $<TARGET_FILE:detect-eval> ${CMAKE_SOURCE_DIR}/testdata/edf)
    set_tests_properties(detect-eval-sleep-edf-wake PROPERTIES LABELS tools/detect-eval TIMEOUT 120)
    add_test(NAME detect-eval-edf-scale
      COMMAND ${CMAKE_SOURCE_DIR}/tools/src/detect-eval/tests/edf-scale-check.sh
        $<TARGET_FILE:synth-night> $<TARGET_FILE:plugin-host> $<TARGET_FILE:detect-eval>)
    set_tests_properties(detect-eval-edf-scale PROPERTIES LABELS tools/detect-eval TIMEOUT 300)
  endif()
endfunction()
if(BUILD_TESTING)
  cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL _detect_eval_sleep_edf_check)
endif()

set(_eeg_detectors ${CMAKE_SOURCE_DIR}/detection)
suite_add_benchmark(StageScoringBench SOURCES ${_eeg_detectors}/stagescoring/bench/StageScoringBench.cpp
  LINKS DetectBenchNight StageScoring)
suite_add_benchmark(SpindleDetectBench SOURCES ${_eeg_detectors}/spindledetect/bench/SpindleDetectBench.cpp
  LINKS DetectBenchNight SpindleDetect AnalysisCore)
suite_add_benchmark(KComplexDetectBench SOURCES ${_eeg_detectors}/kcomplexdetect/bench/KComplexDetectBench.cpp
  LINKS DetectBenchNight KComplexDetect AnalysisCore)
suite_add_benchmark(ArousalBench SOURCES ${_eeg_detectors}/arousal/bench/ArousalBench.cpp
  LINKS DetectBenchNight Arousal AnalysisCore)
