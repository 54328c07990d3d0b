# np_export_only(target file): the shared library exports exactly the names
# that start the lines of `file` ("name ordinal" per line; # starts a comment),
# nothing else.
function(np_export_only target list_file)
  file(STRINGS ${list_file} names REGEX "^[A-Za-z_]")
  set(script ${CMAKE_CURRENT_BINARY_DIR}/${target}.map)
  set(body "{\n  global:\n")
  foreach(line IN LISTS names)
    string(REGEX MATCH "^[A-Za-z_][A-Za-z0-9_]*" n "${line}")
    string(APPEND body "    ${n};\n")
  endforeach()
  string(APPEND body "  local: *;\n};\n")
  file(WRITE ${script} "${body}")
  target_link_options(${target} PRIVATE "-Wl,--version-script=${script}")
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${script} ${list_file})
endfunction()
