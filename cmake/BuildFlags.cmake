# Compiler and linker settings shared by every build (tests and releases
# alike, so the tests run the code a release ships):
#
# - Reproducible: the same commit gives the same bytes in any folder at any
#   time. No build path reaches an object file, the PE link time stamp is
#   LUMORA_SOURCE_DATE_EPOCH, and every archive the build packs takes its
#   entry times from it (cmake/reproducible_pack.py).
# - Small: see below; the installer itself is stripped (app/).

# SOURCE_DATE_EPOCH from the environment, else the time of the checked-out
# commit. Read at configure time: a release always configures afresh.
if(NOT "$ENV{SOURCE_DATE_EPOCH}" STREQUAL "")
  set(LUMORA_SOURCE_DATE_EPOCH "$ENV{SOURCE_DATE_EPOCH}")
else()
  execute_process(COMMAND git -C "${CMAKE_SOURCE_DIR}" log -1 --format=%ct
    OUTPUT_VARIABLE LUMORA_SOURCE_DATE_EPOCH OUTPUT_STRIP_TRAILING_WHITESPACE
    RESULT_VARIABLE _git_result ERROR_QUIET)
  if(NOT _git_result EQUAL 0)
    set(LUMORA_SOURCE_DATE_EPOCH "")
  endif()
endif()
if(NOT LUMORA_SOURCE_DATE_EPOCH MATCHES "^[0-9]+$")
  if(LUMORA_RELEASE)
    message(FATAL_ERROR "No commit time found: set SOURCE_DATE_EPOCH (seconds since 1970) for a release outside git")
  endif()
  # A test build from an export without git: any fixed time will do.
  set(LUMORA_SOURCE_DATE_EPOCH 315532800)
endif()
set(ENV{SOURCE_DATE_EPOCH} "${LUMORA_SOURCE_DATE_EPOCH}")
string(TIMESTAMP LUMORA_COPYRIGHT_YEAR "%Y" UTC)

# Build paths become relative names. GCC tries the last given map first, so
# the folders inside the source folder come after it.
function(lumora_map_build_path path replacement)
  add_compile_options("-ffile-prefix-map=${path}/=${replacement}")
endfunction()
lumora_map_build_path("${CMAKE_SOURCE_DIR}" "")
lumora_map_build_path("${CMAKE_BINARY_DIR}" "build/")

# ld writes SOURCE_DATE_EPOCH, when it is set, as the PE time stamp.
foreach(lang C CXX)
  set(CMAKE_${lang}_LINKER_LAUNCHER "${CMAKE_COMMAND};-E;env;SOURCE_DATE_EPOCH=${LUMORA_SOURCE_DATE_EPOCH}")
endforeach()

# Optimised for size rather than CMake's -O3 for Release: the window, the
# registry and report code are nowhere near a loop the user waits for (start-up
# to the first painted page measured the same within noise, bench/startup.sh),
# and our code is a quarter smaller than at -O2 (libwebp a third). What the
# user does wait for, extraction, keeps speed: the LZMA decoder -O3
# (cmake/Dependencies.cmake), the install engine -O2 (engine/).
set(CMAKE_C_FLAGS_RELEASE "-Os -DNDEBUG")
set(CMAKE_CXX_FLAGS_RELEASE "-Os -DNDEBUG")
# Functions in sections of their own, so that the linker can drop those that
# nothing calls. The PE linker keeps every function the .eh_frame unwind
# tables name, so this pays for the C code, which is built without those
# tables: no exception ever passes through the LZMA SDK or libwebp (they
# call no code of ours that could throw). -fdata-sections is left out: with
# it ld moves zero-filled data from .bss into .data, into the file.
add_compile_options(-ffunction-sections
  $<$<COMPILE_LANGUAGE:C>:-fno-asynchronous-unwind-tables> $<$<COMPILE_LANGUAGE:C>:-fno-unwind-tables>)
add_link_options(-Wl,--gc-sections)
# An uncaught exception ends the process with abort() in any case; the
# default handler would first print the exception's demangled type name on
# stderr, which a GUI program does not have, and brings 46 KB of demangler.
add_link_options(-Wl,--defsym=__ZN9__gnu_cxx27__verbose_terminate_handlerEv=_abort)
