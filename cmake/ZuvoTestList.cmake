# Run by ctest before the tests (a test folder's TEST_INCLUDE_FILES): lists a test program's
# GoogleTest cases and adds them as ctest tests. Expects ZUVO_TEST_PROGRAM, ZUVO_TEST_LIST (the
# file the tests are written to, kept until the program changes), ZUVO_TEST_INCLUDE (the file
# that sets these), ZUVO_TEST_DIR (where they run), ZUVO_TEST_ENV (their environment),
# ZUVO_TEST_APART, ZUVO_TEST_WIDE, ZUVO_TEST_REAL_CLOCK and ZUVO_TEST_FEW_DESCRIPTORS (regular
# expressions; cmake/Zuvo.cmake says what for) and ZUVO_TEST_FEW_DESCRIPTORS_UBSAN (UBSAN_OPTIONS
# for the last ones, empty outside the address sanitizer build).
#
# A process costs a test more than most tests cost themselves: a program of ours starts in 30-60
# ms, several times the body of a unit test, and on a loaded machine its page faults are the
# most contended work of the suite (one process a case, eight cores took 145 s and 832 s of CPU
# for the suite; one a suite, 88 s and 530 s). So the cases of a suite run in one process, as one ctest
# test named after the suite, unless the suite's name matches ZUVO_TEST_APART: end-to-end suites
# run a process a case, so that each keeps its own deadline and a retry repeats only the case that
# failed. In the address sanitizer build, a case that matches ZUVO_TEST_FEW_DESCRIPTORS runs apart
# as well: its process goes without the vptr check (cmake/Zuvo.cmake says why), and the rest of
# its suite keeps it.

if(NOT EXISTS "${ZUVO_TEST_PROGRAM}")
  get_filename_component(name "${ZUVO_TEST_PROGRAM}" NAME)
  add_test("${name}_NOT_BUILT" "${name}_NOT_BUILT")
  return()
endif()

# Only the address sanitizer build has a vptr check to leave out.
set(few "${ZUVO_TEST_FEW_DESCRIPTORS}")
if("${ZUVO_TEST_FEW_DESCRIPTORS_UBSAN}" STREQUAL "")
  set(few "^$")
endif()

if(NOT EXISTS "${ZUVO_TEST_LIST}"
   OR NOT "${ZUVO_TEST_LIST}" IS_NEWER_THAN "${ZUVO_TEST_PROGRAM}"
   OR NOT "${ZUVO_TEST_LIST}" IS_NEWER_THAN "${ZUVO_TEST_INCLUDE}"
   OR NOT "${ZUVO_TEST_LIST}" IS_NEWER_THAN "${CMAKE_CURRENT_LIST_FILE}")
  execute_process(
    COMMAND "${ZUVO_TEST_PROGRAM}" --gtest_list_tests
    WORKING_DIRECTORY "${ZUVO_TEST_DIR}"
    TIMEOUT 60
    OUTPUT_VARIABLE listing
    ERROR_VARIABLE errors
    RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "${ZUVO_TEST_PROGRAM} could not list its tests (${result}):\n${listing}${errors}")
  endif()

  # A line without indent names a suite ("Suite." or "Prefix/Suite/0.  # TypeParam = ..."); an
  # indented line names one of its cases, perhaps with a comment on its parameter.
  string(REPLACE ";" "\\;" listing "${listing}")
  string(REPLACE "\n" ";" lines "${listing}")
  set(content "")
  set(suite "")
  set(apart FALSE)
  # A shared suite's entry is written once its cases are known: those run apart are left out.
  set(shared "")
  set(without "")
  set(kept FALSE)
  # A line "." after the listing ends the last suite.
  foreach(line IN LISTS lines ITEMS ".")
    if(line MATCHES "^([^ #][^ ]*)\\.( |$)" OR line STREQUAL ".")
      set(next "${CMAKE_MATCH_1}")
      if(kept)
        string(APPEND content "zuvo_add(\"${shared}\" \"${shared}.*${without}\")\n")
      endif()
      set(suite "${next}")
      set(apart FALSE)
      set(shared "")
      set(without "")
      set(kept FALSE)
      if(line STREQUAL ".")
        break()
      elseif(suite MATCHES "${ZUVO_TEST_APART}")
        set(apart TRUE)
      else()
        set(shared "${suite}")
      endif()
    elseif(line MATCHES "^  ([^ #]+)")
      set(name "${suite}.${CMAKE_MATCH_1}")
      if(apart OR name MATCHES "${few}")
        string(APPEND content "zuvo_add(\"${name}\" \"${name}\")\n")
      else()
        set(kept TRUE)
      endif()
      if(NOT apart AND name MATCHES "${few}")
        # GoogleTest's filter: "Suite.*-Suite.A:Suite.B".
        if(without STREQUAL "")
          string(APPEND without "-${name}")
        else()
          string(APPEND without ":${name}")
        endif()
      endif()
    endif()
  endforeach()
  if(content STREQUAL "")
    message(FATAL_ERROR "${ZUVO_TEST_PROGRAM} listed no tests:\n${listing}")
  endif()
  file(WRITE "${ZUVO_TEST_LIST}" "${content}")
endif()

macro(zuvo_add name filter)
  add_test("${name}" "${ZUVO_TEST_PROGRAM}" "--gtest_filter=${filter}")
  set(environment "${ZUVO_TEST_ENV}")
  if("${name}" MATCHES "${few}")
    list(APPEND environment "UBSAN_OPTIONS=${ZUVO_TEST_FEW_DESCRIPTORS_UBSAN}")
  endif()
  set_tests_properties("${name}" PROPERTIES WORKING_DIRECTORY "${ZUVO_TEST_DIR}"
    ENVIRONMENT "${environment}")
  if("${name}" MATCHES "${ZUVO_TEST_WIDE}")
    set_tests_properties("${name}" PROPERTIES PROCESSORS 2)
  endif()
  if(DEFINED ZUVO_TEST_REAL_CLOCK AND "${name}" MATCHES "${ZUVO_TEST_REAL_CLOCK}")
    set_tests_properties("${name}" PROPERTIES LABELS realclock)
  endif()
endmacro()
include("${ZUVO_TEST_LIST}")
