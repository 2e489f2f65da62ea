# The solver modules and the libraries built from the same sources.
#
#   velunder          libvelunder.so, every function metered by the kel_meter pass
#   velunder_plain    libvelunder_plain.so, the same code without the pass
#   velunder_rmw      libvelunder_rmw.so, metered with the pass's read-modify-write form (for
#                     the metering benchmark; same figures as velunder)
#   breakweight       libbreakweight.so, the second solver (kel-algorithms/src/satisfiability/
#                     breakweight), metered; breakweight_plain, libbreakweight_plain.so, without
#                     the pass
#   kel_module_static the same code as a static library (unmetered), for unit tests and
#                     benchmarks that drive internal interfaces; they link the host allocator
#                     (kel_host_allocator) for __kel_*
#   kel_breakweight_static  breakweight's own sources beside it, for breakweight's unit tests
#   kel_challenges    the challenge definitions and text forms as a plain library for programs
#                     (the host, tests): it allocates through the C library, counts nothing
#
# Every source is listed by name below: a new source file of the module is added to the list of
# its folder, and a new algorithm module lists its own sources in a list of its own and passes
# it to kel_add_module with the namespace of its solve_challenge and help (ALGORITHM).

set(KEL_ROOT ${PROJECT_SOURCE_DIR})

# kel_source_list(<variable> <folder> <file>...): the files, relative to <folder> of the
# repository, as absolute paths.
function(kel_source_list variable folder)
  list(TRANSFORM ARGN PREPEND ${KEL_ROOT}/${folder}/)
  set(${variable} ${ARGN} PARENT_SCOPE)
endfunction()

kel_source_list(KEL_CORE_SOURCES kel-core/src
  failure.cpp
  json_reader.cpp
  json_value.cpp)
kel_source_list(KEL_CHALLENGE_SOURCES kel-challenges/src
  random/chacha12.cpp
  satisfiability/generate_instance.cpp)
# Text forms serve the programs that exchange challenges as text; the module carries none.
kel_source_list(KEL_TEXT_FORM_SOURCES kel-challenges/src/satisfiability/text_forms
  challenge_record.cpp
  dimacs.cpp
  generated_dimacs.cpp
  json_forms.cpp
  solution_text.cpp
  text_writer.cpp
  track_and_seed.cpp)
# The velunder solver and the hashing it uses.
kel_source_list(KEL_VELUNDER_SOURCES kel-algorithms/src
  hashing/hash_keys.cpp
  hashing/learned_clauses.cpp
  satisfiability/velunder/learned.cpp
  satisfiability/velunder/preprocess_clauses.cpp
  satisfiability/velunder/restart.cpp
  satisfiability/velunder/setup.cpp
  satisfiability/velunder/solve_challenge.cpp
  satisfiability/velunder/step.cpp)
# The breakweight solver: its own sources, and with velunder's clause preprocessing, which it
# uses as it is, the module's.
kel_source_list(KEL_BREAKWEIGHT_OWN_SOURCES kel-algorithms/src/satisfiability/breakweight
  distribution.cpp
  flip.cpp
  search.cpp
  settings.cpp
  setup.cpp
  solve_challenge.cpp)
set(KEL_BREAKWEIGHT_SOURCES ${KEL_BREAKWEIGHT_OWN_SOURCES}
  ${KEL_ROOT}/kel-algorithms/src/satisfiability/velunder/preprocess_clauses.cpp)
# The module kit around an algorithm (kel-binary/include/kel/module.h): the exported entry_point
# and help, the hyperparameter intake, the error objects.
kel_source_list(KEL_BINARY_SOURCES kel-binary/src
  entry_point.cpp
  error_value.cpp
  hyperparameters.cpp)
# The counters and the metered allocator; commit.cpp is built apart (kel_commit, below).
kel_source_list(KEL_RUNTIME_SOURCES runtime
  counters.cpp
  metered_allocator.cpp)

# The velunder module's sources, in link order (also the static library's and the fuzzers'), and
# the namespace of its algorithm, which the kit's entry point calls.
set(KEL_VELUNDER_ALGORITHM kel::velunder)
set(KEL_MODULE_SOURCES
  ${KEL_CORE_SOURCES} ${KEL_CHALLENGE_SOURCES} ${KEL_VELUNDER_SOURCES} ${KEL_BINARY_SOURCES}
  ${KEL_RUNTIME_SOURCES})

# Every project header is included by its path from the repository root
# ("kel-core/include/kel/core/vec.h").
set(KEL_INCLUDE_DIRS ${KEL_ROOT})

# Module code: hidden symbols, no static initialisers, no untracked allocation.
set(KEL_MODULE_COMPILE_OPTIONS -fvisibility=hidden -fvisibility-inlines-hidden
  -fno-threadsafe-statics -fno-plt)

# __commit_tls, __check_fuel and __fold_parity (runtime/include/kel/runtime/abi.h) are what the
# pass calls; they are never metered.
add_library(kel_commit OBJECT ${KEL_ROOT}/runtime/commit.cpp)
target_include_directories(kel_commit PRIVATE ${KEL_INCLUDE_DIRS})
target_compile_options(kel_commit PRIVATE ${KEL_MODULE_COMPILE_OPTIONS})

