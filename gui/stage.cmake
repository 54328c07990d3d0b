# Stages what nicprobe reads at run time into the run directory: the three
# XML data files, the compiled catalogues, the images (drawn at build time)
# and the help pages.

set(NP_GUI_DATA config.xml adapterinfofile.xml testinfofile.xml)
set(NP_STAGED)
foreach(f ${NP_GUI_DATA})
  if(EXISTS ${CMAKE_SOURCE_DIR}/data/${f})
    add_custom_command(OUTPUT ${NP_RUN_DIR}/${f}
      COMMAND ${CMAKE_COMMAND} -E copy_if_different ${CMAKE_SOURCE_DIR}/data/${f} ${NP_RUN_DIR}/${f}
      DEPENDS ${CMAKE_SOURCE_DIR}/data/${f})
    list(APPEND NP_STAGED ${NP_RUN_DIR}/${f})
  endif()
endforeach()

file(GLOB NP_HELP_PAGES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/help/*)
foreach(f ${NP_HELP_PAGES})
  get_filename_component(n ${f} NAME)
  add_custom_command(OUTPUT ${NP_RUN_DIR}/help/${n}
    COMMAND ${CMAKE_COMMAND} -E copy_if_different ${f} ${NP_RUN_DIR}/help/${n}
    DEPENDS ${f})
  list(APPEND NP_STAGED ${NP_RUN_DIR}/help/${n})
endforeach()

# ---- images: drawn by np_artgen (art/), so the tree holds no binary files.
# The splash carries the program name of config.xml.
file(GLOB NP_ART_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/art/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/art/*.h)
add_executable(np_artgen ${NP_ART_SOURCES})
target_link_libraries(np_artgen PRIVATE Qt5::Gui)
set_target_properties(np_artgen PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})

set(NP_PROGRAM_NAME nicprobe)
file(STRINGS ${CMAKE_SOURCE_DIR}/data/config.xml NP_NAME_LINE REGEX "<name>.*</name>")
if(NP_NAME_LINE MATCHES "<name>(.*)</name>")
  set(NP_PROGRAM_NAME "${CMAKE_MATCH_1}")
endif()
# np_artgen's own table names the pictures; the stamp stands for all of them.
set(NP_IMAGES_STAMP ${CMAKE_CURRENT_BINARY_DIR}/images.stamp)
add_custom_command(OUTPUT ${NP_IMAGES_STAMP}
  COMMAND ${NP_TOOL_ENV} $<TARGET_FILE:np_artgen> ${NP_RUN_DIR}/images "${NP_PROGRAM_NAME}"
  COMMAND ${CMAKE_COMMAND} -E touch ${NP_IMAGES_STAMP}
  DEPENDS np_artgen ${CMAKE_SOURCE_DIR}/data/config.xml
  COMMENT "Drawing the program's images"
  VERBATIM)
list(APPEND NP_STAGED ${NP_IMAGES_STAMP})

add_custom_target(nicprobe_stage ALL DEPENDS ${NP_STAGED})
add_dependencies(nicprobe nicprobe_stage)

# ---- catalogues: the key tables (one per translation context) become
# diag_en.ts and diag_de.ts, which lrelease compiles into the run directory.
add_executable(np_tsgen ${CMAKE_CURRENT_SOURCE_DIR}/i18n/tsgen.cpp)
target_link_libraries(np_tsgen PRIVATE Qt5::Core)
set_target_properties(np_tsgen PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})

file(GLOB NP_KEY_TABLES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/i18n/*.tsv)
set(NP_TS ${CMAKE_CURRENT_BINARY_DIR}/diag_en.ts ${CMAKE_CURRENT_BINARY_DIR}/diag_de.ts)
add_custom_command(OUTPUT ${NP_TS}
  COMMAND ${NP_TOOL_ENV} $<TARGET_FILE:np_tsgen> ${CMAKE_CURRENT_BINARY_DIR} ${NP_KEY_TABLES}
  DEPENDS np_tsgen ${NP_KEY_TABLES}
  COMMENT "Generating the translation sources from the key tables")
set(NP_QM)
foreach(lang en de)
  add_custom_command(OUTPUT ${NP_RUN_DIR}/diag_${lang}.qm
    COMMAND Qt5::lrelease -silent ${CMAKE_CURRENT_BINARY_DIR}/diag_${lang}.ts -qm ${NP_RUN_DIR}/diag_${lang}.qm
    DEPENDS ${CMAKE_CURRENT_BINARY_DIR}/diag_${lang}.ts)
  list(APPEND NP_QM ${NP_RUN_DIR}/diag_${lang}.qm)
endforeach()
add_custom_target(nicprobe_catalogues ALL DEPENDS ${NP_QM})
add_dependencies(nicprobe nicprobe_catalogues)
