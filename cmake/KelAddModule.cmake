# The module kit's CMake: the module base that every module is built from, and kel_add_module.
# This repository includes it from cmake/KelModule.cmake; an installed kit includes it from its
# package (find_package(Kel), KelConfig.cmake). The includer sets first:
#
#   KEL_KIT_SOURCE_ROOT   the folder holding the module base's sources under their repository
#                         paths (kel-core/src/failure.cpp, ...)
#   KEL_KIT_INCLUDE_DIRS  the include folders of module code
#   KEL_METER_PLUGIN      the metering pass plugin, kel-meter.so
#   KEL_METER_TARGET      the target that builds the plugin; empty when it is installed
#   KEL_METER_LLVM_MAJOR  the major version of the LLVM the plugin was built against
#   KEL_DEFAULT_ALGORITHM the ALGORITHM of a kel_add_module that names none; may be unset

# The pass runs inside clang: only the clang of the LLVM it was built against can load it. (The
# message starts with a space: CMake prints such a line as it is, unwrapped.)
if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang" OR
   NOT CMAKE_CXX_COMPILER_VERSION MATCHES "^${KEL_METER_LLVM_MAJOR}\\.")
  message(FATAL_ERROR " kel modules are compiled by clang ${KEL_METER_LLVM_MAJOR}, the LLVM of the "
    "metering pass, not ${CMAKE_CXX_COMPILER_ID} ${CMAKE_CXX_COMPILER_VERSION} "
    "(${CMAKE_CXX_COMPILER}): configure with -DCMAKE_CXX_COMPILER=clang++-${KEL_METER_LLVM_MAJOR}")
endif()

# The pass's forms and profiles (kel_meter_objects).
include(${CMAKE_CURRENT_LIST_DIR}/KelMeter.cmake)

# kel_source_list(<variable> <folder> <file>...): the files, relative to <folder> of the kit's
# source root, as absolute paths.
function(kel_source_list variable folder)
  list(TRANSFORM ARGN PREPEND ${KEL_KIT_SOURCE_ROOT}/${folder}/)
  set(${variable} ${ARGN} PARENT_SCOPE)
endfunction()

# The module base, in link order: the core, the challenge definitions, (the algorithm,) the kit,
# the runtime.
kel_source_list(KEL_CORE_SOURCES kel-core/src
  failure.cpp
  json_reader.cpp
  json_value.cpp)
kel_source_list(KEL_CHALLENGE_SOURCES kel-challenges/src
  random/chacha12.cpp
  satisfiability/generate_instance.cpp)
# The module kit around an algorithm (kel-binary/include/kel/module.h): the exported entry_point
# and help, the hyperparameter intake, the error objects.
kel_source_list(KEL_BINARY_SOURCES kel-binary/src
  entry_point.cpp
  error_value.cpp
  hyperparameters.cpp)
# The counters; commit.cpp is built apart (kel_commit, below). The metered allocator is
# inline (runtime/include/kel/runtime/metered_allocator.h): module code is compiled with
# KEL_METERED_ALLOCATOR, and so is every library built from module sources for tests.
kel_source_list(KEL_RUNTIME_SOURCES runtime
  counters.cpp)
set(KEL_METERED_ALLOCATOR_DEFINITION KEL_METERED_ALLOCATOR=1)

# Module code: hidden symbols, no static initialisers, no untracked allocation.
set(KEL_MODULE_COMPILE_OPTIONS -fvisibility=hidden -fvisibility-inlines-hidden
  -fno-threadsafe-statics -fno-plt)

# __commit_tls and __check_fuel (runtime/include/kel/runtime/abi.h) are what the pass calls; they
# are never metered.
add_library(kel_commit OBJECT ${KEL_KIT_SOURCE_ROOT}/runtime/commit.cpp)
target_include_directories(kel_commit PRIVATE ${KEL_KIT_INCLUDE_DIRS})
target_compile_options(kel_commit PRIVATE ${KEL_MODULE_COMPILE_OPTIONS})
set_target_properties(kel_commit PROPERTIES CXX_STANDARD 20 CXX_STANDARD_REQUIRED ON
  CXX_EXTENSIONS OFF POSITION_INDEPENDENT_CODE ON)

