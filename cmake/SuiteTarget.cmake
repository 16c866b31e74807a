# Helpers every folder uses to declare its targets the same way.
#
#   suite_add_library(<Name> TIER <n> SOURCES ... [LINKS ...] [PRIVATE_LINKS ...]
#                     [ALLOW_WIDGETS] [STATIC])
#   suite_add_executable(<Name> TIER <n> SOURCES ... [LINKS ...])
#   suite_add_tests(<Name> SOURCES ... [LINKS ...] [LABEL <label>])
#   suite_add_benchmark(<Name> SOURCES ... [LINKS ...])
#
# Tiers, lowest first (a target never links a target of a higher tier):
#   0 platform          1 foundation        2 platform/ui (GUI platform pieces)
#   3 buffer, studystore, signalprep, eogdetect, detection, comm, cloudlink, plugins
#   4 curve, reportcharts, suitecommon, titration, montageeditor, videopanel, reportkit
#   5 programs          6 tools
# Only tier 4 and up, and targets marked ALLOW_WIDGETS, may link Qt Widgets.

include(GenerateExportHeader)

set(SUITE_CMAKE_HELPERS_DIR ${CMAKE_CURRENT_LIST_DIR})

set(SUITE_GUI_TIER 4)
# The tier table the configure step checks targets and includes against.
if(NOT DEFINED SUITE_ARCHITECTURE_MAP)
  set(SUITE_ARCHITECTURE_MAP ${CMAKE_SOURCE_DIR}/docs/ARCHITECTURE.md)
endif()
define_property(TARGET PROPERTY SUITE_TIER BRIEF_DOCS "tier" FULL_DOCS "tier of a suite target")
define_property(TARGET PROPERTY SUITE_ALLOW_WIDGETS BRIEF_DOCS "widgets" FULL_DOCS "may link Qt Widgets")

function(_suite_register name tier)
  set_property(TARGET ${name} PROPERTY SUITE_TIER ${tier})
  set_property(GLOBAL APPEND PROPERTY SUITE_TARGETS ${name})
endfunction()

# Label of the folder a target is declared in, relative to the source root.
function(_suite_folder_label out)
  file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  string(REGEX REPLACE "/(tests|bench)$" "" rel "${rel}")
  set(${out} "${rel}" PARENT_SCOPE)
endfunction()

function(suite_add_library name)
  cmake_parse_arguments(A "ALLOW_WIDGETS;STATIC" "TIER" "SOURCES;LINKS;PRIVATE_LINKS" ${ARGN})
  if(NOT DEFINED A_TIER)
    message(FATAL_ERROR "suite_add_library(${name}): TIER is required")
  endif()
  if(A_STATIC)
    add_library(${name} STATIC ${A_SOURCES})
  else()
    add_library(${name} SHARED ${A_SOURCES})
  endif()
  set_target_properties(${name} PROPERTIES
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON)
  file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  string(TOLOWER ${name} lower)
  set(export_file ${CMAKE_BINARY_DIR}/generated/${rel}/${lower}_export.h)
  generate_export_header(${name} EXPORT_FILE_NAME ${export_file})
  target_include_directories(${name} PUBLIC
    $<BUILD_INTERFACE:${CMAKE_SOURCE_DIR}>
    $<BUILD_INTERFACE:${CMAKE_BINARY_DIR}/generated>)
  if(A_LINKS)
    target_link_libraries(${name} PUBLIC ${A_LINKS})
  endif()
  if(A_PRIVATE_LINKS)
    target_link_libraries(${name} PRIVATE ${A_PRIVATE_LINKS})
  endif()
  if(A_ALLOW_WIDGETS)
    set_property(TARGET ${name} PROPERTY SUITE_ALLOW_WIDGETS ON)
  endif()
  _suite_register(${name} ${A_TIER})
endfunction()

