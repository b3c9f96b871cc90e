# The key tool end to end: a key pair, a signature that verifies, and the refusals that matter.
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")
file(WRITE "${WORK}/update.exe" "the update's bytes\n")

function(run expected_result)
  execute_process(COMMAND "${TOOL}" ${ARGN} RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err
                  OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT result EQUAL expected_result)
    message(FATAL_ERROR "zedade-update-key ${ARGN}: exit ${result}, expected ${expected_result}\n${out}\n${err}")
  endif()
  set(out "${out}" PARENT_SCOPE)
endfunction()

run(0 generate "${WORK}/private.key")
set(public "${out}")
string(LENGTH "${public}" length)
if(NOT length EQUAL 44)
  message(FATAL_ERROR "public key '${public}' is not base64 of 32 bytes")
endif()
run(0 public "${WORK}/private.key")
if(NOT out STREQUAL public)
  message(FATAL_ERROR "the private key's public half '${out}' differs from '${public}'")
endif()
run(1 generate "${WORK}/private.key")  # never over an existing key
run(0 sign "${WORK}/private.key" "${WORK}/update.exe")
run(0 verify "${public}" "${WORK}/update.exe")

file(APPEND "${WORK}/update.exe" "x")
run(1 verify "${public}" "${WORK}/update.exe")
run(0 generate "${WORK}/other.key")
run(1 verify "${out}" "${WORK}/update.exe" "${WORK}/update.exe.sig")
file(WRITE "${WORK}/not-a-key" "hello")
run(1 sign "${WORK}/not-a-key" "${WORK}/update.exe")
