# The build's update key: a value that is not minisign's public key line stops the configuration
# (cmake -P; SOURCE_DIR and KEY_FILE are given).
file(STRINGS ${KEY_FILE} pub)
list(GET pub 1 test_key)
set(cases
  "the test key|${test_key}|accepted"
  "none|<empty>|accepted"
  "a raw 32-byte key in base64|imVWt2EloLIO+RP2PJrdMxFlFxeF6PlJRNgGkuVOIoo=|refused"
  "the key cut short|RWTe92jJBUawBW7OXndMhG4VtIYooOAO0Pr7qoWDYr5/HlfkAiTng6V|refused"
  "the key with a character more|${test_key}A|refused"
  "another algorithm|RUTe92jJBUawBW7OXndMhG4VtIYooOAO0Pr7qoWDYr5/HlfkAiTng6VU|refused"
  "the comment line|untrusted comment: minisign public key|refused")
file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/update_key_setting_probe.cmake "include(${SOURCE_DIR}/cmake/Addresses.cmake)\n")
foreach(case IN LISTS cases)
  string(REPLACE "|" ";" parts "${case}")
  list(GET parts 0 name)
  list(GET parts 1 value)
  list(GET parts 2 expected)
  if(value STREQUAL "<empty>")
    set(value "")
  endif()
  execute_process(COMMAND ${CMAKE_COMMAND} "-DZEDADE_UPDATE_PUBLIC_KEY=${value}"
                          -P ${CMAKE_CURRENT_BINARY_DIR}/update_key_setting_probe.cmake
                  RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(result EQUAL 0)
    set(got accepted)
  else()
    set(got refused)
  endif()
  if(NOT got STREQUAL expected)
    message(FATAL_ERROR "${name}: ${got}, expected ${expected}\n${err}")
  endif()
  message(STATUS "${name}: ${got}")
endforeach()