function(suite_add_executable name)
  cmake_parse_arguments(A "" "TIER;OUTPUT_NAME" "SOURCES;LINKS" ${ARGN})
  if(NOT DEFINED A_TIER)
    message(FATAL_ERROR "suite_add_executable(${name}): TIER is required")
  endif()
  add_executable(${name} ${A_SOURCES})
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR} ${CMAKE_BINARY_DIR}/generated)
  if(A_LINKS)
    target_link_libraries(${name} PRIVATE ${A_LINKS})
  endif()
  if(A_OUTPUT_NAME)
    set_target_properties(${name} PROPERTIES OUTPUT_NAME ${A_OUTPUT_NAME})
  endif()
  if(TARGET SuiteResources)
    add_dependencies(${name} SuiteResources)
  endif()
  set_property(TARGET ${name} PROPERTY SUITE_ALLOW_WIDGETS ON)
  _suite_register(${name} ${A_TIER})
endfunction()

# A developer or test tool: tier 6, built into bin/ under its own name.
function(suite_add_tool name)
  suite_add_executable(${name} TIER 6 ${ARGN})
endfunction()

# SUITE_TEST_PER_CASE=ON registers every test case with CTest on its own
# (handy to pick cases with ctest -R); by default a test program is one CTest test.
option(SUITE_TEST_PER_CASE "Register each GoogleTest case as its own CTest test" OFF)

