# The Windows release archive, jackpotr-<version>-win64.zip, built by the
# target windows_archive of a Windows build (packaging/make-windows-archive.cmake
# says what it holds); tools/check-windows-archive.sh checks it.
set(jp_windows_programs jackpotr jpsetup jpscores jpleague)
set(JP_WINDOWS_ARCHIVE "${CMAKE_CURRENT_BINARY_DIR}/jackpotr-${JP_VERSION}-win64.zip")
set(jp_program_files)
foreach(program ${jp_windows_programs})
  list(APPEND jp_program_files "$<TARGET_FILE:${program}>")
endforeach()
# One argument for the script: the programs separated by '|'.
string(REPLACE ";" "|" jp_program_files "${jp_program_files}")
# The tester's proof on a Windows machine, in the archive's tools folder.
set(jp_windows_tools door32_visit)
file(GLOB jp_archive_inputs CONFIGURE_DEPENDS
     "${CMAKE_CURRENT_SOURCE_DIR}/man/*.6" "${CMAKE_CURRENT_SOURCE_DIR}/docs/examples/door-windows/*")
add_custom_command(OUTPUT "${JP_WINDOWS_ARCHIVE}"
  COMMAND "${CMAKE_COMMAND}" "-DJP_SOURCE_DIR=${CMAKE_CURRENT_SOURCE_DIR}" "-DJP_VERSION=${JP_VERSION}"
          "-DJP_PROGRAMS=${jp_program_files}" "-DJP_TOOLS=$<TARGET_FILE:door32_visit>" "-DJP_STAGE=${CMAKE_CURRENT_BINARY_DIR}/windows-archive"
          "-DJP_ARCHIVE=${JP_WINDOWS_ARCHIVE}" "-DJP_STRIP=${CMAKE_STRIP}"
          -P "${CMAKE_CURRENT_SOURCE_DIR}/packaging/make-windows-archive.cmake"
  DEPENDS ${jp_windows_programs} ${jp_windows_tools} ${jp_archive_inputs} docs/INSTALL.md LICENSE
          packaging/make-windows-archive.cmake
  VERBATIM)
add_custom_target(windows_archive DEPENDS "${JP_WINDOWS_ARCHIVE}")
