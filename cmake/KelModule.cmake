# The solver module and the libraries built from the same sources.
#
#   velunder          libvelunder.so, every function metered by the kel_meter pass
#   velunder_plain    libvelunder_plain.so, the same code without the pass
#   velunder_rmw      libvelunder_rmw.so, metered with the pass's read-modify-write form (for
#                     the metering benchmark; same figures as velunder)
#   kel_module_static the same code as a static library (unmetered), for unit tests and
#                     benchmarks that drive internal interfaces; they provide __kel_* themselves
#   kel_challenges    the challenge definitions and text forms as a plain library for programs
#                     (the host, tests): it allocates through the C library, counts nothing

set(KEL_ROOT ${PROJECT_SOURCE_DIR})

file(GLOB KEL_CORE_SOURCES CONFIGURE_DEPENDS ${KEL_ROOT}/kel-core/src/*.cpp)
file(GLOB KEL_CHALLENGE_SOURCES CONFIGURE_DEPENDS
  ${KEL_ROOT}/kel-challenges/src/random/*.cpp
  ${KEL_ROOT}/kel-challenges/src/satisfiability/*.cpp)
# Text forms serve the programs that exchange challenges as text; the module carries none.
file(GLOB KEL_TEXT_FORM_SOURCES CONFIGURE_DEPENDS
  ${KEL_ROOT}/kel-challenges/src/satisfiability/text_forms/*.cpp)
file(GLOB KEL_ALGORITHM_SOURCES CONFIGURE_DEPENDS
  ${KEL_ROOT}/kel-algorithms/src/hashing/*.cpp
  ${KEL_ROOT}/kel-algorithms/src/satisfiability/velunder/*.cpp)
file(GLOB KEL_BINARY_SOURCES CONFIGURE_DEPENDS ${KEL_ROOT}/kel-binary/src/*.cpp)

set(KEL_MODULE_SOURCES
  ${KEL_CORE_SOURCES} ${KEL_CHALLENGE_SOURCES} ${KEL_ALGORITHM_SOURCES} ${KEL_BINARY_SOURCES}
  ${KEL_ROOT}/runtime/counters.cpp ${KEL_ROOT}/runtime/metered_allocator.cpp)

set(KEL_INCLUDE_DIRS ${KEL_ROOT} ${KEL_ROOT}/kel-core/include ${KEL_ROOT}/runtime/include
  ${KEL_ROOT}/kel-binary/include)

# Module code: hidden symbols, no static initialisers, no untracked allocation.
set(KEL_MODULE_COMPILE_OPTIONS -fvisibility=hidden -fvisibility-inlines-hidden
  -fno-threadsafe-statics -fno-plt)

# __commit_tls and __check_fuel are what the pass calls; they are never metered.
add_library(kel_commit OBJECT ${KEL_ROOT}/runtime/commit.cpp)
target_include_directories(kel_commit PRIVATE ${KEL_INCLUDE_DIRS})
target_compile_options(kel_commit PRIVATE ${KEL_MODULE_COMPILE_OPTIONS})

set(KEL_MODULE_LINK_OPTIONS
  -Wl,--version-script=${KEL_ROOT}/runtime/exports.map
  -Wl,-Bsymbolic -Wl,-z,now -Wl,--no-undefined-version)

function(kel_add_module name)
  # METER_OPTIONS: -mllvm options of the pass; the plugin is then also loaded with -fplugin=
  # so that clang knows them when it parses -mllvm.
  cmake_parse_arguments(ARG "METERED" "" "METER_OPTIONS" ${ARGN})
  add_library(${name}_objects OBJECT ${KEL_MODULE_SOURCES})
  target_include_directories(${name}_objects PRIVATE ${KEL_INCLUDE_DIRS})
  target_compile_options(${name}_objects PRIVATE ${KEL_MODULE_COMPILE_OPTIONS})
  if(ARG_METERED)
    target_compile_options(${name}_objects PRIVATE
      -fpass-plugin=$<TARGET_FILE:kel_meter>)
    add_dependencies(${name}_objects kel_meter)
    if(ARG_METER_OPTIONS)
      target_compile_options(${name}_objects PRIVATE -fplugin=$<TARGET_FILE:kel_meter>
        ${ARG_METER_OPTIONS})
    endif()
  endif()
  add_library(${name} SHARED $<TARGET_OBJECTS:${name}_objects> $<TARGET_OBJECTS:kel_commit>)
  target_link_options(${name} PRIVATE ${KEL_MODULE_LINK_OPTIONS})
  set_target_properties(${name} PROPERTIES LINK_DEPENDS ${KEL_ROOT}/runtime/exports.map)
endfunction()

kel_add_module(velunder METERED)
kel_add_module(velunder_plain)
kel_add_module(velunder_rmw METERED METER_OPTIONS "SHELL:-mllvm -kel-meter-form=rmw")

# Rebuild metered objects when the pass changes.
set_property(SOURCE ${KEL_MODULE_SOURCES} APPEND PROPERTY OBJECT_DEPENDS
  ${CMAKE_LIBRARY_OUTPUT_DIRECTORY}/kel-meter.so)

add_library(kel_module_static STATIC ${KEL_MODULE_SOURCES})
target_include_directories(kel_module_static PUBLIC ${KEL_INCLUDE_DIRS})

add_library(kel_challenges STATIC
  ${KEL_CORE_SOURCES} ${KEL_CHALLENGE_SOURCES} ${KEL_TEXT_FORM_SOURCES}
  ${KEL_ROOT}/runtime/plain_allocator.cpp)
target_include_directories(kel_challenges PUBLIC ${KEL_INCLUDE_DIRS})
target_link_libraries(kel_challenges PUBLIC ZLIB::ZLIB)