function(suite_add_tests name)
  if(NOT BUILD_TESTING)
    return()
  endif()
  cmake_parse_arguments(A "" "LABEL;TIMEOUT" "SOURCES;LINKS" ${ARGN})
  if(NOT A_LABEL)
    _suite_folder_label(A_LABEL)
  endif()
  if(NOT A_TIMEOUT)
    set(A_TIMEOUT 120)
  endif()
  if(NOT TARGET SuiteTestMain)
    # One main for every test program: a program whose cases passed but some
    # were skipped ends with 77, reported by CTest as skipped.
    # It also prints a stuck process's threads' stacks for any test's wait.
    add_library(SuiteTestMain STATIC ${SUITE_CMAKE_HELPERS_DIR}/testmain/SuiteTestMain.cpp
      ${SUITE_CMAKE_HELPERS_DIR}/testmain/ThreadStacks.cpp)
    target_include_directories(SuiteTestMain PRIVATE ${CMAKE_SOURCE_DIR})
    target_link_libraries(SuiteTestMain PUBLIC GTest::gtest GTest::gmock)
  endif()
  add_executable(${name} ${A_SOURCES})
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR} ${CMAKE_BINARY_DIR}/generated)
  target_link_libraries(${name} PRIVATE ${A_LINKS} GTest::gtest GTest::gmock SuiteTestMain)
  if(ENABLE_SANITIZERS OR ENABLE_TSAN)
    # Test code is mostly assertion macros: optimising it under the sanitizers
    # costs more than it runs; the libraries it drives keep their flags.
    target_compile_options(${name} PRIVATE -O0)
  endif()
  target_compile_definitions(${name} PRIVATE
    SUITE_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
    SUITE_BINARY_DIR="${CMAKE_BINARY_DIR}"
    SUITE_TESTDATA_DIR="${CMAKE_SOURCE_DIR}/testdata")
  if(TARGET SuiteResources)
    add_dependencies(${name} SuiteResources)
  endif()
  set_property(TARGET ${name} PROPERTY SUITE_ALLOW_WIDGETS ON)
  _suite_register(${name} 7)
  if(SUITE_TEST_PER_CASE)
    gtest_discover_tests(${name}
      PROPERTIES LABELS "${A_LABEL}" TIMEOUT ${A_TIMEOUT}
      DISCOVERY_TIMEOUT 60
      WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
  else()
    # One process runs all cases of the program: starting a sanitised Qt
    # program costs more than most cases, so a process per case would
    # multiply the run time. The time-out covers the whole program.
    math(EXPR whole_timeout "${A_TIMEOUT} * 8")
    add_test(NAME ${name} COMMAND ${name} --gtest_brief=1
      WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
    # Cases another CTest test runs with the tool they need (suite_exclude_cases)
    # are left out here rather than reported skipped.
    set_tests_properties(${name} PROPERTIES LABELS "${A_LABEL}" TIMEOUT ${whole_timeout}
      SKIP_RETURN_CODE 77
      ENVIRONMENT "GTEST_FILTER=-$<JOIN:$<TARGET_PROPERTY:${name},SUITE_EXCLUDED_CASES>,:>")
  endif()
endfunction()

# Cases of the test program `name` that a CTest test of their own runs, with
# the tool they need in its environment: the program's own test leaves them out.
#   suite_exclude_cases(<Name> <gtest pattern>...)
function(suite_exclude_cases name)
  set_property(TARGET ${name} APPEND PROPERTY SUITE_EXCLUDED_CASES ${ARGN})
endfunction()

function(suite_add_benchmark name)
  if(NOT BUILD_BENCHMARKS)
    return()
  endif()
  cmake_parse_arguments(A "" "" "SOURCES;LINKS" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR} ${CMAKE_BINARY_DIR}/generated)
  target_link_libraries(${name} PRIVATE ${A_LINKS} benchmark::benchmark benchmark::benchmark_main)
  set_property(TARGET ${name} PROPERTY SUITE_ALLOW_WIDGETS ON)
  _suite_register(${name} 7)
endfunction()

# Direct and transitive link items of a target (our targets are followed).
# Asked only once every folder is added, so each closure is walked once.
function(_suite_link_closure target out)
  get_property(known GLOBAL PROPERTY SUITE_CLOSURE_${target} SET)
  if(known)
    get_property(seen GLOBAL PROPERTY SUITE_CLOSURE_${target})
    set(${out} ${seen} PARENT_SCOPE)
    return()
  endif()
  set(seen "")
  set(queue ${target})
  while(queue)
    list(POP_FRONT queue cur)
    if(NOT TARGET ${cur})
      continue()
    endif()
    get_target_property(aliased ${cur} ALIASED_TARGET)
    if(aliased)
      set(cur ${aliased})
    endif()
    get_target_property(type ${cur} TYPE)
    set(links "")
    if(NOT type STREQUAL "INTERFACE_LIBRARY")
      get_target_property(l1 ${cur} LINK_LIBRARIES)
      if(l1)
        list(APPEND links ${l1})
      endif()
    endif()
    get_target_property(l2 ${cur} INTERFACE_LINK_LIBRARIES)
    if(l2)
      list(APPEND links ${l2})
    endif()
    foreach(l IN LISTS links)
      string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" l "${l}")
      if(l MATCHES "^\\$<" OR l IN_LIST seen)
        continue()
      endif()
      list(APPEND seen ${l})
      list(APPEND queue ${l})
    endforeach()
  endwhile()
  set_property(GLOBAL PROPERTY SUITE_CLOSURE_${target} "${seen}")
  set(${out} ${seen} PARENT_SCOPE)
endfunction()


# ---------------------------------------------------------------------------
# Checks and settings applied once every folder is added: suite_finish().

# Reads the tier table of the architecture map: rows "| <tier> | `folder`, ... |".
# Every name in backticks in a row is a folder ("x/" and "x/*" name x and what
# lies below it). Sets <prefix>_FOLDERS and <prefix>_TIERS (parallel lists).
function(_suite_read_tier_table prefix)
  if(NOT EXISTS ${SUITE_ARCHITECTURE_MAP})
    message(FATAL_ERROR "The tier table ${SUITE_ARCHITECTURE_MAP} is missing")
  endif()
  file(STRINGS ${SUITE_ARCHITECTURE_MAP} rows REGEX "^\\|[ ]*[0-9]+[ ]*\\|")
  set(folders "")
  set(tiers "")
  foreach(row IN LISTS rows)
    string(REGEX REPLACE "^\\|[ ]*([0-9]+).*" "\\1" tier "${row}")
    string(REGEX MATCHALL "`[^`]+`" names "${row}")
    foreach(name IN LISTS names)
      string(REGEX REPLACE "^`(.*)`$" "\\1" name "${name}")
      string(REGEX REPLACE "(/\\*|/)$" "" name "${name}")
      list(FIND folders "${name}" known)
      if(known GREATER_EQUAL 0)
        list(GET tiers ${known} other)
        message(SEND_ERROR "The tier table names ${name} in two rows (tiers ${other} and ${tier})")
      endif()
      list(APPEND folders "${name}")
      list(APPEND tiers ${tier})
    endforeach()
  endforeach()
  set(${prefix}_FOLDERS "${folders}" PARENT_SCOPE)
  set(${prefix}_TIERS "${tiers}" PARENT_SCOPE)
endfunction()

# Tier of a folder (relative to the source root) by its longest matching row;
# empty when no row names it.
function(_suite_folder_tier folder out)
  set(best "")
  set(best_len -1)
  set(i 0)
  foreach(f IN LISTS SUITE_TIER_FOLDERS)
    string(LENGTH "${f}" len)
    string(FIND "${folder}/" "${f}/" pos)
    if(pos EQUAL 0 AND len GREATER best_len)
      list(GET SUITE_TIER_TIERS ${i} best)
      set(best_len ${len})
    endif()
    math(EXPR i "${i} + 1")
  endforeach()
  set(${out} "${best}" PARENT_SCOPE)
endfunction()

function(_suite_relative_folder target out)
  get_target_property(dir ${target} SOURCE_DIR)
  file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR} ${dir})
  set(${out} "${rel}" PARENT_SCOPE)