# kel_add_module(<name> [ALGORITHM <namespace>] SOURCES <file>...
#                [METERED chord|register|rmw|count|off] [PROFILE <file>] [EXTRA <file>...]
#                [EXPORTS <version script>] [RUNTIME_ONLY])
#
# A shared library of module code, lib<name>.so: hidden symbols, no static initialisers, the
# runtime's commit routines, every function metered by the kel_meter pass in the form METERED
# names (default chord; off builds the same code without the pass; cmake/KelMeter.cmake).
#
#   ALGORITHM     the C++ namespace whose solve_challenge and help the kit's entry point calls
#                 (kel/module.h); default KEL_DEFAULT_ALGORITHM.
#   SOURCES       the algorithm's own sources. Every module also gets the module base: the core,
#                 the challenge definitions, the kit's entry_point and help, the counters and
#                 the metered allocator.
#   PROFILE       the profile that chooses the chord counters (make profile); without one the
#                 pass's static estimates choose.
#   EXTRA         sources of this build alone, after the rest (a benchmark's own entry).
#   EXPORTS       the version script of the exported names; default runtime/exports.map, the
#                 seven names of the host contract.
#   RUNTIME_ONLY  instead of the module base, only the counters (the probe libraries of the
#                 metering tests); no version script unless EXPORTS names one.
#
# The library resolves __kel_* from its host when it is loaded. Metered objects are rebuilt
# when the pass or the profile changes.
function(kel_add_module name)
  cmake_parse_arguments(ARG "RUNTIME_ONLY" "ALGORITHM;METERED;EXPORTS;PROFILE" "SOURCES;EXTRA"
    ${ARGN})
  if(ARG_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "kel_add_module(${name}): unknown arguments ${ARG_UNPARSED_ARGUMENTS}")
  endif()
  if(NOT DEFINED ARG_ALGORITHM AND NOT ARG_RUNTIME_ONLY)
    if(NOT DEFINED KEL_DEFAULT_ALGORITHM)
      message(FATAL_ERROR "kel_add_module(${name}): ALGORITHM names the namespace of the "
        "algorithm's solve_challenge and help")
    endif()
    set(ARG_ALGORITHM ${KEL_DEFAULT_ALGORITHM})
  endif()
  if(NOT DEFINED ARG_METERED)
    set(ARG_METERED chord)
  endif()
  if(NOT ARG_METERED IN_LIST KEL_METER_FORMS)
    message(FATAL_ERROR "kel_add_module(${name}): METERED is one of ${KEL_METER_FORMS}, not "
      "${ARG_METERED}")
  endif()
  if(ARG_RUNTIME_ONLY)
    set(sources ${ARG_SOURCES} ${KEL_KIT_SOURCE_ROOT}/runtime/counters.cpp ${ARG_EXTRA})
  else()
    set(sources ${KEL_CORE_SOURCES} ${KEL_CHALLENGE_SOURCES} ${ARG_SOURCES} ${KEL_BINARY_SOURCES}
      ${KEL_RUNTIME_SOURCES} ${ARG_EXTRA})
    if(NOT ARG_EXPORTS)
      set(ARG_EXPORTS ${KEL_KIT_SOURCE_ROOT}/runtime/exports.map)
    endif()
  endif()

  add_library(${name}_objects OBJECT ${sources})
  target_include_directories(${name}_objects PRIVATE ${KEL_KIT_INCLUDE_DIRS})
  target_compile_options(${name}_objects PRIVATE ${KEL_MODULE_COMPILE_OPTIONS})
  target_compile_definitions(${name}_objects PRIVATE ${KEL_METERED_ALLOCATOR_DEFINITION})
  set_target_properties(${name}_objects PROPERTIES CXX_STANDARD 20 CXX_STANDARD_REQUIRED ON
    CXX_EXTENSIONS OFF POSITION_INDEPENDENT_CODE ON)
  if(NOT ARG_RUNTIME_ONLY)
    target_compile_definitions(${name}_objects PRIVATE KEL_ALGORITHM=${ARG_ALGORITHM})
  endif()
  kel_meter_objects(${name}_objects ${ARG_METERED} "${ARG_PROFILE}" ${sources})

  add_library(${name} SHARED $<TARGET_OBJECTS:${name}_objects> $<TARGET_OBJECTS:kel_commit>)
  if(ARG_EXPORTS)
    target_link_options(${name} PRIVATE -Wl,--version-script=${ARG_EXPORTS}
      -Wl,-Bsymbolic -Wl,-z,now -Wl,--no-undefined-version)
    set_target_properties(${name} PROPERTIES LINK_DEPENDS ${ARG_EXPORTS})
  endif()
endfunction()
