# How kel_add_module (cmake/KelAddModule.cmake, which includes this file) meters a library's
# objects with the pass, KEL_METER_PLUGIN (METERED), and the profile that chooses their chord
# counters (PROFILE).
#
#   chord     the default: pending values in registers, chord counters where the profile or,
#             without one, the pass's static estimates say they pay
#   register  pending values in registers and no counters: the form before chord counters
#   rmw       two thread-local read-modify-writes in every charged block
#   count     the counting build of `make profile`: every block's runs into a table, no fuel
#   off       the same code without the pass
#
# A profile fits the code of the configuration it was trained in (`make profile`: Release, no
# sanitizers). Elsewhere the same sources compile to other blocks, so no profile is handed to
# the pass there and the static estimates choose, as they do for a module without a profile.
set(KEL_METER_FORMS chord register rmw count off)
if(CMAKE_BUILD_TYPE STREQUAL "Release" AND NOT KEL_SANITIZE)
  set(KEL_METER_PROFILES_FIT ON)
else()
  set(KEL_METER_PROFILES_FIT OFF)
endif()

# kel_meter_objects(<objects target> <form> <profile or ""> <source>...)
function(kel_meter_objects objects form profile)
  if(form STREQUAL "off")
    return()
  endif()
  target_compile_options(${objects} PRIVATE -fpass-plugin=${KEL_METER_PLUGIN})
  set(options "")
  if(NOT form STREQUAL "chord")
    list(APPEND options "SHELL:-mllvm -kel-meter-form=${form}")
  endif()
  set(depends ${KEL_METER_PLUGIN})
  if(profile AND form STREQUAL "chord" AND KEL_METER_PROFILES_FIT)
    list(APPEND options "SHELL:-mllvm -kel-meter-profile=${profile}")
    list(APPEND depends ${profile})
  endif()
  if(options)
    # The plugin is also loaded with -fplugin= so that clang knows its options at -mllvm.
    target_compile_options(${objects} PRIVATE -fplugin=${KEL_METER_PLUGIN} ${options})
  endif()
  if(KEL_METER_TARGET)
    add_dependencies(${objects} ${KEL_METER_TARGET})
  endif()
  # Source properties hold per directory: this sets them in the caller's.
  set_property(SOURCE ${ARGN} APPEND PROPERTY OBJECT_DEPENDS ${depends})
endfunction()