endfunction()

# Qt code builds without the keywords and without implicit text conversions:
# every target that reaches Qt gets the defines, set here and nowhere else.
function(_suite_apply_qt_defines)
  get_property(targets GLOBAL PROPERTY SUITE_TARGETS)
  foreach(t IN LISTS targets)
    _suite_link_closure(${t} closure)
    foreach(l IN LISTS closure)
      if(l MATCHES "^Qt[56]?::")
        target_compile_definitions(${t} PRIVATE QT_NO_KEYWORDS QT_NO_CAST_FROM_ASCII)
        break()
      endif()
    endforeach()
  endforeach()
endfunction()

# Most of a source's compile time is spent parsing the same third-party
# headers again (GoogleTest, Qt, log4cplus, the standard library): with
# SUITE_PCH on, they are parsed once per kind of target. Targets whose flags
# agree (type, options, visibility, the headers they reach) share the header
# of one small object library, built first. Only Clang gains from it (GCC's
# precompiled headers load slower than they parse).
function(_suite_apply_precompiled_headers)
  if(NOT SUITE_PCH)
    return()
  endif()
  set(std_headers <algorithm> <array> <chrono> <cstdint> <filesystem> <functional> <map>
    <memory> <mutex> <optional> <set> <string> <string_view> <unordered_map> <vector>)
  set(core_headers <QObject> <QString> <QStringList> <QByteArray> <QList> <QVariant>
    <QDateTime> <QDir> <QFile> <QFileInfo> <QTimer> <QCoreApplication>)
  set(gui_headers <QColor> <QFont> <QImage> <QPainter> <QPixmap>)
  set(widget_headers <QApplication> <QWidget> <QDialog> <QLabel> <QPushButton> <QLineEdit>
    <QComboBox> <QCheckBox> <QBoxLayout> <QGridLayout> <QTableWidget> <QHeaderView>)
  set(pch_dir ${CMAKE_BINARY_DIR}/pch)
  set(groups 0)
  # The folders find Qt for themselves; the groups' object libraries live here.
  find_package(Qt6 QUIET COMPONENTS Core Gui Widgets)
  get_property(targets GLOBAL PROPERTY SUITE_TARGETS)
  foreach(t IN LISTS targets)
    get_target_property(srcs ${t} SOURCES)
    set(cxx OFF)
    foreach(s IN LISTS srcs)
      if(s MATCHES "\\.(cpp|cc|cxx)$")
        set(cxx ON)
        break()
      endif()
    endforeach()
    if(NOT cxx)
      continue()
    endif()
    _suite_link_closure(${t} closure)
    set(headers ${std_headers})
    set(usage "")
    if("PkgConfig::LOG4CPLUS" IN_LIST closure)
      list(APPEND headers <log4cplus/logger.h> <log4cplus/loggingmacros.h>)
    endif()
    if("Qt6::Widgets" IN_LIST closure)
      list(APPEND headers ${core_headers} ${gui_headers} ${widget_headers})
      list(APPEND usage Qt6::Widgets)
    elseif("Qt6::Gui" IN_LIST closure)
      list(APPEND headers ${core_headers} ${gui_headers})
      list(APPEND usage Qt6::Gui)
    elseif("Qt6::Core" IN_LIST closure)
      list(APPEND headers ${core_headers})
      list(APPEND usage Qt6::Core)
    endif()
    if("GTest::gtest" IN_LIST closure)
      list(APPEND headers <gtest/gtest.h> <gmock/gmock.h>)
      list(APPEND usage GTest::gtest GTest::gmock)
    endif()
    get_target_property(type ${t} TYPE)
    get_target_property(options ${t} COMPILE_OPTIONS)
    get_target_property(visibility ${t} CXX_VISIBILITY_PRESET)
    get_target_property(inlines ${t} VISIBILITY_INLINES_HIDDEN)
    if(type STREQUAL "EXECUTABLE")
      set(kind executable)
    else()
      set(kind library)
    endif()
    string(MD5 key "${kind};${options};${visibility};${inlines};${headers}")
    get_property(owner GLOBAL PROPERTY SUITE_PCH_OWNER_${key})
    if(NOT owner)
      math(EXPR groups "${groups} + 1")
      set(owner SuitePch${groups})
      # Written only when it changes, so a new configure rebuilds nothing.
      file(CONFIGURE OUTPUT ${pch_dir}/${owner}.cpp CONTENT "// Holds the precompiled header of its group.\n")
      add_library(${owner} OBJECT ${pch_dir}/${owner}.cpp)
      target_include_directories(${owner} PRIVATE ${CMAKE_SOURCE_DIR} ${CMAKE_BINARY_DIR}/generated)
      if(options)
        target_compile_options(${owner} PRIVATE ${options})
      endif()
      # Executables are position independent (PIE) by the compiler's default,
      # libraries by -fPIC; Qt asks -fPIC of both through its usage requirements.
      if(kind STREQUAL "executable")
        set_target_properties(${owner} PROPERTIES POSITION_INDEPENDENT_CODE OFF)
      endif()
      if(visibility)
        set_target_properties(${owner} PROPERTIES CXX_VISIBILITY_PRESET ${visibility})
      endif()
      if(inlines)
        set_target_properties(${owner} PROPERTIES VISIBILITY_INLINES_HIDDEN ${inlines})
      endif()
      if(usage)
        target_link_libraries(${owner} PRIVATE ${usage})
      endif()
      if(usage MATCHES "Qt6::")
        target_compile_definitions(${owner} PRIVATE QT_NO_KEYWORDS QT_NO_CAST_FROM_ASCII)
      endif()
      list(TRANSFORM headers PREPEND "$<$<COMPILE_LANGUAGE:CXX>:")
      list(TRANSFORM headers APPEND ">")
      target_precompile_headers(${owner} PRIVATE ${headers})
      set_property(GLOBAL PROPERTY SUITE_PCH_OWNER_${key} ${owner})
    endif()
    target_precompile_headers(${t} REUSE_FROM ${owner})
  endforeach()
