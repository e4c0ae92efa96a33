# zuvo_wanted(<path from the root> <out var>): honours ZUVO_ONLY.
function(zuvo_wanted path out)
  if(ZUVO_ONLY STREQUAL "" OR path MATCHES "^(tests|bench|fuzz|tools|geo|keychain)$")
    set(${out} TRUE PARENT_SCOPE)
    return()
  endif()
  # REGEX REPLACE would strip "tests/tools/" twice; take the first folder off by hand.
  set(stripped "${path}")
  if(path MATCHES "^(tests|bench|fuzz|tools)/(.*)$")
    set(stripped "${CMAKE_MATCH_2}")
  endif()
  foreach(entry ${ZUVO_ONLY})
    string(FIND "${path}" "${entry}" at)
    string(FIND "${stripped}" "${entry}" at2)
    if(at EQUAL 0 OR at2 EQUAL 0)
      set(${out} TRUE PARENT_SCOPE)
      return()
    endif()
  endforeach()
  set(${out} FALSE PARENT_SCOPE)
endfunction()

# zuvo_library(<target> SOURCES ... [PUBLIC_LIBS ...] [PRIVATE_LIBS ...]): batched like the test
# programs with ZUVO_UNITY.
function(zuvo_library target)
  cmake_parse_arguments(A "" "" "SOURCES;PUBLIC_LIBS;PRIVATE_LIBS" ${ARGN})
  add_library(${target} STATIC ${A_SOURCES})
  target_link_libraries(${target} PUBLIC ${A_PUBLIC_LIBS} PRIVATE ${A_PRIVATE_LIBS})
  zuvo_warnings(${target})
  zuvo_unity(${target})
endfunction()

# zuvo_unity(<target>): with ZUVO_UNITY, the target's sources are compiled ZUVO_UNITY_BATCH to a
# file. A file spends most of its compile on the headers it shares with its neighbours (the
# standard library, gtest, the SDK and the screens it uses), so batching them saves most of that
# on a clean build. A file whose file-local names (anonymous namespace, static) are also a
# neighbour's, or meet a name a neighbour's using-directive brings in, is compiled alone: the
# CMakeLists.txt that lists it sets SKIP_UNITY_BUILD_INCLUSION. That holds for same-named helpers
# of different signatures too, which would not clash but could let a call pick the other file's.
function(zuvo_unity target)
  if(ZUVO_UNITY)
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${ZUVO_UNITY_BATCH})
    # A batch includes its files, so GCC takes each file's types in an anonymous namespace (test
    # fixtures, a screen's private views) for a header's and warns that the named classes using
    # them leave it; they never do.
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
      target_compile_options(${target} PRIVATE $<$<COMPILE_LANGUAGE:CXX>:-Wno-subobject-linkage>)
    endif()
  endif()
endfunction()

