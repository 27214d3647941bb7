# Bad arguments: usage text and exit status 2, no archive.
set(archive "${WORK}/tools_tree.vxa")
file(REMOVE "${archive}")
execute_process(COMMAND ${RUN} "${KRVPACK}" --level 12 "${archive}" "${INPUT}"
                RESULT_VARIABLE rc ERROR_VARIABLE err)
if(NOT rc EQUAL 2 OR NOT err MATCHES "Usage: krvpack" OR EXISTS "${archive}")
  message(FATAL_ERROR "bad arguments: status ${rc}, stderr: ${err}")
endif()

# No iterations would let any passphrase open the archive: refused as a bad
# argument, with the reason.
execute_process(COMMAND ${RUN} "${KRVPACK}" --passphrase "test pass" --iterations 0
                        "${archive}" "${INPUT}"
                RESULT_VARIABLE rc ERROR_VARIABLE err)
if(NOT rc EQUAL 2 OR NOT err MATCHES "any passphrase" OR EXISTS "${archive}")
  message(FATAL_ERROR "--iterations 0: status ${rc}, stderr: ${err}")
endif()

# A real run: exit status 0 and an archive that ends in a trailer with the
# magic and the iteration count 1000 (E8 03).
execute_process(COMMAND ${RUN} "${KRVPACK}" --passphrase "test pass" --iterations 1000
                        "${archive}" "${INPUT}"
                RESULT_VARIABLE rc ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "packing failed: status ${rc}, stderr: ${err}")
endif()
file(SIZE "${archive}" size)
math(EXPR at "${size} - 44")
file(READ "${archive}" trailer OFFSET ${at} HEX)
string(SUBSTRING "${trailer}" 0 12 magic)
string(SUBSTRING "${trailer}" 68 4 count)
math(EXPR sectors "(${size} - 44) % 512")
if(NOT magic STREQUAL "51454c534441" OR NOT count STREQUAL "e803" OR NOT sectors EQUAL 0)
  message(FATAL_ERROR "unexpected archive: size ${size}, trailer ${trailer}")
endif()