endfunction()

# JSON text of a CMake list of strings.
function(_suite_json_list out)
  set(items "")
  foreach(item IN LISTS ARGN)
    string(REPLACE "\\" "\\\\" item "${item}")
    string(REPLACE "\"" "\\\"" item "${item}")
    list(APPEND items "\"${item}\"")
  endforeach()
  list(JOIN items ", " text)
  set(${out} "[${text}]" PARENT_SCOPE)
endfunction()

# Reports (SEND_ERROR) every quoted include of a target's sources, and of the
# headers of its own folders they reach, that lands in a folder of a higher
# tier, or in the folder of a suite target the target does not link. The walk
# over the files runs in check-includes.py, once for all targets.
function(_suite_check_includes targets)
  set(entries "")
  foreach(t IN LISTS targets)
    get_target_property(tier ${t} SUITE_TIER)
    get_target_property(sources ${t} SOURCES)
    get_target_property(dir ${t} SOURCE_DIR)
    _suite_link_closure(${t} closure)
    set(files "")
    foreach(src IN LISTS sources)
      if(NOT src MATCHES "^\\$<")
        get_filename_component(abs ${src} ABSOLUTE BASE_DIR ${dir})
        list(APPEND files ${abs})
      endif()
    endforeach()
    _suite_json_list(files_json ${files})
    _suite_json_list(closure_json ${closure})
    list(APPEND entries "{\"name\": \"${t}\", \"tier\": \"${tier}\", \"sources\": ${files_json}, \"closure\": ${closure_json}}")
  endforeach()
  list(JOIN entries ",\n" targets_json)
  _suite_json_list(tier_folders ${SUITE_TIER_FOLDERS})
  _suite_json_list(tier_values ${SUITE_TIER_TIERS})
  _suite_json_list(owner_folders ${SUITE_OWNER_FOLDERS})
  _suite_json_list(owner_targets ${SUITE_OWNER_TARGETS})
  set(input ${CMAKE_BINARY_DIR}/CMakeFiles/suite-includes.json)
  file(WRITE ${input} "{\"source_dir\": \"${CMAKE_SOURCE_DIR}\", \"binary_dir\": \"${CMAKE_BINARY_DIR}\",
\"tier_folders\": ${tier_folders}, \"tier_values\": ${tier_values},
\"owner_folders\": ${owner_folders}, \"owner_targets\": ${owner_targets},
\"targets\": [${targets_json}]}\n")
  find_program(SUITE_PYTHON3 python3 REQUIRED)
  execute_process(COMMAND ${SUITE_PYTHON3} ${SUITE_CMAKE_HELPERS_DIR}/check-includes.py ${input}
    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "The include check could not run: ${err}")
  endif()
  string(REPLACE "\n" ";" problems "${out}")
  foreach(problem IN LISTS problems)
    if(problem)
      message(SEND_ERROR "${problem}")
    endif()
  endforeach()