# zuvo_test(<target> SOURCES ... LIBS ...): one GoogleTest executable per library.
function(zuvo_test target)
  cmake_parse_arguments(A "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${target} ${A_SOURCES})
  target_link_libraries(${target} PRIVATE ${A_LIBS} GTest::gmock GTest::gtest GTest::gtest_main)
  target_compile_definitions(${target} PRIVATE ZUVO_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
  # Test programs are half of the build's compile time, and full debug information is about a
  # third of theirs: optimised builds keep line tables for their backtraces, and a test that needs
  # its variables is debugged in a Debug build.
  target_compile_options(${target} PRIVATE $<$<CONFIG:RelWithDebInfo>:-g1>)
  set_target_properties(${target} PROPERTIES ZUVO_FLAGS_OF GoogleTest)
  zuvo_warnings(${target})
  zuvo_unity(${target})
  # The program's cases become ctest tests when ctest starts (cmake/ZuvoTestList.cmake), a suite a
  # test except for the suites named in ZUVO_TEST_APART, whose cases are end-to-end and run a
  # process each. ZUVO_TEST_WIDE names the tests that keep more than one core busy, and ctest
  # counts each as two of its jobs so that they do not crowd the machine: the end-to-end ones,
  # which draw the map through the GL driver's threads (one a core while a frame is rasterised)
  # beside the program's own, and often start the program or an X server beside the test. Alone,
  # they average 1.1 to 1.6 cores. On eight cores at one job a core, counting all of them as two
  # (not only those that start a second process) took the suite from 136 s to 149 s but its CPU
  # from 720 s to 627 s and the sum of its test times from 837 s to 677 s (two alternating
  # rounds each): eight at once, their threads mostly waited on one another.
  # ZUVO_TEST_REAL_CLOCK names the tests that run the program on the real clock beside an X
  # server: they carry the label "realclock", the only tests `./run test` tries a second time.
  # ZUVO_TEST_FEW_DESCRIPTORS names the tests that run a process out of file descriptors on
  # purpose. UBSan's vptr check reads an object's type through a pipe it opens for the purpose:
  # with no descriptor left it takes each object it has not checked before for one of no type
  # ("invalid vptr"). In the address sanitizer build those tests run apart, their processes
  # (and the programs they start) without that check (tests/ubsan-few-descriptors.supp); every
  # other check holds there, and every other test keeps it.
  set(few_descriptors_ubsan "")
  if(ZUVO_SANITIZE STREQUAL "address")
    set(few_descriptors_ubsan "suppressions=${PROJECT_SOURCE_DIR}/tests/ubsan-few-descriptors.supp")
  endif()
  # The end-to-end suites: run a process a case, and counted as two jobs.
  set(end_to_end "EndToEnd|Journey|InAWindow|ZuvoProgram")
  set(list_file "${CMAKE_CURRENT_BINARY_DIR}/${target}_tests.cmake")
  set(include_file "${CMAKE_CURRENT_BINARY_DIR}/${target}_include.cmake")
  file(GENERATE OUTPUT "${include_file}" CONTENT
"set(ZUVO_TEST_PROGRAM [==[$<TARGET_FILE:${target}>]==])
set(ZUVO_TEST_LIST [==[${list_file}]==])
set(ZUVO_TEST_INCLUDE [==[${include_file}]==])
set(ZUVO_TEST_DIR [==[${CMAKE_CURRENT_BINARY_DIR}]==])
set(ZUVO_TEST_ENV [==[ZUVO_SOURCE_DIR=${PROJECT_SOURCE_DIR}]==])
set(ZUVO_TEST_FEW_DESCRIPTORS [==[^(OutOfDescriptors[.].*|ZuvoProgram[.].*FileDescriptors.*|DBCacheTest[.]APassingConditionAtTheOpeningLeavesTheCacheAsItIs|FavouritesDatabase[.]APassingConditionAtTheOpeningLeavesTheFileAsItIs)$]==])
set(ZUVO_TEST_FEW_DESCRIPTORS_UBSAN [==[${few_descriptors_ubsan}]==])
set(ZUVO_TEST_APART [==[${end_to_end}]==])
set(ZUVO_TEST_WIDE [==[${end_to_end}]==])
set(ZUVO_TEST_REAL_CLOCK [==[^(Journeys/ZuvoWindowJourney|[A-Za-z]*InAWindow|ZuvoProgram)[.]]==])
include([==[${PROJECT_SOURCE_DIR}/cmake/ZuvoTestList.cmake]==])
")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${include_file}")
endfunction()

# zuvo_bench(<target> SOURCES ... LIBS ...)
function(zuvo_bench target)
  cmake_parse_arguments(A "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${target} ${A_SOURCES})
  target_link_libraries(${target} PRIVATE ${A_LIBS} benchmark::benchmark benchmark::benchmark_main)
  set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/bench
                                             ZUVO_FLAGS_OF "Google Benchmark")
  zuvo_warnings(${target})
endfunction()

# zuvo_fuzz(<target> SOURCES ... LIBS ... [INPUTS <file>...]): a fuzz target. With
# ZUVO_LIBFUZZER (the fuzz build and clang's address sanitizer build) it is a libFuzzer program;
# otherwise the same entry behind a driver that reads files, so every build keeps it compiling.
# Either way ctest replays its checked-in seeds (corpus/<target>/ beside its CMakeLists.txt), its
# past crash inputs (crashes/<target>/) and any INPUTS made at build time; a target with none of
# them fails its replay. The sanitizer build's programs only replay: with no coverage to steer by,
# libFuzzer refuses to fuzz there ("Is the code instrumented for coverage?"); fuzzing is the fuzz
# build's.
function(zuvo_fuzz target)
  cmake_parse_arguments(A "" "TIMEOUT" "SOURCES;LIBS;INPUTS" ${ARGN})
  add_executable(${target} ${A_SOURCES})
  target_link_libraries(${target} PRIVATE ${A_LIBS})
  set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/fuzz)
  set(inputs)
  foreach(kind corpus crashes)
    if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${kind}/${target})
      list(APPEND inputs ${CMAKE_CURRENT_SOURCE_DIR}/${kind}/${target})
    endif()
  endforeach()
  # TIMEOUT: seconds one input may take; a run past it fails as a crash does (a hang found)
  set(limit)
  if(A_TIMEOUT)
    set(limit -timeout=${A_TIMEOUT})
  endif()
  if(ZUVO_LIBFUZZER)
    target_link_options(${target} PRIVATE -fsanitize=fuzzer)
    set_target_properties(${target} PROPERTIES ZUVO_FLAGS_OF libFuzzer)
    # -runs=0 runs the given inputs once instead of fuzzing from them. libFuzzer takes folders
    # or files, never both at once, and cuts a folder's files to 1 MB where it runs files given
    # alone whole: the INPUTS (the built speech packages, megabytes each) replay on their own.
    if(inputs AND A_INPUTS)
      add_test(NAME fuzz_replay.${target} COMMAND ${target} -runs=0 ${limit} ${inputs})
      add_test(NAME fuzz_replay.${target}.inputs COMMAND ${target} -runs=0 ${limit} ${A_INPUTS})
    else()
      add_test(NAME fuzz_replay.${target} COMMAND ${target} -runs=0 ${limit} ${inputs} ${A_INPUTS})
    endif()
  else()
    target_sources(${target} PRIVATE ${PROJECT_SOURCE_DIR}/fuzz/ReplayDriver.cpp)
    add_test(NAME fuzz_replay.${target} COMMAND ${target} ${limit} ${inputs} ${A_INPUTS})
  endif()
  zuvo_warnings(${target})
  # `fuzz_targets` builds every fuzz program and what it needs, without the test programs.
  if(NOT TARGET fuzz_targets)
    add_custom_target(fuzz_targets)
  endif()
  add_dependencies(fuzz_targets ${target})
