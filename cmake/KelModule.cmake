# The solver modules and the libraries built from the same sources.
#
#   velunder          libvelunder.so, every function metered by the kel_meter pass, its chord
#                     counters chosen by meter/profile/velunder.profile
#   velunder_plain    libvelunder_plain.so, the same code without the pass
#   velunder_rmw      libvelunder_rmw.so, metered with the pass's read-modify-write form (for
#                     the metering benchmark; same figures as velunder)
#   breakweight       libbreakweight.so, the second solver (kel-algorithms/src/satisfiability/
#                     breakweight), metered, its chord counters chosen by
#                     meter/profile/breakweight.profile; breakweight_plain,
#                     libbreakweight_plain.so, without the pass
#   kel_module_static the same code as a static library (unmetered, with velunder's test
#                     observer), for unit tests and benchmarks that drive internal interfaces;
#                     they link the host allocator (kel_host_allocator) for __kel_*
#   kel_breakweight_static  breakweight's own sources beside it, for breakweight's unit tests
#   kel_challenges    the challenge definitions and text forms as a plain library for programs
#                     (the host, tests): it allocates through the C library, counts nothing
#
# Every source is listed by name, here or (the module base) in cmake/KelAddModule.cmake: a new
# source file of the module is added to the list of its folder, and a new algorithm module lists
# its own sources in a list of its own and passes it to kel_add_module with the namespace of its
# solve_challenge and help (ALGORITHM), and joins KEL_INSTALLED_MODULES to be installed; its
# chord counters take a profile (PROFILE, trained by a kel_train_profile line in
# meter/profile/CMakeLists.txt).

set(KEL_ROOT ${PROJECT_SOURCE_DIR})

# The module base and kel_add_module (cmake/KelAddModule.cmake, which the installed kit's package
# includes too), over this repository's sources and the pass built here.
set(KEL_KIT_SOURCE_ROOT ${KEL_ROOT})
# Every project header is included by its path from the repository root
# ("kel-core/include/kel/core/vec.h").
set(KEL_INCLUDE_DIRS ${KEL_ROOT})
set(KEL_KIT_INCLUDE_DIRS ${KEL_INCLUDE_DIRS})
set(KEL_METER_PLUGIN ${CMAKE_LIBRARY_OUTPUT_DIRECTORY}/kel-meter.so)
set(KEL_METER_TARGET kel_meter)
set(KEL_METER_LLVM_MAJOR ${LLVM_VERSION_MAJOR})
# The namespace of velunder's algorithm, which the kit's entry point calls.
set(KEL_VELUNDER_ALGORITHM kel::velunder)
set(KEL_DEFAULT_ALGORITHM ${KEL_VELUNDER_ALGORITHM})
include(${CMAKE_CURRENT_LIST_DIR}/KelAddModule.cmake)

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

# The velunder module's sources, in link order (also the static library's and the fuzzers').
set(KEL_MODULE_SOURCES
  ${KEL_CORE_SOURCES} ${KEL_CHALLENGE_SOURCES} ${KEL_VELUNDER_SOURCES} ${KEL_BINARY_SOURCES}
  ${KEL_RUNTIME_SOURCES})

# The profiles that choose the modules' chord counters (make profile).
set(KEL_VELUNDER_PROFILE ${KEL_ROOT}/meter/profile/velunder.profile)
kel_add_module(velunder SOURCES ${KEL_VELUNDER_SOURCES} PROFILE ${KEL_VELUNDER_PROFILE})
kel_add_module(velunder_plain SOURCES ${KEL_VELUNDER_SOURCES} METERED off)
kel_add_module(velunder_rmw SOURCES ${KEL_VELUNDER_SOURCES} METERED rmw)
set(KEL_BREAKWEIGHT_PROFILE ${KEL_ROOT}/meter/profile/breakweight.profile)
kel_add_module(breakweight ALGORITHM kel::breakweight SOURCES ${KEL_BREAKWEIGHT_SOURCES}
  PROFILE ${KEL_BREAKWEIGHT_PROFILE})
kel_add_module(breakweight_plain ALGORITHM kel::breakweight SOURCES ${KEL_BREAKWEIGHT_SOURCES}
  METERED off)
# The modules `cmake --install` installs beside kel (cmake/KelInstall.cmake).
set(KEL_INSTALLED_MODULES velunder velunder_plain breakweight breakweight_plain)

add_library(kel_module_static STATIC ${KEL_MODULE_SOURCES})
target_include_directories(kel_module_static PUBLIC ${KEL_INCLUDE_DIRS})
target_compile_definitions(kel_module_static PRIVATE KEL_ALGORITHM=${KEL_VELUNDER_ALGORITHM})
# Its callers (the tests of module internals) allocate through the module's inline allocator.
target_compile_definitions(kel_module_static PUBLIC ${KEL_METERED_ALLOCATOR_DEFINITION})
# velunder's test observer (StepObserver) exists in this library alone, for the tests that
# follow a search flip by flip; the shipped module pays nothing for it.
target_compile_definitions(kel_module_static PUBLIC KEL_SEARCH_OBSERVER=1)

# breakweight's own code as a static library (unmetered) for its unit tests; the rest comes
# from kel_module_static.
add_library(kel_breakweight_static STATIC ${KEL_BREAKWEIGHT_OWN_SOURCES})
target_link_libraries(kel_breakweight_static PUBLIC kel_module_static)

add_library(kel_challenges STATIC
  ${KEL_CORE_SOURCES} ${KEL_CHALLENGE_SOURCES} ${KEL_TEXT_FORM_SOURCES}
  ${KEL_ROOT}/runtime/plain_allocator.cpp)
target_include_directories(kel_challenges PUBLIC ${KEL_INCLUDE_DIRS})
target_link_libraries(kel_challenges PUBLIC ZLIB::ZLIB)