endfunction()

# Fails the configure step when a target's tier disagrees with the tier table,
# when it links or includes upwards across tiers, includes a header of a suite
# target it does not link, or reaches Qt Widgets below the GUI tier. Every
# problem is reported before the step stops.
function(suite_check_tiers)
  _suite_read_tier_table(SUITE_TIER)
  get_property(targets GLOBAL PROPERTY SUITE_TARGETS)
  # Folder owners for the include check: libraries first, then programs.
  set(SUITE_OWNER_FOLDERS "")
  set(SUITE_OWNER_TARGETS "")
  foreach(pass IN ITEMS libraries programs)
    foreach(t IN LISTS targets)
      get_target_property(tier ${t} SUITE_TIER)
      get_target_property(type ${t} TYPE)
      if(tier GREATER 6)
        continue()
      endif()
      if(pass STREQUAL "libraries" AND type STREQUAL "EXECUTABLE")
        continue()
      elseif(pass STREQUAL "programs" AND NOT type STREQUAL "EXECUTABLE")
        continue()
      endif()
      _suite_relative_folder(${t} folder)
      if(NOT folder IN_LIST SUITE_OWNER_FOLDERS)
        list(APPEND SUITE_OWNER_FOLDERS "${folder}")
        list(APPEND SUITE_OWNER_TARGETS ${t})
      endif()
    endforeach()
  endforeach()

  foreach(t IN LISTS targets)
    get_target_property(tier ${t} SUITE_TIER)
    if(tier LESS_EQUAL 6)
      _suite_relative_folder(${t} folder)
      _suite_folder_tier("${folder}" table_tier)
      if(table_tier STREQUAL "")
        message(SEND_ERROR "${t}: its folder ${folder} has no row in the tier table of "
          "${SUITE_ARCHITECTURE_MAP}")
      elseif(NOT table_tier EQUAL tier)
        message(SEND_ERROR "${t} is declared in tier ${tier}, but the tier table puts ${folder} in tier ${table_tier}")
      endif()
    endif()
    get_target_property(direct ${t} LINK_LIBRARIES)
    if(direct)
      foreach(l IN LISTS direct)
        if(TARGET ${l})
          get_target_property(ltier ${l} SUITE_TIER)
          if(ltier AND ltier GREATER tier)
            message(SEND_ERROR "${t} (tier ${tier}) links ${l} of the higher tier ${ltier}")
          endif()
        endif()
      endforeach()
    endif()
    get_target_property(widgets_ok ${t} SUITE_ALLOW_WIDGETS)
    if(tier LESS SUITE_GUI_TIER AND NOT widgets_ok)
      _suite_link_closure(${t} closure)
      foreach(l IN LISTS closure)
        if(l MATCHES "Qt[56]?::Widgets|Qt[56]?Widgets")
          message(SEND_ERROR "${t} (tier ${tier}) is below the GUI tier but reaches ${l}")
        endif()
      endforeach()
    endif()
  endforeach()
  _suite_check_includes("${targets}")
endfunction()

# Called once at the end of the top-level CMakeLists.txt.
function(suite_finish)
  _suite_apply_qt_defines()
  _suite_apply_precompiled_headers()
  suite_check_tiers()
endfunction()
