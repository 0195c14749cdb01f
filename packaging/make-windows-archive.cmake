# Builds the Windows release archive, jackpotr-<version>-win64.zip: the
# programs, the tester's tools (tools\), the programs' manual pages as text, the install guide's Windows section,
# the example door folder and the licence, every text file with CRLF line
# ends for Notepad and cmd.exe. Run by the windows_archive target
# (packaging/windows-archive.cmake) as
#   cmake -DJP_SOURCE_DIR=... -DJP_VERSION=... -DJP_PROGRAMS="a.exe|b.exe"
#         [-DJP_TOOLS="c.exe|d.exe"] -DJP_STAGE=dir -DJP_ARCHIVE=file.zip [-DJP_STRIP=strip] -P this-file
foreach(var JP_SOURCE_DIR JP_VERSION JP_PROGRAMS JP_STAGE JP_ARCHIVE)
  if(NOT ${var})
    message(FATAL_ERROR "windows archive: ${var} is not set")
  endif()
endforeach()

set(top "jackpotr-${JP_VERSION}-win64")
set(root "${JP_STAGE}/${top}")
file(REMOVE_RECURSE "${JP_STAGE}")
file(MAKE_DIRECTORY "${root}/manual" "${root}/example-door")

function(write_crlf path text)
  string(REPLACE "\r\n" "\n" text "${text}")
  string(REPLACE "\n" "\r\n" text "${text}")
  file(WRITE "${path}" "${text}")
endfunction()

# The programs, and the tools in a folder of their own (they have no manual
# page: the guide says how to run them), stripped: the build keeps its
# debugging information.
function(copy_stripped file folder)
  get_filename_component(name "${file}" NAME)
  file(COPY "${file}" DESTINATION "${folder}")
  if(JP_STRIP)
    execute_process(COMMAND "${JP_STRIP}" "${folder}/${name}" COMMAND_ERROR_IS_FATAL ANY)
  endif()
endfunction()
string(REPLACE "|" ";" programs "${JP_PROGRAMS}")
set(names)
foreach(program ${programs})
  copy_stripped("${program}" "${root}")
  get_filename_component(stem "${program}" NAME_WE)
  list(APPEND names "${stem}")
endforeach()
string(REPLACE "|" ";" tools "${JP_TOOLS}")
foreach(tool ${tools})
  copy_stripped("${tool}" "${root}/tools")
endforeach()

# The manual page of every program in the archive, in its Windows text (the
# register WI set to 1 picks it), rendered as a terminal shows it, overstrike
# (bold, underline) and tabs taken out.
find_program(mandoc mandoc)
find_program(groff groff)
find_program(col col REQUIRED)
foreach(name ${names})
  set(page "${JP_SOURCE_DIR}/man/${name}.6")
  if(NOT EXISTS "${page}")
    message(FATAL_ERROR "windows archive: no manual page ${page}")
  endif()
  file(READ "${page}" source)
  set(windows_page "${JP_STAGE}/${name}.6")
  file(WRITE "${windows_page}" ".nr WI 1\n${source}")
  if(mandoc)
    set(render "${mandoc}" -T utf8 "${windows_page}")
  elseif(groff)
    set(render "${groff}" -T utf8 -mandoc "${windows_page}")
  else()
    message(FATAL_ERROR "windows archive: neither mandoc nor groff is installed")
  endif()
  execute_process(COMMAND ${render} COMMAND "${col}" -bx
                  OUTPUT_VARIABLE text COMMAND_ERROR_IS_FATAL ANY)
  write_crlf("${root}/manual/${name}.txt" "${text}")
  file(REMOVE "${windows_page}")
endforeach()

# The install guide's Windows section: from its heading to the end of the
# guide, where it stands last.
file(READ "${JP_SOURCE_DIR}/docs/INSTALL.md" guide)
string(FIND "${guide}" "\n## Windows" start)
if(start EQUAL -1)
  message(FATAL_ERROR "windows archive: docs/INSTALL.md has no \"## Windows\" section")
endif()
math(EXPR start "${start} + 1")
string(SUBSTRING "${guide}" ${start} -1 section)
write_crlf("${root}/INSTALL-WINDOWS.txt" "${section}")

file(READ "${JP_SOURCE_DIR}/LICENSE" licence)
write_crlf("${root}/LICENSE.txt" "${licence}")

# The example door folder is kept with CRLF in the source tree already.
file(GLOB examples "${JP_SOURCE_DIR}/docs/examples/door-windows/*")
file(COPY ${examples} DESTINATION "${root}/example-door")

file(GLOB_RECURSE members RELATIVE "${JP_STAGE}" "${root}/*")
list(SORT members)
file(REMOVE "${JP_ARCHIVE}")
execute_process(COMMAND "${CMAKE_COMMAND}" -E tar cf "${JP_ARCHIVE}" --format=zip -- ${members}
                WORKING_DIRECTORY "${JP_STAGE}" COMMAND_ERROR_IS_FATAL ANY)
message(STATUS "windows archive: ${JP_ARCHIVE}")
