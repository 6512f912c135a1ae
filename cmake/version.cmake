# Writes OUTPUT defining fathomlens_version as tag-N-gHASH.
# Without a tag: v<FALLBACK_VERSION>-<commit count>-g<hash>; without git: ...-0-gunknown.
set(version "")
find_package(Git QUIET)
if(GIT_FOUND)
  execute_process(COMMAND ${GIT_EXECUTABLE} describe --tags --long --match "v*"
                  WORKING_DIRECTORY ${SOURCE_DIR} OUTPUT_VARIABLE version
                  RESULT_VARIABLE rc OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  if(NOT rc EQUAL 0)
    set(version "")
    execute_process(COMMAND ${GIT_EXECUTABLE} rev-list --count HEAD
                    WORKING_DIRECTORY ${SOURCE_DIR} OUTPUT_VARIABLE count
                    RESULT_VARIABLE rc1 OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    execute_process(COMMAND ${GIT_EXECUTABLE} rev-parse --short=7 HEAD
                    WORKING_DIRECTORY ${SOURCE_DIR} OUTPUT_VARIABLE hash
                    RESULT_VARIABLE rc2 OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    if(rc1 EQUAL 0 AND rc2 EQUAL 0)
      set(version "v${FALLBACK_VERSION}-${count}-g${hash}")
    endif()
  endif()
endif()
if(version STREQUAL "")
  set(version "v${FALLBACK_VERSION}-0-gunknown")
endif()
set(content "// generated at build time\nextern const char fathomlens_version[];\nconst char fathomlens_version[] = \"${version}\";\n")
if(EXISTS ${OUTPUT})
  file(READ ${OUTPUT} old)
else()
  set(old "")
endif()
if(NOT old STREQUAL content)
  file(WRITE ${OUTPUT} "${content}")
endif()