# kel_add_module(<name> [ALGORITHM <namespace>] SOURCES <file>... [METERED register|rmw|off]
#                [EXTRA <file>...] [EXPORTS <version script>] [RUNTIME_ONLY])
#
# A shared library of module code, lib<name>.so: hidden symbols, no static initialisers, the
# runtime's commit routines, every function metered by the kel_meter pass in the form METERED
# names (default register; off builds the same code without the pass).
#
#   ALGORITHM     the C++ namespace whose solve_challenge and help the kit's entry point calls
#                 (kel-binary/include/kel/module.h); default ${KEL_VELUNDER_ALGORITHM}.
#   SOURCES       the algorithm's own sources (for velunder: ${KEL_VELUNDER_SOURCES}). Every
#                 module also gets the module base: the core, the challenge definitions, the
#                 kit's entry_point and help, the counters and the metered allocator.
#   EXTRA         sources of this build alone, after the rest (a benchmark's own entry).
#   EXPORTS       the version script of the exported names; default runtime/exports.map, the
#                 seven names of the host contract.
#   RUNTIME_ONLY  instead of the module base, only the counters (the probe libraries of the
#                 metering tests); no version script unless EXPORTS names one.
#
# The library resolves __kel_* from its host when it is loaded. Metered objects are rebuilt
# when the pass changes.
function(kel_add_module name)
  cmake_parse_arguments(ARG "RUNTIME_ONLY" "ALGORITHM;METERED;EXPORTS" "SOURCES;EXTRA" ${ARGN})
  if(ARG_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "kel_add_module(${name}): unknown arguments ${ARG_UNPARSED_ARGUMENTS}")
  endif()
  if(NOT DEFINED ARG_ALGORITHM)
    set(ARG_ALGORITHM ${KEL_VELUNDER_ALGORITHM})
  endif()
  if(NOT DEFINED ARG_METERED)
    set(ARG_METERED register)
  endif()
  if(NOT ARG_METERED MATCHES "^(register|rmw|off)$")
    message(FATAL_ERROR "kel_add_module(${name}): METERED is register, rmw or off, not "
      "${ARG_METERED}")
  endif()
  if(ARG_RUNTIME_ONLY)
    set(sources ${ARG_SOURCES} ${KEL_ROOT}/runtime/counters.cpp ${ARG_EXTRA})
  else()
    # The order of the velunder module's own link: core, challenges, algorithm, the rest.
    set(sources ${KEL_CORE_SOURCES} ${KEL_CHALLENGE_SOURCES} ${ARG_SOURCES} ${KEL_BINARY_SOURCES}
      ${KEL_RUNTIME_SOURCES} ${ARG_EXTRA})
    if(NOT ARG_EXPORTS)
      set(ARG_EXPORTS ${KEL_ROOT}/runtime/exports.map)
    endif()
  endif()

  add_library(${name}_objects OBJECT ${sources})
  target_include_directories(${name}_objects PRIVATE ${KEL_INCLUDE_DIRS})
  target_compile_options(${name}_objects PRIVATE ${KEL_MODULE_COMPILE_OPTIONS})
  if(NOT ARG_RUNTIME_ONLY)
    target_compile_definitions(${name}_objects PRIVATE KEL_ALGORITHM=${ARG_ALGORITHM})
  endif()
  if(NOT ARG_METERED STREQUAL "off")
    target_compile_options(${name}_objects PRIVATE -fpass-plugin=$<TARGET_FILE:kel_meter>)
    if(ARG_METERED STREQUAL "rmw")
      # The plugin is also loaded with -fplugin= so that clang knows its option at -mllvm.
      target_compile_options(${name}_objects PRIVATE -fplugin=$<TARGET_FILE:kel_meter>
        "SHELL:-mllvm -kel-meter-form=rmw")
    endif()
    add_dependencies(${name}_objects kel_meter)
    # Source properties hold per directory: this sets them in the caller's.
    set_property(SOURCE ${sources} APPEND PROPERTY OBJECT_DEPENDS
      ${CMAKE_LIBRARY_OUTPUT_DIRECTORY}/kel-meter.so)
  endif()

  add_library(${name} SHARED $<TARGET_OBJECTS:${name}_objects> $<TARGET_OBJECTS:kel_commit>)
  if(ARG_EXPORTS)
    target_link_options(${name} PRIVATE -Wl,--version-script=${ARG_EXPORTS}
      -Wl,-Bsymbolic -Wl,-z,now -Wl,--no-undefined-version)
    set_target_properties(${name} PROPERTIES LINK_DEPENDS ${ARG_EXPORTS})
  endif()
endfunction()

kel_add_module(velunder SOURCES ${KEL_VELUNDER_SOURCES})
kel_add_module(velunder_plain SOURCES ${KEL_VELUNDER_SOURCES} METERED off)
kel_add_module(velunder_rmw SOURCES ${KEL_VELUNDER_SOURCES} METERED rmw)
kel_add_module(breakweight ALGORITHM kel::breakweight SOURCES ${KEL_BREAKWEIGHT_SOURCES})
kel_add_module(breakweight_plain ALGORITHM kel::breakweight SOURCES ${KEL_BREAKWEIGHT_SOURCES}
  METERED off)

add_library(kel_module_static STATIC ${KEL_MODULE_SOURCES})
target_include_directories(kel_module_static PUBLIC ${KEL_INCLUDE_DIRS})
target_compile_definitions(kel_module_static PRIVATE KEL_ALGORITHM=${KEL_VELUNDER_ALGORITHM})

# breakweight's own code as a static library (unmetered) for its unit tests; the rest comes
# from kel_module_static.
add_library(kel_breakweight_static STATIC ${KEL_BREAKWEIGHT_OWN_SOURCES})
target_link_libraries(kel_breakweight_static PUBLIC kel_module_static)

add_library(kel_challenges STATIC
  ${KEL_CORE_SOURCES} ${KEL_CHALLENGE_SOURCES} ${KEL_TEXT_FORM_SOURCES}
  ${KEL_ROOT}/runtime/plain_allocator.cpp)
target_include_directories(kel_challenges PUBLIC ${KEL_INCLUDE_DIRS})
target_link_libraries(kel_challenges PUBLIC ZLIB::ZLIB)
