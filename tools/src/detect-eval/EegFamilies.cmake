# The EEG families (sleep staging, K-complexes, spindles, arousals): their
# sources and libraries join DetectEvalFamilies; their tests and benchmarks
# are declared here.
set(DETECT_EVAL_EEG_FAMILIES
  CEegNight.cpp
  CEegFamilies.cpp
  CStageFamily.cpp
  CWaveFamily.cpp)
set(DETECT_EVAL_EEG_LIBRARIES AnalysisCore StageScoring SpindleDetect KComplexDetect Arousal SynthNightCore)
