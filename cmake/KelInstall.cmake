# `cmake --install BUILD --prefix P`: kel and the modules, the host's header, and the module kit
# (find_package(Kel) with CMAKE_PREFIX_PATH=P):
#
#   P/bin/kel                     the host; it loads P/lib/libvelunder.so by default
#   P/lib/lib<module>.so          the modules of KEL_INSTALLED_MODULES
#   P/include/kel/host.h          the host contract, for hosts
#   P/include/kel-kit/...         the headers of module code under their repository paths,
#                                 kel-binary/include/kel/module.h the kit's own
#   P/share/kel/kit/...           the module base's sources, compiled into every module
#   P/lib/kel/kel-meter.so        the metering pass
#   P/lib/cmake/Kel/              the package: KelConfig.cmake, KelAddModule.cmake, KelMeter.cmake
include(CMakePackageConfigHelpers)

set(KEL_INSTALL_BIN bin)
set(KEL_INSTALL_PLUGIN lib/kel)
set(KEL_INSTALL_KIT_HEADERS include/kel-kit)
set(KEL_INSTALL_KIT_SOURCES share/kel/kit)
set(KEL_INSTALL_PACKAGE lib/cmake/Kel)

install(TARGETS kel RUNTIME DESTINATION ${KEL_INSTALL_BIN})
install(TARGETS ${KEL_INSTALLED_MODULES} LIBRARY DESTINATION lib)
install(TARGETS kel_meter LIBRARY DESTINATION ${KEL_INSTALL_PLUGIN})
install(FILES ${KEL_ROOT}/kel-binary/include/kel/host.h DESTINATION include/kel)

# The headers module code includes: Vec, Text, failures and the JSON map; the challenge's types
# and the seeded generators; the kit's header and the runtime's.
foreach(folder kel-core/include kel-challenges/src/random kel-binary/include kel-binary/src
    runtime/include)
  install(DIRECTORY ${KEL_ROOT}/${folder}/ DESTINATION ${KEL_INSTALL_KIT_HEADERS}/${folder}
    FILES_MATCHING PATTERN "*.h")
endforeach()
# The challenge's types without the text forms, which only programs use.
install(DIRECTORY ${KEL_ROOT}/kel-challenges/src/satisfiability/
  DESTINATION ${KEL_INSTALL_KIT_HEADERS}/kel-challenges/src/satisfiability
  FILES_MATCHING PATTERN "*.h" PATTERN "text_forms" EXCLUDE)

foreach(file ${KEL_CORE_SOURCES} ${KEL_CHALLENGE_SOURCES} ${KEL_BINARY_SOURCES}
    ${KEL_RUNTIME_SOURCES} ${KEL_ROOT}/runtime/commit.cpp ${KEL_ROOT}/runtime/exports.map)
  file(RELATIVE_PATH relative ${KEL_ROOT} ${file})
  get_filename_component(folder ${relative} DIRECTORY)
  install(FILES ${file} DESTINATION ${KEL_INSTALL_KIT_SOURCES}/${folder})
endforeach()

configure_package_config_file(${KEL_ROOT}/cmake/KelConfig.cmake.in
  ${CMAKE_BINARY_DIR}/package/KelConfig.cmake
  INSTALL_DESTINATION ${KEL_INSTALL_PACKAGE}
  PATH_VARS KEL_INSTALL_BIN KEL_INSTALL_PLUGIN KEL_INSTALL_KIT_HEADERS KEL_INSTALL_KIT_SOURCES)
write_basic_package_version_file(${CMAKE_BINARY_DIR}/package/KelConfigVersion.cmake
  VERSION ${PROJECT_VERSION} COMPATIBILITY SameMinorVersion)
install(FILES ${CMAKE_BINARY_DIR}/package/KelConfig.cmake
  ${CMAKE_BINARY_DIR}/package/KelConfigVersion.cmake ${KEL_ROOT}/cmake/KelAddModule.cmake
  ${KEL_ROOT}/cmake/KelMeter.cmake DESTINATION ${KEL_INSTALL_PACKAGE})
