# Read by cpack for a cross build: the package's architecture is Debian's name
# for the compiler's target (aarch64-linux-gnu: arm64), never the build machine's.
if(CPACK_GENERATOR STREQUAL "DEB")
  execute_process(COMMAND dpkg-architecture -t${CPACK_JP_TARGET} -qDEB_HOST_ARCH
                  OUTPUT_VARIABLE arch OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET RESULT_VARIABLE failed)
  if(failed OR NOT arch)
    message(FATAL_ERROR "No Debian architecture for ${CPACK_JP_TARGET}: dpkg-architecture (dpkg-dev) names it")
  endif()
  set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE "${arch}")
endif()
