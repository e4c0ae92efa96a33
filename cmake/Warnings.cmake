# Warnings are on for our own targets only; third-party headers come in as SYSTEM.
set(ZUVO_WARNINGS -Wall -Wextra -Wpedantic -Wno-unused-parameter)
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  list(APPEND ZUVO_WARNINGS -Wno-missing-field-initializers)
  # GCC's flow analysis misreads the sanitizers' instrumentation (in <regex> among others) and
  # reports uninitialised reads that the plain build, analysed without it, shows are not there.
  if(ZUVO_SANITIZE)
    list(APPEND ZUVO_WARNINGS -Wno-maybe-uninitialized)
  endif()
endif()

if(ZUVO_WERROR)
  list(APPEND ZUVO_WARNINGS -Werror)
endif()

function(zuvo_warnings target)
  target_compile_options(${target} PRIVATE $<$<COMPILE_LANGUAGE:CXX>:${ZUVO_WARNINGS}>)
endfunction()