endfunction()

# zuvo_add_subfolders(): adds every folder below the current one that holds a CMakeLists.txt
# and is wanted; folders in between hold none. Used by tests/, bench/, fuzz/ and tools/.
function(zuvo_add_subfolders)
  file(GLOB_RECURSE lists RELATIVE ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/*/CMakeLists.txt)
  list(SORT lists)
  foreach(file ${lists})
    get_filename_component(dir ${file} DIRECTORY)
    zuvo_wanted(${dir} wanted)
    if(wanted)
      add_subdirectory(${PROJECT_SOURCE_DIR}/${dir})
    endif()
  endforeach()
endfunction()

# zuvo_targets(<out var>): every target the project's folders define, third-party sources
# compiled beside them (lzma's) and generated ones (the protocol buffers') left out: the targets
# with a C++ source of our own.
function(zuvo_targets out)
  set(dirs ${PROJECT_SOURCE_DIR})
  set(own)
  while(dirs)
    list(POP_FRONT dirs dir)
    get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
    list(APPEND dirs ${subdirs})
    get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
    foreach(t ${targets})
      get_target_property(sources ${t} SOURCES)
      get_target_property(base ${t} SOURCE_DIR)
      foreach(src ${sources})
        if(src MATCHES "\\.(cpp|cc)$" AND NOT src MATCHES "^\\$<")
          cmake_path(ABSOLUTE_PATH src BASE_DIRECTORY ${base} NORMALIZE OUTPUT_VARIABLE path)
          cmake_path(IS_PREFIX PROJECT_SOURCE_DIR ${path} NORMALIZE ours)
          cmake_path(IS_PREFIX PROJECT_BINARY_DIR ${path} NORMALIZE made)
          if(ours AND NOT made)
            list(APPEND own ${t})
            break()
          endif()
        endif()
      endforeach()
    endforeach()
  endwhile()
  set(${out} ${own} PARENT_SCOPE)
endfunction()

# zuvo_check_warnings(): every target of ours is compiled with the project's warnings, so that a
# target added without zuvo_warnings() fails the configure rather than CI's -Werror missing it.
function(zuvo_check_warnings)
  zuvo_targets(targets)
  set(missing)
  foreach(t ${targets})
    get_target_property(options ${t} COMPILE_OPTIONS)
    if(NOT "${options}" MATCHES "-Wall")
      list(APPEND missing ${t})
    endif()
  endforeach()
  if(missing)
    string(JOIN ", " names ${missing})
    message(FATAL_ERROR "built without the project's warnings (call zuvo_warnings): ${names}")
  endif()
endfunction()

# zuvo_programs(<out var>): every program the project builds but those whose command line is a
# library's (ZUVO_FLAGS_OF: the GoogleTest and Google Benchmark programs, libFuzzer's).
function(zuvo_programs out)
  zuvo_targets(targets)
  set(programs)
  foreach(t ${targets})
    get_target_property(type ${t} TYPE)
    get_target_property(flags ${t} ZUVO_FLAGS_OF)
    if(type STREQUAL "EXECUTABLE" AND NOT flags)
      list(APPEND programs ${t})
    endif()
  endforeach()
  set(${out} ${programs} PARENT_SCOPE)
endfunction()
