# The tier check's own test: configures the fixture project tier-check/ and
# expects the configure step to fail with exactly the problems planted there.
#   cmake -DWORK=<dir> [-DGENERATOR=<generator>] -P TierCheckTest.cmake
get_filename_component(here ${CMAKE_CURRENT_LIST_FILE} DIRECTORY)
get_filename_component(cmake_dir ${here} DIRECTORY)
if(NOT WORK)
  message(FATAL_ERROR "usage: cmake -DWORK=<dir> [-DGENERATOR=<generator>] -P TierCheckTest.cmake")
endif()
if(NOT GENERATOR)
  set(GENERATOR Ninja)
endif()

# The work folder keeps its cache between runs (compiler detection only);
# the checks run on every configure.
execute_process(
  COMMAND ${CMAKE_COMMAND} -S ${here}/tier-check -B ${WORK} -G ${GENERATOR}
    -DSUITE_CMAKE_DIR=${cmake_dir}
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
string(REGEX REPLACE "[ \t\r\n]+" " " text "${out} ${err}")

set(failures "")
if(rc EQUAL 0)
  list(APPEND failures "the configure step passed")
endif()

# Problems the fixture plants, and what the check must say about each.
set(expected
  # an include of a higher tier, straight from a source
  "Base (tier 0) includes \"model/Model.h\" in base/Base.cpp: model is of the higher tier 1"
  # an include of a higher tier, in a header reached through an own subfolder
  "Model (tier 1) includes \"view/View.h\" in model/internal/Detail.h: view is of the higher tier 2"
  # a header of a lower target that is not linked, through a public header
  "Model includes \"side/Side.h\" in model/Model.h but does not link Side"
  # a link to a higher tier
  "Side (tier 0) links Model of the higher tier 1"
  # a declared tier the table disagrees with
  "Odd is declared in tier 2, but the tier table puts odd in tier 1"
  # a folder missing from the table, and one named twice
  "The tier table names twice in two rows (tiers 0 and 2)"
  "Loose: its folder loose has no row in the tier table"
  # the Qt defines reach the target linking Qt and the program above it, not the ones below
  "compile definitions of View: QT_NO_KEYWORDS;QT_NO_CAST_FROM_ASCII"
  "compile definitions of App: QT_NO_KEYWORDS;QT_NO_CAST_FROM_ASCII"
  "compile definitions of Model: defs-NOTFOUND"
  "compile definitions of Base: defs-NOTFOUND")
# Includes that are allowed and must not be reported.
set(forbidden
  "\"base/Base.h\" in model"             # linked, lower tier
  "\"model/Model.h\" in view"            # linked, lower tier
  "\"tools/sim/Sim.h\""                  # a tool's source compiled into a test
  "\"model/model_export.h\""             # the target's own generated header
  "ModelTests includes"
  "App includes"
  "Side includes")

foreach(e IN LISTS expected)
  string(FIND "${text}" "${e}" pos)
  if(pos LESS 0)
    list(APPEND failures "not reported: ${e}")
  endif()
endforeach()
foreach(f IN LISTS forbidden)
  string(FIND "${text}" "${f}" pos)
  if(pos GREATER_EQUAL 0)
    list(APPEND failures "wrongly reported: ${f}")
  endif()
endforeach()
string(REGEX MATCHALL "CMake Error" errors "${text}")
list(LENGTH errors n)
if(NOT n EQUAL 7)
  list(APPEND failures "7 problems expected, ${n} reported")
endif()

if(failures)
  list(JOIN failures "\n  " lines)
  message(FATAL_ERROR "The tier check missed its fixture:\n  ${lines}\n--- configure output:\n${out}\n${err}")
endif()
message(STATUS "tier check: all planted problems reported, allowed includes passed")
