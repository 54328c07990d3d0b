# NP_SANITIZE=address,undefined builds everything (libraries, program, tests,
# build-time tools) with those sanitizers. Undefined behaviour stops the
# process like a memory fault does, so a finding fails its test instead of
# scrolling past. Leak reports that belong to Qt's own plugins are kept out by
# the suppression file (scripts/lsan.supp); leak detection itself stays on.
set(NP_SANITIZE "" CACHE STRING "Sanitizers to build with, e.g. address,undefined (empty: none)")
set(NP_LSAN_SUPPRESSIONS ${CMAKE_SOURCE_DIR}/scripts/lsan.supp)
# The environment the build's own steps run our programs in (np_artgen and
# np_tsgen draw and generate under Qt): empty without sanitizers.
set(NP_TOOL_ENV "")
if(NP_SANITIZE)
  add_compile_options(-fsanitize=${NP_SANITIZE} -fno-omit-frame-pointer -fno-sanitize-recover=all)
  add_link_options(-fsanitize=${NP_SANITIZE})
  set(NP_TOOL_ENV ${CMAKE_COMMAND} -E env "LSAN_OPTIONS=suppressions=${NP_LSAN_SUPPRESSIONS}:fast_unwind_on_malloc=0:print_suppressions=0")
endif()
