# Runs the probe against the simulator with changes the settings model must
# refuse. Each case must exit 3, print why, and find the device still holding
# the setup it held before (nothing was sent). Cases: generation;INDEX=TEXT;
# what the refusal must say.
set(cases
  "2|10=7.5|EPAP 7\\.5 refused: above the upper limit 4\\.5"
  "2|9=4.7|IPAP 4\\.7 refused: not a multiple of 0\\.5"
  "2|17=fast|Res Rate fast refused: not a number"
  "1|4=63|Max Ramp 63 refused: not a multiple of 5")
foreach(entry IN LISTS cases)
  string(REPLACE "|" ";" fields "${entry}")
  list(GET fields 0 generation)
  list(GET fields 1 change)
  list(GET fields 2 expected)
  execute_process(
    COMMAND ${PROBE} --with-sim --generation ${generation} --set ${change}
    OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc)
  if(NOT rc EQUAL 3)
    message(FATAL_ERROR "--set ${change} (generation ${generation}): exit ${rc}, not 3\n${out}\n${err}")
  endif()
  if(NOT out MATCHES "refused: ${expected}")
    message(FATAL_ERROR "--set ${change}: no refusal matching '${expected}'\n${out}")
  endif()
  if(NOT out MATCHES "\ndevice settings unchanged\n")
    message(FATAL_ERROR "--set ${change}: the device's settings moved\n${out}")
  endif()
endforeach()
